#include <FL/Fl_Native_File_Chooser.H>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "frontend/desktop/desktop-fltk.h"
#include "frontend/desktop/file_choice.h"
#include "platform/platform.h"

namespace brackwen::desktop {
namespace {

// The toolkit shows the filter "Name\tPattern" as "Name(Pattern)": so a name that ends in its
// pattern in parentheses gives that ending to the toolkit, and keeps the blank before it.
std::string ToolkitFilter(std::string_view name, std::string_view pattern) {
  std::size_t open = name.rfind(" (");
  if (open != std::string_view::npos && name.back() == ')') name = name.substr(0, open);
  return std::string(name) + " \t" + std::string(pattern);
}

}  // namespace

std::optional<std::string> ChooseExistingFile(ModalLoop& loop, std::string_view filter_name,
                                              std::string_view pattern,
                                              std::string_view default_extension,
                                              std::string& directory) {
  const std::string filter = ToolkitFilter(filter_name, pattern);
  const unsigned generation = loop.Generation();
  for (;;) {
    if (directory.empty()) directory = CurrentDirectory();
    Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_FILE);
    chooser.title("Open");
    chooser.filter(filter.c_str());
    chooser.directory(directory.c_str());
    // The chooser runs its own loop, during which the main window only repaints.
    const int shown = chooser.show();
    if (loop.Generation() != generation) return std::nullopt;
    if (shown == -1) std::fprintf(stderr, "file chooser: %s\n", chooser.errmsg());
    if (shown != 0 || chooser.filename() == nullptr || *chooser.filename() == '\0') {
      return std::nullopt;
    }
    const std::filesystem::path chosen(chooser.filename());
    if (std::optional<std::string> file = ExistingFileOf(chosen.string(), default_extension)) {
      directory = std::filesystem::path(*file).parent_path().string();
      return file;
    }
    std::error_code error;
    if (std::filesystem::is_directory(chosen.parent_path(), error)) {
      directory = chosen.parent_path().string();
    }
    const std::string text =
        chosen.string() + "\nFile not found.\nCheck the file name and try again.";
    RunMessageBox(loop, {.caption = "Open", .text = text, .icon = Icon::kWarning});
    if (loop.Generation() != generation) return std::nullopt;
  }
}

}  // namespace brackwen::desktop
