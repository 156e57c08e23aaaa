/*
 * Changes settings of the running process for as long as an object lives: each constructor saves
 * the old value and the destructor puts it back. The free functions are the plain POSIX answers.
 */
#include <sys/resource.h>

#include <cstdlib>

#include "test_system.h"

namespace brackwen::testing {

ScopedEnvironment::ScopedEnvironment(const char* name, const std::optional<std::string>& value)
    : name_(name) {
  // Copied, since a later setenv may invalidate the pointer; an unset variable leaves it empty, so
  // the destructor unsets it again.
  if (const char* old = std::getenv(name)) old_ = old;
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  if (old_) {
    setenv(name_, old_->c_str(), 1);
  } else {
    unsetenv(name_);
  }
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  old_ = limit.rlim_cur;
  // Only the soft limit moves, so restoring it needs no privilege.
  limit.rlim_cur = bytes;
  active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  if (!active_) return;
  struct rlimit limit {};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = old_;
  setrlimit(RLIMIT_FSIZE, &limit);
}

std::string DriverPath(const std::string& path) { return path; }

bool HasPosixPrograms() { return true; }

bool FileSizeLimit::Exists() { return true; }

std::string WithLineFeeds(std::string text) { return text; }

std::string BrackwenPath() { return std::string(BRACKWEN_BINARY_DIR) + "/brackwen"; }

}  // namespace brackwen::testing
