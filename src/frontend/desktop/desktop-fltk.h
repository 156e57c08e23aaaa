// The toolkit side of the desktop front end, shared by its *-fltk.cc files.
//
// Every dialog runs its own nested event loop through a ModalLoop. Widget callbacks only record
// what happened; whatever may open a further window (a rule of the front end, the Help command,
// a file chooser) is done by the loop, outside the toolkit's frames.
#ifndef BRACKWEN_FRONTEND_DESKTOP_DESKTOP_FLTK_H_
#define BRACKWEN_FRONTEND_DESKTOP_DESKTOP_FLTK_H_

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Pixmap.H>
#include <FL/Fl_RGB_Image.H>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/desktop/layout.h"
#include "frontend/desktop/toolkit.h"
#include "ui/ui.h"

namespace brackwen::desktop {

// A colour as RGB.
Fl_Color RgbColor(unsigned char r, unsigned char g, unsigned char b);
Fl_Color ColourOf(Rgb rgb);

// Every size of the front end (the layout of the main window, the fonts, the dialogs) is given
// for scale 1 and multiplied by the factor set here before the first window is made.
void SetScale(double scale);
// `pixels` at scale 1, at the scale set, rounded; never below 1 when `pixels` is not 0.
int Px(int pixels);

inline constexpr int TEXT_FONT_SIZE = 14;

class MainWindow : public Fl_Double_Window {
 public:
  // At (x, y) on the screen, titled " Brackwen 1.01a", with the program's icons.
  MainWindow(int x, int y);

  // What the window shows. Marks for repainting what changed; the repaint itself happens at the
  // next turn of the event loop or at Fl::flush().
  void SetProgress(int step, long records);
  // The word on the state of the query beside the count (layout.h: STATUS_X).
  void SetStatus(std::string_view text);

  // True once for every use of the close box (the window stays on screen until hidden; Escape
  // does not close it), and for every press of the Help button or of F1.
  bool TakeCloseRequest();
  bool TakeHelpRequest();

  int handle(int event) override;

 protected:
  void draw() override;

 private:
  static void OnClose(Fl_Widget* widget, void*);
  static void OnHelp(Fl_Widget* widget, void* window);

  Fl_Pixmap icon_;
  Fl_Pixmap small_icon_;
  Fl_RGB_Image icon_rgb_;
  Fl_RGB_Image small_icon_rgb_;
  std::unique_ptr<Fl_Image> drawn_icon_;  // the icon at the scale set
  Fl_Button help_button_;
  int step_ = 0;
  long records_ = 0;
  std::string status_;
  bool close_requested_ = false;
  bool help_requested_ = false;
};

// The event loop of the modal dialogs: the toolkit's (FltkToolkit in toolkit-fltk.cc).
class ModalLoop {
 public:
  virtual ~ModalLoop() = default;
  // Waits for events and handles them (a fraction of a second at most), then reports the turn
  // to the front end, which may open boxes of its own there.
  virtual void Wait() = 0;
  // Changes whenever every box and dialog open must end (Toolkit::EndDialogs).
  virtual unsigned Generation() const = 0;
  // The window that dialogs are placed over; null when there is none on screen.
  virtual Fl_Window* Owner() = 0;
};

// Shows `dialog` (not modal for the toolkit: the main window keeps working) centred over the
// loop's Owner, and turns `loop` until `finished` is true, with the keyboard focus on `focus` if
// given; `after_event`, if given, runs after every turn (it may open further windows). False
// when the dialog was ended from outside (ModalLoop::Generation) before it finished. The dialog
// is hidden again however this ends.
bool RunModal(ModalLoop& loop, Fl_Window& dialog, const bool& finished, Fl_Widget* focus = nullptr,
              const std::function<void()>& after_event = {});

// A push button that the Return key presses while it has the focus, as Space does.
class DialogButton : public Fl_Button {
 public:
  using Fl_Button::Fl_Button;
  int handle(int event) override;
};

// A message box over the loop's Owner: the caption as its title, the icon, the text and the
// buttons. Return presses the focused button (at first No where the box says so, else Yes or
// OK); Y and N press Yes and No; Escape and the close box give kDismissed.
BoxAnswer RunMessageBox(ModalLoop& loop, const BoxSpec& box);

// A box like RunMessageBox's, with the warning icon, a password field whose text is not shown,
// OK and Cancel. The password, or nothing on Cancel, Escape, the close box or an empty field.
std::optional<std::string> RunPasswordBox(ModalLoop& loop, std::string_view caption,
                                          std::string_view text);

// The column list: `lines` in their order, none selected, single selection, under a field that
// narrows the list to the lines holding its text (LinesContaining) and selects the line that is
// left alone. The dialog can be made larger, and a line wider than the list is shown whole in a
// tooltip. OK, Return or a double-click confirms, Cancel, Escape or the close box cancel, each
// as `rules` decide. It opens at `size` (Toolkit::ListDialog), which it sets to its size at the
// end.
Choice RunListDialog(ModalLoop& loop, std::string_view title, const std::vector<std::string>& lines,
                     const ListRules& rules, std::optional<WindowSize>& size);

// The statement editor: a fixed-width font, no wrapping. `text` and the result lay lines out
// with "\r\n"; the field never grows beyond `limit` characters of that layout.
std::optional<std::string> RunEditorDialog(ModalLoop& loop, std::string_view title,
                                           std::string_view text, std::size_t limit,
                                           const EditorRules& rules);

// The desktop's open-file chooser. Returns an existing file, or nothing when the user gives up.
// A name without an extension gets `default_extension` when that file exists. `directory` is
// where the chooser opens (the working directory when empty) and becomes the chosen file's
// folder.
std::optional<std::string> ChooseExistingFile(ModalLoop& loop, std::string_view filter_name,
                                              std::string_view pattern,
                                              std::string_view default_extension,
                                              std::string& directory);

// The data source dialog: the data sources the driver manager knows (or a text that says how
// to add one when there is none), a connection string field, a password field whose text is not
// shown and a button that picks an SQLite file. Once a data source or a file is chosen, OK has
// the focus, and `rules` decide whether it ends the dialog. A password pasted into the
// connection string field, or typed there, moves to the password field at once or when the
// field is left. The connection string with the password beside it, or nothing on Cancel.
std::optional<DataSourceChoice> RunDataSourceDialog(ModalLoop& loop,
                                                    const std::vector<DataSourceEntry>& known,
                                                    const DataSourceRules& rules,
                                                    std::string& directory);

}  // namespace brackwen::desktop

#endif  // BRACKWEN_FRONTEND_DESKTOP_DESKTOP_FLTK_H_
