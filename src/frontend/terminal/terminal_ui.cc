/*
 * Runs the dialogue on a terminal: a window of WINDOW_ROWS rows at the top, drawn by DrawWindow
 * from view_, and messages, questions and lists that scroll in the region below. SetUpScreen makes
 * that split when it is first needed; where it cannot, the same methods write plain lines. Typed
 * answers come through ReadLine, while ChooseItem first tries the key-by-key list of PickItem. A
 * second thread redraws the window while a query waits for rows, so view_ and the output are
 * guarded by screen_mutex_, and StopTicker must be called without holding it.
 */
#include "frontend/terminal/terminal_ui.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "app/help_command.h"
#include "diag/interrupt.h"
#include "diag/visible_text.h"
#include "frontend/terminal/html_text.h"
#include "frontend/terminal/list_picker.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/line_editor.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "ui/edit_field.h"
#include "ui/steps.h"
#include "ui/yes_no.h"

namespace brackwen {
namespace {

// How often the window's time moves while a query gives no row, and how soon an interrupt shows.
constexpr std::chrono::milliseconds TICK{200};
// How often a terminal without screen control gets a line with the count.
constexpr std::chrono::seconds COUNT_LINE_EVERY{2};
// How long the rest of a key's sequence may take to follow its Escape byte.
constexpr int ESCAPE_WAIT_MS = 40;
// How often a list that waits for a key looks whether the terminal was resized.
constexpr int RESIZE_CHECK_MS = 150;

// Only a regular file passes, so a folder is refused as well. The error code stays here, and
// callers learn just yes or no.
bool IsRegularFile(const std::string& path) {
  int error = 0;
  return KindOf(path, error) == FileKind::kFile;
}

// The path of a chosen file as the rest of the run takes it: absolute, and tidy to show.
std::string ChosenPath(const std::string& path) { return NormalPath(AbsolutePath(path)); }

// Errors get bold red, warnings bold yellow and the rest plain bold. The caller has to write
// SGR_RESET after the caption, or the colour runs on into the text.
const char* CaptionColour(Icon icon) {
  switch (icon) {
    case Icon::kError:
      return "\033[1;31m";
    case Icon::kWarning:
      return "\033[1;33m";
    default:
      return "\033[1m";
  }
}

}  // namespace

TerminalSettings TerminalSettingsFromEnvironment(std::FILE* out, std::string help_path) {
  TerminalSettings settings;
  settings.help_path = std::move(help_path);
  settings.screen = TakesScreenControl(out);
  // Any non-empty NO_COLOR turns colours off, and so does an output that takes no screen control.
  settings.color = settings.screen && EnvironmentVariable("NO_COLOR").empty();
  settings.editor = EnvironmentVariable("VISUAL");
  // VISUAL goes before EDITOR, and EDITOR before the platform's default. An empty value counts as
  // not set. If all of them are empty, EditText tells the user so instead of starting anything.
  if (settings.editor.empty()) settings.editor = EnvironmentVariable("EDITOR");
  if (settings.editor.empty()) settings.editor = DefaultEditorCommand();
  settings.pager = EnvironmentVariable("PAGER");
  if (settings.pager.empty()) settings.pager = DefaultPagerCommand();
  settings.opener = HasDocumentOpener();
  return settings;
}

TerminalUi::TerminalUi(std::FILE* in, std::FILE* out, TerminalSettings settings)
    : PlainUi(out),
      in_(in),
      in_is_terminal_(IsTerminal(in)),
      out_is_terminal_(IsTerminal(out)),
      settings_(std::move(settings)) {
  // Without a buffer in the stream, a read takes only the byte it returns. The bytes that follow
  // an Escape then stay with the terminal, where the next wait for input can see them.
  if (in_is_terminal_) MakeUnbuffered(in_);
  // A terminal that takes no screen control (TERM=dumb) gets no line editor either.
  if (in_is_terminal_ && out_is_terminal_ && settings_.screen) {
    editor_ = std::make_unique<LineEditor>(in_, out);
    // An editor that could not take over the terminal is dropped at once, so that a non-null
    // editor_ is all that ReadLine and AskText need to test.
    if (!editor_->active()) editor_.reset();
  }
}

// The ticker has to end first: it would otherwise draw into a screen already given back, and
// destroying a std::thread that still runs ends the program.
TerminalUi::~TerminalUi() {
  StopTicker();
  if (screen_ready_) {
    // Whole-screen scrolling again; the cursor stays below the last message.
    Write("\0337\033[r\0338");
  }
}

// DrawWindow and the ticker come here with screen_mutex_ already locked by their own thread, so it
// has to be a mutex that one thread can lock repeatedly. Taking it here keeps a message from
// landing in the middle of a redraw.
void TerminalUi::Write(std::string_view text) {
  std::lock_guard lock(screen_mutex_);
  WriteText(out_, text);
}

// Limits scrolling to the rows under the window. With 7 window rows and a terminal of 24 rows the
// sequence is ESC [ 8;24 r.
std::string TerminalUi::RegionSequence() const {
  return "\033[" + std::to_string(WINDOW_ROWS + 1) + ";" + std::to_string(size_.rows) + "r";
}

// Does its work once. A terminal that fails the test clears settings_.screen, so later calls
// return at the first line and the output stays plain to the end.
void TerminalUi::SetUpScreen() {
  if (screen_ready_ || !settings_.screen) return;
  std::optional<TerminalSize> size = GetTerminalSize(out_);
  // The region needs at least 5 rows under the window, 12 in all. DrawWindow and AfterChild keep
  // to the same minimum when they take over a new height.
  if (!size || size->rows < WINDOW_ROWS + 5 || size->columns < 20) {
    settings_.screen = false;  // too small for a window: plain lines, as on a log
    settings_.color = false;
    return;
  }
  size_ = *size;
  // Scroll what is on the screen into the terminal's history rather than erase it.
  std::string setup(static_cast<std::size_t>(size_.rows - 1), '\n');
  setup += "\033[H\033[2J";
  setup += RegionSequence();
  // Setting the region has moved the cursor home, into the window's place; it must start in the
  // first row below it instead.
  setup += "\033[" + std::to_string(WINDOW_ROWS + 1) + ";1H";
  Write(setup);
  guard_ = std::make_unique<ScrollRegionGuard>();
  // Has to be set before the drawing, since DrawWindow does nothing until the screen is ready.
  screen_ready_ = true;
  DrawWindow();
}

// Builds the whole window as one string between a cursor save (ESC 7) and restore (ESC 8) and
// writes it in one go. The cursor thus returns to where a prompt or a list left it, even when the
// ticker draws in between.
void TerminalUi::DrawWindow() {
  if (!screen_ready_) return;
  std::lock_guard lock(screen_mutex_);
  std::string out = "\0337";
  std::optional<TerminalSize> size = GetTerminalSize(out_);
  // A height too small for the window is not taken over, so size_ keeps at least WINDOW_ROWS + 5
  // rows; PickerRows depends on that.
  if (size && (size->rows != size_.rows || size->columns != size_.columns) &&
      size->rows >= WINDOW_ROWS + 5) {
    size_ = *size;
    // Setting the region moves the cursor home; the saved cursor is put back after drawing.
    out += RegionSequence();
  }
  // The clock of the rows runs only while they are being read. In other phases view_.seconds keeps
  // the value that ShowQueryPhase left there.
  if (extraction_start_ && view_.phase == QueryPhase::kReading) {
    view_.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - *extraction_start_)
            .count();
  }
  std::vector<std::string> lines = WindowLines(view_, settings_.color, size_.columns);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // ESC [K clears what a longer earlier text left behind the new one, for example when the
    // cancelling note goes away.
    out += "\033[" + std::to_string(i + 1) + ";1H" + lines[i] + "\033[K";
  }
  out += "\0338";
  Write(out);
}

