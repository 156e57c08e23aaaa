/*
 * Converts UTF-8 paths to UTF-16 before each call to the system and converts the system's paths
 * back, so that callers handle UTF-8 alone. Failures that carry a Windows code are turned into
 * errno values, which lets files.cc compare them with the same constants on every platform.
 * Temporary files are written here directly through Windows handles, which have to be closed on
 * every way out.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/errors-win32.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/utf16-win32.h"

namespace brackwen {

// The system's paths are UTF-16; the C runtime's narrow conversion would take the code page.
std::filesystem::path PathOf(std::string_view path) { return std::filesystem::path(WideOf(path)); }

std::string PathText(const std::filesystem::path& path) { return Utf8Of(path.native()); }

int ErrorNumberOf(const std::error_code& error) {
  if (!error) return 0;
  if (error.category() == std::generic_category()) return error.value();
  // The standard library reports what the system's calls said as the system's error codes.
  if (error.category() == std::system_category()) {
    // A system code is a Windows number here, not an errno value as on POSIX, so it has to be
    // translated first.
    return ErrnoOf(static_cast<unsigned long>(error.value()));
  }
  const std::error_condition condition = error.default_error_condition();
  return condition.category() == std::generic_category() ? condition.value() : EIO;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(WideOf(path).c_str(), WideOf(mode).c_str());
}

bool FileNamesIgnoreCase() { return true; }

std::optional<std::string> WriteTemporaryFile(std::string_view suffix, std::string_view content) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // For a buffer that is too small the call returns the size it needs, so a length above MAX_PATH
  // means that folder was not filled.
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "brackwen-%08x", static_cast<unsigned>(random()));
    const std::string path = Utf8Of(std::wstring_view(folder, length)) + name + std::string(suffix);
    const std::wstring wide = WideOf(path);
    // Not shared, and gone with the user's other temporary files; only the user's folder.
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      // CREATE_NEW refuses a name that is taken, and only then does another random number help.
      // Nothing has been written yet, so content is still whole for the next attempt.
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return std::nullopt;
    }
    bool written = true;
    while (written && !content.empty()) {
      DWORD n = 0;
      // WriteFile counts in 32 bits, so the content goes out in pieces of at most 1 GiB: 2.5 GiB
      // takes at least three calls.
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
      // A write that takes no bytes counts as a failure; otherwise the loop could run forever.
      written = WriteFile(file, content.data(), chunk, &n, nullptr) && n > 0;
      content.remove_prefix(n);
    }
    // The close comes first in the condition so that it happens after a failed write too: the file
    // is open without sharing and could not be deleted before.
    if (!CloseHandle(file) || !written) {
      DeleteFileW(wide.c_str());
      return std::nullopt;
    }
    return path;
  }
  return std::nullopt;
}

bool IsReadableFile(const std::string& path) {
  const std::wstring wide = WideOf(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  // Whether reading is allowed is known only by asking to read.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

char PathSeparator() { return '\\'; }

std::string ExpandHome(std::string_view path) {
  const std::string home = EnvironmentVariable("USERPROFILE");
  if (!home.empty() && (path == "~" || path.starts_with("~/") || path.starts_with("~\\"))) {
    return home + std::string(path.substr(1));
  }
  return std::string(path);
}

}  // namespace brackwen
