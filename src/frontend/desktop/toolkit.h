// What the desktop front end needs of a window system: the main window, an event loop, message
// boxes and the dialogs. Implemented once with FLTK for X11 (toolkit-fltk.cc) and once with
// Win32 (toolkit-win32.cc). A toolkit only shows and reports; every decision (who is asked what,
// what closing the window means, which button is the default, the exit status) is DesktopUi's
// (desktop_ui.cc), so that the two windows behave alike. This header names no toolkit type.
#ifndef BRACKWEN_FRONTEND_DESKTOP_TOOLKIT_H_
#define BRACKWEN_FRONTEND_DESKTOP_TOOLKIT_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"

namespace brackwen {

struct DesktopSettings;

namespace desktop {

// The longest a loop of the toolkit waits before it reports a turn (ToolkitEvents::OnTurn): how
// soon a close, an interrupt or a new count is acted on while a dialog is open.
inline constexpr double TURN_SECONDS = 0.05;

// What the toolkit reports to the front end, on the window's thread.
class ToolkitEvents {
 public:
  virtual ~ToolkitEvents() = default;
  // Called at least every TURN_SECONDS while any loop of the toolkit runs (Wait, and every box
  // and dialog, the file chooser excepted where the system runs its own), and soon after the
  // Help button, the main window's close box or Wake. Never throws. It may open boxes, in whose
  // loops it is called again.
  virtual void OnTurn() noexcept = 0;
};

enum class BoxButtons { kOk, kYesNo };
// kDismissed: closed without an answer (Escape, the close box) or ended by EndDialogs.
enum class BoxAnswer { kOk, kYes, kNo, kDismissed };

struct BoxSpec {
  std::string_view caption;
  std::string_view text;
  Icon icon = Icon::kNone;
  BoxButtons buttons = BoxButtons::kOk;
  // No is the button that Return presses at first (otherwise Yes or OK).
  bool default_no = false;
  // The box belongs to the main window (the numbered errors); otherwise to no window, so that
  // the main window and its Help button stay usable while it waits.
  bool owned_by_main = false;
};

// What a dialog's buttons mean, decided by the front end. Each is called on the window's thread
// outside the toolkit's own frames, never while another of the same dialog runs, and never
// throws; it may open boxes over the dialog. True ends the dialog with that outcome; false keeps
// it open as it is.
struct ListRules {
  // OK, Return or a double-click: the position in `lines` of the selected line, or none.
  std::function<bool(std::optional<std::size_t> line)> confirm;
  // Cancel, Escape or the close box.
  std::function<bool()> cancel;
};

// A dialog window's size in the toolkit's own units (the pixels of its window): what a toolkit
// reports, only it applies again.
struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

struct EditorRules {
  // Cancel, Escape or the close box; `changed` says whether the text differs from the one that
  // the dialog was given.
  std::function<bool(bool changed)> cancel;
};

struct DataSourceRules {
  // OK: the choice as the dialog's fields give it.
  std::function<bool(const DataSourceChoice& choice)> accept;
  // A database file chosen with the SQLite file button: the connection string for the field, or
  // nothing (having said why) when the file cannot be named to the driver; the field then stays
  // as it was.
  std::function<std::optional<std::string>(const std::string& file)> sqlite_file;
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  // Shows the main window and returns once it is on screen and painted. Throws FatalExit
  // (having said why on standard error) when there can be none.
  virtual void Open() = 0;
  // What the main window shows: the step (0 to 4) and the records written. Marks for repainting
  // what changed; `immediate` paints it now.
  virtual void SetProgress(int step, long records, bool immediate) = 0;
  // The word on the state of the query beside the count (layout.h: STATUS_X); empty for none.
  // Marks it for repainting when it changed.
  virtual void SetStatus(std::string_view text) = 0;
  // The main window goes from the screen for good.
  virtual void HideMainWindow() = 0;

  // Handles the window's events for at most `seconds`, less when Wake is called, then reports a
  // turn.
  virtual void Wait(double seconds) = 0;
  // Makes Wait return soon. Any thread may call it.
  virtual void Wake() = 0;
  // Whether the Help button was pressed (or F1 in the main window), or the main window's close
  // box used, since the last call.
  virtual bool TakeHelpRequest() = 0;
  virtual bool TakeCloseRequest() = 0;
  // Ends every box and dialog that is open now, each as if cancelled; one opened later is not
  // affected.
  virtual void EndDialogs() = 0;

  virtual BoxAnswer Box(const BoxSpec& box) = 0;
  // The column list: `lines` in their order, none selected. The position of the line chosen,
  // or Choice::kCancelled; ListRules decide when it ends. The user may resize it: it opens at
  // `size` (none: the layout's own; never below the layout's least), and when it ends `size`
  // is the size the user left it at.
  virtual Choice ListDialog(std::string_view title, const std::vector<std::string>& lines,
                            const ListRules& rules, std::optional<WindowSize>& size) = 0;
  // The statement editor: `text` laid out with "\r\n", at most `limit` characters of that
  // layout. Nothing on Cancel; EditorRules decide whether Cancel ends it.
  virtual std::optional<std::string> EditorDialog(std::string_view title, std::string_view text,
                                                  std::size_t limit, const EditorRules& rules) = 0;
  // A box with a password field whose text is not shown. Nothing on Cancel or an empty field.
  virtual std::optional<std::string> PasswordBox(std::string_view caption,
                                                 std::string_view text) = 0;
  // The data source: the driver manager's own dialog where it has one (a kDriverDialog choice,
  // which the import then shows), else the toolkit's dialog over `known`, a connection string
  // with a password field, and an SQLite file. With `known` empty the list says how to add a
  // data source. Nothing on Cancel.
  virtual std::optional<DataSourceChoice> DataSourceDialog(
      const std::vector<DataSourceEntry>& known, const DataSourceRules& rules) = 0;
  // The open-file chooser for an existing file: its path in UTF-8, or nothing when the user
  // gives up.
  virtual std::optional<std::string> ChooseFile(std::string_view filter_name,
                                                std::string_view pattern,
                                                std::string_view default_extension) = 0;
  // Hands the document `path` to the desktop's opener without waiting for the program it
  // starts. False when it cannot be opened, with `reason` (empty when the file is missing).
  virtual bool OpenDocument(const std::string& path, std::string& reason) = 0;
  // Why an opener that OpenDocument started has failed since, once; nothing while none has.
  virtual std::optional<std::string> TakeOpenerFailure() = 0;
};

using ToolkitFactory = std::unique_ptr<Toolkit> (*)(const DesktopSettings& settings,
                                                    ToolkitEvents& events);

// The toolkit that brackwen-gui is built with, and whether there is a desktop to show its
// window on (false, with the reason for the user in `why`, when there is none).
std::unique_ptr<Toolkit> MakeToolkit(const DesktopSettings& settings, ToolkitEvents& events);
bool ToolkitReachable(std::string& why);

}  // namespace desktop
}  // namespace brackwen

#endif  // BRACKWEN_FRONTEND_DESKTOP_TOOLKIT_H_