// A size that cannot be read counts as unchanged, so no redraw is started on a guess.
bool TerminalUi::SizeChanged() const {
  std::optional<TerminalSize> size = GetTerminalSize(out_);
  return size && (size->rows != size_.rows || size->columns != size_.columns);
}

// Gives the child program the whole screen to scroll. Resetting the region moves the cursor home,
// hence the save and restore around it. Each call needs its AfterChild once the child has ended.
void TerminalUi::BeforeChild() {
  if (screen_ready_) Write("\0337\033[r\0338");
}

// Sets the region itself because DrawWindow does so only when the size differs from size_, and the
// child has run without a region even if nothing was resized. The size is read again first, as it
// may have changed meanwhile.
void TerminalUi::AfterChild() {
  if (!screen_ready_) return;
  std::optional<TerminalSize> size = GetTerminalSize(out_);
  if (size && size->rows >= WINDOW_ROWS + 5) size_ = *size;
  Write("\0337" + RegionSequence() + "\0338");
  DrawWindow();
}

void TerminalUi::ShowProgress(int step, long records, bool immediate) {
  SetUpScreen();
  if (!screen_ready_) {
    PlainUi::ShowProgress(step, records, immediate);
    // A terminal that takes no screen control (TERM=dumb) gets the count as a line now and
    // then; a log gets only the steps and the final count.
    const auto now = std::chrono::steady_clock::now();
    // Count lines are held to one in COUNT_LINE_EVERY, however often progress is reported, and
    // appear only during the last step once there are records.
    if (out_is_terminal_ && step == STEP_COUNT - 1 && records > 0 &&
        now - last_count_line_ >= COUNT_LINE_EVERY) {
      last_count_line_ = now;
      Write(std::to_string(records) + " records\n");
    }
    return;
  }
  // The ticker reads and writes view_ too, so the fields change and are drawn under one lock.
  std::lock_guard lock(screen_mutex_);
  if (step >= STEP_COUNT) finished_ = true;
  view_.step = step;
  view_.records = records;
  DrawWindow();
}

void TerminalUi::ShowQueryPhase(QueryPhase phase) {
  // Must come before the lock below: StopTicker joins the thread, and the thread needs
  // screen_mutex_ to finish.
  if (phase != QueryPhase::kSent) StopTicker();
  if (!screen_ready_) {
    if (phase == QueryPhase::kSent && out_is_terminal_) Write("running query\n");
    // Counts as if a line had just been written, so the first count comes no sooner than two
    // seconds after the rows begin.
    if (phase == QueryPhase::kReading) last_count_line_ = std::chrono::steady_clock::now();
    return;
  }
  std::lock_guard lock(screen_mutex_);
  const auto now = std::chrono::steady_clock::now();
  // Each case still finds the phase that is being left in view_.phase, which is assigned only
  // after the switch. kNone needs that to fix the final reading time, and it would find nothing to
  // fix if the new phase were stored first.
  switch (phase) {
    case QueryPhase::kSent:
      query_start_ = now;
      extraction_start_.reset();
      view_.seconds = 0;
      view_.query_seconds = 0;
      break;
    case QueryPhase::kReading:
      extraction_start_ = now;
      break;
    case QueryPhase::kNone:
      // The time of the rows stops here: a question after them does not count.
      if (extraction_start_ && view_.phase == QueryPhase::kReading) {
        view_.seconds = std::chrono::duration<double>(now - *extraction_start_).count();
      }
      break;
  }
  view_.phase = phase;
  view_.cancelling = false;
  DrawWindow();
  // The new thread waits for the mutex held here, so its first redraw comes after this method has
  // returned.
  if (phase == QueryPhase::kSent) StartTicker();
}

