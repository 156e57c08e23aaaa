#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <chrono>
#include <memory>

#include "app/help_command.h"
#include "datasource/connect.h"
#include "diag/fatal.h"
#include "diag/interrupt.h"
#include "frontend/desktop/desktop-win32.h"
#include "frontend/desktop/desktop_ui.h"
#include "frontend/unattended/plain_ui.h"
#include "platform/platform.h"

namespace brackwen {

class DesktopUi::Impl {
 public:
  Impl(DesktopUi& owner, DesktopSettings settings)
      : owner_(owner), settings_(std::move(settings)), instance_(GetModuleHandleA(nullptr)) {}

  ~Impl() {
    main_.reset();
    if (dialog_owner_ != nullptr) DestroyWindow(dialog_owner_);
  }

  // Ends the run (FatalExit(1)) once the main window has been closed or an interrupt has come.
  void CheckClosed() {
    if (main_ && main_->close_requested()) throw FatalExit(1);
    CheckInterrupt(owner_);
  }

  // Handles every message that is waiting, without blocking.
  void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }

  // The Help button, inside the window procedure: nothing may leave it.
  void Help() noexcept {
    if (in_help_) return;  // the box of an earlier press is still open
    in_help_ = true;
    try {
      RunHelpCommand(owner_, settings_.help_path);
    } catch (...) {
      // The main window was closed meanwhile; the run sees that itself.
    }
    in_help_ = false;
  }

  // The owner of a message box about `subject`: the numbered errors are the main window's,
  // every other box has none, so that the main window stays usable (its Help button) while it
  // waits.
  HWND BoxOwner(const Subject& subject) const {
    return subject.topic == Topic::kNumberedError && main_ ? main_->handle() : nullptr;
  }

  DesktopUi& owner_;
  DesktopSettings settings_;
  HINSTANCE instance_;
  std::unique_ptr<desktop::MainWindow> main_;
  HWND dialog_owner_ = nullptr;  // never shown; owns the dialogs
  desktop::FileChooser names_files_{/*keeps_directory=*/false};
  desktop::FileChooser sqlite_files_{/*keeps_directory=*/true};
  PlainUi plain_{stderr};
  bool in_help_ = false;
};

DesktopUi::DesktopUi(DesktopSettings settings)
    : impl_(std::make_unique<Impl>(*this, std::move(settings))) {}

DesktopUi::~DesktopUi() = default;

bool DesktopUi::Reachable(std::string&) { return true; }

void DesktopUi::Open() {
  Impl& impl = *impl_;
  if (impl.settings_.scale != 0) {
    // Refused rather than left unheeded: Windows sizes the window by the display's own scale.
    impl.plain_.Tell(Subject{}, "Error",
                     "--scale is for X11 desktops; on Windows the display's scale setting sizes "
                     "the window",
                     Icon::kError);
    throw FatalExit(2);
  }
  impl.main_ = desktop::MainWindow::Create(impl.instance_, [&impl] { impl.Help(); });
  if (!impl.main_) {
    impl.plain_.Tell(Subject{}, "Error", "cannot create the main window", Icon::kError);
    throw FatalExit(1);
  }
  impl.dialog_owner_ = CreateWindowExA(0, "static", "", WS_OVERLAPPEDWINDOW, 0, 0, 500, 500,
                                       nullptr, nullptr, impl.instance_, nullptr);
  // The show state that whoever started the program asked for (a shortcut's "Run minimized").
  ShowWindow(impl.main_->handle(), SW_SHOWDEFAULT);
  UpdateWindow(impl.main_->handle());
  impl.Pump();
}

// The window's messages are dispatched with each repaint of the count (ShowProgress), so the
// import runs on this thread.
int DesktopUi::Run(std::function<int(Ui&)> run) { return run(*this); }

