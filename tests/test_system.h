// What the tests need of the system: programs run as child processes (through the platform's
// ChildProcess), temporary folders, whole files, and a few process settings. The settings that
// only one system has are implemented per platform (process-posix.cc).
#ifndef BRACKWEN_TESTS_TEST_SYSTEM_H_
#define BRACKWEN_TESTS_TEST_SYSTEM_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace brackwen::testing {

struct ProcessResult {
  int status = -1;  // the exit status, or 128 + signal
  std::string out;  // standard output
  std::string err;  // standard error
};

struct ProcessOptions {
  std::string cwd;               // working directory; empty: the test's own
  std::string input;             // standard input; empty means none
  std::vector<std::string> env;  // extra NAME=VALUE entries
};

class TempDir;

// A program started by StartProcess, with the default handling of every interrupt whatever the
// test runner ignores. One that the test did not wait for is killed.
class TestProcess {
 public:
  TestProcess(TestProcess&&) noexcept;
  ~TestProcess();
  // Asks the program to stop, as a user or the system would.
  void Stop(ChildProcess::Request request) { child_.Stop(request); }
  // Waits for the program to end.
  ProcessResult Wait();

 private:
  friend TestProcess StartProcess(const std::string&, const std::vector<std::string>&,
                                  const ProcessOptions&);
  TestProcess();
  ChildProcess child_;
  std::unique_ptr<TempDir> io_;  // its standard input, output and error
  bool waited_ = false;
};

TestProcess StartProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// Runs `program` with `args` and waits for it.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// The terminal executable of this build.
std::string BrackwenPath();

// `text` with the line ends of the system's console (\r\n on Windows) as "\n".
std::string WithLineFeeds(std::string text);

// The lines of `text` (without their line feeds), sorted: files whose records may come in any
// order compared as sets of lines.
std::vector<std::string> SortedLines(const std::string& text);

// Whether POSIX programs (/bin/sh, bash, cat, sleep, sed) are there to be run: not on Windows.
bool HasPosixPrograms();

// `path` as the system's database drivers take it in a connection string: as it stands, but
// under Wine, whose ODBC hands it to the host's drivers, as the Unix path of the same file.
std::string DriverPath(const std::string& path);

// A fresh empty directory below the system's temporary folder, that only the user may use,
// removed with all it holds by the destructor.
// A test that runs POSIX programs ends here, skipped, on a system that has none. Such a test
// says so with this line first.
#define SKIP_WITHOUT_POSIX_PROGRAMS()                                         \
  do {                                                                        \
    if (!::brackwen::testing::HasPosixPrograms())                             \
      GTEST_SKIP() << "runs POSIX programs, which this system does not have"; \
  } while (false)

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& content) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

// Sets an environment variable of this process while it lives; unsets it when `value` is
// nothing. The old value comes back afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::optional<std::string>& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Limits the size of the files that this process writes to `bytes` while it lives: a write
// beyond it fails (with InterruptGuard alive; else the process ends).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  // Whether the limit is in force.
  bool active() const { return active_; }
  // Whether the system has such a limit at all: POSIX systems do, Windows does not.
  static bool Exists();

 private:
  unsigned long old_ = 0;
  bool active_ = false;
};

}  // namespace brackwen::testing

#endif  // BRACKWEN_TESTS_TEST_SYSTEM_H_
