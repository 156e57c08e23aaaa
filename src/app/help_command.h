// The help document, Brackwen.html beside the program, and the Help command of the front ends
// that opens it.
#ifndef BRACKWEN_APP_HELP_COMMAND_H_
#define BRACKWEN_APP_HELP_COMMAND_H_

#include <string>
#include <string_view>

#include "ui/ui.h"

namespace brackwen {

// The directory of the program's file `path` without a trailing separator: "." when the path
// has no separator ("/" or "\\") after its first character, "" for an empty path.
std::string ProgramDirectoryOf(std::string_view path);

// Brackwen.html in `program_directory` (as ProgramDirectoryOf gives it); the bare name when the
// directory is unknown (empty).
std::string HelpDocumentPath(std::string_view program_directory);

// Tells the user that the help document could not be opened, in a box captioned "Problem Opening
// Help". `reason`, when not empty, follows the usual text on a line of its own: why an opener
// failed on a document that is there.
void TellHelpProblem(Ui& ui, std::string_view reason = {});

// Opens the help document `document` (HelpDocumentPath) through `ui`; when it cannot be opened,
// tells the user so (TellHelpProblem). The import, if one is running,
// goes on unchanged.
void RunHelpCommand(Ui& ui, const std::string& document);

}  // namespace brackwen

#endif  // BRACKWEN_APP_HELP_COMMAND_H_
