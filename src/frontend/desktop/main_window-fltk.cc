#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "frontend/desktop/desktop-fltk.h"
#include "frontend/desktop/layout.h"
#include "ui/steps.h"

#include "../../../resources/brackwen-16.xpm"
#include "../../../resources/brackwen-32.xpm"

namespace brackwen::desktop {
namespace {

// Room left after the longest text when the font needs a wider window than the layout.
constexpr int TEXT_MARGIN = 8;
// The widest record count the window makes room for.
constexpr const char* WIDEST_COUNT = "9999999999 records";

double g_scale = 1;

// Draws `text` in the band at (x, y) of the layout, at the scale set.
void DrawTextLine(const char* text, int x, int y, int band, Fl_Color color) {
  if (!fl_not_clipped(Px(x), Px(y), Px(TEXT_BAND_WIDTH), Px(band))) return;
  fl_color(color);
  fl_draw(text, Px(x), Px(y), Px(TEXT_BAND_WIDTH), Px(band), FL_ALIGN_LEFT | FL_ALIGN_INSIDE,
          nullptr, 0);
}

// The width of the client area: the layout's, or more when a text would reach the edge.
int MainWidth() {
  fl_font(FL_HELVETICA, Px(TEXT_FONT_SIZE));
  int needed = Px(COUNT_X) + static_cast<int>(std::ceil(fl_width(WIDEST_COUNT)));
  for (const char* step : StepTexts) {
    needed = std::max(needed, Px(STEP_X) + static_cast<int>(std::ceil(fl_width(step))));
  }
  return std::max(Px(MAIN_CLIENT_WIDTH), needed + Px(TEXT_MARGIN));
}

}  // namespace

void SetScale(double scale) { g_scale = scale; }

int Px(int pixels) {
  if (pixels == 0) return 0;
  const int scaled = static_cast<int>(std::lround(pixels * g_scale));
  return scaled != 0 ? scaled : (pixels > 0 ? 1 : -1);
}

Fl_Color RgbColor(unsigned char r, unsigned char g, unsigned char b) {
  // Packed RGB 0 would be the colour map's first entry, which a scheme may change.
  if (r == 0 && g == 0 && b == 0) return FL_BLACK;
  return fl_rgb_color(r, g, b);
}

Fl_Color ColourOf(Rgb rgb) { return RgbColor(rgb.r, rgb.g, rgb.b); }

MainWindow::MainWindow(int x, int y)
    : Fl_Double_Window(x, y, MainWidth(), Px(MAIN_CLIENT_HEIGHT)),
      icon_(ICON_BRACKWEN_32),
      small_icon_(ICON_BRACKWEN_16),
      icon_rgb_(&icon_, FL_WHITE),
      small_icon_rgb_(&small_icon_, FL_WHITE),
      help_button_(Px(HELP_X), Px(HELP_Y), Px(HELP_WIDTH), Px(HELP_HEIGHT), "Help") {
  end();
  copy_label((std::string(" ") + PROGRAM_TITLE).c_str());
  xclass("Brackwen");
  box(FL_FLAT_BOX);
  color(FL_WHITE);  // BACKGROUND_COLOUR, as the colour map holds it
  const Fl_RGB_Image* icons[] = {&icon_rgb_, &small_icon_rgb_};
  this->icons(icons, 2);
  Fl_Window::default_icons(icons, 2);  // the dialogs carry the same icon
  help_button_.callback(OnHelp, this);
  callback(OnClose);
  if (Px(icon_.w()) != icon_.w()) drawn_icon_.reset(icon_rgb_.copy(Px(icon_.w()), Px(icon_.h())));
  // The layout is fixed, but the window may still be resized: the children stay where they are
  // and the whole client area is repainted.
  resizable(nullptr);
  size_range(Px(HELP_X + HELP_WIDTH), Px(COUNT_Y + COUNT_BAND));
}

void MainWindow::SetProgress(int step, long records) {
  if (records < 0) records = 0;
  if (step != step_) {
    step_ = step;
    records_ = records;
    redraw();
  } else if (records != records_) {
    records_ = records;
    damage(FL_DAMAGE_ALL, Px(COUNT_X), Px(COUNT_Y), w() - Px(COUNT_X), Px(COUNT_BAND));
  }
}

void MainWindow::SetStatus(std::string_view text) {
  if (text == status_) return;
  status_ = text;
  damage(FL_DAMAGE_ALL, Px(STATUS_X), Px(STATUS_Y), Px(STATUS_WIDTH), Px(COUNT_BAND));
}

bool MainWindow::TakeCloseRequest() { return std::exchange(close_requested_, false); }

bool MainWindow::TakeHelpRequest() { return std::exchange(help_requested_, false); }

int MainWindow::handle(int event) {
  // F1 asks for help, as in the dialogs' loops, wherever the focus is in the window.
  if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::event_key() == FL_F + 1 &&
      !Fl::event_state(FL_SHIFT | FL_CTRL | FL_ALT | FL_META)) {
    help_requested_ = true;
    return 1;
  }
  return Fl_Double_Window::handle(event);
}

void MainWindow::draw() {
  Fl_Double_Window::draw();  // the white background and the Help button
  Fl_Image& icon = drawn_icon_ ? *drawn_icon_ : static_cast<Fl_Image&>(icon_);
  if (fl_not_clipped(Px(ICON_X), Px(ICON_Y), icon.w(), icon.h())) icon.draw(Px(ICON_X), Px(ICON_Y));
  fl_font(FL_HELVETICA, Px(TEXT_FONT_SIZE));
  DrawTextLine(PROGRAM_HEADING, HEADING_X, HEADING_Y, HEADING_BAND, ColourOf(HEADING_COLOUR));
  for (int i = 0; i < STEP_COUNT; ++i) {
    DrawTextLine(StepTexts[i], STEP_X, STEP_Y + STEP_BAND * i, STEP_BAND,
                 ColourOf(StepColour(i, step_)));
  }
  if (step_ >= COUNT_FROM_STEP) {
    char count[32];
    std::snprintf(count, sizeof count, "%ld records", records_);
    DrawTextLine(count, COUNT_X, COUNT_Y, COUNT_BAND, ColourOf(HEADING_COLOUR));
  }
  if (!status_.empty() &&
      fl_not_clipped(Px(STATUS_X), Px(STATUS_Y), Px(STATUS_WIDTH), Px(COUNT_BAND))) {
    fl_push_clip(Px(STATUS_X), Px(STATUS_Y), Px(STATUS_WIDTH), Px(COUNT_BAND));
    fl_color(ColourOf(STATUS_COLOUR));
    fl_draw(status_.c_str(), Px(STATUS_X), Px(STATUS_Y), Px(STATUS_WIDTH), Px(COUNT_BAND),
            FL_ALIGN_LEFT | FL_ALIGN_INSIDE, nullptr, 0);
    fl_pop_clip();
  }
}

void MainWindow::OnClose(Fl_Widget* widget, void*) {
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  // What a close means depends on where the run is: the front end decides.
  static_cast<MainWindow*>(widget)->close_requested_ = true;
}

void MainWindow::OnHelp(Fl_Widget*, void* window) {
  static_cast<MainWindow*>(window)->help_requested_ = true;
}

}  // namespace brackwen::desktop
