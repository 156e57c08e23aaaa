/*
 * Builds the FLTK message box and password box, and runs dialogs modally. Each box measures its
 * text, lays out its widgets around that size and hands its window to RunModal. RunModal turns the
 * ModalLoop until a widget callback has set the finished flag of the box's BoxState, or until the
 * loop's generation changes, which ends the dialog from outside. The list g_open lets dialogs
 * nest: closing one gives the keyboard back to the one below.
 */
#include <FL/Fl.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "frontend/desktop/desktop-fltk.h"

namespace brackwen::desktop {
namespace {

// Sizes at scale 1.
constexpr int BOX_MARGIN = 16;
constexpr int ICON_SIZE = 32;
constexpr int BUTTON_WIDTH = 88;
constexpr int BUTTON_HEIGHT = 28;
constexpr int BUTTON_GAP = 12;
// Text wider than this is wrapped at this width; text taller than the next limit is clipped when
// drawn.
constexpr int TEXT_MAX_WIDTH = 560;
constexpr int TEXT_MAX_HEIGHT = 560;
constexpr int BOX_MIN_WIDTH = 240;
constexpr int FIELD_HEIGHT = 28;
constexpr int FIELD_LABEL_WIDTH = 80;
constexpr int PASSWORD_BOX_MIN_WIDTH = 360;

// The box's icon, drawn rather than loaded so that it looks the same everywhere.
class IconWidget : public Fl_Widget {
 public:
  IconWidget(int x, int y, Icon icon)
      : Fl_Widget(x, y, Px(ICON_SIZE), Px(ICON_SIZE)), icon_(icon) {}

 protected:
  // The shapes are laid out on a 32 by 32 grid, and later ones cover earlier ones.
  void draw() override {
    // The point (dx, dy) of the icon at scale 1.
    auto X = [this](int dx) { return x() + Px(dx); };
    auto Y = [this](int dy) { return y() + Px(dy); };
    switch (icon_) {
      case Icon::kError:
        fl_color(RgbColor(204, 0, 0));
        fl_pie(x(), y(), w(), h(), 0, 360);
        fl_color(FL_WHITE);
        fl_line_style(FL_SOLID | FL_CAP_ROUND, Px(4));
        fl_line(X(10), Y(10), X(22), Y(22));
        fl_line(X(22), Y(10), X(10), Y(22));
        // The line style outlasts the drawing call, so it is put back for whatever is drawn next.
        fl_line_style(0);
        break;
      case Icon::kWarning:
        fl_color(RgbColor(255, 204, 0));
        fl_polygon(X(16), Y(1), X(31), Y(30), X(1), Y(30));
        fl_color(FL_BLACK);
        // The outline follows the fill, which would otherwise cover part of it.
        fl_loop(X(16), Y(1), X(31), Y(30), X(1), Y(30));
        fl_rectf(X(14), Y(10), Px(4), Px(12));
        fl_rectf(X(14), Y(24), Px(4), Px(4));
        break;
      case Icon::kInformation:
        fl_color(RgbColor(0, 80, 200));
        fl_pie(x(), y(), w(), h(), 0, 360);
        fl_color(FL_WHITE);
        fl_rectf(X(14), Y(14), Px(4), Px(12));
        fl_rectf(X(14), Y(7), Px(4), Px(4));
        break;
      case Icon::kNone:
        break;
    }
  }

 private:
  Icon icon_;
};

// Text drawn as it stands: no '@' symbols, no '&' underlines, wrapped only where too wide.
// Ctrl+C copies the box's text (a command to run again, say), as the system's message box does
// on Windows. Takes no room and draws nothing.
class CopyKey : public Fl_Widget {
 public:
  explicit CopyKey(std::string text) : Fl_Widget(0, 0, 0, 0), text_(std::move(text)) {}
  void draw() override {}
  int handle(int event) override {
    // FLTK offers a key as a shortcut only after the focused widget has declined it, so a field
    // with the keyboard can keep Ctrl+C for itself. Returning 0 leaves other events to other
    // widgets.
    if (event == FL_SHORTCUT && Fl::event_state(FL_CTRL) &&
        (Fl::event_key() == 'c' || Fl::event_key() == 'C')) {
      Fl::copy(text_.c_str(), static_cast<int>(text_.size()), 1);  // the clipboard
      Fl::copy(text_.c_str(), static_cast<int>(text_.size()), 0);  // the selection
      return 1;
    }
    return 0;
  }

