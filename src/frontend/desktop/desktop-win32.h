// The Win32 side of the desktop front end, shared by its *-win32.cc files.
//
// Every dialog and message box runs the system's own modal loop, in which the main window keeps
// painting and its Help button keeps working. Window and dialog procedures never let an
// exception out: they only record what happened, and the code that opened the dialog acts on it
// once the dialog has ended (closing the main window ends every open dialog, and the run is then
// cancelled).
#ifndef BRACKWEN_FRONTEND_DESKTOP_DESKTOP_WIN32_H_
#define BRACKWEN_FRONTEND_DESKTOP_DESKTOP_WIN32_H_

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"

namespace brackwen::desktop {

// The visible window of class "Tessivane": the icon, the heading, the four steps, the record
// count and the Help button, laid out in pixels of its client area.
class MainWindow {
 public:
  // The whole window, frame and caption included.
  static constexpr int WIDTH = 400;
  static constexpr int HEIGHT = 224;

  // Registers the window class and creates the window, not yet shown, at the left edge of the
  // screen halfway down the work area. `on_help` runs for every press of the Help button, inside
  // the window procedure: it must not throw. Nothing when the window cannot be made.
  static std::unique_ptr<MainWindow> Create(HINSTANCE instance, std::function<void()> on_help);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND handle() const { return window_; }

  // What the window shows. Marks for repainting what changed; the repaint itself happens when
  // the thread next handles messages, or at once through UpdateWindow.
  void SetProgress(int step, long records);

  // The user closed the window (its close box, Alt+F4): it is hidden, and every dialog of the
  // thread has been ended.
  bool close_requested() const { return close_requested_; }

 private:
  MainWindow(HINSTANCE instance, std::function<void()> on_help);
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  void Paint();

  HINSTANCE instance_;
  std::function<void()> on_help_;
  HWND window_ = nullptr;
  HICON icon_ = nullptr;
  int step_ = 0;
  long records_ = 0;
  bool close_requested_ = false;
};

// Ends every dialog and message box that the thread has open, each as if cancelled.
void EndThreadDialogs();

enum class BoxAnswer { kOk, kYes, kNo, kDismissed };

// A message box owned by `owner` (or by no window): `caption`, `text`, `icon`, and OK or Yes
// and No.
BoxAnswer RunMessageBox(HWND owner, std::string_view caption, std::string_view text, Icon icon,
                        bool yes_no);

// The column list (template USERSELECT), owned by `owner`: `lines` in their order, none
// selected. OK or a double-click confirms, Cancel or Escape cancels.
Choice RunListDialog(HINSTANCE instance, HWND owner, std::string_view title,
                     const std::vector<std::string>& lines);

// The statement editor (template EDITSTMT), owned by `owner`: `text` laid out with "\r\n",
// limited to `limit` characters of that layout. Nothing on Cancel.
std::optional<std::string> RunEditorDialog(HINSTANCE instance, HWND owner, std::string_view title,
                                           std::string_view text, std::size_t limit);

// A box owned by `owner` with `text` and a password field whose text is not shown (template
// PASSWORD). The password, or nothing on Cancel, Escape or an empty field.
std::optional<std::string> RunPasswordDialog(HINSTANCE instance, HWND owner,
                                             std::string_view caption, std::string_view text);

// The common open-file dialog for existing files, with its own memory of the last file chosen:
// the first one opens in the current directory, later ones where the last one ended.
class FileChooser {
 public:
  // `keeps_directory`: the process's current directory stays as it is; otherwise it becomes the
  // chosen file's folder, as the dialog leaves it.
  explicit FileChooser(bool keeps_directory) : keeps_directory_(keeps_directory) {}
  // The chosen file's full path, or nothing when the user gives up.
  std::optional<std::string> Choose(HWND owner, std::string_view filter_name,
                                    std::string_view pattern, std::string_view default_extension);

 private:
  bool keeps_directory_;
  char path_[MAX_PATH] = {};
  bool first_call_ = true;
  std::string initial_directory_;
};

// Our own data source dialog (template DATASOURCE), owned by `owner`, for where the driver
// manager has none: the data sources it knows, a connection string field with a password field
// beside it, and a button that picks an SQLite file through `sqlite_files`. A password typed
// into the connection string moves to the password field when the field is left. Nothing on
// Cancel.
std::optional<DataSourceChoice> RunDataSourceDialog(HINSTANCE instance, HWND owner,
                                                    const std::vector<DataSourceEntry>& known,
                                                    FileChooser& sqlite_files);

}  // namespace brackwen::desktop

#endif  // BRACKWEN_FRONTEND_DESKTOP_DESKTOP_WIN32_H_
