/*
 * Serves the program's system needs through the Windows API: interrupts, waiting for console
 * input, arguments and paths, files written under a temporary name and then moved into place, and
 * lock files. Text crosses the border as UTF-8 and is turned into UTF-16 for the wide calls, and
 * file failures come back as errno values. InterruptGuard installs the console handler, which
 * counts an interrupt and signals an event; WaitForInput and InterruptRequested report it until
 * AcknowledgeInterrupt evens out the counters. ReplacementFile expects CreateNew first, then Write
 * or Truncate, then MoveTo, and its destructor removes whatever was not moved.
 */
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <io.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/errors-win32.h"
#include "platform/platform.h"
#include "platform/utf16-win32.h"

namespace brackwen {
namespace {

// Counted by the console's control handler, which the system runs on a thread of its own, and
// acknowledged by the run; the difference is the number of interrupts not acted on.
std::atomic<int> g_received{0};
std::atomic<int> g_acknowledged{0};
// Set by the handler at every interrupt, so that a wait for input ends.
HANDLE g_interrupt_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);

// What a forced end does, guarded against the handler's thread.
std::mutex g_forced_mutex;
// Not null-terminated: g_forced_length alone says how many bytes count, and 0 means no text.
char g_forced_text[256];
std::size_t g_forced_length = 0;
std::wstring g_temporary;  // the file of an unfinished ReplacementFile, as a full path

// Ctrl-C and Ctrl-Break are interrupts; a second one before the first was acted on, and the
// console going away (its window closed, the user logging off), end the process at once, as
// they would have without a handler.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  // With the counters at 0 and 0, the first Ctrl-C makes them 1 and 0 and is left to the run. Once
  // acknowledged they are 1 and 1, and the next Ctrl-C counts as a first one again; without that
  // it falls through to the forced end.
  if (interrupt && g_received == g_acknowledged) {
    ++g_received;
    SetEvent(g_interrupt_event);
    // TRUE marks the event as handled, so the system's own handler does not run and the process
    // lives on.
    return TRUE;
  }
  std::lock_guard<std::mutex> lock(g_forced_mutex);
  if (g_forced_length > 0) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), g_forced_text, static_cast<DWORD>(g_forced_length),
              &written, nullptr);
  }
  if (!g_temporary.empty()) DeleteFileW(g_temporary.c_str());
  return FALSE;  // the next handler, the system's own, ends the process
}

// Keeps one name only: a second call replaces the first. The path is made full here, so that the
// name kept does not depend on the current directory at the time the handler runs.
void RegisterTemporary(const std::string& path) {
  const std::wstring wide = WideOf(path);
  // Asked with no buffer, the call returns the size with the terminator; with one, the length
  // without it. For C:\a\b that is 7, then 6, and the string is cut to 6. A failure of either call
  // leaves the name empty, which the handler skips.
  std::wstring full(GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr), L'\0');
  const DWORD n =
      full.empty() ? 0 : GetFullPathNameW(wide.c_str(), full.size(), full.data(), nullptr);
  full.resize(n > 0 && n < full.size() ? n : 0);
  std::lock_guard<std::mutex> lock(g_forced_mutex);
  g_temporary = std::move(full);
}

void ForgetTemporary() {
  std::lock_guard<std::mutex> lock(g_forced_mutex);
  g_temporary.clear();
}

// The folder part of a path with either kind of slash: "a\b" gives "a", "name" gives ".", and
// "C:name" gives "C:.".
std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos) {
    // "C:name" lies in the current directory of drive C.
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) + "." : ".";
  }
  // A root keeps its separator: "C:\x" gives "C:\", since "C:" alone would mean the current
  // directory of that drive.
  if (separator == 0 || (separator == 2 && path[1] == ':')) return path.substr(0, separator + 1);
  return path.substr(0, separator);
}

HANDLE HandleOf(std::FILE* stream) {
  const int fd = stream ? _fileno(stream) : -1;
  return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

}  // namespace

