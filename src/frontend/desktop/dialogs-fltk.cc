#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Tooltip.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "datasource/connection_string.h"
#include "frontend/desktop/desktop-fltk.h"
#include "platform/platform.h"
#include "ui/edit_field.h"
#include "ui/list_search.h"

namespace brackwen::desktop {
namespace {

// The list and editor dialogs at scale 1: about the size of their templates (188 x 244 dialog
// units) when they open; they can be made larger.
constexpr int DIALOG_WIDTH = 300;
constexpr int DIALOG_HEIGHT = 400;
constexpr int DIALOG_MIN_WIDTH = 240;
constexpr int DIALOG_MIN_HEIGHT = 200;
constexpr int DIALOG_MARGIN = 8;
constexpr int BUTTON_WIDTH = 88;
constexpr int BUTTON_HEIGHT = 28;
constexpr int FIELD_HEIGHT = 28;
constexpr int FIND_LABEL_WIDTH = 40;
constexpr int OK_X = 40;
constexpr int CANCEL_X = DIALOG_WIDTH - 40 - BUTTON_WIDTH;
constexpr int BUTTON_Y = DIALOG_HEIGHT - DIALOG_MARGIN - BUTTON_HEIGHT;

bool IsReturn(int key) { return key == FL_Enter || key == FL_KP_Enter; }

// A key that types a character, as opposed to one that moves or commands.
bool TypesText() {
  if (Fl::event_state(FL_CTRL | FL_ALT | FL_META)) return false;
  const unsigned char c = static_cast<unsigned char>(Fl::event_text()[0]);
  return Fl::event_length() > 0 && c >= 0x20 && c != 0x7f;
}

// A single-selection list whose lines are shown as they stand ('@' starts no format) and that
// leaves Return to the dialog's OK button. The arrow keys start at the first line in view when
// none is selected, and every change of selection, by mouse or keyboard, reaches the callback. A
// line too wide for the list shows whole in a tooltip; text typed into the list goes to the field
// given by TypeInto.
class ListBrowser : public Fl_Hold_Browser {
 public:
  ListBrowser(int x, int y, int w, int h) : Fl_Hold_Browser(x, y, w, h) {
    format_char(0);
    when(FL_WHEN_RELEASE_ALWAYS);
    has_scrollbar(BOTH);
  }
  void TypeInto(Fl_Widget* field) { type_into_ = field; }
  // The key (as Fl::test_shortcut takes it) that gives the list the focus.
  void FocusKey(int key) { focus_key_ = key; }

  int handle(int event) override {
    if (event == FL_MOVE || event == FL_ENTER) ShowWholeLine();
    if (event == FL_SHORTCUT && focus_key_ != 0 && Fl::test_shortcut(focus_key_)) {
      take_focus();
      return 1;
    }
    if (event != FL_KEYBOARD) return Fl_Hold_Browser::handle(event);
    const int key = Fl::event_key();
    if (IsReturn(key)) return 0;
    if (type_into_ && TypesText()) {
      type_into_->take_focus();
      return type_into_->handle(FL_KEYBOARD);
    }
    const int before = value();
    int handled = 1;
    if (before == 0 && size() > 0 && (key == FL_Down || key == FL_Up)) {
      // The first line in view: after Page Down, not the top of the list.
      select(std::clamp(topline(), 1, size()));
    } else {
      handled = Fl_Hold_Browser::handle(event);
    }
    if (value() != before) do_callback();
    return handled;
  }
  // A double-click on a line, seen from the list's callback.
  bool DoubleClicked() const {
    return Fl::event() == FL_RELEASE && Fl::event_clicks() > 0 && value() > 0;
  }

 private:
  // The tooltip of the line under the mouse: its whole text when it is wider than the list.
  void ShowWholeLine() {
    int X, Y, W, H;
    bbox(X, Y, W, H);
    void* item = find_item(Fl::event_y());
    const int height = item ? item_height(item) : 0;
    if (item == nullptr || height <= 0 || item_width(item) <= W) {
      tip_.clear();
      Fl_Tooltip::enter_area(this, X, Y, W, H, nullptr);
      return;
    }
    const int top = Y + (Fl::event_y() - Y + position()) / height * height - position();
    tip_ = item_text(item);
    Fl_Tooltip::enter_area(this, X, top, W, height, tip_.c_str());
  }

