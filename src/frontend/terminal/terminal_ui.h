// The interactive front end in a terminal.
//
// When its output is a terminal it keeps the window (title, the four steps, the record count)
// in place at the top of the screen and lets questions and messages scroll below it; otherwise
// it writes steps and messages as plain lines, like PlainUi. Lists are chosen from key by key
// where the terminal allows (ListPicker), else as numbered lines; the other questions are read
// line by line (Yes/No, a file path, the data source), edited with the line editor where the
// build has one; texts are edited in the user's editor. "?" at any prompt opens the help document.
// End of input at a prompt counts as the user giving up, so no prompt waits for ever; an
// interrupt (Ctrl-C) at a prompt ends the run.
#ifndef BRACKWEN_FRONTEND_TERMINAL_TERMINAL_UI_H_
#define BRACKWEN_FRONTEND_TERMINAL_TERMINAL_UI_H_

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frontend/terminal/list_picker.h"
#include "frontend/terminal/terminal_text.h"
#include "frontend/unattended/plain_ui.h"
#include "platform/console.h"
#include "platform/line_editor.h"

namespace brackwen {

struct TerminalSettings {
  bool screen = false;    // keep the window in place at the top of the terminal
  bool color = false;     // colour the window and the captions
  std::string help_path;  // the help document
  std::string editor;     // shell command of the editor; empty when there is none
  std::string pager;      // shell command of the pager; empty: the text is printed
  bool opener = false;    // open documents with the desktop's opener
};

// The settings that the environment asks for, for a front end writing to `out`: the window in
// place when `out` is a terminal that takes it (TakesScreenControl); colours then, unless
// NO_COLOR is set to a non-empty text; the editor from VISUAL or EDITOR, else the system's
// (DefaultEditorCommand); the pager from PAGER, else the system's; the desktop's opener when
// there is one (HasDocumentOpener).
TerminalSettings TerminalSettingsFromEnvironment(std::FILE* out, std::string help_path);

class TerminalUi : public PlainUi {
 public:
  // Reads answers from `in` and writes to `out`; both must stay open while this object lives.
  TerminalUi(std::FILE* in, std::FILE* out, TerminalSettings settings);
  // Gives the terminal back whole, with the window left on screen above the last message.
  ~TerminalUi() override;

  // The caption and the text, then "[y/N" or "[Y/n" as KeysOf gives the question's default,
  // which Enter alone takes; Escape and the end of the input answer as KeysOf says too.
  bool AskYesNo(const Subject& subject, std::string_view caption, std::string_view text,
                Icon icon) override;
  void Tell(const Subject& subject, std::string_view caption, std::string_view text,
            Icon icon) override;
  // Where the window is kept in place and the keys can be read one by one, the list is a
  // picker that narrows as the user types (PickItem), the main table's columns first, each
  // with its type. Elsewhere (TERM=dumb, a pipe, a console that edits the line itself):
  // the title and the numbered lines (a long list shows its first page). A number chooses
  // (one outside the list is told the range, and asked again), Enter alone is no selection, q,
  // Escape or the end of the input cancels, "*" lists everything, the text of a whole line chooses
  // that line, and any other text lists the lines that hold it (LinesContaining: in the names,
  // not the tables). Asked again with the same list after no selection, it prompts again
  // without listing.
  Choice ChooseItem(const Subject& subject, std::string_view title,
                    const std::vector<std::string>& lines) override;
  // The text in the editor, in a temporary file with plain line feeds. The editor ending with
  // status 0 is OK, any other status is Cancel; a text longer than `limit` (each line end
  // counting two) is not taken: the user may edit again or cancel.
  std::optional<std::string> EditText(const Subject& subject, std::string_view title,
                                      std::string_view text, std::size_t limit) override;
  // Lists the matching files of the current folder by number and asks for a number or a path.
  // Only an existing file is accepted; a name without an extension gets `default_extension`
  // when such a file exists. Returns the absolute path.
  std::optional<std::string> ChooseFile(const Subject& subject, std::string_view filter_name,
                                        std::string_view pattern,
                                        std::string_view default_extension) override;
  // The caption and the text, then a prompt at which the password is typed without being
  // shown. Enter alone or the end of the input gives up.
  std::optional<std::string> AskPassword(const Subject& subject, std::string_view caption,
                                         std::string_view text) override;
  // With a desktop opener, opens the document with it; otherwise (or when it fails) shows the
  // path and pipes the document's text through the pager. False when the file is missing.
  bool OpenDocument(const std::string& path) override;
  void ShowProgress(int step, long records, bool immediate) override;
  // While the statement has given no row, the window's count line says "running query" with
  // the time since it was sent, redrawn every TICK by a thread of its own, and "cancelling…"
  // as soon as an interrupt comes; the count's rate and time run from the first row.
  void ShowQueryPhase(QueryPhase phase) override;
  // The known data sources by number, then a number, a connection string (a text with "=") or
  // the path of an SQLite database file, which becomes absolute. A relative path is looked for
  // in the current directory (the names file's), then in the directory the program started in.
  std::optional<DataSourceChoice> ChooseDataSource(
      const std::vector<DataSourceEntry>& known) override;
  void Close() override;

