#include <windows.h>

#include <cstdlib>

#include "platform/utf16-win32.h"
#include "test_system.h"

namespace brackwen::testing {
namespace {

// The C runtime keeps a copy of the environment: both are changed.
void SetVariable(const char* name, const std::optional<std::string>& value) {
  _wputenv(WideOf(std::string(name) + "=" + value.value_or("")).c_str());
  SetEnvironmentVariableW(WideOf(name).c_str(), value ? WideOf(*value).c_str() : nullptr);
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(const char* name, const std::optional<std::string>& value)
    : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  SetVariable(name, value);
}

ScopedEnvironment::~ScopedEnvironment() { SetVariable(name_, old_); }

// Windows has no limit of the size of the files that a process writes.
FileSizeLimit::FileSizeLimit(unsigned long) {}

FileSizeLimit::~FileSizeLimit() {}

bool FileSizeLimit::Exists() { return false; }

bool HasPosixPrograms() { return false; }

std::string WithLineFeeds(std::string text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines;
}

// Beside the test program: the build folder, as the Windows tests copy it.
std::string BrackwenPath() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::string self = Utf8Of(std::wstring_view(path, length < MAX_PATH ? length : 0));
  return self.substr(0, self.find_last_of("\\/") + 1) + "brackwen.exe";
}

std::string DriverPath(const std::string& path) {
  // Wine's ODBC hands the path to the host's driver, which takes it as a Unix path.
  using UnixName = char* (*)(const wchar_t*);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto unix_name =
      kernel ? reinterpret_cast<UnixName>(GetProcAddress(kernel, "wine_get_unix_file_name"))
             : nullptr;
  if (unix_name == nullptr) return path;
  char* name = unix_name(WideOf(path).c_str());
  if (name == nullptr) return path;
  std::string result = name;
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

}  // namespace brackwen::testing