void TerminalUi::StartTicker() {
  // A ticker that already runs is kept: assigning a new thread over a joinable one would end the
  // program.
  if (!screen_ready_ || ticker_.joinable()) return;
  ticking_ = true;
  ticker_ = std::thread([this] {
    // Interrupts stay with the thread of the run, whose wait they end.
    KeepInterruptsFromThisThread();
    std::unique_lock lock(screen_mutex_);
    while (ticking_) {
      view_.query_seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - query_start_).count();
      view_.cancelling = InterruptRequested();
      DrawWindow();
      // The wait releases the mutex, which is what lets other output through between redraws. It
      // ends after TICK, or earlier when StopTicker clears ticking_.
      tick_.wait_for(lock, TICK, [this] { return !ticking_; });
    }
  });
}

// The flag changes under the mutex, so the ticker cannot miss it between testing it and starting
// to wait. The join happens after the mutex is released, because the ticker must take it again to
// leave its wait. Calling this without a running ticker does no harm.
void TerminalUi::StopTicker() {
  {
    std::lock_guard lock(screen_mutex_);
    ticking_ = false;
  }
  tick_.notify_all();
  if (ticker_.joinable()) ticker_.join();
}

void TerminalUi::Close() {
  if (screen_ready_) DrawWindow();
}

void TerminalUi::ShowBox(std::string_view caption, std::string_view text, Icon icon) {
  SetUpScreen();
  if (!screen_ready_) {
    PlainUi::Tell(Subject{}, caption, text, icon);
    return;
  }
  std::string out = "\n";
  if (settings_.color) out += CaptionColour(icon);
  out += caption;
  if (settings_.color) out += SGR_RESET;
  out += '\n';
  out += text;
  // `out` starts with a line feed, so back() is valid even for an empty text.
  if (out.back() != '\n') out += '\n';
  Write(out);
}

void TerminalUi::ShowTitle(std::string_view title) {
  std::string out(screen_ready_ ? "\n" : "");
  if (settings_.color) out += "\033[1m";
  out += title;
  if (settings_.color) out += SGR_RESET;
  Write(out + "\n");
}

void TerminalUi::Tell(const Subject&, std::string_view caption, std::string_view text, Icon icon) {
  ShowBox(caption, text, icon);
}

// Gives nothing once the input has ended, and input_ended_ makes each later call do the same.
// Escape gives an empty line with *escaped set, so a caller that passes `escaped` must look at it
// before it reads the line as a plain Enter.
std::optional<std::string> TerminalUi::ReadLine(std::string_view prompt, bool* escaped) {
  if (escaped) *escaped = false;
  CheckInterrupt(*this);
  if (input_ended_) return std::nullopt;
  // A terminal resized since the last prompt gets its window back, with the scrolling region of
  // its new height, before the prompt.
  if (screen_ready_ && SizeChanged()) DrawWindow();
  if (editor_) {
    std::string line;
    switch (editor_->ReadLine(prompt, line)) {
      case LineEditor::Ending::kLine:
        return line;
      case LineEditor::Ending::kEscape:
        if (escaped) *escaped = true;
        return std::string();
      case LineEditor::Ending::kInterrupted:
        Write("\n");
        CheckInterrupt(*this);
        return std::string();
      case LineEditor::Ending::kEnd:
        input_ended_ = true;
        Write("\n");
        return std::nullopt;
    }
  }
  Write(prompt);
  // Key by key where the prompt is on the terminal that is typed at: Escape answers at once,
  // and the keys that send sequences (arrows, Home) do not end up in the answer.
  KeyByKey keys(in_is_terminal_ && out_is_terminal_ ? in_ : nullptr);
  std::string line;
  int c;
  for (;;) {
    // Waiting in the read itself would miss an interrupt that came just before it.
    if (in_is_terminal_ && !WaitForInput(in_)) {
      Write("\n");
      CheckInterrupt(*this);
    }
    // EOF alone does not tell a broken-off read from the end of the input. errno does, provided no
    // older value is left in it.
    errno = 0;
    c = in_is_terminal_ ? ReadTerminalByte(in_) : std::fgetc(in_);
    if (c == EOF && errno == EINTR) {
      // A signal broke off the read: an interrupt ends the run, anything else reads on.
      std::clearerr(in_);
      if (InterruptRequested()) {
        Write("\n");
        CheckInterrupt(*this);
      }
      continue;
    }
    if (c == EOF || c == '\n') break;
    // From a pipe or a file the bytes are taken as they are, control characters included; a
    // carriage return at the end is left for Trimmed.
    if (!keys.active()) {
      line += static_cast<char>(c);
      continue;
    }
    // Here `continue` reads the next byte, while `break` leaves only the switch and reaches the
    // second `break` below it, which ends the line.
    switch (TakeKey(c, line)) {
      case KeyEffect::kNone:
        continue;
      case KeyEffect::kEnter:
        break;
      case KeyEffect::kEnd:
        c = EOF;
        break;
      case KeyEffect::kEscape:
        // A caller that did not ask about Escape is not told of it: the key is ignored and the
        // typing goes on.
        if (escaped == nullptr) continue;
        *escaped = true;
        Write("\n");
        return std::string();
    }
    break;
  }
  // Text typed before the end of the input still counts: "abc" without a line feed is returned
  // now, and the next call gives nothing.
  if (c == EOF) {
    input_ended_ = true;
    Write("\n");
    if (line.empty()) return std::nullopt;
    return line;
  }
  // TakeKey echoes the characters but not Enter, so the line break has to be written here.
  if (keys.active()) Write("\n");
  return line;
}

