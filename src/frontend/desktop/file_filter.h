// The filter of a Windows open-file dialog, as the common dialogs read it.
#ifndef BRACKWEN_FRONTEND_DESKTOP_FILE_FILTER_H_
#define BRACKWEN_FRONTEND_DESKTOP_FILE_FILTER_H_

#include <string>
#include <string_view>

namespace brackwen {

// One pair "name", "patterns", each ended by a NUL, and the NUL that ends the list. `pattern`
// is a shell pattern; a brace list ("*.{db,sqlite}") becomes the dialog's list of patterns
// ("*.db;*.sqlite").
std::string WindowsFileFilter(std::string_view name, std::string_view pattern);

}  // namespace brackwen

#endif  // BRACKWEN_FRONTEND_DESKTOP_FILE_FILTER_H_
