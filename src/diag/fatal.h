// The one exception that ends an import.
//
// A fatal path never calls exit() where it stands: it shows its message through the
// user-interface layer and throws FatalExit. Only an executable's main catches it, flushes and
// closes the files, and returns the exit status.
#ifndef BRACKWEN_DIAG_FATAL_H_
#define BRACKWEN_DIAG_FATAL_H_

#include <exception>

namespace brackwen {

class FatalExit : public std::exception {
 public:
  explicit FatalExit(int status = 1) : status_(status) {}
  int status() const { return status_; }
  const char* what() const noexcept override { return "import ended"; }

 private:
  int status_;
};

}  // namespace brackwen

#endif  // BRACKWEN_DIAG_FATAL_H_
