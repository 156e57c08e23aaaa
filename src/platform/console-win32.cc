#include <windows.h>

#include <io.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/platform.h"
#include "platform/utf16-win32.h"

namespace brackwen {
namespace {

// Saves the cursor, gives the whole screen back to scrolling (which moves the cursor home),
// puts the cursor back and ends the line that the interrupt left.
constexpr char SCROLL_RESET[] = "\0337\033[r\0338\n";

HANDLE HandleOf(std::FILE* stream) {
  const int fd = stream ? _fileno(stream) : -1;
  return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool IsConsole(HANDLE handle, DWORD& mode) {
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

// The console's output mode before the escape sequences were turned on, given back at the end
// of the process: the console outlives the program.
HANDLE g_restored_output = nullptr;
DWORD g_restored_mode = 0;

void RestoreOutputMode() { SetConsoleMode(g_restored_output, g_restored_mode); }

void WriteAll(std::FILE* out, std::string_view text) { WriteText(out, text); }

// The console's output code page before UseUtf8Console, given back at the end of the process.
UINT g_restored_code_page = 0;

void RestoreCodePage() { SetConsoleOutputCP(g_restored_code_page); }

// Reads one character that the user typed at the console `input` into `bytes`, as UTF-8 (a
// character beyond the first 65536 comes as two UTF-16 units). False when the read fails or ends.
bool ReadConsoleCharacter(HANDLE input, std::string& bytes) {
  wchar_t units[2];
  DWORD n = 0;
  if (!ReadConsoleW(input, units, 1, &n, nullptr) || n == 0) return false;
  if (units[0] >= 0xD800 && units[0] < 0xDC00) {
    if (!ReadConsoleW(input, units + 1, 1, &n, nullptr) || n == 0) return false;
    n = 2;
  }
  bytes = Utf8Of(std::wstring_view(units, n));
  return true;
}

// What ReadTerminalByte has read of a character and not given yet.
std::string g_pending;
std::size_t g_pending_next = 0;

}  // namespace

bool IsTerminal(std::FILE* stream) {
  DWORD mode = 0;
  return IsConsole(HandleOf(stream), mode);
}

bool TakesScreenControl(std::FILE* stream) {
  HANDLE output = HandleOf(stream);
  DWORD mode = 0;
  if (!IsConsole(output, mode)) return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  // The console obeys the sequences once asked to (Windows 10 and later); older ones refuse.
  if (!SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
  if (g_restored_output == nullptr) {
    g_restored_output = output;
    g_restored_mode = mode;
    std::atexit(RestoreOutputMode);
  }
  return true;
}

std::optional<TerminalSize> GetTerminalSize(std::FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(HandleOf(stream), &info)) return std::nullopt;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  if (rows <= 0 || columns <= 0) return std::nullopt;
  return TerminalSize{rows, columns};
}

std::optional<std::string> ReadSecretLine(std::FILE* in, std::FILE* out, std::string_view prompt,
                                          bool& ended) {
  std::string line;
  line.reserve(64);
  HANDLE input = HandleOf(in);
  DWORD mode = 0;
  if (!IsConsole(input, mode)) {
    WriteAll(out, prompt);
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') AppendSecret(line, static_cast<char>(c));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (c == EOF) ended = true;
    if (c == EOF && line.empty()) return std::nullopt;
    return line;
  }
  // The echo is off while the line is typed; what was typed before the prompt is discarded.
  struct EchoOff {
    HANDLE input;
    DWORD mode;
    ~EchoOff() { SetConsoleMode(input, mode); }
  } echo_off{input, mode};
  SetConsoleMode(input, (mode & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
  FlushConsoleInputBuffer(input);
  WriteAll(out, prompt);
  for (;;) {
    if (!WaitForInput(in)) {  // an interrupt
      WriteAll(out, "\n");
      WipeSecret(line);
      return std::nullopt;
    }
    std::string character;
    if (!ReadConsoleCharacter(input, character) || character == "\x1a") {
      // Ctrl-C breaks off the read, as does the console going away.
      if (InterruptRequested()) {
        WriteAll(out, "\n");
        WipeSecret(line);
        return std::nullopt;
      }
      ended = true;
      break;
    }
    if (character == "\r") continue;
    if (character == "\n") break;
    for (char c : character) AppendSecret(line, c);
    WipeSecret(character);
  }
  WriteAll(out, "\n");  // the line end that was typed is not shown
  if (ended && line.empty()) return std::nullopt;
  return line;
}

int ReadTerminalByte(std::FILE* stream) {
  HANDLE input = HandleOf(stream);
  DWORD mode = 0;
  if (!IsConsole(input, mode)) return std::fgetc(stream);
  while (g_pending_next >= g_pending.size()) {
    g_pending.clear();
    g_pending_next = 0;
    if (!ReadConsoleCharacter(input, g_pending) || g_pending == "\x1a") {
      g_pending.clear();
      // Ctrl-C breaks off the read.
      if (InterruptRequested()) errno = EINTR;
      return EOF;
    }
    if (g_pending == "\r") g_pending.clear();  // the line ends in "\r\n"
  }
  return static_cast<unsigned char>(g_pending[g_pending_next++]);
}

// The console edits the line itself (Escape empties it): keys come as a line.
struct KeyByKey::Saved {};
KeyByKey::KeyByKey(std::FILE*) {}
KeyByKey::~KeyByKey() = default;

bool InputWithin(std::FILE*, int) { return false; }

bool WriteText(std::FILE* stream, std::string_view text) {
  HANDLE output = HandleOf(stream);
  DWORD mode = 0;
  if (!IsConsole(output, mode)) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
  }
  std::fflush(stream);  // what the stream holds comes first
  std::wstring wide = WideOf(text);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 14));
    if (!WriteConsoleW(output, rest.data(), chunk, &n, nullptr) || n == 0) return false;
    rest.remove_prefix(n);
  }
  return true;
}

void UseUtf8Console() {
  const UINT code_page = GetConsoleOutputCP();
  if (code_page == 0 || code_page == CP_UTF8) return;  // no console, or UTF-8 already
  if (!SetConsoleOutputCP(CP_UTF8)) return;
  if (g_restored_code_page == 0) {
    g_restored_code_page = code_page;
    std::atexit(RestoreCodePage);
  }
}

void UseParentConsole() {
  auto usable = [](DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
  };
  const bool out = usable(STD_OUTPUT_HANDLE);
  const bool err = usable(STD_ERROR_HANDLE);
  if (out && err) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!out) std::freopen("CONOUT$", "w", stdout);
  if (!err) std::freopen("CONOUT$", "w", stderr);
  UseUtf8Console();
}

struct ScrollRegionGuard::Saved {};

// Windows has no quit key; an interrupt that ends the process at once writes the reset first.
ScrollRegionGuard::ScrollRegionGuard() : saved_(std::make_unique<Saved>()) {
  SetForcedExitText(std::string_view(SCROLL_RESET, sizeof SCROLL_RESET - 1));
}

ScrollRegionGuard::~ScrollRegionGuard() { SetForcedExitText({}); }

}  // namespace brackwen
