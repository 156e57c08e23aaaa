#include <FL/Fl.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstring>
#include <string>

#include "frontend/desktop/desktop-fltk.h"

namespace brackwen::desktop {
namespace {

constexpr int BOX_MARGIN = 16;
constexpr int ICON_SIZE = 32;
constexpr int BUTTON_WIDTH = 88;
constexpr int BUTTON_HEIGHT = 28;
constexpr int BUTTON_GAP = 12;
constexpr int TEXT_MAX_WIDTH = 560;
constexpr int TEXT_MAX_HEIGHT = 560;
constexpr int BOX_MIN_WIDTH = 240;
constexpr int FIELD_HEIGHT = 28;
constexpr int FIELD_LABEL_WIDTH = 80;
constexpr int PASSWORD_BOX_MIN_WIDTH = 360;

// The box's icon, drawn rather than loaded so that it looks the same everywhere.
class IconWidget : public Fl_Widget {
 public:
  IconWidget(int x, int y, Icon icon) : Fl_Widget(x, y, ICON_SIZE, ICON_SIZE), icon_(icon) {}

 protected:
  void draw() override {
    const int cx = x();
    const int cy = y();
    switch (icon_) {
      case Icon::kError:
        fl_color(RgbColor(204, 0, 0));
        fl_pie(cx, cy, ICON_SIZE, ICON_SIZE, 0, 360);
        fl_color(FL_WHITE);
        fl_line_style(FL_SOLID | FL_CAP_ROUND, 4);
        fl_line(cx + 10, cy + 10, cx + 22, cy + 22);
        fl_line(cx + 22, cy + 10, cx + 10, cy + 22);
        fl_line_style(0);
        break;
      case Icon::kWarning:
        fl_color(RgbColor(255, 204, 0));
        fl_polygon(cx + 16, cy + 1, cx + 31, cy + 30, cx + 1, cy + 30);
        fl_color(FL_BLACK);
        fl_loop(cx + 16, cy + 1, cx + 31, cy + 30, cx + 1, cy + 30);
        fl_rectf(cx + 14, cy + 10, 4, 12);
        fl_rectf(cx + 14, cy + 24, 4, 4);
        break;
      case Icon::kInformation:
        fl_color(RgbColor(0, 80, 200));
        fl_pie(cx, cy, ICON_SIZE, ICON_SIZE, 0, 360);
        fl_color(FL_WHITE);
        fl_rectf(cx + 14, cy + 14, 4, 12);
        fl_rectf(cx + 14, cy + 7, 4, 4);
        break;
      case Icon::kNone:
        break;
    }
  }

 private:
  Icon icon_;
};

// Text drawn as it stands: no '@' symbols, no '&' underlines, wrapped only where too wide.
class TextWidget : public Fl_Widget {
 public:
  TextWidget(int x, int y, int w, int h, std::string text)
      : Fl_Widget(x, y, w, h), text_(std::move(text)) {}

 protected:
  void draw() override {
    fl_font(FL_HELVETICA, TEXT_FONT_SIZE);
    fl_color(FL_BLACK);
    fl_draw(text_.c_str(), x(), y(), w(), h(),
            FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP, nullptr, 0);
  }

