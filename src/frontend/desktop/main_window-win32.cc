#include <algorithm>
#include <cstdio>
#include <string>

#include "brackwen-win32.h"
#include "frontend/desktop/desktop-win32.h"
#include "ui/steps.h"

namespace brackwen::desktop {
namespace {

constexpr const char* CLASS_NAME = "Tessivane";

// The layout of the client area, in pixels from its top left corner. Each text is drawn in a
// band TEXT_BAND_WIDTH wide, left-aligned and centred vertically.
constexpr int TEXT_BAND_WIDTH = 400;
constexpr int ICON_X = 20, ICON_Y = 20;
constexpr int HEADING_X = 60, HEADING_Y = 20, HEADING_BAND = 32;
constexpr int STEP_X = 90, STEP_Y = 62, STEP_BAND = 24;
constexpr int COUNT_X = 250, COUNT_Y = 158, COUNT_BAND = 24;
constexpr int HELP_X = 335, HELP_Y = 5, HELP_WIDTH = 50, HELP_HEIGHT = 20;

constexpr COLORREF HEADING_COLOUR = RGB(155, 0, 0);  // the heading and the record count
constexpr COLORREF CURRENT_COLOUR = RGB(0, 0, 155);
constexpr COLORREF DONE_COLOUR = RGB(0, 0, 0);
constexpr COLORREF TO_COME_COLOUR = RGB(155, 155, 155);

// One line of text in the band from (x, y), TEXT_BAND_WIDTH wide and `band` high, in the paint
// context's font, on the window's background.
void DrawTextLine(HDC dc, const char* text, int x, int y, int band, COLORREF colour) {
  SetTextColor(dc, colour);
  RECT rect{x, y, x + TEXT_BAND_WIDTH, y + band};
  DrawTextA(dc, text, -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

BOOL CALLBACK EndIfDialog(HWND window, LPARAM) {
  char name[16];
  // Dialogs and message boxes are of the dialog class.
  if (GetClassNameA(window, name, sizeof name) > 0 && std::string_view(name) == "#32770") {
    EndDialog(window, 0);
  }
  return TRUE;
}

}  // namespace

void EndThreadDialogs() { EnumThreadWindows(GetCurrentThreadId(), EndIfDialog, 0); }

std::unique_ptr<MainWindow> MainWindow::Create(HINSTANCE instance, std::function<void()> on_help) {
  std::unique_ptr<MainWindow> main(new MainWindow(instance, std::move(on_help)));
  main->icon_ = LoadIconA(instance, MAKEINTRESOURCEA(ICON_BRACKWEN));
  WNDCLASSEXA type{};
  type.cbSize = sizeof type;
  type.style = CS_HREDRAW | CS_VREDRAW;
  type.lpfnWndProc = Procedure;
  type.hInstance = instance;
  type.hIcon = main->icon_;
  type.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  type.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  type.lpszClassName = CLASS_NAME;
  type.hIconSm = static_cast<HICON>(
      LoadImageA(instance, MAKEINTRESOURCEA(ICON_BRACKWEN), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
  if (RegisterClassExA(&type) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;

  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // Halfway down the work area, but never above the top of the screen.
  const int top = std::max(0, static_cast<int>(work.bottom / 2) - HEIGHT / 2);
  const std::string title = std::string(" ") + PROGRAM_TITLE;
  // WM_CREATE, which adds the Help button, runs inside this call.
  HWND window =
      CreateWindowExA(WS_EX_LEFT, CLASS_NAME, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                      0, top, WIDTH, HEIGHT, nullptr, nullptr, instance, main.get());
  if (window == nullptr) return nullptr;
  return main;
}

MainWindow::MainWindow(HINSTANCE instance, std::function<void()> on_help)
    : instance_(instance), on_help_(std::move(on_help)) {}

MainWindow::~MainWindow() {
  if (window_ == nullptr) return;
  SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

void MainWindow::SetProgress(int step, long records) {
  records = std::max(records, 0L);
  if (step != step_) {
    step_ = step;
    records_ = records;
    InvalidateRect(window_, nullptr, TRUE);
  } else if (records != records_) {
    records_ = records;
    RECT band{COUNT_X, COUNT_Y, COUNT_X + TEXT_BAND_WIDTH, COUNT_Y + COUNT_BAND};
    InvalidateRect(window_, &band, TRUE);
  }
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* main = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams);
    main->window_ = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(main));
  }
  auto* main = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (main == nullptr) return DefWindowProcA(window, message, w, l);
  try {
    return main->Handle(message, w, l);
  } catch (...) {
    // Nothing may unwind through the system's frames; what failed has told the user already.
    return 0;
  }
}

LRESULT MainWindow::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      CreateWindowExA(0, "button", "Help", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, HELP_X, HELP_Y,
                      HELP_WIDTH, HELP_HEIGHT, window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(CMD_HELP)), instance_, nullptr);
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_COMMAND:
      if (LOWORD(w) == CMD_HELP) {
        on_help_();
        return 0;
      }
      break;
    case WM_CLOSE:
      // The run is cancelled: whatever dialog it waits in ends, and the front end sees
      // close_requested(). The window itself goes with the front end.
      close_requested_ = true;
      ShowWindow(window_, SW_HIDE);
      EndThreadDialogs();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window_, message, w, l);
}

void MainWindow::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  if (icon_ != nullptr) DrawIcon(dc, ICON_X, ICON_Y, icon_);
  DrawTextLine(dc, PROGRAM_HEADING, HEADING_X, HEADING_Y, HEADING_BAND, HEADING_COLOUR);
  for (int i = 0; i < STEP_COUNT; ++i) {
    const COLORREF colour = i == step_ ? CURRENT_COLOUR : i < step_ ? DONE_COLOUR : TO_COME_COLOUR;
    DrawTextLine(dc, StepTexts[i], STEP_X, STEP_Y + STEP_BAND * i, STEP_BAND, colour);
  }
  // The record count from the last step on.
  if (step_ >= STEP_COUNT - 1) {
    char count[32];
    std::snprintf(count, sizeof count, "%ld records", records_);
    DrawTextLine(dc, count, COUNT_X, COUNT_Y, COUNT_BAND, HEADING_COLOUR);
  }
  EndPaint(window_, &paint);
}

}  // namespace brackwen::desktop
