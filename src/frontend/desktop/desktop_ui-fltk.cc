#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/help_command.h"
#include "diag/fatal.h"
#include "diag/interrupt.h"
#include "frontend/desktop/desktop-fltk.h"
#include "frontend/desktop/desktop_ui.h"
#include "frontend/desktop/import_thread.h"
#include "frontend/desktop/scale.h"
#include "frontend/unattended/plain_ui.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace brackwen {
namespace {

// The longest wait of the event loop: how soon the count is repainted, an interrupt or the end
// of a help opener is seen.
constexpr double TURN_SECONDS = 0.05;

constexpr const char* STOP_CAPTION = "Brackwen";
constexpr const char* STOP_TEXT = "Stop the import?";

// Ends a box of the window's own (not a question of the run) that nobody will answer: the main
// window was closed, or an interrupt came.
struct BoxEnded {};
// The main window was closed after the run reached "Finished!": the box ends, and the run stays
// a success.
struct ClosedAfterFinish {};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool IsReadable(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// The toolkit's default sizes, and the file chooser's (GTK reads its settings from the
// environment when it starts), at the scale set.
void ApplyScale(double scale, bool given) {
  desktop::SetScale(scale);
  FL_NORMAL_SIZE = desktop::Px(desktop::TEXT_FONT_SIZE);
  Fl::scrollbar_size(desktop::Px(16));
  if (!given) return;  // GTK follows the desktop's own setting itself
  const double whole = std::max(1.0, std::floor(scale));
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", whole);
  setenv("GDK_SCALE", text, /*overwrite=*/0);
  std::snprintf(text, sizeof text, "%.3f", scale / whole);
  setenv("GDK_DPI_SCALE", text, /*overwrite=*/0);
}

}  // namespace

class DesktopUi::Impl : public desktop::ModalLoop {
 public:
  Impl(DesktopUi& owner, DesktopSettings settings)
      : owner_(owner), settings_(std::move(settings)) {}

  void Wait() override { Turn(TURN_SECONDS); }

  // One turn of the event loop, waiting at most `timeout` seconds for an event, then what the
  // window asked for.
  void Turn(double timeout) {
    Fl::wait(timeout);
    WatchOpeners();
    CheckClosed();
    if (main_ && main_->TakeHelpRequest()) Help();
  }

  void CheckClosed() override {
    if (serving_) {
      // A question of the run: closing the window cancels the run, unless it has finished.
      if (closed_ || (main_ && main_->close_requested())) {
        CloseMainWindow();
        if (finished_) throw ClosedAfterFinish{};
        throw FatalExit(1);
      }
      CheckInterrupt(owner_);
    } else if (closed_ || (main_ && main_->close_requested()) || InterruptRequested()) {
      // The import's thread acts on interrupts while it works: they only end this box.
      throw BoxEnded{};
    }
  }

  Fl_Window* Owner() override { return main_.get(); }

  // The main window goes from the screen for good; the messages that follow go to standard
  // error.
  void CloseMainWindow() {
    closed_ = true;
    if (!main_) return;
    main_->ForgetCloseRequest();
    main_->hide();
  }

  // Runs `run` on the import's thread and serves it until it ends.
  int Run(std::function<int(Ui&)> run) {
    Fl::lock();  // lets the import's thread wake the event loop (Fl::awake)
    ImportThread thread(owner_, [] { Fl::awake(); });
    thread_ = &thread;
    thread.Start(std::move(run));
    while (!thread.Ended()) {
      Fl::wait(TURN_SECONDS);
      TakeProgress();
      WatchOpeners();
      if (main_ && main_->close_requested()) AskToStop();
      if (main_ && main_->TakeHelpRequest()) Help();
      TakeProgress();  // before a question, whether the run has finished
      serving_ = true;
      thread.Serve();
      serving_ = false;
    }
    thread_ = nullptr;
    return thread.Join();
  }

