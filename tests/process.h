// Runs a built executable as a child process, for tests of the command line.
#ifndef BRACKWEN_TESTS_PROCESS_H_
#define BRACKWEN_TESTS_PROCESS_H_

#include <memory>
#include <string>
#include <vector>

namespace brackwen::testing {

struct ProcessResult {
  int status = -1;  // the exit status, or 128 + signal
  std::string out;  // standard output
  std::string err;  // standard error
};

struct ProcessOptions {
  std::string cwd;               // working directory; empty: the test's own
  std::string input;             // standard input; empty means /dev/null
  std::vector<std::string> env;  // extra NAME=VALUE entries
};

class TempDir;

// A child process started by StartProcess, with the default handling of every signal whatever
// the test runner ignores.
class ChildProcess {
 public:
  ChildProcess(ChildProcess&&) noexcept;
  ~ChildProcess();  // kills a child that was not waited for
  int pid() const { return pid_; }
  void Signal(int signal_number) const;
  // Waits for the child to end.
  ProcessResult Wait();

 private:
  friend ChildProcess StartProcess(const std::string&, const std::vector<std::string>&,
                                   const ProcessOptions&);
  ChildProcess() = default;
  int pid_ = -1;
  std::unique_ptr<TempDir> io_;  // its standard input, output and error
};

ChildProcess StartProcess(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options = {});

// Runs `program` with `args` and waits for it.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// The terminal executable of this build.
std::string BrackwenPath();

// A fresh empty directory below the system's temporary folder, removed by the destructor.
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

}  // namespace brackwen::testing

#endif  // BRACKWEN_TESTS_PROCESS_H_
