#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <vector>

#include "platform/platform.h"

namespace brackwen {
namespace {

constexpr int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Counted up by the signal handler and RequestInterrupt (received) and set by the thread that
// acts on them (acknowledged); the difference is the number of interrupts not acted on. Lock-free
// atomics, so that the handler may touch them and any thread may read them.
std::atomic<int> g_received{0};
std::atomic<int> g_acknowledged{0};
static_assert(std::atomic<int>::is_always_lock_free);

// What a forced end does; changed by the main thread with the interrupt signals blocked.
char g_forced_text[256];
volatile sig_atomic_t g_forced_length = 0;
char g_temporary[PATH_MAX];
volatile sig_atomic_t g_has_temporary = 0;

void ForcedExit(int signal_number) {
  if (g_forced_length > 0) {
    ssize_t ignored = write(STDERR_FILENO, g_forced_text, static_cast<size_t>(g_forced_length));
    (void)ignored;
  }
  if (g_has_temporary) unlink(g_temporary);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);  // delivered when the handler returns
}

void OnInterrupt(int signal_number) {
  const int saved_errno = errno;
  if (g_received != g_acknowledged) {
    ForcedExit(signal_number);
  } else {
    ++g_received;
  }
  errno = saved_errno;
}

// Caught rather than ignored, so that a program started later gets the default again.
void OnFileSizeLimit(int) {}

// Blocks the interrupt signals while the state that their handler reads changes.
class InterruptsBlocked {
 public:
  InterruptsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : INTERRUPT_SIGNALS) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~InterruptsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  InterruptsBlocked(const InterruptsBlocked&) = delete;
  InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

 private:
  sigset_t old_;
};

void RegisterTemporary(const std::string& path) {
  InterruptsBlocked blocked;
  g_has_temporary = 0;
  std::string absolute = path;
  if (!path.starts_with('/')) {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return;
    absolute = std::string(cwd) + "/" + path;
  }
  if (absolute.size() >= sizeof g_temporary) return;
  std::memcpy(g_temporary, absolute.c_str(), absolute.size() + 1);
  g_has_temporary = 1;
}

void ForgetTemporary() {
  InterruptsBlocked blocked;
  g_has_temporary = 0;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Renames `from` to `to` only when nothing has the name `to`: EEXIST otherwise. In one step
// where the file system can (renameat2), else by a second link that fails where a name exists.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (link(from.c_str(), to.c_str()) != 0) {
    if (errno != EPERM && errno != ENOTSUP) return errno;
    // No links either (a FAT file system): look, then rename.
    struct stat info {};
    if (lstat(to.c_str(), &info) == 0) return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  unlink(from.c_str());
  return 0;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string ProgramName(std::string_view argv0) { return std::string(argv0); }

std::string EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string ExecutablePath(const char* argv0) {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) return std::string(buffer, n);
  return argv0 ? argv0 : "";
}

std::string CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "";
    buffer.resize(2 * buffer.size());
  }
  return buffer.data();
}

int CurrentYearUtc() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  return utc.tm_year + 1900;
}

struct InterruptGuard::Saved {
  struct sigaction interrupts[std::size(INTERRUPT_SIGNALS)];
  struct sigaction file_size;
};

InterruptGuard::InterruptGuard() : saved_(std::make_unique<Saved>()) {
  g_received = 0;
  g_acknowledged = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking read returns with EINTR
  for (std::size_t i = 0; i < std::size(INTERRUPT_SIGNALS); ++i) {
    sigaction(INTERRUPT_SIGNALS[i], nullptr, &saved_->interrupts[i]);
    if (saved_->interrupts[i].sa_handler != SIG_IGN) {
      sigaction(INTERRUPT_SIGNALS[i], &action, nullptr);
    }
  }
  sigaction(SIGXFSZ, nullptr, &saved_->file_size);
  if (saved_->file_size.sa_handler != SIG_IGN) {
    action.sa_handler = OnFileSizeLimit;
    action.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &action, nullptr);
  }
}

InterruptGuard::~InterruptGuard() {
  for (std::size_t i = 0; i < std::size(INTERRUPT_SIGNALS); ++i) {
    sigaction(INTERRUPT_SIGNALS[i], &saved_->interrupts[i], nullptr);
  }
  sigaction(SIGXFSZ, &saved_->file_size, nullptr);
}

bool InterruptRequested() { return g_received != g_acknowledged; }

bool WaitForInput(std::FILE* stream) {
  const int fd = stream ? fileno(stream) : -1;
  if (fd < 0) return true;
  // The interrupt signals are blocked from the last look at the flag until ppoll waits, which
  // lets them in again: one that comes in between breaks the wait instead of being missed.
  sigset_t blocked, before;
  sigemptyset(&blocked);
  for (int signal_number : INTERRUPT_SIGNALS) sigaddset(&blocked, signal_number);
  sigprocmask(SIG_BLOCK, &blocked, &before);
  bool ready = true;
  for (;;) {
    if (InterruptRequested()) {
      ready = false;
      break;
    }
    struct pollfd wanted {
      fd, POLLIN, 0
    };
    const int n = ppoll(&wanted, 1, nullptr, &before);
    if (n != 0 && !(n < 0 && errno == EINTR)) break;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return ready;
}

void KeepInterruptsFromThisThread() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal_number : INTERRUPT_SIGNALS) sigaddset(&blocked, signal_number);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

