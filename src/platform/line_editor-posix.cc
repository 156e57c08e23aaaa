// Line editing with libedit (BSD-licensed; Debian's libedit-dev).
#include <errno.h>
#include <histedit.h>
#include <locale.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/line_editor.h"
#include "platform/platform.h"

namespace brackwen {
namespace {

// Escape alone reaches libedit as this key, bound to end the line: libedit itself would wait
// for the rest of a sequence that never comes.
constexpr wchar_t ESCAPE_ALONE = 0x1d;  // Ctrl-]
// How long the rest of a key's sequence may take to follow its Escape byte.
constexpr int ESCAPE_WAIT_MS = 40;
constexpr int HISTORY_SIZE = 200;

}  // namespace

struct LineEditor::State {
  std::FILE* in = nullptr;
  EditLine* editor = nullptr;
  History* history = nullptr;
  std::string prompt;
  bool escaped = false;
  // The text of the terminal is UTF-8 whatever the process's locale (which the program leaves
  // at "C"): libedit converts with the locale of the thread that calls it.
  locale_t utf8 = static_cast<locale_t>(0);

  // While it lives, libedit's conversions on this thread read UTF-8.
  class Utf8Scope {
   public:
    explicit Utf8Scope(locale_t utf8) : previous_(utf8 ? uselocale(utf8) : nullptr) {}
    ~Utf8Scope() {
      if (previous_) uselocale(previous_);
    }

   private:
    locale_t previous_;
  };

  static State& Of(EditLine* editor) {
    void* data = nullptr;
    el_get(editor, EL_CLIENTDATA, &data);
    return *static_cast<State*>(data);
  }

  static char* Prompt(EditLine* editor) { return Of(editor).prompt.data(); }

  static unsigned char EndAsEscape(EditLine* editor, int) {
    Of(editor).escaped = true;
    return CC_NEWLINE;
  }

  // One byte of the terminal: 1, 0 at the end of the input, -1 (errno EINTR) for an interrupt.
  int ReadByte(unsigned char& byte) {
    for (;;) {
      if (!WaitForInput(in)) {
        errno = EINTR;
        return -1;
      }
      const ssize_t n = read(fileno(in), &byte, 1);
      if (n >= 0) return static_cast<int>(n);
      if (errno != EINTR) return -1;
      if (InterruptRequested()) return -1;
    }
  }

  // The next character for libedit, decoded from UTF-8 here (a byte that is not valid UTF-8
  // comes as itself); Escape alone becomes ESCAPE_ALONE.
  static int ReadCharacter(EditLine* editor, wchar_t* out) {
    State& state = Of(editor);
    unsigned char byte = 0;
    const int got = state.ReadByte(byte);
    if (got <= 0) return got;
    if (byte == 0x1b && !InputWithin(state.in, ESCAPE_WAIT_MS)) {
      *out = ESCAPE_ALONE;
      return 1;
    }
    const int more = byte >= 0xF0 && byte < 0xF8 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    char32_t code = more == 3   ? byte & 0x07
                    : more == 2 ? byte & 0x0F
                    : more == 1 ? byte & 0x1F
                                : byte;
    for (int k = 0; k < more; ++k) {
      unsigned char next = 0;
      if (state.ReadByte(next) <= 0 || (next & 0xC0) != 0x80) {
        code = byte;
        break;
      }
      code = code << 6 | (next & 0x3F);
    }
    *out = static_cast<wchar_t>(code);
    return 1;
  }
};

LineEditor::LineEditor(std::FILE* in, std::FILE* out) {
  if (!IsTerminal(in) || !IsTerminal(out)) return;
  auto state = std::make_unique<State>();
  state->in = in;
  state->utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  State::Utf8Scope scope(state->utf8);
  state->editor = el_init("brackwen", in, out, out);
  if (!state->editor) return;
  el_set(state->editor, EL_CLIENTDATA, state.get());
  el_set(state->editor, EL_EDITOR, "emacs");
  el_set(state->editor, EL_PROMPT, &State::Prompt);
  el_set(state->editor, EL_GETCFN, &State::ReadCharacter);
  // The wide call keeps these two texts as they are; the narrow one copies them and never frees
  // the copies.
  el_wset(state->editor, EL_ADDFN, L"brackwen-escape", L"End the line as Escape",
          &State::EndAsEscape);
  el_set(state->editor, EL_BIND, "^]", "brackwen-escape", nullptr);
  state->history = history_init();
  if (state->history) {
    HistEvent event;
    history(state->history, &event, H_SETSIZE, HISTORY_SIZE);
    history(state->history, &event, H_SETUNIQUE, 1);
    el_set(state->editor, EL_HIST, history, state->history);
  }
  state_ = std::move(state);
}

LineEditor::~LineEditor() {
  if (!state_) return;
  {
    State::Utf8Scope scope(state_->utf8);
    el_end(state_->editor);
    if (state_->history) history_end(state_->history);
  }
  if (state_->utf8) freelocale(state_->utf8);
}

LineEditor::Ending LineEditor::ReadLine(std::string_view prompt, std::string& line) {
  line.clear();
  if (!state_) return Ending::kEnd;
  State::Utf8Scope scope(state_->utf8);
  state_->prompt = std::string(prompt);
  state_->escaped = false;
  el_resize(state_->editor);  // the terminal may have been resized since the last line
  int count = 0;
  errno = 0;
  const char* read = el_gets(state_->editor, &count);
  if (state_->escaped) return Ending::kEscape;
  if (read == nullptr || count <= 0) {
    return InterruptRequested() ? Ending::kInterrupted : Ending::kEnd;
  }
  line.assign(read, static_cast<std::size_t>(count));
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return Ending::kLine;
}

void LineEditor::Remember(std::string_view line) {
  if (!state_ || !state_->history || line.empty()) return;
  State::Utf8Scope scope(state_->utf8);
  HistEvent event;
  history(state_->history, &event, H_ENTER, std::string(line).c_str());
}

}  // namespace brackwen
