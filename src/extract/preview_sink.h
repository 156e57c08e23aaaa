// The records of a preview: the first few go to a stream (standard output), the rest only count.
#ifndef BRACKWEN_EXTRACT_PREVIEW_SINK_H_
#define BRACKWEN_EXTRACT_PREVIEW_SINK_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "diag/run_state.h"
#include "extract/record_sink.h"

namespace brackwen {

class PreviewSink : public RecordSink {
 public:
  // Writes the first `shown` lines to `out`, each at once, so that they keep their place among
  // the messages of a terminal. `run` and `out` must outlive this object. `visible` (by default:
  // whether `out` is a terminal) writes each line as VisibleText shows it, so that a value's
  // control characters are seen rather than obeyed; a file or pipe gets the lines as they are.
  PreviewSink(RunState& run, std::FILE* out, long shown);
  PreviewSink(RunState& run, std::FILE* out, long shown, bool visible)
      : run_(run), out_(out), limit_(shown), visible_(visible) {}
  // Keeps the first `shown` lines in `into` instead, for a front end that shows no standard
  // output (a window), as they are: the box shows them visibly. `into` must outlive this object.
  PreviewSink(RunState& run, std::string& into, long shown)
      : run_(run), into_(&into), limit_(shown) {}

  // Writes the line (which ends in "\n") while fewer than `shown` were written, and otherwise
  // drops it. A write that fails shows the system's reason and throws FatalExit.
  void Write(std::string_view line) override;

  // The lines written to the stream.
  long shown() const { return shown_; }

 private:
  RunState& run_;
  std::FILE* out_ = nullptr;
  std::string* into_ = nullptr;
  long limit_;
  long shown_ = 0;
  bool visible_ = false;
};

}  // namespace brackwen

#endif  // BRACKWEN_EXTRACT_PREVIEW_SINK_H_
