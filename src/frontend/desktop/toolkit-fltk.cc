/*
 * Implements the toolkit on FLTK and X11, and serves as the modal loop for its own dialogs. Open
 * has to come first: it connects to the display, settles the scale and shows the main window. Each
 * Wait then handles FLTK events, checks the document openers still running and gives the front end
 * its turn. Dialogs are run by functions that receive this object as their loop, and EndDialogs
 * stops them by changing the generation number they compare.
 */
#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "frontend/desktop/desktop-fltk.h"
#include "frontend/desktop/desktop_ui.h"
#include "frontend/desktop/scale.h"
#include "frontend/desktop/toolkit.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace brackwen::desktop {
namespace {

bool IsReadable(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// The toolkit's default sizes, and the file chooser's (GTK reads its settings from the
// environment when it starts), at the scale set.
void ApplyScale(double scale, bool given) {
  // Comes first because Px depends on the scale.
  SetScale(scale);
  FL_NORMAL_SIZE = Px(TEXT_FONT_SIZE);
  Fl::scrollbar_size(Px(16));
  if (!given) return;  // GTK follows the desktop's own setting itself
  // GDK_SCALE takes whole numbers only, so the rest goes into GDK_DPI_SCALE: 2.5 becomes 2 and
  // 1.250, while 0.5 becomes 1 and 0.500.
  const double whole = std::max(1.0, std::floor(scale));
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", whole);
  // Without overwriting, a value already in the environment wins.
  setenv("GDK_SCALE", text, /*overwrite=*/0);
  std::snprintf(text, sizeof text, "%.3f", scale / whole);
  setenv("GDK_DPI_SCALE", text, /*overwrite=*/0);
}

// FLTK on X11. Every box and dialog turns the loop itself (ModalLoop), and reports each turn.
class FltkToolkit : public Toolkit, public ModalLoop {
 public:
  FltkToolkit(const DesktopSettings& settings, ToolkitEvents& events)
      : scale_(settings.scale), events_(events) {}

  void Open() override {
    // The resources below are read from the open display connection.
    fl_open_display();
    const char* resources = XResourceManagerString(fl_display);
    // A positive scale in the settings wins. Otherwise the desktop's resources decide, and 1 is
    // used when they are absent or name no usable value.
    ApplyScale(scale_ > 0 ? scale_ : ScaleOfResources(resources ? resources : "").value_or(1),
               scale_ > 0);
    Fl::scheme("gtk+");
    Fl::lock();  // lets other threads wake the event loop (Fl::awake)
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    Fl::screen_work_area(x, y, w, h, 0);
    // Left edge of the screen, halfway down the work area (the window is 224 high with a frame).
    const int top = std::max(0, (y + h) / 2 - Px(MAIN_HEIGHT / 2));
    main_ = std::make_unique<MainWindow>(0, top);
    main_->show();
    // Waits until the window is really on screen, so that the flush below has something to draw
    // on.
    main_->wait_for_expose();
    Fl::flush();
  }

  void SetProgress(int step, long records, bool immediate) override {
    if (!main_) return;
    main_->SetProgress(step, records);
    // Draws at once, without waiting for the next turn of the loop.
    if (immediate) Fl::flush();
  }

  void SetStatus(std::string_view text) override {
    if (main_) main_->SetStatus(text);
  }

  void HideMainWindow() override {
    if (!main_) return;
    main_->hide();
    Fl::flush();
  }

  void Wait(double seconds) override {
    Fl::wait(seconds);
    // Before OnTurn, so that a failure found now can be taken in the same turn.
    WatchOpeners();
    events_.OnTurn();
  }

  void Wake() override { Fl::awake(); }

  bool TakeHelpRequest() override { return main_ && main_->TakeHelpRequest(); }
  bool TakeCloseRequest() override { return main_ && main_->TakeCloseRequest(); }
  // Closes nothing itself: each RunModal notices the new number when control comes back to it, and
  // returns false.
  void EndDialogs() override { ++generation_; }

  BoxAnswer Box(const BoxSpec& box) override { return RunMessageBox(*this, box); }

  Choice ListDialog(std::string_view title, const std::vector<std::string>& lines,
                    const ListRules& rules, std::optional<WindowSize>& size) override {
    return RunListDialog(*this, title, lines, rules, size);
  }

  std::optional<std::string> EditorDialog(std::string_view title, std::string_view text,
                                          std::size_t limit, const EditorRules& rules) override {
    return RunEditorDialog(*this, title, text, limit, rules);
  }

  std::optional<std::string> PasswordBox(std::string_view caption, std::string_view text) override {
    return RunPasswordBox(*this, caption, text);
  }

  std::optional<DataSourceChoice> DataSourceDialog(const std::vector<DataSourceEntry>& known,
                                                   const DataSourceRules& rules) override {
    return RunDataSourceDialog(*this, known, rules, directory_);
  }

  std::optional<std::string> ChooseFile(std::string_view filter_name, std::string_view pattern,
                                        std::string_view default_extension) override {
    return ChooseExistingFile(*this, filter_name, pattern, default_extension, directory_);
  }

  // Started with xdg-open and watched: its failure, whenever it comes, is reported then.
  bool OpenDocument(const std::string& path, std::string& reason) override {
    // An empty reason together with false means that the file could not be opened for reading.
    reason.clear();
    if (!IsReadable(path)) return false;
    ChildProcess opener;
    if (int error = StartDocumentOpener(path, /*takes_terminal=*/false, opener)) {
      reason = "The opener xdg-open could not be started: " + SystemErrorText(error) + ".";
      return false;
    }
    // Kept so that WatchOpeners can poll it for its exit status.
    openers_.push_back(std::move(opener));
    return true;
  }

  std::optional<std::string> TakeOpenerFailure() override {
    // Clearing the failure also lets WatchOpeners look at the remaining openers again.
    return std::exchange(opener_failure_, std::nullopt);
  }

  // ModalLoop.
  void Wait() override { Wait(TURN_SECONDS); }
  unsigned Generation() const override { return generation_; }
  // Null while the main window is hidden; dialogs are then centred on the screen.
  Fl_Window* Owner() override { return main_ && main_->shown() ? main_.get() : nullptr; }

 private:
  // Polls each opener without holding up the loop. One that has ended is removed whatever its
  // status, but only a status other than 0 is reported.
  void WatchOpeners() {
    if (opener_failure_) return;  // one at a time
    for (auto opener = openers_.begin(); opener != openers_.end();) {
      std::optional<int> status = opener->Poll();
      if (!status) {
        ++opener;
        continue;
      }
      // erase returns the next element, so the loop must not advance as well.
      opener = openers_.erase(opener);
      if (*status != 0) {
        opener_failure_ =
            "The opener xdg-open ended with exit status " + std::to_string(*status) + ".";
        return;
      }
    }
  }

  double scale_;
  ToolkitEvents& events_;
  std::unique_ptr<MainWindow> main_;
  // Only compared for being different, so wrapping round to 0 does no harm.
  unsigned generation_ = 0;
  // Passed to both the file chooser and the data source dialog, which therefore share it.
  std::string directory_;              // where the next file chooser opens
  std::vector<ChildProcess> openers_;  // help openers still running
  std::optional<std::string> opener_failure_;
};

}  // namespace

// Looks only at whether DISPLAY has a value; no connection is tried here.
bool ToolkitReachable(std::string& why) {
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') return true;
  why = "no X display (DISPLAY is not set); brackwen runs without one";
  return false;
}

// The toolkit keeps a reference to `events`, which must outlive it. No window appears until Open
// is called.
std::unique_ptr<Toolkit> MakeToolkit(const DesktopSettings& settings, ToolkitEvents& events) {
  return std::make_unique<FltkToolkit>(settings, events);
}

}  // namespace brackwen::desktop