// Applies one byte to `line` and echoes the change itself. Editing keys are used up here and never
// reach the answer.
TerminalUi::KeyEffect TerminalUi::TakeKey(int c, std::string& line) {
  auto erase_one = [&] {
    if (line.empty()) return;
    // Takes a whole UTF-8 character: trailing bytes have the form 10xxxxxx and go first, then the
    // byte that leads them. For C3 A9 that removes A9 and then C3.
    while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) {
      line.pop_back();
    }
    if (!line.empty()) line.pop_back();
    Write("\b \b");
  };
  switch (c) {
    case '\r':
      return KeyEffect::kEnter;
    case 0x04:  // Ctrl-D: the end of the input on an empty line
      // With text on the line, Ctrl-D does nothing, so a half-typed answer is not taken for the
      // end of the input.
      return line.empty() ? KeyEffect::kEnd : KeyEffect::kNone;
    case 0x7f:
    case 0x08:
      erase_one();
      return KeyEffect::kNone;
    case 0x15:  // Ctrl-U
      while (!line.empty()) erase_one();
      return KeyEffect::kNone;
    case 0x1b: {
      // A key's sequence follows its Escape at once; Escape alone is the key itself.
      if (!InputWithin(in_, ESCAPE_WAIT_MS)) return KeyEffect::kEscape;
      // The whole sequence is read and dropped: after "[" up to a final byte from 0x40 to 0x7e,
      // after "O" one more byte. Stopping earlier would leave its tail, such as the "A" of an
      // arrow key, to be read as typed text.
      const int next = std::fgetc(in_);
      if (next == '[') {
        int b;
        do b = std::fgetc(in_);
        while (b != EOF && (b < 0x40 || b > 0x7e));
      } else if (next == 'O') {
        std::fgetc(in_);
      }
      return KeyEffect::kNone;
    }
    default:
      if (c < 0x20) return KeyEffect::kNone;
      // A character of several bytes arrives in several calls; each byte is added and echoed as it
      // comes, and the terminal puts them together.
      line += static_cast<char>(c);
      Write(std::string(1, static_cast<char>(c)));
      return KeyEffect::kNone;
  }
}

void TerminalUi::ShowHelp() { RunHelpCommand(*this, settings_.help_path); }

// Loops until there is a clear answer. The question's topic decides what Enter, Escape and the end
// of the input mean, so one question can take Enter as yes while another takes it as no.
bool TerminalUi::AskYesNo(const Subject& subject, std::string_view caption, std::string_view text,
                          Icon icon) {
  ShowBox(caption, text, icon);
  const YesNoKeys keys = KeysOf(subject.topic);
  const std::string prompt = std::string(YesNoHint(subject.topic)) + ", ? for help] ";
  for (;;) {
    bool escaped = false;
    std::optional<std::string> line = ReadLine(prompt, &escaped);
    if (!line) return keys.gives_up;
    // Tested before the parsing, because an escaped line is empty and would otherwise count as
    // Enter.
    if (escaped) return keys.escape;
    switch (ParseYesNo(*line)) {
      case YesNoReply::kYes:
        return true;
      case YesNoReply::kNo:
        return false;
      case YesNoReply::kDefault:
        return keys.enter;
      case YesNoReply::kHelp:
        ShowHelp();
        ShowBox(caption, text, icon);
        break;
      case YesNoReply::kUnclear:
        Write("Please answer y (yes) or n (no).\n");
        break;
    }
  }
}

// Leaves 6 rows besides the window for the title, the prompt and the like: 24 rows give 11 lines.
// A low terminal still gets 5, and output without a window gets 20.
std::size_t TerminalUi::PageSize() const {
  if (!screen_ready_) return 20;
  int room = size_.rows - WINDOW_ROWS - 6;
  return static_cast<std::size_t>(std::max(room, 5));
}

// `which` holds positions in `lines`, and the number printed is that position plus one. A narrowed
// list therefore keeps the numbers of the full one, and a number typed after a search still means
// the same line.
void TerminalUi::ShowLines(const std::vector<std::string>& lines,
                           const std::vector<std::size_t>& which, bool all) {
  const int digits = static_cast<int>(std::to_string(lines.size()).size());
  const std::size_t shown = all ? which.size() : std::min(which.size(), PageSize());
  std::string out;
  for (std::size_t k = 0; k < shown; ++k) {
    std::string number = std::to_string(which[k] + 1);
    // Numbers are aligned to the width of the largest one. Among 300 lines, 7 gets 2 + 3 - 1 = 4
    // blanks before it and 120 gets 2.
    out += std::string(2 + digits - number.size(), ' ') + number + "  " + lines[which[k]] + "\n";
  }
  if (shown < which.size()) {
    out += "  ... and " + std::to_string(which.size() - shown) +
           " more: type part of a name to narrow the list, or * to see all.\n";
  }
  Write(out);
}

