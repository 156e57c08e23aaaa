// The help document, Brackwen.html, where the program looks for it, and the Help command of the
// front ends that opens it.
#ifndef BRACKWEN_APP_HELP_COMMAND_H_
#define BRACKWEN_APP_HELP_COMMAND_H_

#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"

namespace brackwen {

// The directory of the program's file `path` without a trailing separator: "." when the path
// has no separator ("/" or "\\") after its first character, "" for an empty path.
std::string ProgramDirectoryOf(std::string_view path);

// Where the help document of a program in `program_directory` (as ProgramDirectoryOf gives it)
// is looked for, in this order: beside the program, as in a build tree or the Windows folder;
// then, when the program is in a folder named "bin", in share/doc/brackwen beside that folder,
// where an installed program's document lives (/usr/bin/brackwen reads
// /usr/share/doc/brackwen/Brackwen.html). Only the bare name when the directory is unknown
// (empty).
std::vector<std::string> HelpDocumentPlaces(std::string_view program_directory);

// The first of HelpDocumentPlaces that is a file the program may read; when none is, the last,
// where the document belongs. Looked up once, when the program starts.
std::string HelpDocumentPath(std::string_view program_directory);

// Where the help document `document` should be, as the line TellHelpProblem adds when the
// document is not there: "It should be at DOCUMENT.".
std::string HelpDocumentMissing(std::string_view document);

// Why the help document `document`, which is there, was not opened, as the line TellHelpProblem
// adds: "It is at DOCUMENT, but no program opened it." and the opener's `reason` below.
std::string HelpDocumentUnopened(std::string_view document, std::string_view reason);

// Tells the user that the help document could not be opened, in a box captioned "Problem Opening
// Help". `reason`, when not empty, follows the usual text on a line of its own: why an opener
// failed on a document that is there, or where a missing document should be.
void TellHelpProblem(Ui& ui, std::string_view reason = {});

// Opens the help document `document` (HelpDocumentPath) through `ui`; when it cannot be opened,
// tells the user so (TellHelpProblem), with where it should be when it is not there. The import,
// if one is running, goes on unchanged.
void RunHelpCommand(Ui& ui, const std::string& document);

}  // namespace brackwen

#endif  // BRACKWEN_APP_HELP_COMMAND_H_