  Fl_Widget* type_into_ = nullptr;
  int focus_key_ = 0;
  std::string tip_;
};

struct ListState {
  Choice::Kind outcome = Choice::kCancelled;
  bool finished = false;
  // OK or Cancel pressed, for the rules to decide in the dialog's loop.
  bool confirmed = false;
  bool cancelled = false;
  ListBrowser* list = nullptr;
  Fl_Input* find = nullptr;
  const std::vector<std::string>* lines = nullptr;
  std::vector<std::size_t> shown;  // the positions in `lines` of the lines in the list
};

void ConfirmList(Fl_Widget*, void* data) { static_cast<ListState*>(data)->confirmed = true; }

void CancelList(Fl_Widget*, void* data) { static_cast<ListState*>(data)->cancelled = true; }

// What OK or Cancel pressed means, as `rules` decide. Presses made while a rule's box was open
// are dropped; when the list stays, the keys go to the find field again (as they did before OK
// took them), where the arrows move in the list.
void ApplyListRules(ListState& state, const ListRules& rules) {
  if (!state.confirmed && !state.cancelled) return;
  const bool confirmed = state.confirmed;
  if (confirmed) {
    const int selected = state.list->value();
    std::optional<std::size_t> line;
    if (selected > 0) line = state.shown[static_cast<std::size_t>(selected - 1)];
    if (rules.confirm(line)) {
      state.outcome = line ? Choice::kChosen : Choice::kCancelled;
      state.finished = true;
    }
  } else if (rules.cancel()) {
    state.outcome = Choice::kCancelled;
    state.finished = true;
  }
  state.confirmed = false;
  state.cancelled = false;
  if (!state.finished) state.find->take_focus();
}

// Fills the list with the lines that hold the text of the find field. The selected line stays
// selected while it is shown; a line left alone is selected.
void NarrowList(ListState& state) {
  ListBrowser& list = *state.list;
  const int selected = list.value();
  const std::size_t kept = selected > 0 ? state.shown[selected - 1] : state.lines->size();
  state.shown = LinesContaining(*state.lines, state.find->value());
  list.clear();
  int select = 0;
  for (std::size_t i = 0; i < state.shown.size(); ++i) {
    list.add((*state.lines)[state.shown[i]].c_str());
    if (state.shown[i] == kept) select = static_cast<int>(i) + 1;
  }
  if (state.shown.size() == 1) select = 1;
  if (select > 0) {
    list.select(select);
    list.middleline(select);
  }
}

// The find field above the list: the keys that move in a list move in it.
class FindField : public Fl_Input {
 public:
  FindField(int x, int y, int w, int h, const char* label, ListBrowser& list)
      : Fl_Input(x, y, w, h, label), list_(list) {}
  int handle(int event) override {
    if (event == FL_KEYBOARD) {
      switch (Fl::event_key()) {
        case FL_Up:
        case FL_Down:
        case FL_Page_Up:
        case FL_Page_Down:
          return list_.handle(event);
        default:
          if (IsReturn(Fl::event_key())) return 0;  // to OK
      }
    }
    return Fl_Input::handle(event);
  }

 private:
  ListBrowser& list_;
};

// A text editor that keeps its content within `limit` characters of the field's layout, where
// every line break counts twice. Whatever a key or a paste would add beyond the limit is cut off
// again, as the platform's edit fields do.
class LimitedEditor : public Fl_Text_Editor {
 public:
  LimitedEditor(int x, int y, int w, int h, std::size_t limit)
      : Fl_Text_Editor(x, y, w, h), limit_(limit) {}

  int handle(int event) override {
    // Tab moves on to the buttons, as in any dialog; a tab can still be pasted.
    if (event == FL_KEYBOARD && Fl::event_key() == FL_Tab &&
        !Fl::event_state(FL_CTRL | FL_ALT | FL_META)) {
      return 0;
    }
    if (event != FL_KEYBOARD && event != FL_PASTE) return Fl_Text_Editor::handle(event);
    const int before = buffer()->length();
    const int handled = Fl_Text_Editor::handle(event);
    const int grown = buffer()->length() - before;
    if (grown > 0) CutBeyondLimit(grown);
    return handled;
  }

 private:
  void CutBeyondLimit(int grown) {
    char* text = buffer()->text();
    const std::size_t end = static_cast<std::size_t>(insert_position());
    const std::size_t start = CutBackTo(text, end, static_cast<std::size_t>(grown), limit_);
    std::free(text);
    if (start == end) return;
    buffer()->remove(static_cast<int>(start), static_cast<int>(end));
    insert_position(static_cast<int>(start));
    fl_beep();
  }

