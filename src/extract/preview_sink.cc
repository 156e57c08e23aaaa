#include "extract/preview_sink.h"

#include <cerrno>

#include "diag/fatal.h"
#include "platform/platform.h"

namespace brackwen {

void PreviewSink::Write(std::string_view line) {
  if (shown_ >= limit_) return;
  if (into_) {
    into_->append(line);
    ++shown_;
    return;
  }
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), out_) != line.size() || std::fflush(out_) != 0) {
    const int error = errno;
    run_.ui.Tell(Subject{}, "Error",
                 "Cannot write the preview to standard output\n" +
                     (error != 0 ? SystemErrorText(error) : std::string("Write error")) + "\n",
                 Icon::kError);
    throw FatalExit(1);
  }
  ++shown_;
}

}  // namespace brackwen
