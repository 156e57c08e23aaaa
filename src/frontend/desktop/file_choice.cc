/*
 * Resolves a chosen name against the disk, trying it with the default extension before the name as
 * it was given.
 */
#include "frontend/desktop/file_choice.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace brackwen {
namespace {

bool IsFile(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overloads turn a failed lookup into false where the plain ones would throw.
  return std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error);
}

}  // namespace

std::optional<std::string> ExistingFileOf(const std::string& path,
                                          std::string_view default_extension) {
  if (!default_extension.empty() && !HasExtension(path)) {
    std::string extended = path + "." + std::string(default_extension);
    if (IsFile(extended)) return extended;
  }
  if (IsFile(path)) return path;
  return std::nullopt;
}

}  // namespace brackwen
