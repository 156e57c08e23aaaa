#include "platform/files.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace brackwen {

int ReadWholeStream(std::FILE* stream, std::string& content) {
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) content.append(buffer, n);
  return std::ferror(stream) ? (errno != 0 ? errno : EIO) : 0;
}

int ReadWholeFile(const std::string& path, std::string& content) {
  content.clear();
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    const int error = errno != 0 ? errno : ENOENT;
    // Windows refuses to open a folder as if access to it were denied.
    std::error_code ignored;
    if (error == EACCES && std::filesystem::is_directory(path, ignored)) return EISDIR;
    return error;
  }
  const int error = ReadWholeStream(file, content);
  std::fclose(file);
  return error;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string path(folder);
  if (!IsPathSeparator(path.back())) path += PathSeparator();
  return path + std::string(name);
}

bool HasExtension(std::string_view path) {
  std::size_t start = path.size();
  while (start > 0 && !IsPathSeparator(path[start - 1])) --start;
  std::string_view name = path.substr(start);
  std::size_t point = name.rfind('.');
  return point != std::string_view::npos && point > 0;
}

}  // namespace brackwen
