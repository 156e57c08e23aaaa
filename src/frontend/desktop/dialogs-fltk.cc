#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include <cstdlib>
#include <cstring>

#include "datasource/connection_string.h"
#include "frontend/desktop/desktop-fltk.h"
#include "platform/platform.h"
#include "ui/edit_field.h"

namespace brackwen::desktop {
namespace {

// The list and editor dialogs: about the size of their templates (188 x 244 dialog units).
constexpr int DIALOG_WIDTH = 300;
constexpr int DIALOG_HEIGHT = 400;
constexpr int DIALOG_MARGIN = 8;
constexpr int BUTTON_WIDTH = 88;
constexpr int BUTTON_HEIGHT = 28;
constexpr int OK_X = 40;
constexpr int CANCEL_X = DIALOG_WIDTH - 40 - BUTTON_WIDTH;
constexpr int BUTTON_Y = DIALOG_HEIGHT - DIALOG_MARGIN - BUTTON_HEIGHT;

bool IsReturn(int key) { return key == FL_Enter || key == FL_KP_Enter; }

// A single-selection list whose lines are shown as they stand ('@' starts no format) and that
// leaves Return to the dialog's OK button. The arrow keys start at the first line when none is
// selected, and every change of selection, by mouse or keyboard, reaches the callback.
class ListBrowser : public Fl_Hold_Browser {
 public:
  ListBrowser(int x, int y, int w, int h) : Fl_Hold_Browser(x, y, w, h) {
    format_char(0);
    when(FL_WHEN_RELEASE_ALWAYS);
  }
  int handle(int event) override {
    if (event != FL_KEYBOARD) return Fl_Hold_Browser::handle(event);
    const int key = Fl::event_key();
    if (IsReturn(key)) return 0;
    const int before = value();
    int handled = 1;
    if (before == 0 && size() > 0 && (key == FL_Down || key == FL_Up)) {
      select(1);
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
};

struct ListState {
  Choice::Kind outcome = Choice::kCancelled;
  bool finished = false;
  ListBrowser* list = nullptr;
};

void ConfirmList(Fl_Widget*, void* data) {
  auto* state = static_cast<ListState*>(data);
  state->outcome = state->list->value() > 0 ? Choice::kChosen : Choice::kNoSelection;
  state->finished = true;
}

void CancelList(Fl_Widget*, void* data) {
  auto* state = static_cast<ListState*>(data);
  state->outcome = Choice::kCancelled;
  state->finished = true;
}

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
};

// Overwrites the text of `input` before it is replaced or destroyed: it may be a password.
void WipeInput(Fl_Input_& input) {
  if (input.size() > 0) std::memset(const_cast<char*>(input.value()), 0, input.size());
}

struct SourceState {
  bool finished = false;
  bool accepted = false;
  bool wants_file = false;
  ListBrowser* list = nullptr;
  Fl_Input* field = nullptr;
  Fl_Secret_Input* password = nullptr;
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

void AcceptSource(SourceState& state) {
  MovePassword(state);
  if (state.field->size() == 0) {
    fl_beep();
    return;
  }
  state.accepted = true;
  state.finished = true;
}

}  // namespace

Choice RunListDialog(ModalLoop& loop, std::string_view title,
                     const std::vector<std::string>& lines) {
  ListState state;
  Fl_Window window(DIALOG_WIDTH, DIALOG_HEIGHT);
  window.copy_label(std::string(title).c_str());
  ListBrowser list(DIALOG_MARGIN, DIALOG_MARGIN, DIALOG_WIDTH - 2 * DIALOG_MARGIN,
                   BUTTON_Y - 2 * DIALOG_MARGIN);
  for (const std::string& line : lines) list.add(line.c_str());
  list.callback(
      [](Fl_Widget*, void* data) {
        auto* state = static_cast<ListState*>(data);
        if (state->list->DoubleClicked()) ConfirmList(nullptr, data);
      },
      &state);
  state.list = &list;
  DialogButton ok(OK_X, BUTTON_Y, BUTTON_WIDTH, BUTTON_HEIGHT, "OK");
  ok.shortcut(FL_Enter);
  ok.callback(ConfirmList, &state);
  DialogButton cancel(CANCEL_X, BUTTON_Y, BUTTON_WIDTH, BUTTON_HEIGHT, "Cancel");
  cancel.callback(CancelList, &state);
  window.end();
  window.callback(CancelList, &state);  // Escape and the close box
  window.set_non_modal();
  window.hotspot(DIALOG_WIDTH / 2, DIALOG_HEIGHT / 2);  // centred on the mouse pointer
  RunModal(loop, window, state.finished, &list);
  if (state.outcome == Choice::kChosen) {
    return {Choice::kChosen, static_cast<std::size_t>(list.value() - 1)};
  }
  return {state.outcome, 0};
}

std::optional<std::string> RunEditorDialog(ModalLoop& loop, std::string_view title,
                                           std::string_view text, std::size_t limit) {
  EditorState state;
  Fl_Text_Buffer buffer;  // outlives the editor, which detaches from it when destroyed
  buffer.text(FieldToEditorText(text).c_str());
  Fl_Window window(DIALOG_WIDTH, DIALOG_HEIGHT);
  window.copy_label(std::string(title).c_str());
  LimitedEditor editor(DIALOG_MARGIN, DIALOG_MARGIN, DIALOG_WIDTH - 2 * DIALOG_MARGIN,
                       BUTTON_Y - 2 * DIALOG_MARGIN, limit);
  editor.buffer(&buffer);
  editor.textfont(FL_COURIER);
  editor.textsize(TEXT_FONT_SIZE);
  // The buttons keep their size and their distance from the corners when the window grows.
  Fl_Group bar(0, BUTTON_Y, DIALOG_WIDTH, BUTTON_HEIGHT);
  DialogButton ok(OK_X, BUTTON_Y, BUTTON_WIDTH, BUTTON_HEIGHT, "OK");
  ok.callback(
      [](Fl_Widget*, void* data) {
        auto* state = static_cast<EditorState*>(data);
        state->accepted = true;
        state->finished = true;
      },
      &state);
  Fl_Box gap(OK_X + BUTTON_WIDTH, BUTTON_Y, CANCEL_X - OK_X - BUTTON_WIDTH, BUTTON_HEIGHT);
  DialogButton cancel(CANCEL_X, BUTTON_Y, BUTTON_WIDTH, BUTTON_HEIGHT, "Cancel");
  auto on_cancel = [](Fl_Widget*, void* data) { static_cast<EditorState*>(data)->finished = true; };
  cancel.callback(on_cancel, &state);
  bar.end();
  bar.resizable(gap);
  window.end();
  window.callback(on_cancel, &state);  // Escape and the close box
  // A long statement needs room: the editor grows with the window.
  window.resizable(editor);
  window.size_range(DIALOG_WIDTH, DIALOG_HEIGHT / 2);
  window.set_non_modal();
  window.hotspot(DIALOG_WIDTH / 2, DIALOG_HEIGHT / 2);
  RunModal(loop, window, state.finished, &editor);
  if (!state.accepted) return std::nullopt;
  char* edited = buffer.text();
  std::string field = EditorTextToField(edited);
  std::free(edited);
  return field;
}

std::optional<DataSourceChoice> RunDataSourceDialog(ModalLoop& loop,
                                                    const std::vector<DataSourceEntry>& known,
                                                    std::string& directory) {
  constexpr int W = 440;
  constexpr int H = 420;
  constexpr int M = 12;
  SourceState state;
  state.known = &known;
  Fl_Window window(W, H, "Select Data Source");
  Fl_Box list_label(M, M, W - 2 * M, 20, "Data sources known to the driver manager:");
  list_label.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  ListBrowser list(M, M + 22, W - 2 * M, 170);
  for (const DataSourceEntry& entry : known) {
    list.add(DataSourceLine(entry).c_str());
  }
  list.callback(
      [](Fl_Widget*, void* data) {
        auto* state = static_cast<SourceState*>(data);
        int line = state->list->value();
        if (line <= 0) return;
        std::string connection = DsnConnectionString((*state->known)[line - 1].name);
        state->field->value(connection.c_str());
        if (state->list->DoubleClicked()) AcceptSource(*state);
      },
      &state);
  Fl_Box field_label(M, M + 200, W - 2 * M, 20,
                     "Connection string (the password goes in the field below):");
  field_label.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  ConnectionField field(M, M + 222, W - 2 * M, 28, state);
  Fl_Secret_Input password(M + 80, M + 258, W - 2 * M - 80, 28, "Password:");
  // Its text is wiped however the dialog ends.
  struct Wipe {
    Fl_Input_& input;
    ~Wipe() { WipeInput(input); }
  } wipe_password{password}, wipe_field{field};
  DialogButton sqlite(M, M + 294, 150, BUTTON_HEIGHT, "SQLite File...");
  sqlite.callback(
      [](Fl_Widget*, void* data) { static_cast<SourceState*>(data)->wants_file = true; }, &state);
  DialogButton ok(W - M - 2 * BUTTON_WIDTH - 10, H - M - BUTTON_HEIGHT, BUTTON_WIDTH, BUTTON_HEIGHT,
                  "OK");
  ok.shortcut(FL_Enter);
  ok.callback([](Fl_Widget*, void* data) { AcceptSource(*static_cast<SourceState*>(data)); },
              &state);
  DialogButton cancel(W - M - BUTTON_WIDTH, H - M - BUTTON_HEIGHT, BUTTON_WIDTH, BUTTON_HEIGHT,
                      "Cancel");
  auto on_cancel = [](Fl_Widget*, void* data) { static_cast<SourceState*>(data)->finished = true; };
  cancel.callback(on_cancel, &state);
  window.end();
  window.callback(on_cancel, &state);
  state.list = &list;
  state.field = &field;
  state.password = &password;
  window.set_non_modal();
  window.hotspot(W / 2, H / 2);
  Fl_Widget* focus = known.empty() ? static_cast<Fl_Widget*>(&field) : &list;
  RunModal(loop, window, state.finished, focus, [&] {
    if (!state.wants_file) return;
    state.wants_file = false;
    std::optional<std::string> file =
        ChooseExistingFile(loop, "SQLite Databases (*.db, *.sqlite, *.sqlite3)",
                           "*.{db,sqlite,sqlite3}", "db", directory);
    if (file) field.value(SqliteConnectionString(*file).c_str());
  });
  if (!state.accepted) return std::nullopt;
  DataSourceChoice choice{.kind = DataSourceChoice::kConnectionString, .text = field.value()};
  choice.password.reserve(static_cast<std::size_t>(password.size()));
  choice.password.append(password.value(), static_cast<std::size_t>(password.size()));
  return choice;
}

}  // namespace brackwen::desktop
