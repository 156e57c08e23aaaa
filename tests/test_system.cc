/*
 * Runs programs with their standard streams tied to files in a temporary folder. StartProcess
 * makes the folder and starts the child, Wait reads the output files once the child has ended, and
 * the TestProcess owns the folder until then. TempDir and the file helpers also serve tests
 * directly.
 */
#include "test_system.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/files.h"

namespace brackwen::testing {

std::string ReadFile(const std::string& path) {
  std::string content;
  ReadWholeFile(path, content);
  return content;
}

TestProcess::TestProcess() = default;

TestProcess::TestProcess(TestProcess&&) noexcept = default;

// A moved-from object has a null io_ and leaves the child alone. Otherwise the child is killed and
// waited for here, before the members go and the folder with its open files is removed.
TestProcess::~TestProcess() {
  if (io_ && !waited_) {
    child_.Stop(ChildProcess::Request::kKill);
    child_.Wait();
  }
}

TestProcess StartProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  TestProcess process;
  process.io_ = std::make_unique<TempDir>();
  const TempDir& io = *process.io_;
  ChildSpec spec{.program = program,
                 .args = args,
                 .directory = options.cwd,
                 .environment = options.env,
                 .default_interrupts = true};
  if (options.input.empty()) {
    spec.input.kind = ChildStream::kNull;
  } else {
    io.Write("stdin", options.input);
    spec.input = {.kind = ChildStream::kFile, .path = io / "stdin"};
  }
  spec.output = {.kind = ChildStream::kFile, .path = io / "stdout"};
  spec.error = {.kind = ChildStream::kFile, .path = io / "stderr"};
  if (process.child_.Start(spec) != 0) throw std::runtime_error("cannot start " + program);
  return process;
}

ProcessResult TestProcess::Wait() {
  ProcessResult result;
  result.status = child_.Wait();
  // Tells the destructor that there is nothing left to kill.
  waited_ = true;
  // Compared the same on every platform: the console's line ends (\r\n on Windows) as \n.
  result.out = WithLineFeeds(ReadFile(*io_ / "stdout"));
  result.err = WithLineFeeds(ReadFile(*io_ / "stderr"));
  return result;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  // The temporary TestProcess lives until the full expression ends, so its folder still exists
  // while Wait reads the output.
  return StartProcess(program, args, options).Wait();
}

TempDir::TempDir() {
  namespace fs = std::filesystem;
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[40];
    // 14 characters of prefix, 16 hex digits and the terminator make 31 bytes, within the 40.
    std::snprintf(name, sizeof name, "brackwen-test-%08x%08x", random(), random());
    const fs::path path = fs::temp_directory_path() / name;
    std::error_code error;
    // False for a name already taken as well as for an error; both lead to another name, up to 100
    // times.
    if (fs::create_directory(path, error)) {
      fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, error);
      path_ = PathText(path);
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Gives the owner's rights back in case a test took them away, which could keep remove_all from
  // emptying the folder. Errors are dropped, as a destructor must not throw.
  std::filesystem::permissions(PathOf(path_), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(PathOf(path_), ignored);
}

void TempDir::Write(const std::string& name, const std::string& content) const {
  std::FILE* out = OpenFile(*this / name, "wb");
  if (out == nullptr) return;
  std::fwrite(content.data(), 1, content.size(), out);
  std::fclose(out);
}

std::string TempDir::Read(const std::string& name) const { return ReadFile(*this / name); }

bool TempDir::Exists(const std::string& name) const {
  std::error_code ignored;
  return std::filesystem::exists(PathOf(*this / name), ignored);
}

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // Repeated lines are kept: "b\na\nb\n" gives a, b, b.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace brackwen::testing
