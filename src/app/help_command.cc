/*
 * Locates the help document and opens it through a front end, or explains why that failed. The
 * program's path gives its directory, the directory gives the candidate places, and the first
 * readable one becomes the document's path. RunHelpCommand takes that finished path and looks at
 * the disk only after opening has failed.
 */
#include "app/help_command.h"

#include "platform/files.h"

namespace brackwen {

namespace {

const char HELP_DOCUMENT_NAME[] = "Brackwen.html";

}  // namespace

std::string ProgramDirectoryOf(std::string_view path) {
  // Without this return, size() - 1 would wrap around and the loop would read outside the view.
  if (path.empty()) return {};
  for (std::size_t i = path.size() - 1; i > 0; --i) {
    if (path[i] == '/' || path[i] == '\\') return std::string(path.substr(0, i));
  }
  return ".";
}

std::vector<std::string> HelpDocumentPlaces(std::string_view program_directory) {
  std::vector<std::string> places = {JoinPath(program_directory, HELP_DOCUMENT_NAME)};
  // For "/usr/bin/" the trailing separator goes, `start` stops at 5, the last name is "bin" and
  // the prefix is "/usr/".
  std::string_view folder = program_directory;
  while (!folder.empty() && IsPathSeparator(folder.back())) folder.remove_suffix(1);
  std::size_t start = folder.size();
  while (start > 0 && !IsPathSeparator(folder[start - 1])) --start;
  if (folder.substr(start) != "bin") return places;
  // The prefix keeps its separator ("/usr/", "C:\", "/"); a bare "bin" leaves it empty, which
  // JoinPath reads as the current directory.
  std::string documents =
      JoinPath(JoinPath(JoinPath(folder.substr(0, start), "share"), "doc"), "brackwen");
  places.push_back(JoinPath(documents, HELP_DOCUMENT_NAME));
  return places;
}

std::string HelpDocumentPath(std::string_view program_directory) {
  std::vector<std::string> places = HelpDocumentPlaces(program_directory);
  for (const std::string& place : places) {
    if (IsReadableFile(place)) return place;
  }
  // The list holds at least the place beside the program, so back() is valid.
  return places.back();
}

std::string HelpDocumentMissing(std::string_view document) {
  return "It should be at " + std::string(document) + ".";
}

std::string HelpDocumentUnopened(std::string_view document, std::string_view reason) {
  std::string text = "It is at " + std::string(document) + ", but no program opened it.";
  if (!reason.empty()) text += "\n" + std::string(reason);
  return text;
}

void TellHelpProblem(Ui& ui, std::string_view reason) {
  std::string text = "Cannot find help file.\nPlease search for file Brackwen.html";
  if (!reason.empty()) text += "\n" + std::string(reason);
  ui.Tell(Subject{}, "Problem Opening Help", text, Icon::kNone);
}

void RunHelpCommand(Ui& ui, const std::string& document) {
  if (ui.OpenDocument(document)) return;
  // The string made here lasts until the call ends, so TellHelpProblem may take it as a view.
  TellHelpProblem(ui, IsReadableFile(document) ? HelpDocumentUnopened(document, "")
                                               : HelpDocumentMissing(document));
}

}  // namespace brackwen
