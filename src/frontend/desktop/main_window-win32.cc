/*
 * Shows the program's main window through plain Win32 calls and turns its messages into turns of
 * the front end. Create passes the object to CreateWindowExW, Procedure stores it in the window's
 * user data, and later messages reach Handle through it. Help and close requests are only recorded
 * as flags before OnTurn is called; the Take methods read and clear them. SetProgress and
 * SetStatus change fields and invalidate an area, and the drawing waits for Paint. Positions and
 * sizes go through Scaled, so dpi_ has to be right before anything is laid out.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "brackwen-win32.h"
#include "frontend/desktop/desktop-win32.h"
#include "frontend/desktop/layout.h"
#include "platform/utf16-win32.h"
#include "ui/steps.h"

namespace brackwen::desktop {
namespace {

constexpr const wchar_t* CLASS_NAME = L"Tessivane";
constexpr UINT_PTR TURN_TIMER = 1;
// The cast drops any fraction: 0.25 seconds would give 250.
constexpr UINT TURN_MILLISECONDS = static_cast<UINT>(TURN_SECONDS * 1000);
#ifndef WM_DPICHANGED
constexpr UINT WM_DPICHANGED = 0x02E0;
#endif

COLORREF ColourOf(Rgb rgb) { return RGB(rgb.r, rgb.g, rgb.b); }

// A function of user32 that older systems (and older Wine) lack: null there.
template <typename Function>
Function User32Function(const char* name) {
  // The module is looked up without taking a reference, so there is nothing to release.
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

// The dots per inch of the system: what the stock fonts are made for.
int SystemDpi() {
  // Looked up on the first call only; a null result is kept as well.
  static const auto get_dpi_for_system = User32Function<UINT(WINAPI*)()>("GetDpiForSystem");
  if (get_dpi_for_system != nullptr) {
    if (const UINT dpi = get_dpi_for_system()) return static_cast<int>(dpi);
  }
  // Reached when the function is absent or returns 0. The screen's own figure is used then, and 96
  // when that cannot be had either.
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// The dots per inch of the monitor that `window` is on.
int WindowDpi(HWND window) {
  static const auto get_dpi_for_window = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  if (get_dpi_for_window != nullptr) {
    if (const UINT dpi = get_dpi_for_window(window)) return static_cast<int>(dpi);
  }
  return SystemDpi();
}

// One line of text in the band from (x, y), `width` wide and `band` high, in the paint
// context's font, on the window's background.
void DrawTextLine(HDC dc, const std::wstring& text, int x, int y, int width, int band, Rgb colour) {
  // The background mode and colour stay at the context's defaults, opaque and white, which match
  // the white brush of the window class.
  SetTextColor(dc, ColourOf(colour));
  RECT rect{x, y, x + width, y + band};
  // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps an '&' in the text
  // from becoming an underline.
  DrawTextW(dc, text.c_str(), -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

BOOL CALLBACK EndIfDialog(HWND window, LPARAM) {
  // A longer class name is cut to 15 characters, which still cannot equal the six compared here.
  wchar_t name[16];
  // Dialogs and message boxes are of the dialog class.
  if (GetClassNameW(window, name, 16) > 0 && std::wstring_view(name) == L"#32770") {
    // This only marks the dialog as ended; it goes away once its own modal loop runs again.
    EndDialog(window, 0);
  }
  // TRUE carries the enumeration on to the thread's next window.
  return TRUE;
}

}  // namespace

// Has to run before the process creates its first window. It tries awareness per monitor first and
// falls back to awareness of the system's setting on systems without the newer function.
void BecomeDpiAware() {
  using SetContext = BOOL(WINAPI*)(HANDLE);
  static const auto set_context = User32Function<SetContext>("SetProcessDpiAwarenessContext");
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2; refused when the manifest has said so already.
  if (set_context != nullptr && set_context(reinterpret_cast<HANDLE>(-4))) return;
  // Access denied means that the awareness is already set, so the older call is left out. The
  // error is read before another call can replace it.
  if (set_context != nullptr && GetLastError() == ERROR_ACCESS_DENIED) return;
  static const auto set_aware = User32Function<BOOL(WINAPI*)()>("SetProcessDPIAware");
  if (set_aware != nullptr) set_aware();
}

// Reaches the calling thread's windows only, so it must be called on the thread that runs the
// dialogs.
void EndThreadDialogs() { EnumThreadWindows(GetCurrentThreadId(), EndIfDialog, 0); }

// Returns null when the class cannot be registered or the window cannot be created.
std::unique_ptr<MainWindow> MainWindow::Create(HINSTANCE instance, ToolkitEvents& events) {
  std::unique_ptr<MainWindow> main(new MainWindow(instance, events));
  main->icon_ = LoadIconW(instance, MAKEINTRESOURCEW(ICON_BRACKWEN));
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.style = CS_HREDRAW | CS_VREDRAW;
  type.lpfnWndProc = Procedure;
  type.hInstance = instance;
  type.hIcon = main->icon_;
  type.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  type.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  type.lpszClassName = CLASS_NAME;
  type.hIconSm = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(ICON_BRACKWEN), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
  // A class left from an earlier window is used again. That works because Procedure finds its
  // object through the window and not through the class.
  if (RegisterClassExW(&type) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;

  // Sized for the system's dots per inch; the monitor the window lands on may ask for others.
  main->dpi_ = SystemDpi();
  // Stays all zero if the call below fails, which puts the window at the top of the screen.
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Halfway down the work area, but never above the top of the screen.
  const int top = std::max(0, static_cast<int>(work.bottom / 2) - main->Scaled(MAIN_HEIGHT) / 2);
  const std::wstring title = WideOf(std::string(" ") + PROGRAM_TITLE);
  // WM_CREATE, which adds the Help button, runs inside this call.
  HWND window = CreateWindowExW(
      WS_EX_LEFT, CLASS_NAME, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, top,
      main->Scaled(MAIN_WIDTH), main->Scaled(MAIN_HEIGHT), nullptr, nullptr, instance, main.get());
  if (window == nullptr) return nullptr;
  const int dpi = WindowDpi(window);
  if (dpi != main->dpi_) {
    // Before SetWindowPos, because the sizes passed there are scaled by the new dpi_. The zero
    // position is ignored under SWP_NOMOVE.
    main->UseDpi(dpi);
    SetWindowPos(window, nullptr, 0, 0, main->Scaled(MAIN_WIDTH), main->Scaled(MAIN_HEIGHT),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The turns of the front end go on in every modal loop of the thread.
  SetTimer(window, TURN_TIMER, TURN_MILLISECONDS, nullptr);
  return main;
}

MainWindow::MainWindow(HINSTANCE instance, ToolkitEvents& events)
    : instance_(instance), events_(events) {}

// Clearing the user data before DestroyWindow sends the last messages to DefWindowProcW instead of
// an object being destroyed, so WM_DESTROY posts no quit message from here. The Help button goes
// with its parent, and the font it may use is deleted after it.
MainWindow::~MainWindow() {
  if (window_ != nullptr) {
    KillTimer(window_, TURN_TIMER);
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (scaled_font_ != nullptr) DeleteObject(scaled_font_);
  if (scaled_icon_ != nullptr) DestroyIcon(scaled_icon_);
}

// 96 dots per inch is scale 1: at 144, 32 pixels become 48.
int MainWindow::Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }

// Drops the font and icon made for the former dpi, makes new ones where needed, then moves the
// button and repaints. The window's own size is left to the caller.
void MainWindow::UseDpi(int dpi) {
  dpi_ = dpi;
  if (scaled_font_ != nullptr) DeleteObject(scaled_font_);
  if (scaled_icon_ != nullptr) DestroyIcon(scaled_icon_);
  scaled_font_ = nullptr;
  scaled_icon_ = nullptr;
  // At the system's dots per inch the stock font is the one; at others, the same face larger or
  // smaller.
  const int system_dpi = SystemDpi();
  if (dpi != system_dpi) {
    LOGFONTW font{};
    if (GetObjectW(GetStockObject(SYSTEM_FONT), sizeof font, &font) != 0) {
      // From a system at 96 to a monitor at 144, a height of 16 becomes 24. The width of 0 lets
      // the system choose one that suits the height.
      font.lfHeight = MulDiv(font.lfHeight, dpi, system_dpi);
      font.lfWidth = 0;
      scaled_font_ = CreateFontIndirectW(&font);
    }
  }
  // Measured against 96 and not the system's dpi, unlike the font. If loading fails, the handle
  // stays null and Paint uses icon_.
  if (dpi != 96) {
    scaled_icon_ =
        static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(ICON_BRACKWEN), IMAGE_ICON,
                                      Scaled(32), Scaled(32), LR_DEFAULTCOLOR));
  }
  if (help_button_ != nullptr) {
    SetWindowPos(help_button_, nullptr, Scaled(HELP_X), Scaled(HELP_Y), Scaled(HELP_WIDTH),
                 Scaled(HELP_HEIGHT), SWP_NOZORDER | SWP_NOACTIVATE);
    // A null font puts the button back on the system font.
    SendMessageW(help_button_, WM_SETFONT, reinterpret_cast<WPARAM>(scaled_font_), TRUE);
  }
  if (window_ != nullptr) InvalidateRect(window_, nullptr, TRUE);
}

// A new step repaints the whole window, since the colour of each step line depends on it. A new
// count alone repaints just its band, erased first so that a shorter number leaves no digits
// behind.
void MainWindow::SetProgress(int step, long records) {
  records = std::max(records, 0L);
  if (step != step_) {
    step_ = step;
    records_ = records;
    InvalidateRect(window_, nullptr, TRUE);
  } else if (records != records_) {
    records_ = records;
    RECT band{Scaled(COUNT_X), Scaled(COUNT_Y), Scaled(COUNT_X + TEXT_BAND_WIDTH),
              Scaled(COUNT_Y + COUNT_BAND)};
    InvalidateRect(window_, &band, TRUE);
  }
}

void MainWindow::SetStatus(std::string_view text) {
  // The same text again causes no repaint.
  if (text == status_) return;
  status_ = text;
  RECT band{Scaled(STATUS_X), Scaled(STATUS_Y), Scaled(STATUS_X + STATUS_WIDTH),
            Scaled(STATUS_Y + COUNT_BAND)};
  InvalidateRect(window_, &band, TRUE);
}

bool MainWindow::TakeHelpRequest() { return std::exchange(help_requested_, false); }

bool MainWindow::TakeCloseRequest() { return std::exchange(close_requested_, false); }

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* main = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    // Set here because WM_CREATE is handled before CreateWindowExW has returned the handle.
    main->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(main));
  }
  auto* main = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Some messages arrive before WM_NCCREATE, when no object is attached yet.
  if (main == nullptr) return DefWindowProcW(window, message, w, l);
  try {
    return main->Handle(message, w, l);
  } catch (...) {
    // Nothing may unwind through the system's frames.
    return 0;
  }
}

LRESULT MainWindow::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      // The command id travels in the menu parameter and comes back in the low word of WM_COMMAND.
      help_button_ = CreateWindowExW(
          0, L"button", L"Help", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, Scaled(HELP_X),
          Scaled(HELP_Y), Scaled(HELP_WIDTH), Scaled(HELP_HEIGHT), window_,
          reinterpret_cast<HMENU>(static_cast<INT_PTR>(CMD_HELP)), instance_, nullptr);
      // dpi_ is still the system's here, so this loads the scaled icon but makes no font.
      if (dpi_ != 96) UseDpi(dpi_);
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_COMMAND:
      if (LOWORD(w) == CMD_HELP) {
        // Set before the turn, so that the same turn can already take the request.
        help_requested_ = true;
        events_.OnTurn();
        return 0;
      }
      break;
    case WM_HELP:  // F1, in the window or passed on from its button
      help_requested_ = true;
      events_.OnTurn();
      return TRUE;
    case WM_CLOSE:
      // The front end decides what a close means where the import is.
      close_requested_ = true;
      events_.OnTurn();
      // Not passed on, as DefWindowProcW would destroy the window.
      return 0;
    case WM_TIMER:
      if (w != TURN_TIMER) break;
      events_.OnTurn();
      return 0;
    case WM_BRACKWEN_WAKE:
      events_.OnTurn();
      return 0;
    case WM_DPICHANGED: {
      // The new dpi comes first, so that repainting after the resize uses it.
      UseDpi(HIWORD(w));
      const RECT* suggested = reinterpret_cast<const RECT*>(l);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, w, l);
}

void MainWindow::Paint() {
  PAINTSTRUCT paint;
  // BeginPaint also marks the area as painted; without it WM_PAINT would keep coming.
  HDC dc = BeginPaint(window_, &paint);
  if (scaled_icon_ != nullptr) {
    DrawIconEx(dc, Scaled(ICON_X), Scaled(ICON_Y), scaled_icon_, Scaled(32), Scaled(32), 0, nullptr,
               DI_NORMAL);
  } else if (icon_ != nullptr) {
    DrawIcon(dc, ICON_X, ICON_Y, icon_);
  }
  // Null when the system font serves, which a fresh context already has selected.
  HGDIOBJ font_before = scaled_font_ != nullptr ? SelectObject(dc, scaled_font_) : nullptr;
  const int band_width = Scaled(TEXT_BAND_WIDTH);
  DrawTextLine(dc, WideOf(PROGRAM_HEADING), Scaled(HEADING_X), Scaled(HEADING_Y), band_width,
               Scaled(HEADING_BAND), HEADING_COLOUR);
  // Offsets are added before scaling, so rounding errors do not build up from line to line.
  for (int i = 0; i < STEP_COUNT; ++i) {
    DrawTextLine(dc, WideOf(StepTexts[i]), Scaled(STEP_X), Scaled(STEP_Y + STEP_BAND * i),
                 band_width, Scaled(STEP_BAND), StepColour(i, step_));
  }
  if (step_ >= COUNT_FROM_STEP) {
    char count[32];
    std::snprintf(count, sizeof count, "%ld records", records_);
    DrawTextLine(dc, WideOf(count), Scaled(COUNT_X), Scaled(COUNT_Y), band_width,
                 Scaled(COUNT_BAND), HEADING_COLOUR);
  }
  if (!status_.empty()) {
    DrawTextLine(dc, WideOf(status_), Scaled(STATUS_X), Scaled(STATUS_Y), Scaled(STATUS_WIDTH),
                 Scaled(COUNT_BAND), STATUS_COLOUR);
  }
  // The scaled font must be out of the context before UseDpi or the destructor can delete it.
  if (font_before != nullptr) SelectObject(dc, font_before);
  EndPaint(window_, &paint);
}

}  // namespace brackwen::desktop