// Tries the key-by-key list first and falls back to a numbered list with a typed answer. Both
// return a position in `lines` counted from 0, while the user sees and types numbers from 1.
Choice TerminalUi::ChooseItem(const Subject& subject, std::string_view title,
                              const std::vector<std::string>& lines) {
  SetUpScreen();
  if (screen_ready_ && SizeChanged()) DrawWindow();  // the page for the terminal's height now
  if (screen_ready_ && in_is_terminal_ && out_is_terminal_ && !lines.empty() && !input_ended_) {
    std::vector<std::string> notes;
    std::vector<bool> first;
    // The candidates describe the lines one by one only if there are equally many. Otherwise both
    // vectors stay empty, and the picker shows no types and puts no table first.
    if (subject.candidates.size() == lines.size()) {
      for (const ColumnRef& candidate : subject.candidates) {
        notes.push_back(candidate.type);
        first.push_back(!subject.main_table.empty() && candidate.table == subject.main_table);
      }
    }
    ListPicker picker(lines, notes, first);
    if (std::optional<Choice> choice = PickItem(picker, title)) {
      last_title_.clear();  // a numbered list after this one lists its lines again
      return *choice;
    }
  }
  std::vector<std::size_t> every(lines.size());
  for (std::size_t i = 0; i < every.size(); ++i) every[i] = i;
  auto show_list = [&] {
    ShowTitle(title);
    if (lines.empty()) {
      Write("  (there is nothing to choose from)\n");
    } else {
      ShowLines(lines, every, false);
    }
  };
  // A question repeated with the same title and lines goes straight to its prompt, without
  // printing the list again.
  if (title != last_title_ || lines != last_lines_) {
    last_title_ = title;
    last_lines_ = lines;
    show_list();
  }
  const std::string prompt = lines.empty() ? "q to cancel, ? for help: "
                                           : "Number (1-" + std::to_string(lines.size()) +
                                                 "), part of a name, q to cancel, ? for help: ";
  for (;;) {
    bool escaped = false;
    std::optional<std::string> line = ReadLine(prompt, &escaped);
    if (!line || escaped) return {Choice::kCancelled, 0};
    ListReply reply = ParseListReply(*line);
    switch (reply.kind) {
      case ListReply::kNumber:
        // 0 and numbers beyond the list are refused here, since ParseListReply does not check the
        // range. On an empty list any number counts as no selection.
        if (reply.number >= 1 && reply.number <= lines.size()) {
          return {Choice::kChosen, reply.number - 1};
        }
        if (lines.empty()) return {Choice::kNoSelection, 0};
        Write("There is no line " + std::to_string(reply.number) + ": choose a number from 1 to " +
              std::to_string(lines.size()) + ".\n");
        break;
      case ListReply::kEmpty:
        return {Choice::kNoSelection, 0};
      case ListReply::kCancel:
        return {Choice::kCancelled, 0};
      case ListReply::kHelp:
        ShowHelp();
        show_list();
        break;
      case ListReply::kAll:
        ShowLines(lines, every, true);
        break;
      case ListReply::kText: {
        // A line typed in full is chosen at once, even if others contain it: "id" takes the line
        // "id" although "customer_id" holds it too. Any other text only shows the lines found, and
        // the choice needs a further answer.
        auto whole = std::find(lines.begin(), lines.end(), reply.text);
        if (whole != lines.end())
          return {Choice::kChosen, static_cast<std::size_t>(whole - lines.begin())};
        std::vector<std::size_t> found = LinesContaining(lines, reply.text);
        if (found.empty()) {
          Write("No line holds \"" + reply.text + "\".\n");
        } else {
          ShowLines(lines, found, false);
        }
        break;
      }
    }
  }
}

// Nothing is returned only when the terminal cannot be read key by key; the caller then shows the
// numbered list. Each round of the outer loop opens the list's area, handles keys until there is a
// choice or a call for help, and closes it again.
std::optional<Choice> TerminalUi::PickItem(ListPicker& picker, std::string_view title) {
  CheckInterrupt(*this);
  for (;;) {
    // Held in an optional so that key-by-key reading can be ended early: before an interrupt is
    // handled, and before the help starts, which may run a pager on the same terminal.
    std::optional<KeyByKey> keys;
    keys.emplace(in_);
    if (!keys->active()) return std::nullopt;
    PickerArea area = OpenPickerArea(picker.ShownCount());
    DrawPicker(picker, title, area);
    std::optional<Choice> choice;
    bool help = false;
    while (!choice && !help) {
      switch (NextKey()) {
        case Key::kNone:
          // In this switch `continue` skips the redraw below and `break` leads to it, so an idle
          // wait does not repaint the list every 150 ms.
          continue;
        case Key::kResized:
          area = ReopenPickerArea(picker.ShownCount());
          break;
        case Key::kInterrupt:
          // The area is cleared and the terminal handed back before CheckInterrupt, so that
          // whatever it writes starts on a clean row in normal input mode.
          ClosePickerArea(area, "");
          keys.reset();
          CheckInterrupt(*this);  // ends the run; should it not, the list is shown again
          keys.emplace(in_);
          area = OpenPickerArea(picker.ShownCount());
          break;
        case Key::kCtrlD:  // the end of the input, with nothing typed
          // Ctrl-D is ignored while a filter is typed, as TakeKey ignores it on a line that is not
          // empty.
          if (!picker.filter().empty()) continue;
          [[fallthrough]];
        case Key::kEnd:
          input_ended_ = true;
          choice = Choice{Choice::kCancelled, 0};
          break;
        case Key::kEscape:
          choice = Choice{Choice::kCancelled, 0};
          break;
        case Key::kEnter:
          // A highlighted line wins over the meaning of "q": if some line holds a q, that filter
          // highlights it and Enter chooses it. Only when no line is left does "q" cancel.
          if (std::optional<std::size_t> line = picker.Highlighted()) {
            choice = Choice{Choice::kChosen, *line};
          } else if (picker.filter() == "q" || picker.filter() == "Q") {
            choice = Choice{Choice::kCancelled, 0};
          } else {
            choice = Choice{Choice::kNoSelection, 0};
          }
          break;
        case Key::kUp:
          picker.Move(-1);
          break;
        case Key::kDown:
          picker.Move(1);
          break;
        case Key::kPageUp:
          // Three rows of the area are the title, the filter and the keys, so an area of 10 rows
          // moves by 7 lines, one full page of the list.
          picker.Move(-static_cast<long>(area.rows - 3));
          break;
        case Key::kPageDown:
          picker.Move(static_cast<long>(area.rows - 3));
          break;
        case Key::kHome:
          picker.MoveToFirst();
          break;
        case Key::kEndKey:
          picker.MoveToLast();
          break;
        case Key::kErase: {
          std::string text = picker.filter();
          // Removes one whole UTF-8 character: its trailing bytes first, then the leading one.
          // Half a character would otherwise stay in the filter.
          while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
            text.pop_back();
          }
          if (!text.empty()) text.pop_back();
          picker.SetFilter(std::move(text));
          break;
        }
        case Key::kEraseAll:
          picker.SetFilter("");
          break;
        case Key::kText:
          // Only a "?" typed into an empty filter asks for help; later it is an ordinary character
          // to search for.
          if (picker.filter().empty() && key_text_ == "?") {
            help = true;
          } else {
            picker.SetFilter(picker.filter() + key_text_);
          }
          break;
      }
      if (!choice && !help) DrawPicker(picker, title, area);
    }
    // The chosen line remains on the screen in place of the list, as title, number and text. A
    // cancelled list and one left for the help vanish without a trace.
    std::string summary;
    if (choice && choice->kind == Choice::kChosen) {
      summary = std::string(title) + "  " + std::to_string(choice->index + 1) + "  " +
                picker.Line(choice->index);
    }
    ClosePickerArea(area, summary);
    keys.reset();
    if (choice) return choice;
    ShowHelp();
  }
}

