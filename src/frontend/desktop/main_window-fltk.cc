#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstdio>
#include <string>

#include "frontend/desktop/desktop-fltk.h"
#include "ui/steps.h"

#include "../../../resources/brackwen-16.xpm"
#include "../../../resources/brackwen-32.xpm"

namespace brackwen::desktop {
namespace {

// The layout of the client area, in pixels from its top left corner. Each text is drawn in a
// band TEXT_BAND_WIDTH wide, left-aligned and centred vertically.
constexpr int ICON_X = 20;
constexpr int ICON_Y = 20;
constexpr int HEADING_X = 60;
constexpr int HEADING_Y = 20;
constexpr int HEADING_BAND = 32;
constexpr int STEP_X = 90;
constexpr int STEP_Y = 62;
constexpr int STEP_BAND = 24;
constexpr int COUNT_X = 250;
constexpr int COUNT_Y = 158;
constexpr int COUNT_BAND = 24;
constexpr int TEXT_BAND_WIDTH = 400;
constexpr int HELP_X = 335;
constexpr int HELP_Y = 5;
constexpr int HELP_WIDTH = 50;
constexpr int HELP_HEIGHT = 20;

void DrawTextLine(const char* text, int x, int y, int band, Fl_Color color) {
  if (!fl_not_clipped(x, y, TEXT_BAND_WIDTH, band)) return;
  fl_color(color);
  fl_draw(text, x, y, TEXT_BAND_WIDTH, band, FL_ALIGN_LEFT | FL_ALIGN_INSIDE, nullptr, 0);
}

}  // namespace

Fl_Color RgbColor(unsigned char r, unsigned char g, unsigned char b) {
  // Packed RGB 0 would be the colour map's first entry, which a scheme may change.
  if (r == 0 && g == 0 && b == 0) return FL_BLACK;
  return fl_rgb_color(r, g, b);
}

MainWindow::MainWindow(int x, int y)
    : Fl_Double_Window(x, y, MAIN_WIDTH, MAIN_HEIGHT),
      icon_(ICON_BRACKWEN_32),
      small_icon_(ICON_BRACKWEN_16),
      icon_rgb_(&icon_, FL_WHITE),
      small_icon_rgb_(&small_icon_, FL_WHITE),
      help_button_(HELP_X, HELP_Y, HELP_WIDTH, HELP_HEIGHT, "Help") {
  end();
  copy_label((std::string(" ") + PROGRAM_TITLE).c_str());
  xclass("Brackwen");
  box(FL_FLAT_BOX);
  color(FL_WHITE);
  const Fl_RGB_Image* icons[] = {&icon_rgb_, &small_icon_rgb_};
  this->icons(icons, 2);
  Fl_Window::default_icons(icons, 2);  // the dialogs carry the same icon
  help_button_.callback(OnHelp, this);
  callback(OnClose);
  // The layout is fixed, but the window may still be resized: the children stay where they are
  // and the whole client area is repainted.
  resizable(nullptr);
  size_range(HELP_X + HELP_WIDTH, COUNT_Y + COUNT_BAND);
}

void MainWindow::SetProgress(int step, long records) {
  if (records < 0) records = 0;
  if (step != step_) {
    step_ = step;
    records_ = records;
    redraw();
  } else if (records != records_) {
    records_ = records;
    damage(FL_DAMAGE_ALL, COUNT_X, COUNT_Y, w() - COUNT_X, COUNT_BAND);
  }
}

bool MainWindow::TakeHelpRequest() {
  bool requested = help_requested_;
  help_requested_ = false;
  return requested;
}

void MainWindow::draw() {
  Fl_Double_Window::draw();  // the white background and the Help button
  if (fl_not_clipped(ICON_X, ICON_Y, icon_.w(), icon_.h())) icon_.draw(ICON_X, ICON_Y);
  fl_font(FL_HELVETICA, TEXT_FONT_SIZE);
  const Fl_Color heading = RgbColor(155, 0, 0);
  DrawTextLine(PROGRAM_HEADING, HEADING_X, HEADING_Y, HEADING_BAND, heading);
  for (int i = 0; i < STEP_COUNT; ++i) {
    Fl_Color color = i == step_  ? RgbColor(0, 0, 155)
                     : i < step_ ? RgbColor(0, 0, 0)
                                 : RgbColor(155, 155, 155);
    DrawTextLine(StepTexts[i], STEP_X, STEP_Y + STEP_BAND * i, STEP_BAND, color);
  }
  if (step_ >= STEP_COUNT - 1) {
    char count[32];
    std::snprintf(count, sizeof count, "%ld records", records_);
    DrawTextLine(count, COUNT_X, COUNT_Y, COUNT_BAND, heading);
  }
}

void MainWindow::OnClose(Fl_Widget* widget, void*) {
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  auto* window = static_cast<MainWindow*>(widget);
  window->close_requested_ = true;
  window->hide();
}

void MainWindow::OnHelp(Fl_Widget*, void* window) {
  static_cast<MainWindow*>(window)->help_requested_ = true;
}

}  // namespace brackwen::desktop
