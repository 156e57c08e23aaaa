#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/console.h"
#include "platform/platform.h"

namespace brackwen {
namespace {

// The interrupt, terminate and hang-up signals end the run in order (InterruptGuard); only the
// quit key ends the process where it stands.
constexpr int GUARDED_SIGNALS[] = {SIGQUIT};

// Saves the cursor, gives the whole screen back to scrolling (which moves the cursor home),
// puts the cursor back and ends the line that the interrupt left.
constexpr char SCROLL_RESET[] = "\0337\033[r\0338\n";

void ResetAndDie(int signal_number) {
  ssize_t ignored = write(STDERR_FILENO, SCROLL_RESET, sizeof SCROLL_RESET - 1);
  (void)ignored;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

// While a password is read with the echo off: the signals that end the process, and the one
// that stops it (Ctrl-Z), are caught so that the echo comes back first.
constexpr int SECRET_SIGNALS[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP};

volatile sig_atomic_t secret_signal = 0;
int secret_fd = -1;
struct termios secret_terminal {};  // the terminal as it was before the echo went off

void OnSecretSignal(int signal_number) {
  tcsetattr(secret_fd, TCSANOW, &secret_terminal);  // async-signal-safe
  secret_signal = signal_number;
}

// Turns the echo of the terminal `fd` off while it lives, with the signals of SECRET_SIGNALS
// caught; the handler only gives the echo back and notes the signal, whose course the reader
// then lets run (Release, then raise).
class EchoOff {
 public:
  explicit EchoOff(int fd) {
    secret_fd = fd;
    secret_signal = 0;
    Catch();
    Silence();
  }
  ~EchoOff() { Release(); }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

  // Gives the echo back and restores the signal handling that was before.
  void Release() {
    if (!active_) return;
    tcsetattr(secret_fd, TCSANOW, &secret_terminal);
    for (std::size_t i = 0; i < std::size(SECRET_SIGNALS); ++i) {
      if (caught_[i]) sigaction(SECRET_SIGNALS[i], &old_[i], nullptr);
    }
    active_ = false;
  }

  // Lets the stop signal `signal_number` stop the process with the echo on; when the process
  // continues, turns the echo off again.
  void Stop(int signal_number) {
    tcsetattr(secret_fd, TCSANOW, &secret_terminal);
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction ours {};
    sigaction(signal_number, &stop, &ours);
    raise(signal_number);
    sigaction(signal_number, &ours, nullptr);
    Silence();
  }

 private:
  void Catch() {
    struct sigaction action {};
    action.sa_handler = OnSecretSignal;  // no SA_RESTART: the read returns with EINTR
    sigemptyset(&action.sa_mask);
    for (int signal_number : SECRET_SIGNALS) sigaddset(&action.sa_mask, signal_number);
    for (std::size_t i = 0; i < std::size(SECRET_SIGNALS); ++i) {
      sigaction(SECRET_SIGNALS[i], nullptr, &old_[i]);
      // A signal that was ignored stays ignored.
      caught_[i] = old_[i].sa_handler != SIG_IGN;
      if (caught_[i]) sigaction(SECRET_SIGNALS[i], &action, nullptr);
    }
  }

  // Saves the terminal as it is now and turns its echo off. Whatever was typed before the
  // prompt (and shown) is discarded.
  void Silence() {
    tcgetattr(secret_fd, &secret_terminal);
    struct termios quiet = secret_terminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    tcsetattr(secret_fd, TCSAFLUSH, &quiet);
  }

  struct sigaction old_[std::size(SECRET_SIGNALS)]{};
  bool caught_[std::size(SECRET_SIGNALS)] = {};
  bool active_ = true;
};

// Waits until `fd` has input or one of SECRET_SIGNALS has been caught. The signals are blocked
// from the last look at secret_signal until ppoll waits, so one that comes just before the wait
// breaks it rather than being missed.
void WaitForSecretInput(int fd) {
  sigset_t blocked, before;
  sigemptyset(&blocked);
  for (int signal_number : SECRET_SIGNALS) sigaddset(&blocked, signal_number);
  sigprocmask(SIG_BLOCK, &blocked, &before);
  while (secret_signal == 0) {
    struct pollfd wanted {
      fd, POLLIN, 0
    };
    const int n = ppoll(&wanted, 1, nullptr, &before);
    if (n != 0 && !(n < 0 && errno == EINTR)) break;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void WriteAll(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

}  // namespace

bool IsTerminal(std::FILE* stream) { return stream && isatty(fileno(stream)) == 1; }

bool TakesScreenControl(std::FILE* stream) {
  const char* term = std::getenv("TERM");
  return IsTerminal(stream) && term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

std::optional<TerminalSize> GetTerminalSize(std::FILE* stream) {
  struct winsize size {};
  if (!stream || ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return std::nullopt;
  if (size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
  return TerminalSize{size.ws_row, size.ws_col};
}

std::optional<std::string> ReadSecretLine(std::FILE* in, std::FILE* out, std::string_view prompt,
                                          bool& ended) {
  std::string line;
  line.reserve(64);
  if (!IsTerminal(in)) {
    WriteAll(out, prompt);
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') AppendSecret(line, static_cast<char>(c));
    if (c == EOF) ended = true;
    if (c == EOF && line.empty()) return std::nullopt;
    return line;
  }
  const int fd = fileno(in);
  EchoOff echo_off(fd);
  WriteAll(out, prompt);
  for (;;) {
    char c = 0;
    WaitForSecretInput(fd);
    ssize_t n = -1;
    if (secret_signal == 0) {
      n = read(fd, &c, 1);
    } else {
      errno = EINTR;
    }
    if (n == 1) {
      if (c == '\n') break;
      AppendSecret(line, c);
      continue;
    }
    if (n == 0 || errno != EINTR) {  // the end of the input, or a terminal that has gone
      ended = true;
      break;
    }
    const int caught = secret_signal;
    secret_signal = 0;
    if (caught == SIGTSTP) {
      WriteAll(out, "\n");
      echo_off.Stop(caught);
      WriteAll(out, prompt);
    } else if (caught != 0) {
      echo_off.Release();
      WriteAll(out, "\n");
      raise(caught);
      // Still here: the handling before ours let the process live on.
      WipeSecret(line);
      return std::nullopt;
    }
  }
  echo_off.Release();
  WriteAll(out, "\n");  // the line end that was typed is not shown
  if (ended && line.empty()) return std::nullopt;
  return line;
}

int ReadTerminalByte(std::FILE* stream) { return std::fgetc(stream); }

struct KeyByKey::Saved {
  int fd = -1;
  struct termios terminal {};
};

KeyByKey::KeyByKey(std::FILE* stream) {
  if (!IsTerminal(stream)) return;
  auto saved = std::make_unique<Saved>();
  saved->fd = fileno(stream);
  if (tcgetattr(saved->fd, &saved->terminal) != 0) return;
  struct termios keys = saved->terminal;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHOK | ECHONL);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  if (tcsetattr(saved->fd, TCSANOW, &keys) != 0) return;
  saved_ = std::move(saved);
}

KeyByKey::~KeyByKey() {
  if (saved_) tcsetattr(saved_->fd, TCSANOW, &saved_->terminal);
}

bool InputWithin(std::FILE* stream, int milliseconds) {
  if (!IsTerminal(stream)) return false;
  struct pollfd wanted {
    fileno(stream), POLLIN, 0
  };
  return poll(&wanted, 1, milliseconds) > 0;
}

bool WriteText(std::FILE* stream, std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written;
}

void UseUtf8Console() {}

void UseParentConsole() {}

struct ScrollRegionGuard::Saved {
  struct sigaction old[std::size(GUARDED_SIGNALS)];
};

ScrollRegionGuard::ScrollRegionGuard() : saved_(std::make_unique<Saved>()) {
  struct sigaction action {};
  action.sa_handler = ResetAndDie;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(GUARDED_SIGNALS); ++i) {
    sigaction(GUARDED_SIGNALS[i], nullptr, &saved_->old[i]);
    // A signal that was ignored when we started (nohup, a background job) stays ignored.
    if (saved_->old[i].sa_handler != SIG_IGN) sigaction(GUARDED_SIGNALS[i], &action, nullptr);
  }
  SetForcedExitText(std::string_view(SCROLL_RESET, sizeof SCROLL_RESET - 1));
}

ScrollRegionGuard::~ScrollRegionGuard() {
  SetForcedExitText({});
  for (std::size_t i = 0; i < std::size(GUARDED_SIGNALS); ++i) {
    sigaction(GUARDED_SIGNALS[i], &saved_->old[i], nullptr);
  }
}

}  // namespace brackwen
