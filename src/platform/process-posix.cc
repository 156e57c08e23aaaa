/*
 * Runs child programs through posix_spawnp and looks programs up in PATH. Start turns a ChildSpec
 * into file actions, signal settings, arguments and environment; WriteInput feeds the input pipe,
 * and Poll or Wait collects the exit status. State carries the process id, the pipe's write end
 * and the replaced signal handling between these calls. That handling returns when the child is
 * collected, when Start fails or when the object is destroyed. The shell, pager and opener
 * functions at the end are thin users of ChildProcess and FindProgram.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/process.h"

extern char** environ;

namespace brackwen {
namespace {

bool IsRunnableFile(const std::string& path) {
  struct stat info {};
  // The test for a regular file matters because a directory that may be searched passes X_OK too.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FirstProgram(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    // The name is returned as given, not the path found, so it is looked up again when it is run.
    if (FindProgram(name)) return name;
  }
  return "";
}

bool HasEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

int ExitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // The shells' convention: a child killed by SIGKILL (9) gives 137, one ended by SIGTERM (15)
  // gives 143.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The file actions that connect standard stream `fd` as `stream` says; `pipe_read` is the read
// end of the input pipe, if any.
void Connect(posix_spawn_file_actions_t& actions, int fd, const ChildStream& stream,
             int pipe_read) {
  const bool input = fd == STDIN_FILENO;
  switch (stream.kind) {
    case ChildStream::kInherit:
      break;
    case ChildStream::kNull:
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", input ? O_RDONLY : O_WRONLY, 0);
      break;
    case ChildStream::kFile:
      // The mode 0600 counts only when the file is created: its owner alone may then read and
      // write it. An existing output file is emptied and keeps its permissions.
      posix_spawn_file_actions_addopen(&actions, fd, stream.path.c_str(),
                                       input ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0600);
      break;
    case ChildStream::kStream:
      if (stream.stream) posix_spawn_file_actions_adddup2(&actions, fileno(stream.stream), fd);
      break;
    case ChildStream::kPipe:
      // The copy made by dup2 lacks the close-on-exec flag of the pipe's own descriptor, so it
      // survives into the child. A pipe asked for on an output stream adds no action, and the
      // child inherits that stream.
      if (input && pipe_read >= 0) posix_spawn_file_actions_adddup2(&actions, pipe_read, fd);
      break;
  }
}

}  // namespace

// The signals this process ignores while a child runs, with the handling they had before.
struct ChildProcess::State {
  pid_t pid = -1;
  int input = -1;  // the write end of the child's input pipe
  std::optional<int> status;
  struct Ignored {
    int signal_number;
    struct sigaction old;
  };
  std::vector<Ignored> ignored;

  // Ignores `signal_number` from now until the child ends, and lets the child have the handling
  // that was there before (the default for a handler of ours, which the child cannot run).
  void Ignore(int signal_number, sigset_t& child_defaults) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    Ignored entry{signal_number, {}};
    sigaction(signal_number, &ignore, &entry.old);
    // A signal that was ignored before is left out of the set, so the child goes on ignoring it
    // unless default_interrupts resets everything.
    if (entry.old.sa_handler != SIG_IGN) sigaddset(&child_defaults, signal_number);
    ignored.push_back(entry);
  }

  void Restore() {
    for (const Ignored& entry : ignored) sigaction(entry.signal_number, &entry.old, nullptr);
    // Emptying the list makes a second call harmless, as when the destructor runs after Ended.
    ignored.clear();
  }

  // Takes the status as ExitStatus decoded it, or -1, not the raw value of waitpid. The id is
  // dropped because the system may give it to another process once the child is collected.
  void Ended(int raw_status) {
    status = raw_status;
    pid = -1;
    Restore();
  }
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() {
  // A moved-from object has no state. A child that still runs is neither stopped nor waited for
  // here.
  if (!state_) return;
  CloseInput();
  state_->Restore();
}

ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;

int ChildProcess::Start(const ChildSpec& spec) {
  int ends[2] = {-1, -1};
  // Without O_CLOEXEC the child would inherit the write end as well and never see the end of its
  // own input.
  if (spec.input.kind == ChildStream::kPipe && pipe2(ends, O_CLOEXEC) != 0) return errno;
  // What this process has written so far comes before anything the child writes.
  std::fflush(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  Connect(actions, STDIN_FILENO, spec.input, ends[0]);
  Connect(actions, STDOUT_FILENO, spec.output, -1);
  Connect(actions, STDERR_FILENO, spec.error, -1);
  if (!spec.directory.empty()) {
    // Added after the streams, since the actions run in order: a relative path in a kFile stream
    // is resolved in this process's directory, not in spec.directory.
    posix_spawn_file_actions_addchdir_np(&actions, spec.directory.c_str());
  }

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  short flags = 0;
  if (spec.takes_terminal) {
    state_->Ignore(SIGINT, defaults);
    state_->Ignore(SIGQUIT, defaults);
  }
  // A pager that quits early closes the pipe: a write to it must fail, not end this process.
  if (spec.input.kind == ChildStream::kPipe) state_->Ignore(SIGPIPE, defaults);
  if (spec.default_interrupts) {
    // A blocked signal stays blocked across exec, so the mask is emptied as well as the handling
    // reset; otherwise an interrupt might never reach the child.
    sigfillset(&defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    flags |= POSIX_SPAWN_SETSIGMASK;
  }
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  flags |= POSIX_SPAWN_SETSIGDEF;
  posix_spawnattr_setflags(&attributes, flags);

  std::vector<char*> argv{const_cast<char*>(spec.program.c_str())};
  for (const std::string& a : spec.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  for (const std::string& e : spec.environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  pid_t pid = -1;
  // The error number is the return value; errno is not used.
  const int error =
      posix_spawnp(&pid, spec.program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // If this process kept the read end, a write after the child's exit would not fail, and would
  // block once the pipe was full.
  if (ends[0] >= 0) close(ends[0]);
  if (error != 0) {
    if (ends[1] >= 0) close(ends[1]);
    state_->Restore();
    return error;
  }
  state_->pid = pid;
  // Clears the result of an earlier child, which Poll and Wait would otherwise return at once.
  state_->status.reset();
  state_->input = ends[1];
  return 0;
}

// Blocks while the pipe is full. A write may take only part of the text: if 65536 of 100000 bytes
// go through, the loop goes on with the remaining 34464. An empty text succeeds even without a
// pipe.
bool ChildProcess::WriteInput(std::string_view text) {
  while (!text.empty()) {
    if (state_->input < 0) return false;
    ssize_t n = write(state_->input, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // the child has closed its end
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void ChildProcess::CloseInput() {
  if (state_->input >= 0) close(state_->input);
  // Forgetting the number keeps a second call from closing an unrelated descriptor that has since
  // received it.
  state_->input = -1;
}

std::optional<int> ChildProcess::Poll() {
  // waitpid yields a child's status only once, so later calls answer from the saved one. Empty
  // means still running, -1 that no child was started or its status could not be had.
  if (state_->status) return state_->status;
  if (state_->pid <= 0) return -1;
  int raw = 0;
  pid_t got = waitpid(state_->pid, &raw, WNOHANG);
  if (got == 0) return std::nullopt;
  state_->Ended(got < 0 ? -1 : ExitStatus(raw));
  return state_->status;
}

int ChildProcess::Wait() {
  // A child that reads its input to the end would otherwise wait for more while this process waits
  // for it.
  CloseInput();
  if (state_->status || state_->pid <= 0) return state_->status.value_or(-1);
  int raw = 0;
  pid_t got;
  while ((got = waitpid(state_->pid, &raw, 0)) < 0 && errno == EINTR) {
  }
  state_->Ended(got < 0 ? -1 : ExitStatus(raw));
  return *state_->status;
}

void ChildProcess::Stop(Request request) {
  // With an id of -1, kill would signal every process this one may signal. Stop only sends the
  // signal; Poll or Wait must still collect the child.
  if (state_->pid <= 0) return;
  int signal_number = SIGKILL;
  switch (request) {
    case Request::kInterrupt:
      signal_number = SIGINT;
      break;
    case Request::kTerminate:
      signal_number = SIGTERM;
      break;
    case Request::kHangUp:
      signal_number = SIGHUP;
      break;
    case Request::kKill:
      break;
  }
  kill(state_->pid, signal_number);
}

std::optional<std::string> FindProgram(std::string_view program) {
  if (program.empty()) return std::nullopt;
  std::string name(program);
  if (name.find('/') != std::string::npos) {
    if (IsRunnableFile(name)) return name;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  // The fallback serves only an unset PATH; one that is set but empty gives a single empty entry.
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    std::size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
    // An empty entry stands for the current directory: "/usr/bin::/bin" tries "./name" between the
    // two folders.
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (IsRunnableFile(candidate)) return candidate;
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

int RunShellCommand(const std::string& command, const std::vector<std::string>& args,
                    ChildOutput output, std::FILE* terminal) {
  ChildSpec spec{.program = "/bin/sh", .takes_terminal = true};
  // The arguments are the shell's $1, $2 ..., so that no character of theirs is read by it.
  spec.args = {"-c", args.empty() ? command : command + " \"$@\"", "sh"};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  spec.output = output == ChildOutput::kTerminal
                    ? ChildStream{.kind = ChildStream::kStream, .stream = terminal}
                    : ChildStream{.kind = ChildStream::kNull};
  spec.error = spec.output;
  ChildProcess child;
  if (child.Start(spec) != 0) return -1;
  return child.Wait();
}

int PipeToShellCommand(const std::string& command, std::string_view text, std::FILE* terminal) {
  ChildSpec spec{.program = "/bin/sh", .args = {"-c", command}, .takes_terminal = true};
  spec.input.kind = ChildStream::kPipe;
  spec.output = {.kind = ChildStream::kStream, .stream = terminal};
  ChildProcess child;
  if (child.Start(spec) != 0) return -1;
  // The result is not looked at: a pager may quit before reading everything, and the exit status
  // from Wait is what counts. Wait also closes the pipe, which ends the pager's input.
  child.WriteInput(text);
  return child.Wait();
}

std::string DefaultEditorCommand() {
  return FirstProgram({"sensible-editor", "editor", "nano", "vi"});
}

std::string DefaultPagerCommand() { return FirstProgram({"less", "more"}); }

bool HasDocumentOpener() {
  return (HasEnvironment("DISPLAY") || HasEnvironment("WAYLAND_DISPLAY")) &&
         FindProgram("xdg-open");
}

int StartDocumentOpener(const std::string& path, bool takes_terminal, ChildProcess& opener) {
  // The path is passed as an argument of its own with no shell between, so blanks and quotes in it
  // need no escaping. The caller keeps `opener` and collects the child through it.
  ChildSpec spec{.program = "xdg-open", .args = {path}, .takes_terminal = takes_terminal};
  spec.output.kind = ChildStream::kNull;
  spec.error.kind = ChildStream::kNull;
  return opener.Start(spec);
}

}  // namespace brackwen
