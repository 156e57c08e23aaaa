// Runs a built executable as a child process, for tests of the command line.
#ifndef BRACKWEN_TESTS_PROCESS_H_
#define BRACKWEN_TESTS_PROCESS_H_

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
