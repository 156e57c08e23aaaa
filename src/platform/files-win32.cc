#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/files.h"
#include "platform/utf16-win32.h"

namespace brackwen {

std::optional<std::string> WriteTemporaryFile(std::string_view suffix, std::string_view content) {
  char folder[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "brackwen-%08x", static_cast<unsigned>(random()));
    const std::string path = std::string(folder) + name + std::string(suffix);
    // Not shared, and gone with the user's other temporary files; only the user's folder.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return std::nullopt;
    }
    bool written = true;
    while (written && !content.empty()) {
      DWORD n = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
      written = WriteFile(file, content.data(), chunk, &n, nullptr) && n > 0;
      content.remove_prefix(n);
    }
    if (!CloseHandle(file) || !written) {
      DeleteFileA(path.c_str());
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
  const char* home = std::getenv("USERPROFILE");
  if (home && *home && (path == "~" || path.starts_with("~/") || path.starts_with("~\\"))) {
    return home + std::string(path.substr(1));
  }
  return std::string(path);
}

}  // namespace brackwen