  void TakeProgress() {
    ImportThread::Progress progress = thread_->TakeProgress();
    if (progress.step >= 4) finished_ = true;
    if (main_) main_->SetProgress(progress.step, progress.records);
  }

  // The close box while the import works: it may stop it. The import waits for the answer.
  void AskToStop() {
    main_->ForgetCloseRequest();
    if (finished_ || closed_) {
      CloseMainWindow();
      return;
    }
    thread_->Hold();
    struct Release {
      ImportThread& thread;
      ~Release() { thread.Release(); }
    } release{*thread_};
    bool stop = true;  // unless the user says No
    try {
      stop = desktop::RunMessageBox(*this, STOP_CAPTION, STOP_TEXT, Icon::kWarning,
                                    desktop::BoxButtons::kYesNo) == desktop::BoxAnswer::kYes;
    } catch (const BoxEnded&) {
      // Closed again, or interrupted: either way the user wants out.
    }
    if (!stop) return;
    CloseMainWindow();
    // Ends the run as Ctrl-C does: the data file as it was, the records so far kept apart.
    RequestInterrupt();
  }

  // The Help command: the opener is started and watched; its failure, whenever it comes, is
  // shown then.
  void Help() {
    if (showing_help_problem_) return;  // one such box at a time
    const std::string& path = settings_.help_path;
    if (!IsReadable(path)) return ShowHelpProblem(HelpDocumentMissing(path));
    ChildProcess opener;
    if (int error = StartDocumentOpener(path, /*takes_terminal=*/false, opener)) {
      return ShowHelpProblem("The opener xdg-open could not be started: " + SystemErrorText(error) +
                             ".");
    }
    openers_.push_back(std::move(opener));
  }

  void WatchOpeners() {
    if (showing_help_problem_) return;
    for (auto opener = openers_.begin(); opener != openers_.end();) {
      std::optional<int> status = opener->Poll();
      if (!status) {
        ++opener;
        continue;
      }
      opener = openers_.erase(opener);
      if (*status != 0) {
        ShowHelpProblem("The opener xdg-open ended with exit status " + std::to_string(*status) +
                        ".");
        return;  // the list may have changed meanwhile
      }
    }
  }

  void ShowHelpProblem(const std::string& reason) {
    showing_help_problem_ = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{showing_help_problem_};
    if (serving_) {
      TellHelpProblem(owner_, reason);  // a box over a question, ended as the question is
      return;
    }
    try {
      TellHelpProblem(owner_, reason);
    } catch (const BoxEnded&) {
    }
  }

