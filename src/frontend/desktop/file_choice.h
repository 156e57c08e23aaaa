// What a file chooser's answer names, as the open-file dialogs of desktops read it.
#ifndef BRACKWEN_FRONTEND_DESKTOP_FILE_CHOICE_H_
#define BRACKWEN_FRONTEND_DESKTOP_FILE_CHOICE_H_

#include <optional>
#include <string>
#include <string_view>

namespace brackwen {

// The existing file (not a directory) that the chosen `path` names. A name without an extension
// gets "." + `default_extension` when that file exists; otherwise the path must exist as it is.
// Nothing when neither exists.
std::optional<std::string> ExistingFileOf(const std::string& path,
                                          std::string_view default_extension);

}  // namespace brackwen

#endif  // BRACKWEN_FRONTEND_DESKTOP_FILE_CHOICE_H_
