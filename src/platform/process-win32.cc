#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <io.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/errors-win32.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/utf16-win32.h"

namespace brackwen {
namespace {

// `argument` as the C runtime of the child splits its command line back into words: in double
// quotes when it holds a blank or a quote, with the backslashes before a quote doubled.
std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    return argument;
  }
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

// A quoted argument written into a command line that cmd.exe reads first: every character that
// cmd acts on, the quotes included, behind a caret, which cmd removes.
std::string CmdEscape(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (std::string_view("()%!^\"<>&|").find(c) != std::string_view::npos) escaped += '^';
    escaped += c;
  }
  return escaped;
}

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WideOf(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The extensions of programs, from PATHEXT; ".exe" and the like without it.
std::vector<std::string> ProgramExtensions() {
  std::string list = EnvironmentVariable("PATHEXT");
  if (list.empty()) list = ".COM;.EXE;.BAT;.CMD";
  std::vector<std::string> extensions;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = list.find(';', start);
    std::string extension = list.substr(start, end == std::string::npos ? end : end - start);
    if (!extension.empty()) extensions.push_back(extension);
    if (end == std::string::npos) return extensions;
    start = end + 1;
  }
}

// `path` as it names a program: as it stands, or with one of the programs' extensions.
std::optional<std::string> ProgramFile(const std::string& path) {
  const std::size_t name = path.find_last_of("/\\:");
  const bool has_extension =
      path.find('.', name == std::string::npos ? 0 : name + 1) != std::string::npos;
  if (has_extension && IsFile(path)) return path;
  for (const std::string& extension : ProgramExtensions()) {
    if (IsFile(path + extension)) return path + extension;
  }
  return std::nullopt;
}

// An inheritable handle for the child's standard stream `which` (STD_INPUT_HANDLE and so on),
// connected as `stream` says; `pipe_read` is the read end of the input pipe. Null on failure.
HANDLE ChildHandle(DWORD which, const ChildStream& stream, HANDLE pipe_read) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const bool input = which == STD_INPUT_HANDLE;
  HANDLE source = INVALID_HANDLE_VALUE;
  switch (stream.kind) {
    case ChildStream::kInherit:
      source = GetStdHandle(which);
      break;
    case ChildStream::kNull:
      return CreateFileW(L"NUL", input ? GENERIC_READ : GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    case ChildStream::kFile:
      return CreateFileW(WideOf(stream.path).c_str(), input ? GENERIC_READ : GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         input ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    case ChildStream::kStream:
      if (stream.stream) {
        std::fflush(stream.stream);
        source = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream.stream)));
      }
      break;
    case ChildStream::kPipe:
      source = input ? pipe_read : INVALID_HANDLE_VALUE;
      break;
  }
  if (source == nullptr || source == INVALID_HANDLE_VALUE) {
    // Nothing to pass on (a program without a console): the child gets nothing there either.
    return CreateFileW(L"NUL", input ? GENERIC_READ : GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  }
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), source, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// Our environment with `added` (NAME=VALUE entries) in place of the variables of those names,
// as the UTF-16 block that CreateProcessW takes.
std::wstring EnvironmentBlock(const std::vector<std::string>& added) {
  auto name_of = [](std::wstring_view entry) {
    // A name may begin with "=" (the current directory of a drive: "=C:=C:\\x").
    return entry.substr(0, entry.find(L'=', 1));
  };
  auto same_name = [&](std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
  };
  std::vector<std::wstring> wide_added;
  for (const std::string& a : added) wide_added.push_back(WideOf(a));
  std::wstring block;
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry; entry += std::wcslen(entry) + 1) {
      const std::wstring_view name = name_of(entry);
      bool replaced = false;
      for (const std::wstring& a : wide_added) replaced = replaced || same_name(name, name_of(a));
      if (!replaced) block.append(entry).push_back(L'\0');
    }
    FreeEnvironmentStringsW(strings);
  }
  for (const std::wstring& a : wide_added) block.append(a).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// While a child that takes the console runs, Ctrl-C and Ctrl-Break are the child's: this
// handler, called before ours, keeps them from this process.
BOOL WINAPI LeaveInterruptsToChild(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

}  // namespace