  DesktopUi& owner_;
  DesktopSettings settings_;
  std::unique_ptr<desktop::MainWindow> main_;
  PlainUi plain_{stderr};
  std::string directory_;              // where the next file chooser opens
  std::vector<ChildProcess> openers_;  // help openers still running
  ImportThread* thread_ = nullptr;     // while Run runs
  bool serving_ = false;               // a call of the import is being carried out
  bool finished_ = false;              // the import has reached "Finished!"
  bool closed_ = false;                // the main window is gone: messages go to standard error
  bool showing_help_problem_ = false;
};

DesktopUi::DesktopUi(DesktopSettings settings)
    : impl_(std::make_unique<Impl>(*this, std::move(settings))) {}

DesktopUi::~DesktopUi() = default;

bool DesktopUi::Reachable(std::string& why) {
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') return true;
  why = "no X display (DISPLAY is not set); brackwen runs without one";
  return false;
}

void DesktopUi::Open() {
  fl_open_display();
  const double given = impl_->settings_.scale;
  const char* resources = XResourceManagerString(fl_display);
  ApplyScale(given > 0 ? given : ScaleOfResources(resources ? resources : "").value_or(1),
             given > 0);
  Fl::scheme("gtk+");
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  Fl::screen_work_area(x, y, w, h, 0);
  // Left edge of the screen, halfway down the work area (the window is 224 high with a frame).
  const int top = std::max(0, (y + h) / 2 - desktop::Px(112));
  impl_->main_ = std::make_unique<desktop::MainWindow>(0, top);
  impl_->main_->show();
  impl_->main_->wait_for_expose();
  Fl::flush();
}

int DesktopUi::Run(std::function<int(Ui&)> run) { return impl_->Run(std::move(run)); }

bool DesktopUi::AskYesNo(const Subject& subject, std::string_view caption, std::string_view text,
                         Icon icon) {
  desktop::BoxAnswer answer =
      impl_->settings_.unattended
          ? desktop::BoxAnswer::kDismissed
          : desktop::RunMessageBox(*impl_, caption, text, icon, desktop::BoxButtons::kYesNo);
  if (impl_->settings_.unattended) impl_->plain_.Tell(subject, caption, text, icon);
  // Only Yes consents; but at the error limit only No stops, so a box closed without an answer
  // lets the run go on.
  if (answer == desktop::BoxAnswer::kDismissed) return subject.topic == Topic::kErrorLimit;
  return answer == desktop::BoxAnswer::kYes;
}

void DesktopUi::Tell(const Subject& subject, std::string_view caption, std::string_view text,
                     Icon icon) {
  // Once interrupted, or with the window gone, the run ends without waiting for anyone to close
  // a box.
  if (impl_->settings_.unattended || WasInterrupted() || impl_->closed_) {
    impl_->plain_.Tell(subject, caption, text, icon);
    return;
  }
  try {
    desktop::RunMessageBox(*impl_, caption, text, icon, desktop::BoxButtons::kOk);
  } catch (const ClosedAfterFinish&) {
    // Seen and closed with the window.
  }
}

Choice DesktopUi::ChooseItem(const Subject&, std::string_view title,
                             const std::vector<std::string>& lines) {
  return desktop::RunListDialog(*impl_, title, lines);
}

std::optional<std::string> DesktopUi::EditText(const Subject&, std::string_view title,
                                               std::string_view text, std::size_t limit) {
  return desktop::RunEditorDialog(*impl_, title, text, limit);
}

std::optional<std::string> DesktopUi::ChooseFile(const Subject&, std::string_view filter_name,
                                                 std::string_view pattern,
                                                 std::string_view default_extension) {
  return desktop::ChooseExistingFile(*impl_, filter_name, pattern, default_extension,
                                     impl_->directory_);
}

std::optional<std::string> DesktopUi::AskPassword(const Subject&, std::string_view caption,
                                                  std::string_view text) {
  if (impl_->settings_.unattended) return std::nullopt;
  return desktop::RunPasswordBox(*impl_, caption, text);
}

bool DesktopUi::OpenDocument(const std::string& path) {
  if (!IsReadable(path)) return false;
  ChildProcess opener;
  if (StartDocumentOpener(path, /*takes_terminal=*/false, opener) != 0) return false;
  impl_->openers_.push_back(std::move(opener));  // a later failure is shown when it comes
  return true;
}

void DesktopUi::ShowProgress(int step, long records, bool immediate) {
  if (!impl_->main_) return;
  impl_->main_->SetProgress(step, records);
  if (immediate) Fl::flush();
}

std::optional<DataSourceChoice> DesktopUi::ChooseDataSource(
    const std::vector<DataSourceEntry>& known) {
  return desktop::RunDataSourceDialog(*impl_, known, impl_->directory_);
}

void DesktopUi::Close() {
  desktop::MainWindow* main = impl_->main_.get();
  if (!main) return;
  Fl::flush();
  const auto start = std::chrono::steady_clock::now();
  double left = impl_->settings_.linger_seconds;
  // The import has succeeded: nothing during the lingering may turn it into a failure.
  try {
    while (left > 0 && main->shown() && !main->close_requested()) {
      impl_->Turn(std::min(left, TURN_SECONDS));
      left = impl_->settings_.linger_seconds - SecondsSince(start);
    }
  } catch (const FatalExit&) {
  } catch (const ClosedAfterFinish&) {
  }
  main->hide();
  Fl::flush();
}

}  // namespace brackwen