 private:
  // The next line of input, after `prompt`; nothing at the end of the input, now and after.
  // An interrupt, also one that breaks off the wait, ends the run (CheckInterrupt). With a
  // line editor (LineEditor) the line is edited there, and Escape alone ends it empty with
  // `escaped` set. Otherwise, at a terminal the keys are taken one by one: Escape alone ends the
  // line empty with `escaped` set (where it is given; elsewhere it is ignored), Backspace and
  // Ctrl-U erase, Ctrl-D on an empty line ends the input, and the sequences of other keys are
  // dropped.
  std::optional<std::string> ReadLine(std::string_view prompt, bool* escaped = nullptr);
  // What the user typed at a prompt for a path, a name or a connection string: without the
  // blanks around it, never empty, and kept in the line editor's history (unless it may hold a
  // password). Nothing when the user gives up (q, Escape, the end of the input); "?" shows the
  // help and then `show` again.
  std::optional<std::string> AskText(const std::string& prompt, const std::function<void()>& show);
  enum class KeyEffect { kNone, kEnter, kEnd, kEscape };
  // Takes the key `c` into `line`, echoing it.
  KeyEffect TakeKey(int c, std::string& line);
  // The list of ChooseItem where the terminal reads key by key: typing narrows the lines,
  // the arrows (and PgUp, PgDn, Home, End, Ctrl-P, Ctrl-N) move the highlight, Enter chooses
  // the highlighted line (or is no selection when none is left; "q" with no line left
  // cancels), Escape and Ctrl-D cancel, "?" with nothing typed opens the help. A resize draws
  // the window and the list again for the new size. Nothing when the keys cannot be read so.
  std::optional<Choice> PickItem(ListPicker& picker, std::string_view title);
  enum class Key {
    kNone,
    kResized,
    kInterrupt,
    kEnd,
    kCtrlD,
    kEscape,
    kEnter,
    kUp,
    kDown,
    kPageUp,
    kPageDown,
    kHome,
    kEndKey,
    kErase,
    kEraseAll,
    kText,
  };
  // The next key of the picker, waiting for it; kText leaves the character in key_text_.
  Key NextKey();
  Key EscapeKey();
  static Key CursorKey(int final);
  // Rows of the screen that the picker takes, below the cursor; the cursor's row in them.
  struct PickerArea {
    int rows = 0;
    int cursor_row = 0;
  };
  int PickerRows(std::size_t shown) const;
  PickerArea OpenPickerArea(std::size_t shown);
  PickerArea ReopenPickerArea(std::size_t shown);
  void DrawPicker(ListPicker& picker, std::string_view title, PickerArea& area);
  // Clears the picker's rows and writes `summary` (when given) in their place.
  void ClosePickerArea(const PickerArea& area, const std::string& summary);
  void Write(std::string_view text);
  void ShowBox(std::string_view caption, std::string_view text, Icon icon);
  void ShowTitle(std::string_view title);
  // Lines `which` of `lines` by number, at most a page unless `all`.
  void ShowLines(const std::vector<std::string>& lines, const std::vector<std::size_t>& which,
                 bool all);
  std::size_t PageSize() const;
  void ShowHelp();
  // The window and the scrolling part below it, set up at the first thing shown.
  void SetUpScreen();
  void DrawWindow();
  // Whether the terminal's size differs from the one the window was last drawn for.
  bool SizeChanged() const;
  void StartTicker();
  void StopTicker();
  std::string RegionSequence() const;
  // Around a child process that takes the whole terminal (editor, pager).
  void BeforeChild();
  void AfterChild();

  std::FILE* in_;
  bool in_is_terminal_ = false;  // then unbuffered, so that a wait for input sees all of it
  bool out_is_terminal_ = false;
  TerminalSettings settings_;
  bool screen_ready_ = false;
  bool input_ended_ = false;
  TerminalSize size_;
  WindowView view_;
  std::optional<std::chrono::steady_clock::time_point> extraction_start_;  // the first row
  std::chrono::steady_clock::time_point query_start_;                      // the statement sent
  std::chrono::steady_clock::time_point last_count_line_;                  // without screen control
  // Whatever writes to the terminal or changes view_ holds it: the ticker draws too.
  std::recursive_mutex screen_mutex_;
  std::condition_variable_any tick_;
  bool ticking_ = false;
  std::thread ticker_;
  bool finished_ = false;
  std::unique_ptr<ScrollRegionGuard> guard_;
  std::string last_title_;
  std::vector<std::string> last_lines_;
  std::string key_text_;  // the character of the last Key::kText
  // Line editing and the history of the prompts, where the build and the terminal have them.
  std::unique_ptr<LineEditor> editor_;
};

}  // namespace brackwen

#endif  // BRACKWEN_FRONTEND_TERMINAL_TERMINAL_UI_H_