// Waits for at most RESIZE_CHECK_MS, so PickItem regains control regularly and notices a resize or
// an interrupt without a key being pressed. For kText the bytes of the character are left in
// key_text_ until the next text key.
TerminalUi::Key TerminalUi::NextKey() {
  if (InterruptRequested()) return Key::kInterrupt;
  if (!InputWithin(in_, RESIZE_CHECK_MS)) {
    if (InterruptRequested()) return Key::kInterrupt;
    return SizeChanged() ? Key::kResized : Key::kNone;
  }
  errno = 0;
  const int c = ReadTerminalByte(in_);
  if (c == EOF) {
    // A read broken off by a signal is not the end of the input. The stream's end or error mark
    // has to be cleared before it can be read again.
    if (errno != EINTR) return Key::kEnd;
    std::clearerr(in_);
    return InterruptRequested() ? Key::kInterrupt : Key::kNone;
  }
  switch (c) {
    case '\r':
    case '\n':
      return Key::kEnter;
    case 0x04:
      return Key::kCtrlD;
    case 0x7f:
    case 0x08:
      return Key::kErase;
    case 0x15:  // Ctrl-U
      return Key::kEraseAll;
    case 0x0e:  // Ctrl-N
      return Key::kDown;
    case 0x10:  // Ctrl-P
      return Key::kUp;
    case 0x1b:
      return EscapeKey();
    default:
      break;
  }
  if (c < 0x20) return Key::kNone;
  key_text_.assign(1, static_cast<char>(c));
  // The rest of a character's UTF-8 bytes come with its first.
  const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  while (key_text_.size() < length && InputWithin(in_, ESCAPE_WAIT_MS)) {
    const int next = std::fgetc(in_);
    if (next == EOF) break;
    key_text_ += static_cast<char>(next);
  }
  return Key::kText;
}

// The key that a cursor key's final letter names, after "ESC [" or "ESC O".
TerminalUi::Key TerminalUi::CursorKey(int final) {
  switch (final) {
    case 'A':
      return Key::kUp;
    case 'B':
      return Key::kDown;
    case 'H':
      return Key::kHome;
    case 'F':
      return Key::kEndKey;
    default:
      return Key::kNone;
  }
}

TerminalUi::Key TerminalUi::EscapeKey() {
  // A key's sequence follows its Escape at once; Escape alone is the key itself.
  if (!InputWithin(in_, ESCAPE_WAIT_MS)) return Key::kEscape;
  const int next = std::fgetc(in_);
  if (next == 'O') return CursorKey(std::fgetc(in_));
  if (next != '[') return Key::kNone;
  std::string parameters;
  int final = EOF;
  for (;;) {
    final = std::fgetc(in_);
    if (final == EOF || (final >= 0x40 && final <= 0x7e)) break;
    parameters += static_cast<char>(final);
  }
  // Parameters are ignored for keys that end in a letter, so Ctrl with an arrow (ESC [ 1;5 A) acts
  // like the plain arrow. Keys ending in "~" are told apart by their number, and an unknown one,
  // such as 3 for Delete, does nothing.
  if (final != '~') return CursorKey(final);
  if (parameters == "1" || parameters == "7") return Key::kHome;
  if (parameters == "4" || parameters == "8") return Key::kEndKey;
  if (parameters == "5") return Key::kPageUp;
  if (parameters == "6") return Key::kPageDown;
  return Key::kNone;
}

namespace {

// The sequence that moves the cursor `n` rows up (nothing for none: a count of 0 means 1).
std::string RowsUp(int n) { return n > 0 ? "\033[" + std::to_string(n) + "A" : ""; }

}  // namespace

// Three rows are added for the title, the filter and the keys. A terminal of 24 rows has 17 below
// the window, so 300 lines get 17 rows and 2 lines get 5. The clamp needs `room` to be at least 5,
// which the minimum height kept in size_ guarantees.
int TerminalUi::PickerRows(std::size_t shown) const {
  const int room = std::max(size_.rows - WINDOW_ROWS, 4);
  const long wanted = static_cast<long>(std::min<std::size_t>(shown, 1000)) + 3;
  return static_cast<int>(std::clamp<long>(wanted, 5, room));
}

// Leaves the cursor on the first row of the area, which is what a cursor_row of 0 records.
// DrawPicker and ClosePickerArea move relative to it, so no other text may be written until the
// area is closed; DrawWindow may, since it puts the cursor back.
TerminalUi::PickerArea TerminalUi::OpenPickerArea(std::size_t shown) {
  // The rows are made below the cursor, scrolling what is above only as far as they need.
  PickerArea area{.rows = PickerRows(shown), .cursor_row = 0};
  Write("\r" + std::string(static_cast<std::size_t>(area.rows - 1), '\n') + RowsUp(area.rows - 1));
  return area;
}

