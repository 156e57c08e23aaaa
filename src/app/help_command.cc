#include "app/help_command.h"

namespace brackwen {

std::string HelpDocumentPath(std::string_view program_directory) {
  // The separator is the platform's: a backslash would become part of the file name here.
  if (program_directory.empty()) return "Brackwen.html";
  return std::string(program_directory) + "/Brackwen.html";
}

void RunHelpCommand(Ui& ui, std::string_view program_directory) {
  if (ui.OpenDocument(HelpDocumentPath(program_directory))) return;
  ui.Tell(Subject{}, "Problem Opening Help",
          "Cannot find help file.\nPlease search for file Brackwen.html", Icon::kNone);
}

}  // namespace brackwen