bool DesktopUi::AskYesNo(const Subject& subject, std::string_view caption, std::string_view text,
                         Icon icon) {
  impl_->CheckClosed();
  desktop::BoxAnswer answer = desktop::BoxAnswer::kDismissed;
  if (impl_->settings_.unattended) {
    impl_->plain_.Tell(subject, caption, text, icon);
  } else {
    answer = desktop::RunMessageBox(impl_->BoxOwner(subject), caption, text, icon, true);
    impl_->CheckClosed();
  }
  // Only Yes consents; but at the error limit only No stops, so a box that could not be
  // answered lets the run go on.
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
  impl_->CheckClosed();
  desktop::RunMessageBox(impl_->BoxOwner(subject), caption, text, icon, false);
  impl_->CheckClosed();
}

Choice DesktopUi::ChooseItem(const Subject&, std::string_view title,
                             const std::vector<std::string>& lines) {
  impl_->CheckClosed();
  Choice choice = desktop::RunListDialog(impl_->instance_, impl_->dialog_owner_, title, lines);
  impl_->CheckClosed();
  return choice;
}

std::optional<std::string> DesktopUi::EditText(const Subject&, std::string_view title,
                                               std::string_view text, std::size_t limit) {
  impl_->CheckClosed();
  std::optional<std::string> edited =
      desktop::RunEditorDialog(impl_->instance_, impl_->dialog_owner_, title, text, limit);
  impl_->CheckClosed();
  return edited;
}

std::optional<std::string> DesktopUi::ChooseFile(const Subject&, std::string_view filter_name,
                                                 std::string_view pattern,
                                                 std::string_view default_extension) {
  impl_->CheckClosed();
  std::optional<std::string> file =
      impl_->names_files_.Choose(nullptr, filter_name, pattern, default_extension);
  impl_->CheckClosed();
  return file;
}

std::optional<std::string> DesktopUi::AskPassword(const Subject&, std::string_view caption,
                                                  std::string_view text) {
  if (impl_->settings_.unattended) return std::nullopt;
  impl_->CheckClosed();
  std::optional<std::string> password =
      desktop::RunPasswordDialog(impl_->instance_, impl_->dialog_owner_, caption, text);
  impl_->CheckClosed();
  return password;
}

bool DesktopUi::OpenDocument(const std::string& path) {
  HWND owner = impl_->main_ ? impl_->main_->handle() : nullptr;
  // Shown as the user's program for HTML shows its windows.
  HINSTANCE result = ShellExecuteA(owner, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

void DesktopUi::ShowProgress(int step, long records, bool immediate) {
  if (!impl_->main_) return;
  impl_->main_->SetProgress(step, records);
  // Unattended, no dialog will run a message loop: every change is painted at once. While the
  // records are read, the window answers at each repaint, and closing it cancels the run.
  if (immediate || impl_->settings_.unattended) {
    UpdateWindow(impl_->main_->handle());
    impl_->Pump();
    impl_->CheckClosed();
  }
}

std::optional<DataSourceChoice> DesktopUi::ChooseDataSource(
    const std::vector<DataSourceEntry>& known) {
  impl_->CheckClosed();
  // The driver manager's own dialog, where it has one; the import connects through it.
  if (DriverDialogAvailable()) {
    return DataSourceChoice{.kind = DataSourceChoice::kDriverDialog,
                            .dialog_owner = impl_->dialog_owner_};
  }
  std::optional<DataSourceChoice> choice = desktop::RunDataSourceDialog(
      impl_->instance_, impl_->dialog_owner_, known, impl_->sqlite_files_);
  impl_->CheckClosed();
  return choice;
}

void DesktopUi::Close() {
  if (!impl_->main_) return;
  HWND window = impl_->main_->handle();
  UpdateWindow(window);
  // The import has succeeded: nothing during the lingering may turn it into a failure.
  const auto start = std::chrono::steady_clock::now();
  const std::chrono::duration<double> linger(impl_->settings_.linger_seconds);
  for (;;) {
    impl_->Pump();
    const auto left = linger - (std::chrono::steady_clock::now() - start);
    if (left.count() <= 0 || impl_->main_->close_requested()) break;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(wait), QS_ALLINPUT);
  }
  impl_->main_.reset();
}

}  // namespace brackwen