TerminalUi::PickerArea TerminalUi::ReopenPickerArea(std::size_t shown) {
  // Where the terminal has put what was shown is unknown after a resize: the window is drawn
  // for the new size and the list starts again under it.
  DrawWindow();
  Write("\033[" + std::to_string(WINDOW_ROWS + 1) + ";1H\033[J");
  return PickerArea{.rows = PickerRows(shown), .cursor_row = 0};
}

// Repaints the rows in place, starting from the cursor's recorded row. The area keeps the height
// it was opened with while the filter changes the number of lines.
void TerminalUi::DrawPicker(ListPicker& picker, std::string_view title, PickerArea& area) {
  std::vector<std::string> rows =
      picker.ScreenRows(title, area.rows, size_.columns, settings_.color);
  std::string out = "\r" + RowsUp(area.cursor_row);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out += rows[i] + "\033[K";
    // No line feed follows the last row: at the bottom of the screen it would scroll the area up
    // by one and make the recorded row wrong.
    if (i + 1 < rows.size()) out += "\n";
  }
  // The cursor waits after the filter's text.
  const std::string filter_row = rows[ListPicker::FILTER_ROW];
  out += RowsUp(static_cast<int>(rows.size()) - 1 - ListPicker::FILTER_ROW) + "\r";
  const std::size_t column = DisplayWidth(filter_row);
  // The move starts in the first cell, so "Filter: id", 10 cells wide, puts the cursor into the
  // eleventh. The test is needed because terminals take a count of 0 as 1.
  if (column > 0) out += "\033[" + std::to_string(column) + "C";
  area.cursor_row = ListPicker::FILTER_ROW;
  Write(out);
}

void TerminalUi::ClosePickerArea(const PickerArea& area, const std::string& summary) {
  Write("\r" + RowsUp(area.cursor_row) + "\033[J" + (summary.empty() ? "" : summary + "\n"));
}

// Gives nothing whenever the field should keep its old text: no editor, no temporary file, a
// failed editor or a refused second try. Once the file exists, the ways out of the loop lead to
// its removal at the end.
std::optional<std::string> TerminalUi::EditText(const Subject& subject, std::string_view title,
                                                std::string_view text, std::size_t limit) {
  SetUpScreen();
  if (settings_.editor.empty()) {
    Tell(Subject{}, title,
         "No editor was found.\nSet VISUAL or EDITOR to the editor of your choice.",
         Icon::kWarning);
    return std::nullopt;
  }
  const std::string file_text = FieldToEditorText(text);
  std::optional<std::string> path =
      WriteTemporaryFile(subject.topic == Topic::kEditStatement ? ".sql" : ".txt", file_text);
  if (!path) {
    Tell(Subject{}, title, "Cannot make a temporary file for the editor.", Icon::kError);
    return std::nullopt;
  }
  std::optional<std::string> result;
  for (;;) {
    ShowTitle(std::string(title) + ": editing with " + settings_.editor);
    BeforeChild();
    int status = RunShellCommand(settings_.editor, {*path}, ChildOutput::kTerminal, out_);
    AfterChild();
    if (status != 0) {
      Write("The editor ended with status " + std::to_string(status) + ": nothing was changed.\n");
      break;
    }
    std::string content;
    if (ReadWholeFile(*path, content) != 0) {
      Tell(Subject{}, title, "Cannot read the edited file " + *path + ".", Icon::kError);
      break;
    }
    // The comparison uses the text as it was written to the file, not the field's text, whose line
    // ends differ.
    std::string edited = TextFromEditorFile(content, file_text);
    // A line end counts two characters in the field, whichever the editor wrote.
    std::size_t length = FieldLength(FieldToEditorText(edited));
    // A text that is too long is not cut. The file still holds it, so the next round opens the
    // user's latest version, not the original.
    if (length <= limit) {
      result = std::move(edited);
      break;
    }
    Subject again{.topic = Topic::kOther};
    if (!AskYesNo(again, std::string(title),
                  "The text is " + std::to_string(length) + " characters long; at most " +
                      std::to_string(limit) + " fit.\nEdit it again?",
                  Icon::kWarning)) {
      Write("Nothing was changed.\n");
      break;
    }
  }
  RemoveFile(*path);
  return result;
}

// Offers the matching files of the current folder by number and accepts any other path as well. It
// returns only a path that named a regular file at that moment, or nothing when the user gives up.
std::optional<std::string> TerminalUi::ChooseFile(const Subject& subject,
                                                  std::string_view filter_name,
                                                  std::string_view pattern,
                                                  std::string_view default_extension) {
  SetUpScreen();
  std::string folder = CurrentDirectory();
  std::vector<std::string> names;
  ListFolder(folder, names);
  std::vector<std::string> files;
  for (std::string& name : names) {
    if (MatchesPattern(name, pattern, FileNamesIgnoreCase()) &&
        IsRegularFile(JoinPath(folder, name))) {
      files.push_back(std::move(name));
    }
  }
  // Sorted before the list is shown, because the numbers typed later are positions in this order.
  std::sort(files.begin(), files.end());
  std::vector<std::size_t> every(files.size());
  for (std::size_t i = 0; i < every.size(); ++i) every[i] = i;
  auto show_files = [&] {
    ShowTitle(std::string(filter_name) + " in " + folder);
    if (files.empty()) {
      Write("  (none here)\n");
    } else {
      ShowLines(files, every, false);
    }
  };
  show_files();
  const std::string prompt =
      std::string(subject.topic == Topic::kNamesFile ? "Names file" : "File") +
      " (number or path, q to cancel, ? for help): ";
  for (;;) {
    std::optional<std::string> answer = AskText(prompt, show_files);
    if (!answer) return std::nullopt;
    std::string_view typed = *answer;
    ListReply reply = ParseListReply(typed);
    std::string path;
    // A number outside the list is tried as a file name, so a file called "2024" can still be
    // typed.
    if (reply.kind == ListReply::kNumber && reply.number >= 1 && reply.number <= files.size()) {
      path = files[reply.number - 1];
    } else {
      path = ExpandHome(typed);
      if (!default_extension.empty() && !HasExtension(path)) {
        std::string with = path + "." + std::string(default_extension);
        // With the extension "names", typing "iris" means iris.names if that exists. Plain "iris"
        // is taken only if it exists and iris.names does not. If neither is there, the message
        // below names iris.names.
        if (IsRegularFile(with) || !IsRegularFile(path)) path = with;
      }
    }
    if (IsRegularFile(path)) return ChosenPath(path);
    Tell(Subject{}, "Open", path + "\nFile not found.\nCheck the file name and try again.",
         Icon::kWarning);
  }
}