void MakeUnbuffered(std::FILE* stream) {
  if (stream) std::setvbuf(stream, nullptr, _IONBF, 0);
}

UserShell CommandShell() { return UserShell::kPosix; }

const char* SqliteDriverName() { return "SQLite3"; }

void AcknowledgeInterrupt() { g_acknowledged = g_received.load(); }

void RequestInterrupt() {
  if (g_received == g_acknowledged) ++g_received;
}

bool WasInterrupted() { return g_received != 0; }

void SetForcedExitText(std::string_view text) {
  InterruptsBlocked blocked;
  std::size_t n = std::min(text.size(), sizeof g_forced_text);
  if (n > 0) std::memcpy(g_forced_text, text.data(), n);
  g_forced_length = static_cast<sig_atomic_t>(n);
}

int CheckReplaceable(const std::string& path) {
  if (access(FolderOf(path).c_str(), W_OK | X_OK) != 0) return errno;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISLNK(info.st_mode)) return 0;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  if (access(path.c_str(), W_OK) != 0) return errno;
  return 0;
}

struct ReplacementFile::State {
  int fd = -1;
  std::string path;
  bool temporary = false;  // the file exists under its temporary name
};

ReplacementFile::ReplacementFile() : state_(std::make_unique<State>()) {}

ReplacementFile::~ReplacementFile() { Remove(); }

int ReplacementFile::CreateNew(const std::string& path, const std::string& target) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  struct stat info {};
  if (lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    fchmod(fd, info.st_mode & 07777);
  }
  state_->fd = fd;
  state_->path = path;
  state_->temporary = true;
  RegisterTemporary(state_->path);
  return 0;
}

int ReplacementFile::Write(const char* data, std::size_t size, std::size_t& written) {
  written = 0;
  while (written < size) {
    ssize_t n = write(state_->fd, data + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

int ReplacementFile::Truncate(std::uint64_t size) {
  return ftruncate(state_->fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int ReplacementFile::MoveTo(const std::string& path, bool durable, bool replace) {
  if (state_->fd >= 0) {
    int error = durable && fsync(state_->fd) != 0 ? errno : 0;
    if (close(state_->fd) != 0 && error == 0) error = errno;
    state_->fd = -1;
    if (error != 0) return error;
  }
  if (replace) {
    if (rename(state_->path.c_str(), path.c_str()) != 0) return errno;
  } else if (int error = RenameWithoutReplacing(state_->path, path)) {
    return error;
  }
  state_->temporary = false;
  ForgetTemporary();
  return 0;
}

void ReplacementFile::Remove() {
  if (state_->fd >= 0) close(state_->fd);
  state_->fd = -1;
  if (state_->temporary) {
    unlink(state_->path.c_str());
    state_->temporary = false;
    ForgetTemporary();
  }
}

long CurrentProcessId() { return static_cast<long>(getpid()); }

bool ProcessRunning(long pid) {
  if (pid <= 0) return true;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

struct FileLock::State {
  int fd = -1;
  std::string path;
};

FileLock::FileLock() : state_(std::make_unique<State>()) {}

FileLock::~FileLock() { Release(); }

int FileLock::Acquire(const std::string& path, std::string_view content, std::string& holder) {
  Release();
  holder.clear();
  // A holder that ends removes the file: the lock of a file that is gone locks nothing, so
  // the file locked must still be the one of that name.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno == EWOULDBLOCK ? EAGAIN : errno;
      if (error == EAGAIN) {
        char buffer[512];
        const ssize_t n = pread(fd, buffer, sizeof buffer, 0);
        if (n > 0) holder.assign(buffer, static_cast<std::size_t>(n));
      }
      close(fd);
      return error;
    }
    struct stat locked {
    }, named{};
    if (fstat(fd, &locked) != 0 || stat(path.c_str(), &named) != 0 ||
        locked.st_ino != named.st_ino || locked.st_dev != named.st_dev) {
      close(fd);
      continue;
    }
    if (ftruncate(fd, 0) == 0) {
      ssize_t ignored = pwrite(fd, content.data(), content.size(), 0);
      (void)ignored;  // the lock holds without its note
    }
    state_->fd = fd;
    state_->path = path;
    return 0;
  }
  return EAGAIN;
}

void FileLock::Release() {
  if (state_->fd < 0) return;
  unlink(state_->path.c_str());  // while still locked, so that nobody takes the old file
  close(state_->fd);
  state_->fd = -1;
}

}  // namespace brackwen
