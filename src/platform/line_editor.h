// Line editing with a history at the terminal's text prompts, where the build has a line editor
// (libedit, on POSIX); elsewhere the editor is inactive and the caller reads the line itself.
#ifndef BRACKWEN_PLATFORM_LINE_EDITOR_H_
#define BRACKWEN_PLATFORM_LINE_EDITOR_H_

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace brackwen {

class LineEditor {
 public:
  // Prompts written to `out` and typed at `in`, both terminals that obey the cursor's
  // sequences; both must stay open while the editor lives. Inactive when the build has no line
  // editor or either stream is not a terminal. `in` must be unbuffered (MakeUnbuffered).
  LineEditor(std::FILE* in, std::FILE* out);
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;
  bool active() const { return state_ != nullptr; }

  enum class Ending {
    kLine,         // Enter: the line, without its line end
    kEscape,       // Escape alone, which ends the line at once; the line is empty
    kEnd,          // Ctrl-D on an empty line, or the end of the input
    kInterrupted,  // an interrupt (InterruptRequested) broke off the read; the line is empty
  };
  // Shows `prompt` and reads one line that the user may edit (the arrows, Home, End, the keys of
  // Emacs), with the lines remembered so far under Up and Down.
  Ending ReadLine(std::string_view prompt, std::string& line);

  // Keeps `line` for Up at the later prompts of this run. The history lives in memory only: it
  // is never written to a file.
  void Remember(std::string_view line);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace brackwen

#endif  // BRACKWEN_PLATFORM_LINE_EDITOR_H_