// Repeats until there is real text: an empty line asks again, and "?" shows the help and then the
// caller's list through `show`. The result is therefore trimmed, not empty, and never a lone "q"
// or "?".
std::optional<std::string> TerminalUi::AskText(const std::string& prompt,
                                               const std::function<void()>& show) {
  for (;;) {
    bool escaped = false;
    std::optional<std::string> line = ReadLine(prompt, &escaped);
    if (!line || escaped) return std::nullopt;
    std::string typed(Trimmed(*line));
    if (typed.empty()) continue;
    if (typed == "q" || typed == "Q") return std::nullopt;
    if (typed == "?") {
      ShowHelp();
      show();
      continue;
    }
    // A connection string typed with its password stays out of the history all the same.
    if (editor_ && !HoldsPassword(typed)) editor_->Remember(typed);
    return typed;
  }
}

// Tries the answer as a number of the list first, then as a connection string, then as a database
// file. An answer that fits none of them is reported and asked for again.
std::optional<DataSourceChoice> TerminalUi::ChooseDataSource(
    const std::vector<DataSourceEntry>& known) {
  SetUpScreen();
  std::vector<std::string> lines;
  for (const DataSourceEntry& entry : known) lines.push_back(DataSourceLine(entry));
  std::vector<std::size_t> every(lines.size());
  for (std::size_t i = 0; i < every.size(); ++i) every[i] = i;
  auto show_sources = [&] {
    ShowTitle("Select Data Source");
    if (lines.empty()) {
      Write("  (the driver manager knows no data source names)\n");
    } else {
      ShowLines(lines, every, true);
    }
    Write("Type " + std::string(lines.empty() ? "" : "a number, ") +
          "an ODBC connection string (it holds \"=\"), or the path of an SQLite database.\n"
          "Leave the password out: it is asked for, without being shown, when it is needed.\n");
  };
  show_sources();
  for (;;) {
    std::optional<std::string> answer =
        AskText("Data source (q to cancel, ? for help): ", show_sources);
    if (!answer) return std::nullopt;
    std::string_view typed = *answer;
    ListReply reply = ParseListReply(typed);
    if (reply.kind == ListReply::kNumber && reply.number >= 1 && reply.number <= known.size()) {
      // Returns the entry's bare name, not the line shown for it, which DataSourceLine has made
      // for reading.
      return DataSourceChoice{.kind = DataSourceChoice::kDsn, .text = known[reply.number - 1].name};
    }
    // The "=" decides before the file system is asked, so a path that contains one is taken as a
    // connection string.
    if (typed.find('=') != std::string_view::npos) {
      return DataSourceChoice{.kind = DataSourceChoice::kConnectionString,
                              .text = std::string(typed)};
    }
    std::string path = ExpandHome(typed);
    if (IsRegularFile(path)) {
      return DataSourceChoice{.kind = DataSourceChoice::kSqliteFile, .text = ChosenPath(path)};
    }
    Tell(Subject{}, "Select Data Source",
         path + "\nNo such file, and no data source of that number or connection string.",
         Icon::kWarning);
  }
}

std::optional<std::string> TerminalUi::AskPassword(const Subject&, std::string_view caption,
                                                   std::string_view text) {
  ShowBox(caption, text, Icon::kWarning);
  if (input_ended_) return std::nullopt;
  std::optional<std::string> password =
      ReadSecretLine(in_, out_, "Password (not shown; Enter alone gives up): ", input_ended_);
  // An empty password means giving up, as the prompt says, so the caller never receives an empty
  // one.
  if (password && password->empty()) return std::nullopt;
  return password;
}

// Returns false only if the file is missing or cannot be read. An opener that does not start or
// ends with an error is no failure yet: the text is then shown on the terminal itself.
bool TerminalUi::OpenDocument(const std::string& path) {
  if (!IsRegularFile(path)) return false;
  if (settings_.opener) {
    ChildProcess opener;
    if (StartDocumentOpener(path, /*takes_terminal=*/true, opener) == 0 && opener.Wait() == 0) {
      return true;
    }
  }
  std::string content;
  if (ReadWholeFile(path, content) != 0) return false;
  bool html = path.ends_with(".html") || path.ends_with(".htm");
  // HTML is turned into plain text first, since the pager or the terminal would show its tags.
  std::string text = html ? HtmlToText(content) : content;
  Write("\nHelp: " + path + "\n");
  if (settings_.pager.empty()) {
    Write(text);
    return true;
  }
  // The pager needs the whole screen, so the scrolling region is lifted while it runs and the
  // window is drawn again afterwards.
  BeforeChild();
  PipeToShellCommand(settings_.pager, text, out_);
  AfterChild();
  return true;
}

}  // namespace brackwen
