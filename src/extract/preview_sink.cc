/*
 * Lines are appended to a string or written to a stream until the limit is reached; a failed
 * stream write is reported through the run's ui and ends in FatalExit.
 */
#include "extract/preview_sink.h"

#include <cerrno>

#include "diag/fatal.h"
#include "diag/visible_text.h"
#include "platform/console.h"
#include "platform/platform.h"

namespace brackwen {

PreviewSink::PreviewSink(RunState& run, std::FILE* out, long shown)
    : PreviewSink(run, out, shown, IsTerminal(out)) {}

void PreviewSink::Write(std::string_view line) {
  if (shown_ >= limit_) return;
  if (into_) {
    into_->append(line);
    ++shown_;
    return;
  }
  // Cleared so that an error left by an earlier call is not reported as this write's reason.
  errno = 0;
  bool written = false;
  if (visible_) {
    // The line feed bypasses VisibleText so that it still ends the line.
    const bool ends = line.ends_with('\n');
    written = WriteText(
        out_, VisibleText(ends ? line.substr(0, line.size() - 1) : line) + (ends ? "\n" : ""));
  } else {
    written =
        std::fwrite(line.data(), 1, line.size(), out_) == line.size() && std::fflush(out_) == 0;
  }
  if (!written) {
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
