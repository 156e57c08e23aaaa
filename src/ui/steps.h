// The four steps of an import as the main window lists them.
#ifndef BRACKWEN_UI_STEPS_H_
#define BRACKWEN_UI_STEPS_H_

namespace brackwen {

inline constexpr int STEP_COUNT = 4;
inline constexpr const char* StepTexts[STEP_COUNT] = {
    "Step 1: Locate names file",
    "Step 2: Select data source name (DSN)",
    "Step 3: Locate attributes in data source",
    "Step 4: Read and store data",
};

inline constexpr const char* PROGRAM_TITLE = "Brackwen 1.01a";
inline constexpr const char* PROGRAM_HEADING = "data import utility";

}  // namespace brackwen

#endif  // BRACKWEN_UI_STEPS_H_
