#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

#include "datasource/connect.h"
#include "diag/fatal.h"
#include "frontend/desktop/desktop-win32.h"
#include "frontend/desktop/desktop_ui.h"
#include "frontend/desktop/toolkit.h"
#include "platform/platform.h"
#include "platform/utf16-win32.h"

namespace brackwen::desktop {
namespace {

// Under Wine, odbc32 hands every call to the host's unixODBC, which has no data source dialog
// and reads the window given to SQLDriverConnect as a structure of its own (its UI plugin's):
// the driver manager's dialog is not offered there at all.
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Win32. Boxes and dialogs run the system's modal loops; the main window's timer reports their
// turns (MainWindow).
class Win32Toolkit : public Toolkit {
 public:
  Win32Toolkit(const DesktopSettings& settings, ToolkitEvents& events)
      : scale_(settings.scale), events_(events), instance_(GetModuleHandleW(nullptr)) {}

  ~Win32Toolkit() override {
    main_.reset();
    if (dialog_owner_ != nullptr) DestroyWindow(dialog_owner_);
  }

  void Open() override {
    if (scale_ != 0) {
      // Refused rather than left unheeded: Windows sizes the window by the display's own scale.
      std::fputs(
          "Error\n--scale is for X11 desktops; on Windows the display's scale setting sizes the "
          "window\n",
          stderr);
      throw FatalExit(2);
    }
    BecomeDpiAware();
    main_ = MainWindow::Create(instance_, events_);
    if (!main_) {
      std::fputs("Error\ncannot create the main window\n", stderr);
      throw FatalExit(1);
    }
    main_window_.store(main_->handle());
    dialog_owner_ = CreateWindowExW(0, L"static", L"", WS_OVERLAPPEDWINDOW, 0, 0, 500, 500, nullptr,
                                    nullptr, instance_, nullptr);
    // The show state that whoever started the program asked for (a shortcut's "Run minimized").
    ShowWindow(main_->handle(), SW_SHOWDEFAULT);
    UpdateWindow(main_->handle());
    Pump();
  }

  void SetProgress(int step, long records, bool immediate) override {
    if (!main_) return;
    main_->SetProgress(step, records);
    if (immediate) UpdateWindow(main_->handle());
  }

  void SetStatus(std::string_view text) override {
    if (main_) main_->SetStatus(text);
  }

  void HideMainWindow() override {
    if (main_) ShowWindow(main_->handle(), SW_HIDE);
  }

  void Wait(double seconds) override {
    const DWORD wait = static_cast<DWORD>(std::max(0.0, seconds) * 1000);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
    Pump();
    events_.OnTurn();
  }

  void Wake() override {
    if (HWND window = main_window_.load()) PostMessageW(window, WM_BRACKWEN_WAKE, 0, 0);
  }

  bool TakeHelpRequest() override { return main_ && main_->TakeHelpRequest(); }
  bool TakeCloseRequest() override { return main_ && main_->TakeCloseRequest(); }
  void EndDialogs() override { EndThreadDialogs(); }

  BoxAnswer Box(const BoxSpec& box) override {
    HWND owner = box.owned_by_main && main_ ? main_->handle() : nullptr;
    return RunMessageBox(owner, box);
  }

  Choice ListDialog(std::string_view title, const std::vector<std::string>& lines,
                    const ListRules& rules, std::optional<WindowSize>& size) override {
    return RunListDialog(instance_, dialog_owner_, title, lines, rules, size);
  }

  std::optional<std::string> EditorDialog(std::string_view title, std::string_view text,
                                          std::size_t limit, const EditorRules& rules) override {
    return RunEditorDialog(instance_, dialog_owner_, title, text, limit, rules);
  }

  std::optional<std::string> PasswordBox(std::string_view caption, std::string_view text) override {
    return RunPasswordDialog(instance_, dialog_owner_, caption, text);
  }

  std::optional<DataSourceChoice> DataSourceDialog(const std::vector<DataSourceEntry>& known,
                                                   const DataSourceRules& rules) override {
    // The driver manager's own dialog, where it has one; the import connects through it.
    static const bool under_wine = UnderWine();
    if (DriverDialogAvailable() && !under_wine) {
      return DataSourceChoice{.kind = DataSourceChoice::kDriverDialog,
                              .dialog_owner = dialog_owner_};
    }
    return RunDataSourceDialog(instance_, dialog_owner_, known, rules, sqlite_files_);
  }

  std::optional<std::string> ChooseFile(std::string_view filter_name, std::string_view pattern,
                                        std::string_view default_extension) override {
    return names_files_.Choose(nullptr, filter_name, pattern, default_extension);
  }

  // The shell hands the document to the program that shows HTML and returns.
  bool OpenDocument(const std::string& path, std::string& reason) override {
    reason.clear();
    const std::wstring wide = WideOf(path);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.hwnd = main_ ? main_->handle() : nullptr;
    info.lpVerb = L"open";
    info.lpFile = wide.c_str();
    info.nShow = SW_SHOWNORMAL;  // shown as that program shows its windows
    if (ShellExecuteExW(&info)) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      wchar_t* text = nullptr;
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
      std::wstring said = text != nullptr ? text : L"";
      if (text != nullptr) LocalFree(text);
      while (!said.empty() && (said.back() == L'\n' || said.back() == L'\r')) said.pop_back();
      reason = "Windows could not open it: " + Utf8Of(said);
    }
    return false;
  }

  std::optional<std::string> TakeOpenerFailure() override { return std::nullopt; }

 private:
  // Handles every message that is waiting, without blocking.
  void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  double scale_;
  ToolkitEvents& events_;
  HINSTANCE instance_;
  std::unique_ptr<MainWindow> main_;
  std::atomic<HWND> main_window_{nullptr};  // for Wake, from other threads
  HWND dialog_owner_ = nullptr;             // never shown; owns the dialogs
  FileChooser names_files_;
  FileChooser sqlite_files_;
};

}  // namespace

bool ToolkitReachable(std::string&) { return true; }

std::unique_ptr<Toolkit> MakeToolkit(const DesktopSettings& settings, ToolkitEvents& events) {
  return std::make_unique<Win32Toolkit>(settings, events);
}

}  // namespace brackwen::desktop
