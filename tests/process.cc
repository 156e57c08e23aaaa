/*
 * Runs programs for the tests through posix_spawn, with the three standard streams redirected to
 * files in a temporary directory, or input from /dev/null. StartProcess hands the child's pid and
 * that directory to a ChildProcess, whose Wait collects the exit status and then reads the output
 * files; RunProcess does both in one call. Since output goes to files and not pipes, a child that
 * prints a lot does not block waiting for a reader.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace brackwen::testing {
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ChildProcess StartProcess(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options) {
  ChildProcess child;
  child.io_ = std::make_unique<TempDir>();
  const TempDir& io = *child.io_;
  std::string in_path = options.input.empty() ? "/dev/null" : io / "stdin";
  // Written before the spawn, so the child finds its whole input there and then end of file.
  if (!options.input.empty()) io.Write("stdin", options.input);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (io / "stdout").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (io / "stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the order they were added, so the streams are opened before the directory
  // changes.
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  // A runner started in the background ignores the interrupt; the program under test must not.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  // Ignored and blocked signals both survive an exec, so the dispositions and the mask are reset;
  // the flags below make the two sets take effect.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  for (const std::string& e : options.env) env_strings.push_back(e);
  std::vector<char*> envp;
  // Pointers are taken only once env_strings is complete, because growing the vector could move
  // the strings.
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  // Released before the result is checked, so that the throw leaks neither object.
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) throw std::runtime_error("cannot start " + program);
  child.pid_ = pid;
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), io_(std::move(other.io_)) {
  // Leaves the moved-from object without a child, or its destructor would kill the one just handed
  // over.
  other.pid_ = -1;
}

ChildProcess::~ChildProcess() {
  // The test matters: kill with -1 would signal every process the user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void ChildProcess::Signal(int signal_number) const {
  if (pid_ > 0) kill(pid_, signal_number);
}

ProcessResult ChildProcess::Wait() {
  int wstatus = 0;
  while (waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // The child is reaped and its pid may be reused, so the destructor and Signal must leave it
  // alone.
  pid_ = -1;
  ProcessResult result;
  // A child killed by SIGKILL, signal 9, reports 137.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = ReadFile(*io_ / "stdout");
  result.err = ReadFile(*io_ / "stderr");
  return result;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  return StartProcess(program, args, options).Wait();
}

std::string BrackwenPath() { return std::string(BRACKWEN_BINARY_DIR) + "/brackwen"; }

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "brackwen-test.XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable buffer.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Restores the owner's access in case a test took it from the directory; errors are ignored
  // because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& content) const {
  std::ofstream out(*this / name, std::ios::binary);
  out << content;
}

std::string TempDir::Read(const std::string& name) const { return ReadFile(*this / name); }

bool TempDir::Exists(const std::string& name) const {
  return std::filesystem::exists(*this / name);
}

}  // namespace brackwen::testing
