#include "app/help_command.h"

#include "platform/files.h"

namespace brackwen {

std::string ProgramDirectoryOf(std::string_view path) {
  if (path.empty()) return {};
  for (std::size_t i = path.size() - 1; i > 0; --i) {
    if (path[i] == '/' || path[i] == '\\') return std::string(path.substr(0, i));
  }
  return ".";
}

std::string HelpDocumentPath(std::string_view program_directory) {
  return JoinPath(program_directory, "Brackwen.html");
}

void TellHelpProblem(Ui& ui, std::string_view reason) {
  std::string text = "Cannot find help file.\nPlease search for file Brackwen.html";
  if (!reason.empty()) text += "\n" + std::string(reason);
  ui.Tell(Subject{}, "Problem Opening Help", text, Icon::kNone);
}

void RunHelpCommand(Ui& ui, const std::string& document) {
  if (!ui.OpenDocument(document)) TellHelpProblem(ui);
}

}  // namespace brackwen
