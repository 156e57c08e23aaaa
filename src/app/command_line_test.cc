#include "app/command_line.h"

#include <gtest/gtest.h>

#include <new>

#include "scripted_ui.h"

namespace brackwen {
namespace {

// A front end whose first question finds the heap exhausted.
class ExhaustedUi : public ScriptedUi {
 public:
  std::optional<std::string> ChooseFile(const Subject&, std::string_view, std::string_view,
                                        std::string_view) override {
    throw std::bad_alloc();
  }
};

TEST(RunCommandLine, HeapExhaustionBecomesErrorEight) {
  ExhaustedUi ui;
  EXPECT_EQ(RunCommandLine(Options{.check = true}, ui), 1);
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{"Error: unable to allocate sufficient memory\n"});
}

}  // namespace
}  // namespace brackwen