 private:
  std::string text_;
};

struct BoxState {
  BoxAnswer answer = BoxAnswer::kDismissed;
  bool finished = false;
};

void Answer(BoxState& state, BoxAnswer answer) {
  state.answer = answer;
  state.finished = true;
}

// The size of `text` as a box shows it: wrapped where wider than the box allows.
void MeasureText(const std::string& text, int& w, int& h) {
  fl_font(FL_HELVETICA, TEXT_FONT_SIZE);
  w = 0;
  h = 0;
  fl_measure(text.c_str(), w, h, 0);
  if (w > TEXT_MAX_WIDTH) {
    w = TEXT_MAX_WIDTH;  // measured again, wrapped at that width
    fl_measure(text.c_str(), w, h, 0);
  }
  w = std::min(w, TEXT_MAX_WIDTH);
  h = std::min(h, TEXT_MAX_HEIGHT);
}

std::string WithoutTrailingLineEnds(std::string_view text) {
  std::string shown(text);
  while (!shown.empty() && shown.back() == '\n') shown.pop_back();
  return shown;
}

void CentreOnScreen(Fl_Window& window) {
  int sx, sy, sw, sh;
  Fl::screen_work_area(sx, sy, sw, sh);
  window.position(sx + (sw - window.w()) / 2, sy + (sh - window.h()) / 2);
}

}  // namespace

void RunModal(ModalLoop& loop, Fl_Window& dialog, const bool& finished, Fl_Widget* focus,
              const std::function<void()>& after_event) {
  loop.CheckClosed();
  struct Hide {
    Fl_Window& window;
    ~Hide() { window.hide(); }
  } hide{dialog};
  dialog.show();
  if (focus) focus->take_focus();
  while (!finished) {
    loop.Wait();
    if (after_event) after_event();
  }
}

int DialogButton::handle(int event) {
  if (event == FL_KEYBOARD && Fl::focus() == this &&
      (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
    do_callback();
    return 1;
  }
  return Fl_Button::handle(event);
}

BoxAnswer RunMessageBox(ModalLoop& loop, std::string_view caption, std::string_view text, Icon icon,
                        BoxButtons buttons) {
  const std::string shown = WithoutTrailingLineEnds(text);
  int text_w = 0;
  int text_h = 0;
  MeasureText(shown, text_w, text_h);

  const int text_x = BOX_MARGIN + (icon == Icon::kNone ? 0 : ICON_SIZE + BOX_MARGIN);
  const int button_count = buttons == BoxButtons::kYesNo ? 2 : 1;
  const int buttons_w = button_count * BUTTON_WIDTH + (button_count - 1) * BUTTON_GAP;
  const int content_h = std::max(text_h, icon == Icon::kNone ? 0 : ICON_SIZE);
  const int w = std::max({text_x + text_w + BOX_MARGIN, buttons_w + 2 * BOX_MARGIN, BOX_MIN_WIDTH});
  const int h = BOX_MARGIN + content_h + BOX_MARGIN + BUTTON_HEIGHT + BOX_MARGIN;

  struct Binding {
    BoxState* state;
    BoxAnswer answer;
  };
  BoxState state;
  Binding bindings[] = {{&state, buttons == BoxButtons::kYesNo ? BoxAnswer::kYes : BoxAnswer::kOk},
                        {&state, BoxAnswer::kNo}};
  auto on_button = [](Fl_Widget*, void* data) {
    auto* binding = static_cast<Binding*>(data);
    Answer(*binding->state, binding->answer);
  };

  Fl_Window window(w, h);
  window.copy_label(std::string(caption).c_str());
  if (icon != Icon::kNone) new IconWidget(BOX_MARGIN, BOX_MARGIN, icon);
  new TextWidget(text_x, BOX_MARGIN + (content_h - text_h) / 2, text_w, text_h, shown);
  const int button_y = h - BOX_MARGIN - BUTTON_HEIGHT;
  const int button_x = (w - buttons_w) / 2;
  DialogButton* first = nullptr;
  if (buttons == BoxButtons::kYesNo) {
    first = new DialogButton(button_x, button_y, BUTTON_WIDTH, BUTTON_HEIGHT, "&Yes");
    auto* no = new DialogButton(button_x + BUTTON_WIDTH + BUTTON_GAP, button_y, BUTTON_WIDTH,
                                BUTTON_HEIGHT, "&No");
    no->callback(on_button, &bindings[1]);
  } else {
    first = new DialogButton(button_x, button_y, BUTTON_WIDTH, BUTTON_HEIGHT, "OK");
  }
  first->callback(on_button, &bindings[0]);
  window.end();
  // Escape and the close box.
  window.callback(
      [](Fl_Widget*, void* data) { Answer(*static_cast<BoxState*>(data), BoxAnswer::kDismissed); },
      &state);
  window.set_non_modal();  // above the main window, which keeps its events
  CentreOnScreen(window);
  RunModal(loop, window, state.finished, first);
  return state.answer;
}

std::optional<std::string> RunPasswordBox(ModalLoop& loop, std::string_view caption,
                                          std::string_view text) {
  const std::string shown = WithoutTrailingLineEnds(text);
  int text_w = 0;
  int text_h = 0;
  MeasureText(shown, text_w, text_h);
  const int text_x = BOX_MARGIN + ICON_SIZE + BOX_MARGIN;
  const int content_h = std::max(text_h, ICON_SIZE);
  const int buttons_w = 2 * BUTTON_WIDTH + BUTTON_GAP;
  const int w = std::max(text_x + text_w + BOX_MARGIN, PASSWORD_BOX_MIN_WIDTH);
  const int field_y = BOX_MARGIN + content_h + BOX_MARGIN;
  const int h = field_y + FIELD_HEIGHT + BOX_MARGIN + BUTTON_HEIGHT + BOX_MARGIN;

  struct Binding {
    BoxState* state;
    BoxAnswer answer;
  };
  BoxState state;
  Binding bindings[] = {{&state, BoxAnswer::kOk}, {&state, BoxAnswer::kDismissed}};
  auto on_button = [](Fl_Widget*, void* data) {
    auto* binding = static_cast<Binding*>(data);
    Answer(*binding->state, binding->answer);
  };

  Fl_Window window(w, h);
  window.copy_label(std::string(caption).c_str());
  new IconWidget(BOX_MARGIN, BOX_MARGIN, Icon::kWarning);
  new TextWidget(text_x, BOX_MARGIN + (content_h - text_h) / 2, text_w, text_h, shown);
  auto* field =
      new Fl_Secret_Input(BOX_MARGIN + FIELD_LABEL_WIDTH, field_y,
                          w - 2 * BOX_MARGIN - FIELD_LABEL_WIDTH, FIELD_HEIGHT, "Password:");
  const int button_y = h - BOX_MARGIN - BUTTON_HEIGHT;
  const int button_x = (w - buttons_w) / 2;
  auto* ok = new DialogButton(button_x, button_y, BUTTON_WIDTH, BUTTON_HEIGHT, "OK");
  ok->shortcut(FL_Enter);  // Return in the field
  ok->callback(on_button, &bindings[0]);
  auto* cancel = new DialogButton(button_x + BUTTON_WIDTH + BUTTON_GAP, button_y, BUTTON_WIDTH,
                                  BUTTON_HEIGHT, "Cancel");
  cancel->callback(on_button, &bindings[1]);
  window.end();
  window.callback(on_button, &bindings[1]);  // Escape and the close box
  window.set_non_modal();
  CentreOnScreen(window);
  // The field's own buffer is wiped however the dialog ends.
  struct Wipe {
    Fl_Secret_Input& field;
    ~Wipe() {
      if (field.size() > 0) std::memset(const_cast<char*>(field.value()), 0, field.size());
    }
  } wipe{*field};
  RunModal(loop, window, state.finished, field);
  if (state.answer != BoxAnswer::kOk || field->size() == 0) return std::nullopt;
  std::string password;
  password.reserve(static_cast<std::size_t>(field->size()));
  password.append(field->value(), static_cast<std::size_t>(field->size()));
  return password;
}

}  // namespace brackwen::desktop