  std::size_t limit_;
};

struct EditorState {
  bool accepted = false;
  bool finished = false;
  bool cancelled = false;  // Cancel pressed, for the rules to decide in the dialog's loop
};

// Overwrites the text of `input` before it is replaced or destroyed: it may be a password.
void WipeInput(Fl_Input_& input) {
  if (input.size() > 0) std::memset(const_cast<char*>(input.value()), 0, input.size());
}

struct SourceState {
  bool finished = false;
  bool accepted = false;
  bool wants_file = false;
  bool wants_accept = false;  // OK pressed, for the rules to decide
  ListBrowser* list = nullptr;
  Fl_Input* field = nullptr;
  Fl_Secret_Input* password = nullptr;
  Fl_Widget* ok = nullptr;
  const std::vector<DataSourceEntry>* known = nullptr;
};

// A password typed or pasted into the connection string goes to the password field, where it
// is not shown.
void MovePassword(SourceState& state) {
  std::string text(state.field->value(), static_cast<std::size_t>(state.field->size()));
  std::optional<std::string> password = PasswordOf(text);
  if (password) {
    std::string kept = RemovePasswords(text);
    WipeInput(*state.field);
    state.field->value(kept.c_str());
    WipeInput(*state.password);
    state.password->value(password->c_str());
    WipeSecret(*password);
  }
  WipeSecret(text);
}

// The connection string field: a password in it is moved to the password field as soon as it
// is pasted, or when the field is left.
class ConnectionField : public Fl_Input {
 public:
  ConnectionField(int x, int y, int w, int h, SourceState& state)
      : Fl_Input(x, y, w, h), state_(state) {}
  int handle(int event) override {
    const int handled = Fl_Input::handle(event);
    if ((event == FL_PASTE || event == FL_UNFOCUS) && state_.password) MovePassword(state_);
    return handled;
  }