struct ChildProcess::State {
  HANDLE process = nullptr;
  DWORD id = 0;
  HANDLE input = nullptr;  // the write end of the child's input pipe
  std::optional<int> status;
  bool holds_interrupts = false;

  void Ended(int exit_status) {
    status = exit_status;
    if (process) CloseHandle(process);
    process = nullptr;
    if (holds_interrupts) SetConsoleCtrlHandler(LeaveInterruptsToChild, FALSE);
    holds_interrupts = false;
  }
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() {
  if (!state_) return;
  CloseInput();
  if (state_->process) CloseHandle(state_->process);
  if (state_->holds_interrupts) SetConsoleCtrlHandler(LeaveInterruptsToChild, FALSE);
}

ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;

// Starts `program` with the command line `command_line` (its own name first, each word quoted
// as the child's runtime reads it) as `spec` says: 0, or the error number.
struct PlatformChild {
  static int Start(ChildProcess& child, const ChildSpec& spec, const std::string& program,
                   std::string command_line);
  static void Ended(ChildProcess& child, int status) { child.state_->status = status; }
};

int ChildProcess::Start(const ChildSpec& spec) {
  std::optional<std::string> program = FindProgram(spec.program);
  if (!program) return ENOENT;
  std::string command_line = QuoteArgument(*program);
  for (const std::string& a : spec.args) command_line += " " + QuoteArgument(a);
  return PlatformChild::Start(*this, spec, *program, std::move(command_line));
}

int PlatformChild::Start(ChildProcess& child, const ChildSpec& spec, const std::string& program,
                         std::string command_line) {
  ChildProcess::State& state = *child.state_;
  HANDLE pipe_read = nullptr;
  HANDLE pipe_write = nullptr;
  if (spec.input.kind == ChildStream::kPipe) {
    if (!CreatePipe(&pipe_read, &pipe_write, nullptr, 0)) return LastErrno();
  }
  // What this process has written so far comes before anything the child writes.
  std::fflush(nullptr);

  HANDLE streams[3] = {ChildHandle(STD_INPUT_HANDLE, spec.input, pipe_read),
                       ChildHandle(STD_OUTPUT_HANDLE, spec.output, nullptr),
                       ChildHandle(STD_ERROR_HANDLE, spec.error, nullptr)};
  int error = 0;
  for (HANDLE h : streams) {
    if ((h == nullptr || h == INVALID_HANDLE_VALUE) && error == 0) error = LastErrno();
  }
  std::wstring environment = spec.environment.empty() ? L"" : EnvironmentBlock(spec.environment);
  std::wstring wide_line = WideOf(command_line);
  const std::wstring directory = WideOf(spec.directory);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = streams[0];
  startup.hStdOutput = streams[1];
  startup.hStdError = streams[2];
  // A child of its own process group takes Ctrl-Break from Stop without this process getting it.
  const DWORD flags =
      (spec.default_interrupts ? CREATE_NEW_PROCESS_GROUP : 0) | CREATE_UNICODE_ENVIRONMENT;
  PROCESS_INFORMATION info{};
  if (error == 0 &&
      !CreateProcessW(WideOf(program).c_str(), wide_line.data(), nullptr, nullptr, TRUE, flags,
                      environment.empty() ? nullptr : environment.data(),
                      directory.empty() ? nullptr : directory.c_str(), &startup, &info)) {
    error = LastErrno();
  }
  for (HANDLE h : streams) {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  if (pipe_read) CloseHandle(pipe_read);
  if (error != 0) {
    if (pipe_write) CloseHandle(pipe_write);
    return error;
  }
  CloseHandle(info.hThread);
  state.process = info.hProcess;
  state.id = info.dwProcessId;
  state.status.reset();
  state.input = pipe_write;
  if (spec.takes_terminal) {
    state.holds_interrupts = SetConsoleCtrlHandler(LeaveInterruptsToChild, TRUE);
  }
  return 0;
}

bool ChildProcess::WriteInput(std::string_view text) {
  while (!text.empty()) {
    if (state_->input == nullptr) return false;
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
    if (!WriteFile(state_->input, text.data(), chunk, &n, nullptr) || n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

void ChildProcess::CloseInput() {
  if (state_->input) CloseHandle(state_->input);
  state_->input = nullptr;
}

std::optional<int> ChildProcess::Poll() {
  if (state_->status) return state_->status;
  if (state_->process == nullptr) return -1;
  if (WaitForSingleObject(state_->process, 0) == WAIT_TIMEOUT) return std::nullopt;
  DWORD code = 0;
  state_->Ended(GetExitCodeProcess(state_->process, &code) ? static_cast<int>(code) : -1);
  return state_->status;
}

int ChildProcess::Wait() {
  CloseInput();
  if (state_->status || state_->process == nullptr) return state_->status.value_or(-1);
  WaitForSingleObject(state_->process, INFINITE);
  DWORD code = 0;
  state_->Ended(GetExitCodeProcess(state_->process, &code) ? static_cast<int>(code) : -1);
  return *state_->status;
}

void ChildProcess::Stop(Request request) {
  if (state_->process == nullptr) return;
  // Windows has no request that a program may refuse but Ctrl-Break, which reaches only a child
  // of a process group of its own on our console; anything else ends the child as POSIX's
  // SIGTERM would by default (exit status 128 + 15).
  if (request == Request::kInterrupt && GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, state_->id)) {
    return;
  }
  TerminateProcess(state_->process, request == Request::kKill ? 128 + 9 : 128 + 15);
}

std::optional<std::string> FindProgram(std::string_view program) {
  if (program.empty()) return std::nullopt;
  std::string name(program);
  if (name.find_first_of("/\\:") != std::string::npos) return ProgramFile(name);
  // Where the system looks: the current folder first, then each folder of PATH.
  std::string folders = ".;" + EnvironmentVariable("PATH");
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = folders.find(';', start);
    std::string folder = folders.substr(start, end == std::string::npos ? end : end - start);
    if (!folder.empty()) {
      if (folder.front() == '"' && folder.size() > 1 && folder.back() == '"') {
        folder = folder.substr(1, folder.size() - 2);
      }
      if (std::optional<std::string> file = ProgramFile(folder + "\\" + name)) return file;
    }
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

namespace {

// Runs the shell command `command` through cmd.exe and waits for it: "/s /c" takes the rest of
// the line as the command as the user wrote it; the arguments follow it, each as one word.
int RunThroughCmd(const std::string& command, const std::vector<std::string>& args, ChildSpec spec,
                  std::string_view input) {
  std::string comspec = EnvironmentVariable("ComSpec");
  std::optional<std::string> cmd = FindProgram(comspec.empty() ? "cmd.exe" : comspec);
  if (!cmd) return -1;
  std::string line = command;
  for (const std::string& a : args) line += " " + CmdEscape(QuoteArgument(a));
  spec.takes_terminal = true;
  ChildProcess child;
  if (PlatformChild::Start(child, spec, *cmd, QuoteArgument(*cmd) + " /d /s /c \"" + line + "\"") !=
      0) {
    return -1;
  }
  child.WriteInput(input);
  return child.Wait();
}

}  // namespace

int RunShellCommand(const std::string& command, const std::vector<std::string>& args,
                    ChildOutput output, std::FILE* terminal) {
  ChildSpec spec;
  spec.output = output == ChildOutput::kTerminal
                    ? ChildStream{.kind = ChildStream::kStream, .stream = terminal}
                    : ChildStream{.kind = ChildStream::kNull};
  spec.error = spec.output;
  return RunThroughCmd(command, args, spec, {});
}

int PipeToShellCommand(const std::string& command, std::string_view text, std::FILE* terminal) {
  ChildSpec spec;
  spec.input.kind = ChildStream::kPipe;
  spec.output = {.kind = ChildStream::kStream, .stream = terminal};
  return RunThroughCmd(command, {}, spec, text);
}

std::string DefaultEditorCommand() { return FindProgram("notepad") ? "notepad" : ""; }

std::string DefaultPagerCommand() { return "more"; }

bool HasDocumentOpener() { return true; }

int StartDocumentOpener(const std::string& path, bool, ChildProcess& opener) {
  // The shell hands the document to its program and returns: there is nothing to wait for (the
  // program may well be a browser that was already running).
  const std::wstring file = WideOf(path);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return LastErrno();
  opener = ChildProcess();
  PlatformChild::Ended(opener, 0);
  return 0;
}

}  // namespace brackwen
