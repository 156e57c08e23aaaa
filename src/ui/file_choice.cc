/*
 * Resolves a typed path to an existing file, trying the default extension first.
 */
#include "ui/file_choice.h"

#include <filesystem>
#include <system_error>

namespace brackwen {
namespace {

// The error_code overloads make an unreadable path count as no file instead of throwing.
bool IsFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error);
}

}  // namespace

std::optional<std::string> ExistingFileOf(const std::string& path,
                                          std::string_view default_extension) {
  const std::filesystem::path chosen(path);
  if (!default_extension.empty() && !chosen.filename().empty() &&
      !chosen.filename().has_extension()) {
    // With extension "sql", "report" yields "report.sql" even if "report" exists too.
    std::string extended = path + "." + std::string(default_extension);
    if (IsFile(extended)) return extended;
  }
  if (IsFile(chosen)) return path;
  return std::nullopt;
}

}  // namespace brackwen
