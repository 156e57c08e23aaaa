// The Help command of a front end's window: opens the help document beside the program.
#ifndef BRACKWEN_APP_HELP_COMMAND_H_
#define BRACKWEN_APP_HELP_COMMAND_H_

#include <string>
#include <string_view>

#include "ui/ui.h"

namespace brackwen {

// Brackwen.html in `program_directory` (as ProgramDirectoryOf gives it); the bare name when the
// directory is unknown (empty).
std::string HelpDocumentPath(std::string_view program_directory);

// Opens the help document through `ui`; when it cannot be opened, tells the user so in a box
// captioned "Problem Opening Help". The import, if one is running, goes on unchanged.
void RunHelpCommand(Ui& ui, std::string_view program_directory);

}  // namespace brackwen

#endif  // BRACKWEN_APP_HELP_COMMAND_H_
