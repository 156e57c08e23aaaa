#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/help_command.h"
#include "diag/fatal.h"
#include "diag/interrupt.h"
#include "frontend/desktop/desktop-fltk.h"
#include "frontend/desktop/desktop_ui.h"
#include "frontend/unattended/plain_ui.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace brackwen {
namespace {

// How long the Help command waits to learn whether the opener failed. An opener that is still
// running then (a browser started in the foreground) has succeeded.
constexpr double OPENER_WAIT_SECONDS = 5.0;
constexpr double FOREVER = 1e20;  // the toolkit's "no timeout"

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool IsReadable(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace

class DesktopUi::Impl : public desktop::ModalLoop {
 public:
  Impl(DesktopUi& owner, DesktopSettings settings)
      : owner_(owner), settings_(std::move(settings)) {}

  ~Impl() override { ReapOpeners(); }

  void Wait() override { Turn(FOREVER); }

  // One turn of the event loop, waiting at most `timeout` seconds for an event.
  void Turn(double timeout) {
    Fl::wait(timeout);
    CheckClosed();
    if (main_ && main_->TakeHelpRequest() && !in_help_) {
      in_help_ = true;
      struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
      } reset{in_help_};
      RunHelpCommand(owner_, settings_.help_path);
    }
  }

  void CheckClosed() override {
    if (main_ && main_->close_requested()) throw FatalExit(1);
    CheckInterrupt(owner_);
  }

  void ReapOpeners() {
    std::erase_if(openers_, [](ChildProcess& opener) { return opener.Poll().has_value(); });
  }

  DesktopUi& owner_;
  DesktopSettings settings_;
  std::unique_ptr<desktop::MainWindow> main_;
  PlainUi plain_{stderr};
  std::string directory_;              // where the next file chooser opens
  std::vector<ChildProcess> openers_;  // openers still running after the Help command returned
  bool in_help_ = false;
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
  Fl::scheme("gtk+");
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  Fl::screen_work_area(x, y, w, h, 0);
  // Left edge of the screen, halfway down the work area (the window is 224 high with a frame).
  const int top = std::max(0, (y + h) / 2 - 112);
  impl_->main_ = std::make_unique<desktop::MainWindow>(0, top);
  impl_->main_->show();
  impl_->main_->wait_for_expose();
  Fl::flush();
}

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
  // Once interrupted, the run ends without waiting for anyone to close a box.
  if (impl_->settings_.unattended || WasInterrupted()) {
    impl_->plain_.Tell(subject, caption, text, icon);
    return;
  }
  desktop::RunMessageBox(*impl_, caption, text, icon, desktop::BoxButtons::kOk);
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
  impl_->ReapOpeners();
  if (!IsReadable(path)) return false;
  ChildProcess opener;
  if (StartDocumentOpener(path, /*takes_terminal=*/false, opener) != 0) return false;
  const auto start = std::chrono::steady_clock::now();
  while (SecondsSince(start) < OPENER_WAIT_SECONDS) {
    if (std::optional<int> status = opener.Poll()) return *status == 0;
    Fl::wait(0.05);  // the windows keep painting meanwhile
  }
  impl_->openers_.push_back(std::move(opener));
  return true;
}

void DesktopUi::ShowProgress(int step, long records, bool immediate) {
  if (!impl_->main_) return;
  impl_->main_->SetProgress(step, records);
  // Unattended, no dialog will turn the event loop: every change is painted at once.
  if (immediate || impl_->settings_.unattended) Fl::flush();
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
      impl_->Turn(left);
      left = impl_->settings_.linger_seconds - SecondsSince(start);
    }
  } catch (const FatalExit&) {
  }
  main->hide();
  Fl::flush();
}

}  // namespace brackwen
