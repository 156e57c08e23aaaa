/*
 * Passes paths through as bytes, reports failures as errno values and works on files with POSIX
 * calls; files.cc builds its portable functions on several of these. The temporary folder and the
 * home folder come from the environment, where an empty variable counts as a missing one. No state
 * is kept between calls.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"

namespace brackwen {

// POSIX paths are bytes: the text is the path.
std::filesystem::path PathOf(std::string_view path) { return std::filesystem::path(path); }

std::string PathText(const std::filesystem::path& path) { return path.native(); }

int ErrorNumberOf(const std::error_code& error) {
  if (!error) return 0;
  // The system's error codes are errno values.
  if (error.category() == std::generic_category() || error.category() == std::system_category()) {
    return error.value();
  }
  const std::error_condition condition = error.default_error_condition();
  return condition.category() == std::generic_category() ? condition.value() : EIO;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

bool FileNamesIgnoreCase() { return false; }

std::optional<std::string> WriteTemporaryFile(std::string_view suffix, std::string_view content) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/brackwen-XXXXXX";
  path += suffix;
  // mkstemps replaces the X's inside path itself and needs the suffix length to find them: for
  // ".html" it skips the last 5 bytes.
  int fd = mkstemps(path.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return std::nullopt;
  while (!content.empty()) {
    ssize_t n = write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      unlink(path.c_str());
      return std::nullopt;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  // A write error may show only at the close, so a failed close discards the file too.
  if (close(fd) != 0) {
    unlink(path.c_str());
    return std::nullopt;
  }
  return path;
}

bool IsReadableFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         access(path.c_str(), R_OK) == 0;
}

bool IsPathSeparator(char c) { return c == '/'; }

char PathSeparator() { return '/'; }

std::string ExpandHome(std::string_view path) {
  const char* home = std::getenv("HOME");
  // With HOME "/home/u", "~/x" becomes "/home/u/x", while "~bob" stays as typed.
  if (home && *home && (path == "~" || path.starts_with("~/"))) {
    return home + std::string(path.substr(1));
  }
  return std::string(path);
}

}  // namespace brackwen