// Several system errors share one errno value, so the exact cause is lost here; a code without a
// case becomes EIO. Callers that must tell causes apart look at GetLastError themselves first.
int ErrnoOf(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_BAD_EXE_FORMAT:
      return ENOEXEC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    default:
      return EIO;
  }
}

// Call it straight after the failed call, since a later system call may overwrite the thread's
// last error.
int LastErrno() { return ErrnoOf(GetLastError()); }

// Reads the command line anew as UTF-16, because argv holds it in the process's narrow code page
// and may have lost characters. argv serves only if the split fails.
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8Of(words[i]));
  // The array and its strings are one block, so a single free releases them all.
  LocalFree(words);
  return arguments;
}

std::string ProgramName(std::string_view argv0) {
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
  // text.
  std::string name(argv0.substr(argv0.find_last_of("/\\:") + 1));
  constexpr std::string_view EXE = ".exe";
  // Strictly longer, so that a file named just ".exe" keeps its name; "C:\bin\TOOL.EXE" becomes
  // "TOOL".
  if (name.size() > EXE.size()) {
    std::string end = name.substr(name.size() - EXE.size());
    for (char& c : end) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (end == EXE) name.resize(name.size() - EXE.size());
  }
  return name.empty() ? std::string(argv0) : name;
}

// An unset variable and an empty one both give "".
std::string EnvironmentVariable(const char* name) {
  const std::wstring wide_name = WideOf(name);
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(0);
    const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), value.data(), value.size());
    if (n == 0) return "";
    if (n < value.size()) return Utf8Of(std::wstring_view(value.data(), n));
    // A buffer that is too small makes the call return the size needed, terminator included: a
    // value of 100 characters returns 101, and the second round returns 100 and fits. The loop
    // also covers a value that grows between two calls.
    value.resize(n);
  }
}

std::string ExecutablePath(const char* argv0) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return argv0 ? argv0 : "";
    // A path that does not fit is cut and the full buffer size returned, so only a smaller result
    // is complete. Otherwise the buffer doubles, from 260 to 520 and so on.
    if (n < path.size()) return Utf8Of(std::wstring_view(path.data(), n));
    path.resize(2 * path.size());
  }
}

std::string CurrentDirectory() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return "";
  std::wstring path(size, L'\0');
  const DWORD n = GetCurrentDirectoryW(size, path.data());
  // A result not below the size means that the directory changed to a longer one between the two
  // calls.
  if (n == 0 || n >= size) return "";
  return Utf8Of(std::wstring_view(path.data(), n));
}

int CurrentYearUtc() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_s(&utc, &now);
  return utc.tm_year + 1900;
}

UserShell CommandShell() { return UserShell::kCmd; }

const char* SqliteDriverName() { return "SQLite3 ODBC Driver"; }

// Empty, because handlers form a list: the guard adds its own and takes it off again, with no
// earlier setting to restore.
struct InterruptGuard::Saved {};

InterruptGuard::InterruptGuard() : saved_(std::make_unique<Saved>()) {
  // The counters and the event are cleared before the handler goes in, so that an interrupt
  // arriving right after it is not wiped out.
  g_received = 0;
  g_acknowledged = 0;
  ResetEvent(g_interrupt_event);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptGuard::~InterruptGuard() { SetConsoleCtrlHandler(OnConsoleEvent, FALSE); }

bool InterruptRequested() { return g_received != g_acknowledged; }

// An interrupt that lands between these two steps loses its event but not its count, and
// WaitForInput looks at the counters before it waits.
void AcknowledgeInterrupt() {
  g_acknowledged = g_received.load();
  ResetEvent(g_interrupt_event);
}

// Does nothing while an interrupt is pending, so unlike a second Ctrl-C it cannot force the end.
void RequestInterrupt() {
  if (g_received == g_acknowledged) {
    ++g_received;
    SetEvent(g_interrupt_event);
  }
}

// Stays true after the interrupt is acknowledged, until the next InterruptGuard resets the count.
bool WasInterrupted() { return g_received != 0; }

bool WaitForInput(std::FILE* stream) {
  HANDLE input = HandleOf(stream);
  DWORD mode = 0;
  // Pipes and files are read as they come; only a console is waited for.
  if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) return true;
  HANDLE handles[2] = {g_interrupt_event, input};
  for (;;) {
    if (InterruptRequested()) return false;
    const DWORD which = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    // A failed wait also answers true, which leaves it to the caller's read to meet the error.
    if (which == WAIT_OBJECT_0 + 1 || which == WAIT_FAILED) return true;
    // The event resets only by hand. If it is set with nothing pending, it must be cleared, or the
    // loop would spin without waiting.
    if (!InterruptRequested()) ResetEvent(g_interrupt_event);
  }
}

