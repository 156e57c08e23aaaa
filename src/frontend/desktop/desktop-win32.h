// The Win32 side of the desktop front end, shared by its *-win32.cc files.
//
// Every dialog and message box runs the system's own modal loop, in which the main window keeps
// painting, its Help button keeps working and its timer reports the turns of the loop to the
// front end (ToolkitEvents). Window and dialog procedures never let an exception out. Every call
// of the system that takes or gives a text is a wide ("W") one; the texts are converted from and
// to UTF-8 at that call (WideOf, Utf8Of).
#ifndef BRACKWEN_FRONTEND_DESKTOP_DESKTOP_WIN32_H_
#define BRACKWEN_FRONTEND_DESKTOP_DESKTOP_WIN32_H_

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/desktop/toolkit.h"
#include "ui/ui.h"

namespace brackwen::desktop {

// Asks the system for the window's own dots per inch on every monitor (where the program's
// manifest has not already), so that nothing is stretched blurry; a system without that gets
// the system's setting. Before the first window is made.
void BecomeDpiAware();

// The visible window of class "Tessivane": the icon, the heading, the four steps, the record
// count and the Help button, laid out in pixels at 96 dots per inch (layout.h) and scaled to
// the dots per inch of the monitor it is on.
class MainWindow {
 public:
  // Registers the window class and creates the window, not yet shown, at the left edge of the
  // screen halfway down the work area. Every use of the Help button (or F1) and of the close box,
  // and every tick of its timer, is reported to `events`. Nothing when the window cannot be made.
  static std::unique_ptr<MainWindow> Create(HINSTANCE instance, ToolkitEvents& events);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND handle() const { return window_; }

  // What the window shows. Marks for repainting what changed; the repaint itself happens when
  // the thread next handles messages, or at once through UpdateWindow.
  void SetProgress(int step, long records);
  // The word on the state of the query beside the count (layout.h: STATUS_X).
  void SetStatus(std::string_view text);

  // True once for every use since the last call. The close box only asks; the front end
  // decides whether the window goes.
  bool TakeHelpRequest();
  bool TakeCloseRequest();

 private:
  MainWindow(HINSTANCE instance, ToolkitEvents& events);
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  void Paint();
  // Takes the monitor's dots per inch: the sizes, the font and the icon that go with them.
  void UseDpi(int dpi);
  int Scaled(int pixels) const;

  HINSTANCE instance_;
  ToolkitEvents& events_;
  HWND window_ = nullptr;
  HWND help_button_ = nullptr;
  HICON icon_ = nullptr;
  HICON scaled_icon_ = nullptr;  // the icon at the size of a scale other than 1
  HFONT scaled_font_ = nullptr;  // the system's font at a scale other than 1
  int dpi_ = 96;
  int step_ = 0;
  long records_ = 0;
  std::string status_;
  bool close_requested_ = false;
  bool help_requested_ = false;
};

// The message that wakes the thread's loop (Toolkit::Wake); the main window takes it as a turn.
inline constexpr UINT WM_BRACKWEN_WAKE = WM_APP + 1;

// Ends every dialog and message box that the thread has open, each as if cancelled.
void EndThreadDialogs();

// A message box owned by `owner` (or by no window).
BoxAnswer RunMessageBox(HWND owner, const BoxSpec& box);

// The column list (template USERSELECT), owned by `owner`. The user may make it larger: the
// list grows with it, the buttons keep their distance from the lower corners. It opens at
// `size` (Toolkit::ListDialog), which it sets to its size at the end.
Choice RunListDialog(HINSTANCE instance, HWND owner, std::string_view title,
                     const std::vector<std::string>& lines, const ListRules& rules,
                     std::optional<WindowSize>& size);

// The statement editor (template EDITSTMT), owned by `owner`: `text` laid out with "\r\n",
// limited to `limit` characters of that layout. Nothing on Cancel.
std::optional<std::string> RunEditorDialog(HINSTANCE instance, HWND owner, std::string_view title,
                                           std::string_view text, std::size_t limit,
                                           const EditorRules& rules);

// A box owned by `owner` with `text` and a password field whose text is not shown (template
// PASSWORD). The password, or nothing on Cancel, Escape or an empty field.
std::optional<std::string> RunPasswordDialog(HINSTANCE instance, HWND owner,
                                             std::string_view caption, std::string_view text);

// The common open-file dialog for existing files, with its own memory of the last file chosen:
// the first one opens in the current directory, later ones where the last one ended.
class FileChooser {
 public:
  // The process's current directory stays as it is, whatever folder the dialog goes to.
  FileChooser();
  // The chosen file's full path, or nothing when the user gives up.
  std::optional<std::string> Choose(HWND owner, std::string_view filter_name,
                                    std::string_view pattern, std::string_view default_extension);

 private:
  std::wstring path_;  // the dialog's buffer: the last file chosen
  bool first_call_ = true;
  std::wstring initial_directory_;
};

// Our own data source dialog (template DATASOURCE), owned by `owner`, for where the driver
// manager has none: the data sources it knows (or, with none, how to add one), a connection
// string field with a password field beside it, and a button that picks an SQLite file through
// `sqlite_files`. A password typed into the connection string moves to the password field when
// the field is left. `rules` decide what OK does. Nothing on Cancel.
std::optional<DataSourceChoice> RunDataSourceDialog(HINSTANCE instance, HWND owner,
                                                    const std::vector<DataSourceEntry>& known,
                                                    const DataSourceRules& rules,
                                                    FileChooser& sqlite_files);

}  // namespace brackwen::desktop

#endif  // BRACKWEN_FRONTEND_DESKTOP_DESKTOP_WIN32_H_