 private:
  std::string text_;
};

// Must draw with the font and size that MeasureText uses, or the lines would break elsewhere than
// measured. The final 0 passed to fl_draw is what turns '@' symbols off.
class TextWidget : public Fl_Widget {
 public:
  TextWidget(int x, int y, int w, int h, std::string text)
      : Fl_Widget(x, y, w, h), text_(std::move(text)) {}

 protected:
  void draw() override {
    fl_font(FL_HELVETICA, Px(TEXT_FONT_SIZE));
    fl_color(FL_BLACK);
    fl_draw(text_.c_str(), x(), y(), w(), h(),
            FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP, nullptr, 0);
  }

 private:
  std::string text_;
};

// The answer starts as kDismissed, so a box ended from outside without a button pressed reports
// that. Callbacks hold a pointer to this state, so it has to outlive the window.
struct BoxState {
  BoxAnswer answer = BoxAnswer::kDismissed;
  bool finished = false;
};

// Only records the answer; RunModal sees the flag after the current turn and closes the window.
void Answer(BoxState& state, BoxAnswer answer) {
  state.answer = answer;
  state.finished = true;
}

// The size of `text` as a box shows it: wrapped where wider than the box allows.
void MeasureText(const std::string& text, int& w, int& h) {
  // fl_measure works with the current font, so this comes first.
  fl_font(FL_HELVETICA, Px(TEXT_FONT_SIZE));
  // A width of 0 asks fl_measure not to wrap.
  w = 0;
  h = 0;
  fl_measure(text.c_str(), w, h, 0);
  if (w > Px(TEXT_MAX_WIDTH)) {
    w = Px(TEXT_MAX_WIDTH);  // measured again, wrapped at that width
    fl_measure(text.c_str(), w, h, 0);
  }
  // A word too long to break can still measure wider than the limit.
  w = std::min(w, Px(TEXT_MAX_WIDTH));
  h = std::min(h, Px(TEXT_MAX_HEIGHT));
}

// "Done.\n\n" becomes "Done."; line ends inside the text stay.
std::string WithoutTrailingLineEnds(std::string_view text) {
  std::string shown(text);
  while (!shown.empty() && shown.back() == '\n') shown.pop_back();
  return shown;
}

// Centred over `owner` when it is on screen, else on the screen; kept within the work area of
// the screen it is on.
void PlaceOver(Fl_Window& window, Fl_Window* owner) {
  int sx, sy, sw, sh;
  int x, y;
  if (owner && owner->shown() && owner->visible()) {
    // An owner at 100, 600 wide, puts a box 400 wide at 100 + 200 / 2 = 200. The result may be
    // negative; it is brought back on screen below.
    x = owner->x() + (owner->w() - window.w()) / 2;
    y = owner->y() + (owner->h() - window.h()) / 2;
    // The middle of the owner decides which screen counts.
    Fl::screen_work_area(sx, sy, sw, sh, owner->x() + owner->w() / 2, owner->y() + owner->h() / 2);
  } else {
    Fl::screen_work_area(sx, sy, sw, sh);
    x = sx + (sw - window.w()) / 2;
    y = sy + (sh - window.h()) / 2;
  }
  // The lower bound is applied last, so a window larger than the work area keeps its left and top
  // edges in view.
  x = std::max(sx, std::min(x, sx + sw - window.w()));
  y = std::max(sy, std::min(y, sy + sh - window.h()));
  window.position(x, y);
}

// The dialogs open, the innermost last, each with the widget that had the keyboard in it.
struct OpenDialog {
  Fl_Window* window;
  // May be null, in which case closing the dialog above moves no focus.
  Fl_Widget* focus;
};
std::vector<OpenDialog> g_open;

}  // namespace

// Returns true once `finished` is set and false when the loop's generation changed. The flag is
// read again after each turn, so it must be the caller's live variable, not a copy.
bool RunModal(ModalLoop& loop, Fl_Window& dialog, const bool& finished, Fl_Widget* focus,
              const std::function<void()>& after_event) {
  const unsigned generation = loop.Generation();
  // An index rather than a reference, because a nested dialog's push_back may move the elements.
  const std::size_t depth = g_open.size();
  g_open.push_back({&dialog, focus});
  // However it ends, the dialog goes, and the one it was opened over (a box over the column
  // list) has the keyboard again where it had it.
  struct Hide {
    Fl_Window& window;
    ~Hide() {
      window.hide();
      g_open.pop_back();
      if (g_open.empty()) return;
      OpenDialog& below = g_open.back();
      // A dialog below that is no longer shown must not be brought back by show().
      if (!below.window->shown()) return;
      below.window->show();
      if (below.focus) below.focus->take_focus();
    }
  } hide{dialog};
  PlaceOver(dialog, loop.Owner());
  dialog.show();
  if (focus) focus->take_focus();
  while (!finished) {
    loop.Wait();
    // Checked before the dialog's state is used. When dialogs are nested, each one sees the change
    // as control returns to it, so they all end in turn.
    if (loop.Generation() != generation) return false;
    // Turning, this dialog is the innermost one open.
    if (Fl::focus() != nullptr && dialog.contains(Fl::focus())) g_open[depth].focus = Fl::focus();
    if (after_event) after_event();
    // Checked again, since after_event may itself have run something that ended the dialogs.
    if (loop.Generation() != generation) return false;
  }
  return true;
}

// Enter presses the button that has the keyboard. Other events, and Enter while another widget has
// the focus, go to Fl_Button.
int DialogButton::handle(int event) {
  if (event == FL_KEYBOARD && Fl::focus() == this &&
      (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
    do_callback();
    return 1;
  }
  return Fl_Button::handle(event);
}

BoxAnswer RunMessageBox(ModalLoop& loop, const BoxSpec& box) {
  const std::string shown = WithoutTrailingLineEnds(box.text);
  const Icon icon = box.icon;
  const bool yes_no = box.buttons == BoxButtons::kYesNo;
  int text_w = 0;
  int text_h = 0;
  MeasureText(shown, text_w, text_h);

  // At scale 1 the text starts at 16 without an icon and at 16 + 32 + 16 = 64 with one.
  const int text_x = Px(BOX_MARGIN) + (icon == Icon::kNone ? 0 : Px(ICON_SIZE) + Px(BOX_MARGIN));
  const int button_count = yes_no ? 2 : 1;
  const int buttons_w = button_count * Px(BUTTON_WIDTH) + (button_count - 1) * Px(BUTTON_GAP);
  const int content_h = std::max(text_h, icon == Icon::kNone ? 0 : Px(ICON_SIZE));
  // The widest need wins: at scale 1, text 100 wide beside an icon needs 180 and one button needs
  // 120, so the minimum of 240 applies.
  const int w = std::max(
      {text_x + text_w + Px(BOX_MARGIN), buttons_w + 2 * Px(BOX_MARGIN), Px(BOX_MIN_WIDTH)});
  const int h = Px(BOX_MARGIN) + content_h + Px(BOX_MARGIN) + Px(BUTTON_HEIGHT) + Px(BOX_MARGIN);

  struct Binding {
    BoxState* state;
    BoxAnswer answer;
  };
  BoxState state;
  // The callbacks keep pointers into this array, so it has to live until RunModal returns.
  Binding bindings[] = {{&state, yes_no ? BoxAnswer::kYes : BoxAnswer::kOk},
                        {&state, BoxAnswer::kNo}};
  // Captures nothing, because FLTK takes a plain function pointer; the state arrives through
  // `data`.
  auto on_button = [](Fl_Widget*, void* data) {
    auto* binding = static_cast<Binding*>(data);
    Answer(*binding->state, binding->answer);
  };

  // Widgets created from here to end() become children of the window, which deletes them.
  Fl_Window window(w, h);
  window.copy_label(std::string(box.caption).c_str());
  if (icon != Icon::kNone) new IconWidget(Px(BOX_MARGIN), Px(BOX_MARGIN), icon);
  // Centred on the icon when shorter than it: at scale 1, text 16 high moves down by 8.
  new TextWidget(text_x, Px(BOX_MARGIN) + (content_h - text_h) / 2, text_w, text_h, shown);
  new CopyKey(shown);
  const int button_y = h - Px(BOX_MARGIN) - Px(BUTTON_HEIGHT);
  const int button_x = (w - buttons_w) / 2;
  DialogButton* first = nullptr;
  DialogButton* focused = nullptr;
  if (yes_no) {
    first = new DialogButton(button_x, button_y, Px(BUTTON_WIDTH), Px(BUTTON_HEIGHT), "&Yes");
    auto* no = new DialogButton(button_x + Px(BUTTON_WIDTH) + Px(BUTTON_GAP), button_y,
                                Px(BUTTON_WIDTH), Px(BUTTON_HEIGHT), "&No");
    no->callback(on_button, &bindings[1]);
    // Enter then answers No unless the focus is moved.
    if (box.default_no) focused = no;
  } else {
    first = new DialogButton(button_x, button_y, Px(BUTTON_WIDTH), Px(BUTTON_HEIGHT), "OK");
  }
  first->callback(on_button, &bindings[0]);
  window.end();
  // Escape and the close box.
  window.callback(
      [](Fl_Widget*, void* data) { Answer(*static_cast<BoxState*>(data), BoxAnswer::kDismissed); },
      &state);
  window.set_non_modal();  // above the main window, which keeps its events
  RunModal(loop, window, state.finished, focused ? focused : first);
  return state.answer;
}

// Returns nothing on Cancel, Escape, the close box, an empty field or a dialog ended from outside.
std::optional<std::string> RunPasswordBox(ModalLoop& loop, std::string_view caption,
                                          std::string_view text) {
  const std::string shown = WithoutTrailingLineEnds(text);
  int text_w = 0;
  int text_h = 0;
  MeasureText(shown, text_w, text_h);
  const int text_x = Px(BOX_MARGIN) + Px(ICON_SIZE) + Px(BOX_MARGIN);
  const int content_h = std::max(text_h, Px(ICON_SIZE));
  const int buttons_w = 2 * Px(BUTTON_WIDTH) + Px(BUTTON_GAP);
  // The buttons need no term of their own: at scale 1 they take 188 plus two margins, 220 in all,
  // below the minimum of 360.
  const int w = std::max(text_x + text_w + Px(BOX_MARGIN), Px(PASSWORD_BOX_MIN_WIDTH));
  const int field_y = Px(BOX_MARGIN) + content_h + Px(BOX_MARGIN);
  const int h = field_y + Px(FIELD_HEIGHT) + Px(BOX_MARGIN) + Px(BUTTON_HEIGHT) + Px(BOX_MARGIN);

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
  new IconWidget(Px(BOX_MARGIN), Px(BOX_MARGIN), Icon::kWarning);
  new TextWidget(text_x, Px(BOX_MARGIN) + (content_h - text_h) / 2, text_w, text_h, shown);
  // FLTK draws the label to the left of the field, in the room that FIELD_LABEL_WIDTH leaves.
  auto* field = new Fl_Secret_Input(Px(BOX_MARGIN) + Px(FIELD_LABEL_WIDTH), field_y,
                                    w - 2 * Px(BOX_MARGIN) - Px(FIELD_LABEL_WIDTH),
                                    Px(FIELD_HEIGHT), "Password:");
  const int button_y = h - Px(BOX_MARGIN) - Px(BUTTON_HEIGHT);
  const int button_x = (w - buttons_w) / 2;
  auto* ok = new DialogButton(button_x, button_y, Px(BUTTON_WIDTH), Px(BUTTON_HEIGHT), "OK");
  ok->shortcut(FL_Enter);  // Return in the field
  ok->callback(on_button, &bindings[0]);
  auto* cancel = new DialogButton(button_x + Px(BUTTON_WIDTH) + Px(BUTTON_GAP), button_y,
                                  Px(BUTTON_WIDTH), Px(BUTTON_HEIGHT), "Cancel");
  cancel->callback(on_button, &bindings[1]);
  window.end();
  window.callback(on_button, &bindings[1]);  // Escape and the close box
  window.set_non_modal();
  // The field's own buffer is wiped however the dialog ends.
  struct Wipe {
    Fl_Secret_Input& field;
    ~Wipe() {
      if (field.size() > 0) std::memset(const_cast<char*>(field.value()), 0, field.size());
    }
  } wipe{*field};
  if (!RunModal(loop, window, state.finished, field)) return std::nullopt;
  if (state.answer != BoxAnswer::kOk || field->size() == 0) return std::nullopt;
  std::string password;
  // Reserved in one piece, so that appending does not reallocate.
  password.reserve(static_cast<std::size_t>(field->size()));
  password.append(field->value(), static_cast<std::size_t>(field->size()));
  return password;
}

}  // namespace brackwen::desktop