 private:
  SourceState& state_;
};

void AcceptSource(Fl_Widget*, void* data) {
  auto* state = static_cast<SourceState*>(data);
  MovePassword(*state);
  state->wants_accept = true;
}

}  // namespace

Choice RunListDialog(ModalLoop& loop, std::string_view title, const std::vector<std::string>& lines,
                     const ListRules& rules, std::optional<WindowSize>& size) {
  ListState state;
  state.lines = &lines;
  Fl_Window window(Px(DIALOG_WIDTH), Px(DIALOG_HEIGHT));
  window.copy_label(std::string(title).c_str());
  const int margin = Px(DIALOG_MARGIN);
  const int list_y = margin + Px(FIELD_HEIGHT) + margin;
  ListBrowser list(margin, list_y, window.w() - 2 * margin, Px(BUTTON_Y) - margin - list_y);
  FindField find(margin + Px(FIND_LABEL_WIDTH), margin,
                 window.w() - 2 * margin - Px(FIND_LABEL_WIDTH), Px(FIELD_HEIGHT), "Find:", list);
  find.when(FL_WHEN_CHANGED);
  find.callback([](Fl_Widget*, void* data) { NarrowList(*static_cast<ListState*>(data)); }, &state);
  list.TypeInto(&find);
  list.callback(
      [](Fl_Widget*, void* data) {
        auto* state = static_cast<ListState*>(data);
        if (state->list->DoubleClicked()) ConfirmList(nullptr, data);
      },
      &state);
  state.list = &list;
  state.find = &find;
  NarrowList(state);
  // The buttons keep their size and their distance from the corners when the window grows.
  Fl_Group bar(0, Px(BUTTON_Y), window.w(), Px(BUTTON_HEIGHT));
  DialogButton ok(Px(OK_X), Px(BUTTON_Y), Px(BUTTON_WIDTH), Px(BUTTON_HEIGHT), "OK");
  ok.shortcut(FL_Enter);
  ok.callback(ConfirmList, &state);
  Fl_Box gap(Px(OK_X) + Px(BUTTON_WIDTH), Px(BUTTON_Y), Px(CANCEL_X) - Px(OK_X) - Px(BUTTON_WIDTH),
             Px(BUTTON_HEIGHT));
  DialogButton cancel(Px(CANCEL_X), Px(BUTTON_Y), Px(BUTTON_WIDTH), Px(BUTTON_HEIGHT), "Cancel");
  cancel.callback(CancelList, &state);
  bar.end();
  bar.resizable(gap);
  window.end();
  window.callback(CancelList, &state);  // Escape and the close box
  // Long names need room: the list grows with the window, without limit.
  window.resizable(list);
  window.size_range(Px(DIALOG_MIN_WIDTH), Px(DIALOG_MIN_HEIGHT));
  if (size) {
    window.size(std::max(size->width, Px(DIALOG_MIN_WIDTH)),
                std::max(size->height, Px(DIALOG_MIN_HEIGHT)));
  }
  window.set_non_modal();
  RunModal(loop, window, state.finished, &find, [&] { ApplyListRules(state, rules); });
  size = WindowSize{window.w(), window.h()};
  if (state.finished && state.outcome == Choice::kChosen) {
    return {Choice::kChosen, state.shown[static_cast<std::size_t>(list.value() - 1)]};
  }
  return {state.outcome, 0};
}

std::optional<std::string> RunEditorDialog(ModalLoop& loop, std::string_view title,
                                           std::string_view text, std::size_t limit,
                                           const EditorRules& rules) {
  EditorState state;
  Fl_Text_Buffer buffer;  // outlives the editor, which detaches from it when destroyed
  const std::string original = FieldToEditorText(text);
  buffer.text(original.c_str());
  Fl_Window window(Px(DIALOG_WIDTH), Px(DIALOG_HEIGHT));
  window.copy_label(std::string(title).c_str());
  const int margin = Px(DIALOG_MARGIN);
  LimitedEditor editor(margin, margin, window.w() - 2 * margin, Px(BUTTON_Y) - 2 * margin, limit);
  editor.buffer(&buffer);
  editor.textfont(FL_COURIER);
  editor.textsize(Px(TEXT_FONT_SIZE));
  // The buttons keep their size and their distance from the corners when the window grows.
  Fl_Group bar(0, Px(BUTTON_Y), window.w(), Px(BUTTON_HEIGHT));
  DialogButton ok(Px(OK_X), Px(BUTTON_Y), Px(BUTTON_WIDTH), Px(BUTTON_HEIGHT), "OK");
  ok.callback(
      [](Fl_Widget*, void* data) {
        auto* state = static_cast<EditorState*>(data);
        state->accepted = true;
        state->finished = true;
      },
      &state);
  Fl_Box gap(Px(OK_X) + Px(BUTTON_WIDTH), Px(BUTTON_Y), Px(CANCEL_X) - Px(OK_X) - Px(BUTTON_WIDTH),
             Px(BUTTON_HEIGHT));
  DialogButton cancel(Px(CANCEL_X), Px(BUTTON_Y), Px(BUTTON_WIDTH), Px(BUTTON_HEIGHT), "Cancel");
  auto on_cancel = [](Fl_Widget*, void* data) {
    static_cast<EditorState*>(data)->cancelled = true;
  };
  cancel.callback(on_cancel, &state);
  bar.end();
  bar.resizable(gap);
  window.end();
  window.callback(on_cancel, &state);  // Escape and the close box
  // A long statement needs room: the editor grows with the window.
  window.resizable(editor);
  window.size_range(Px(DIALOG_WIDTH), Px(DIALOG_HEIGHT) / 2);
  window.set_non_modal();
  RunModal(loop, window, state.finished, &editor, [&] {
    if (!state.cancelled) return;
    state.cancelled = false;
    char* now = buffer.text();
    const bool changed = original != now;
    std::free(now);
    if (rules.cancel(changed)) {
      state.finished = true;
    } else {
      editor.take_focus();
    }
  });
  if (!state.accepted) return std::nullopt;
  char* edited = buffer.text();
  std::string field = EditorTextToField(edited);
  std::free(edited);
  return field;
}

std::optional<DataSourceChoice> RunDataSourceDialog(ModalLoop& loop,
                                                    const std::vector<DataSourceEntry>& known,
                                                    const DataSourceRules& rules,
                                                    std::string& directory) {
  const int W = Px(440);
  const int H = Px(420);
  const int M = Px(12);
  const int label_h = Px(20);
  const int field_h = Px(FIELD_HEIGHT);
  const int button_w = Px(BUTTON_WIDTH);
  const int button_h = Px(BUTTON_HEIGHT);
  SourceState state;
  state.known = &known;
  Fl_Window window(W, H, "Select Data Source");
  // Alt and the underlined letter of a label go to its field, as in the system's dialogs.
  Fl_Box list_label(M, M, W - 2 * M, label_h, "&Data sources known to the driver manager:");
  list_label.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  const int list_y = M + Px(22);
  const int list_h = Px(170);
  ListBrowser list(M, list_y, W - 2 * M, list_h);
  list.FocusKey(FL_ALT | 'd');
  for (const DataSourceEntry& entry : known) {
    list.add(DataSourceLine(entry).c_str());
  }
  // With none to list, the list's place says how to get one.
  Fl_Box hint(M, list_y, W - 2 * M, list_h,
              "None is known. Add a data source with odbcinst -i -s, or in ~/.odbc.ini "
              "(or /etc/odbc.ini for every user); or type a connection string below, "
              "or choose an SQLite file.");
  hint.box(FL_DOWN_BOX);
  hint.color(FL_BACKGROUND2_COLOR);
  hint.align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  if (known.empty()) {
    list.hide();
  } else {
    hint.hide();
  }
  list.callback(
      [](Fl_Widget*, void* data) {
        auto* state = static_cast<SourceState*>(data);
        int line = state->list->value();
        if (line <= 0) return;
        std::string connection = DsnConnectionString((*state->known)[line - 1].name);
        state->field->value(connection.c_str());
        if (state->list->DoubleClicked()) {
          AcceptSource(nullptr, state);
        } else if (Fl::event() == FL_RELEASE || Fl::event() == FL_PUSH) {
          state->ok->take_focus();  // Return now confirms the choice
        }
      },
      &state);
  Fl_Box field_label(M, M + Px(200), W - 2 * M, label_h,
                     "&Connection string (the password goes in the field below):");
  field_label.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  ConnectionField field(M, M + Px(222), W - 2 * M, field_h, state);
  field.shortcut(FL_ALT | 'c');
  Fl_Secret_Input password(M + Px(80), M + Px(258), W - 2 * M - Px(80), field_h, "&Password:");
  // Its text is wiped however the dialog ends.
  struct Wipe {
    Fl_Input_& input;
    ~Wipe() { WipeInput(input); }
  } wipe_password{password}, wipe_field{field};
  DialogButton sqlite(M, M + Px(294), Px(150), button_h, "&SQLite File...");
  sqlite.callback(
      [](Fl_Widget*, void* data) { static_cast<SourceState*>(data)->wants_file = true; }, &state);
  DialogButton ok(W - M - 2 * button_w - Px(10), H - M - button_h, button_w, button_h, "OK");
  ok.shortcut(FL_Enter);
  ok.callback(AcceptSource, &state);
  DialogButton cancel(W - M - button_w, H - M - button_h, button_w, button_h, "Cancel");
  auto on_cancel = [](Fl_Widget*, void* data) { static_cast<SourceState*>(data)->finished = true; };
  cancel.callback(on_cancel, &state);
  window.end();
  window.callback(on_cancel, &state);
  state.list = &list;
  state.field = &field;
  state.password = &password;
  state.ok = &ok;
  window.set_non_modal();
  Fl_Widget* focus = known.empty() ? static_cast<Fl_Widget*>(&field) : &list;
  RunModal(loop, window, state.finished, focus, [&] {
    if (state.wants_accept) {
      const DataSourceChoice typed{.kind = DataSourceChoice::kConnectionString,
                                   .text = field.value()};
      if (rules.accept(typed)) {
        state.accepted = true;
        state.finished = true;
      } else {
        field.take_focus();
      }
      state.wants_accept = false;
      state.wants_file = false;
      return;
    }
    if (!state.wants_file) return;
    state.wants_file = false;
    std::optional<std::string> file =
        ChooseExistingFile(loop, "SQLite Databases (*.db, *.sqlite, *.sqlite3)",
                           "*.{db,sqlite,sqlite3}", "db", directory);
    std::optional<std::string> connection;
    if (file) connection = rules.sqlite_file(*file);
    if (connection) {
      field.value(connection->c_str());
      list.deselect();  // the file is the choice now, not a data source of the list
      ok.take_focus();
    }
  });
  if (!state.accepted) return std::nullopt;
  DataSourceChoice choice{.kind = DataSourceChoice::kConnectionString, .text = field.value()};
  choice.password.reserve(static_cast<std::size_t>(password.size()));
  choice.password.append(password.value(), static_cast<std::size_t>(password.size()));
  return choice;
}

}  // namespace brackwen::desktop