// Console control events come on a thread of their own, and the wait watches an event.
void KeepInterruptsFromThisThread() {}

// WaitForInput watches the handle and cannot see characters that stdio has already taken into a
// buffer.
void MakeUnbuffered(std::FILE* stream) {
  if (stream) std::setvbuf(stream, nullptr, _IONBF, 0);
}

// Text beyond 256 bytes is cut off, and an empty text switches the message off.
void SetForcedExitText(std::string_view text) {
  std::lock_guard<std::mutex> lock(g_forced_mutex);
  g_forced_length = std::min(text.size(), sizeof g_forced_text);
  if (g_forced_length > 0) std::memcpy(g_forced_text, text.data(), g_forced_length);
}

int CheckReplaceable(const std::string& path) {
  const std::string folder = FolderOf(path);
  const DWORD folder_attributes = GetFileAttributesW(WideOf(folder).c_str());
  if (folder_attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
  if (!(folder_attributes & FILE_ATTRIBUTE_DIRECTORY)) return ENOTDIR;
  const DWORD attributes = GetFileAttributesW(WideOf(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // Tested before the directory flag, because a link to a folder carries both and would
    // otherwise give EISDIR.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return 0;  // the link is replaced
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    if (attributes & FILE_ATTRIBUTE_READONLY) return EACCES;
  } else if (const DWORD error = GetLastError();
             error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    return ErrnoOf(error);
  }
  // Whether the folder takes a new file is known only by trying: a file that goes again as soon
  // as it is closed.
  const std::string probe = folder + "\\.brackwen-probe-" + std::to_string(GetCurrentProcessId());
  HANDLE file = CreateFileW(WideOf(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A probe name already taken counts as a folder that accepts files.
    return error == ERROR_FILE_EXISTS ? 0 : ErrnoOf(error);
  }
  CloseHandle(file);
  return 0;
}

struct ReplacementFile::State {
  HANDLE file = INVALID_HANDLE_VALUE;
  std::string path;
  // Stays true when MoveTo fails, so that Remove still deletes the file although its handle is
  // closed.
  bool temporary = false;  // the file exists under its temporary name
};

ReplacementFile::ReplacementFile() : state_(std::make_unique<State>()) {}

ReplacementFile::~ReplacementFile() { Remove(); }

// CREATE_NEW refuses an existing name with EEXIST, so no other file is overwritten. The target is
// not consulted here.
int ReplacementFile::CreateNew(const std::string& path, const std::string&) {
  HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastErrno();
  state_->file = file;
  state_->path = path;
  state_->temporary = true;
  RegisterTemporary(state_->path);
  return 0;
}

int ReplacementFile::Write(const char* data, std::size_t size, std::size_t& written) {
  written = 0;
  while (written < size) {
    // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB takes
    // at least three calls. After a failure `written` still tells how much went out.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - written, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(state_->file, data + written, chunk, &n, nullptr)) return LastErrno();
    if (n == 0) return EIO;
    written += n;
  }
  return 0;
}

// Moves the file position as well, so the next Write continues at the new end.
int ReplacementFile::Truncate(std::uint64_t size) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(state_->file, position, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(state_->file)) {
    return LastErrno();
  }
  return 0;
}

int ReplacementFile::MoveTo(const std::string& path, bool durable, bool replace) {
  if (state_->file != INVALID_HANDLE_VALUE) {
    // The error is read before CloseHandle can overwrite it, and the first failure is the one
    // reported.
    int error = durable && !FlushFileBuffers(state_->file) ? LastErrno() : 0;
    if (!CloseHandle(state_->file) && error == 0) error = LastErrno();
    state_->file = INVALID_HANDLE_VALUE;
    if (error != 0) return error;
  }
  const DWORD flags =
      (replace ? MOVEFILE_REPLACE_EXISTING : 0) | (durable ? MOVEFILE_WRITE_THROUGH : 0);
  // The handle had to be closed first, as it was opened without sharing deletion, which a rename
  // needs. Without `replace` an existing name gives EEXIST; a move to another volume is not
  // allowed by these flags and ends as EIO.
  if (!MoveFileExW(WideOf(state_->path).c_str(), WideOf(path).c_str(), flags)) return LastErrno();
  state_->temporary = false;
  ForgetTemporary();
  return 0;
}

// Closes before deleting for the same reason. It can be called repeatedly, and after a successful
// MoveTo it deletes nothing.
void ReplacementFile::Remove() {
  if (state_->file != INVALID_HANDLE_VALUE) CloseHandle(state_->file);
  state_->file = INVALID_HANDLE_VALUE;
  if (state_->temporary) {
    DeleteFileW(WideOf(state_->path).c_str());
    state_->temporary = false;
    ForgetTemporary();
  }
}

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

bool ProcessRunning(long pid) {
  if (pid <= 0) return true;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // Only an invalid parameter says that no such process exists; a refusal of access, for one,
  // means that it does. In doubt the answer is that it runs.
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

struct FileLock::State {
  // Valid exactly while this object holds the lock.
  HANDLE file = INVALID_HANDLE_VALUE;
  std::string path;
};

namespace {

// The byte that is locked lies far beyond the note, which others can then still read.
OVERLAPPED LockedByte() {
  // Windows enforces a lock against reads through other handles, so locking the note's own bytes
  // would hide it. A range past the end of the file may be locked.
  OVERLAPPED where{};
  where.Offset = 0;
  where.OffsetHigh = 0x7fffffff;
  return where;
}

}  // namespace

FileLock::FileLock() : state_(std::make_unique<State>()) {}

FileLock::~FileLock() { Release(); }

// Returns 0 with the lock held, EAGAIN when another has it, or another errno value. A lock this
// object already holds is given up first, even if the new attempt then fails.
int FileLock::Acquire(const std::string& path, std::string_view content, std::string& holder) {
  Release();
  holder.clear();
  HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastErrno();
  OVERLAPPED where = LockedByte();
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
      char buffer[512];
      DWORD n = 0;
      // At most 512 bytes of the note are taken; `holder` stays empty if there is none yet or it
      // cannot be read.
      if (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) holder.assign(buffer, n);
      CloseHandle(file);
      return EAGAIN;
    }
    CloseHandle(file);
    return ErrnoOf(error);
  }
  DWORD written = 0;
  // The position is still 0 after opening, so this cuts off a note left by an earlier holder. The
  // lock stands even if the new note cannot be written.
  if (SetEndOfFile(file)) {
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  }
  state_->file = file;
  state_->path = path;
  return 0;
}

void FileLock::Release() {
  if (state_->file == INVALID_HANDLE_VALUE) return;
  CloseHandle(state_->file);  // which releases the lock
  state_->file = INVALID_HANDLE_VALUE;
  DeleteFileW(WideOf(state_->path).c_str());  // fails, harmlessly, while another has it open
}

}  // namespace brackwen
