#include <windows.h>
// after windows.h, which it needs
#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "brackwen-win32.h"
#include "datasource/connection_string.h"
#include "frontend/desktop/desktop-win32.h"
#include "frontend/desktop/file_filter.h"
#include "platform/platform.h"
#include "platform/utf16-win32.h"

namespace brackwen::desktop {
namespace {

// Where none is known: how to add a data source on Windows.
constexpr const char* NO_DATA_SOURCE_HINT =
    "None is known. Add one in the ODBC Data Source Administrator (64-bit): search for "
    "\"ODBC\" in the Start menu, choose \"ODBC Data Sources (64-bit)\", and add a User DSN with "
    "the driver of your database. Or type a connection string below, or choose an SQLite file.";

// The longest path that the open-file dialog can give, in UTF-16 units.
constexpr std::size_t LONGEST_PATH = 32768;

UINT IconFlag(Icon icon) {
  switch (icon) {
    case Icon::kError:
      return MB_ICONERROR;
    case Icon::kWarning:
      return MB_ICONWARNING;
    case Icon::kInformation:
      return MB_ICONINFORMATION;
    case Icon::kNone:
      break;
  }
  return 0;
}

std::wstring WideWindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::string WindowText(HWND window) {
  std::wstring wide = WideWindowText(window);
  std::string text = Utf8Of(wide);
  std::fill(wide.begin(), wide.end(), L'\0');  // it may be a password
  return text;
}

void SetText(HWND window, std::string_view text) { SetWindowTextW(window, WideOf(text).c_str()); }

// Empties a field that may hold a password, overwriting its text first.
void WipeField(HWND field) {
  std::wstring blank(static_cast<std::size_t>(GetWindowTextLengthW(field)), L' ');
  SetWindowTextW(field, blank.c_str());
  SetWindowTextW(field, L"");
}

// What a dialog procedure is given: the dialog's own state, reached through DWLP_USER.
template <typename State>
State* StateOf(HWND dialog, UINT message, LPARAM l) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, l);
  return reinterpret_cast<State*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// Runs a dialog procedure's body so that no exception leaves it: a failure ends the dialog as
// if cancelled.
template <typename Body>
INT_PTR Guarded(HWND dialog, Body body) {
  try {
    return body();
  } catch (...) {
    EndDialog(dialog, 0);
    return TRUE;
  }
}

// Runs the dialog of template `name` modally, owned by `owner`, with `state` for its procedure.
// False when it could not be shown or was ended from outside (EndThreadDialogs).
template <typename State>
bool RunDialog(HINSTANCE instance, const wchar_t* name, HWND owner, DLGPROC procedure,
               State& state) {
  return DialogBoxParamW(instance, name, owner, procedure, reinterpret_cast<LPARAM>(&state)) > 0;
}

// Calls a rule of the front end, which may open boxes of its own; a press of OK or Cancel while
// one is open is not taken again.
template <typename Rule>
bool Decide(bool& deciding, Rule rule) {
  if (deciding) return false;
  deciding = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{deciding};
  return rule();
}

struct ListState {
  std::string_view title;
  const std::vector<std::string>* lines = nullptr;
  const ListRules* rules = nullptr;
  std::optional<WindowSize>* size = nullptr;
  Choice choice;
  bool deciding = false;
  // The template's layout, in the dialog's client coordinates: the list grows with the window,
  // the buttons keep their distance from the lower corners. The template's size is the least.
  SIZE client{};
  RECT list{}, ok{}, cancel{};
  SIZE least{};
};

// Where control `id` of `dialog` lies, in the dialog's client coordinates.
RECT ControlPlace(HWND dialog, int id) {
  RECT place{};
  GetWindowRect(GetDlgItem(dialog, id), &place);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

// Lays the list dialog out for a client area of `width` by `height`.
void LayOutList(HWND dialog, const ListState& state, int width, int height) {
  const int grow_x = width - state.client.cx;
  const int grow_y = height - state.client.cy;
  const RECT& list = state.list;
  MoveWindow(GetDlgItem(dialog, IDC_LIST), list.left, list.top, list.right - list.left + grow_x,
             list.bottom - list.top + grow_y, TRUE);
  const RECT& ok = state.ok;
  MoveWindow(GetDlgItem(dialog, IDOK), ok.left, ok.top + grow_y, ok.right - ok.left,
             ok.bottom - ok.top, TRUE);
  const RECT& cancel = state.cancel;
  MoveWindow(GetDlgItem(dialog, IDCANCEL), cancel.left + grow_x, cancel.top + grow_y,
             cancel.right - cancel.left, cancel.bottom - cancel.top, TRUE);
}

INT_PTR CALLBACK ListProcedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  auto* state = StateOf<ListState>(dialog, message, l);
  if (state == nullptr) return FALSE;
  return Guarded(dialog, [&]() -> INT_PTR {
    HWND list = GetDlgItem(dialog, IDC_LIST);
    switch (message) {
      case WM_INITDIALOG: {
        SetText(dialog, state->title);
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        for (const std::string& line : *state->lines) {
          const std::wstring wide = WideOf(line);
          SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
        }
        RECT client{}, outer{};
        GetClientRect(dialog, &client);
        GetWindowRect(dialog, &outer);
        state->client = {client.right, client.bottom};
        state->least = {outer.right - outer.left, outer.bottom - outer.top};
        state->list = ControlPlace(dialog, IDC_LIST);
        state->ok = ControlPlace(dialog, IDOK);
        state->cancel = ControlPlace(dialog, IDCANCEL);
        if (const std::optional<WindowSize>& size = *state->size) {
          SetWindowPos(dialog, nullptr, 0, 0, std::max<int>(size->width, state->least.cx),
                       std::max<int>(size->height, state->least.cy),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return TRUE;  // the focus goes to the list
      }
      case WM_SIZE:
        if (state->client.cx > 0) LayOutList(dialog, *state, LOWORD(l), HIWORD(l));
        return TRUE;
      case WM_GETMINMAXINFO:
        if (state->least.cx > 0) {
          auto* limits = reinterpret_cast<MINMAXINFO*>(l);
          limits->ptMinTrackSize = {state->least.cx, state->least.cy};
        }
        return TRUE;
      case WM_DESTROY: {
        RECT outer{};
        if (GetWindowRect(dialog, &outer)) {
          *state->size = WindowSize{outer.right - outer.left, outer.bottom - outer.top};
        }
        return FALSE;
      }
      case WM_COMMAND: {
        const int id = LOWORD(w);
        if (id == IDOK || (id == IDC_LIST && HIWORD(w) == LBN_DBLCLK)) {
          const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
          std::optional<std::size_t> line;
          if (selected >= 0) line = static_cast<std::size_t>(selected);
          if (Decide(state->deciding, [&] { return state->rules->confirm(line); })) {
            state->choice = line ? Choice{Choice::kChosen, *line} : Choice{Choice::kCancelled, 0};
            EndDialog(dialog, 1);
          }
          return TRUE;
        }
        if (id == IDCANCEL) {
          if (Decide(state->deciding, [&] { return state->rules->cancel(); })) {
            state->choice = {Choice::kCancelled, 0};
            EndDialog(dialog, 1);
          }
          return TRUE;
        }
        return FALSE;
      }
      default:
        return FALSE;
    }
  });
}

struct EditorState {
  std::string_view title;
  std::string_view text;
  std::size_t limit = 0;
  const EditorRules* rules = nullptr;
  std::optional<std::string> edited;
  bool deciding = false;
};

INT_PTR CALLBACK EditorProcedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  auto* state = StateOf<EditorState>(dialog, message, l);
  if (state == nullptr) return FALSE;
  return Guarded(dialog, [&]() -> INT_PTR {
    HWND field = GetDlgItem(dialog, IDC_STATEMENT);
    switch (message) {
      case WM_INITDIALOG:
        SetText(dialog, state->title);
        SendMessageW(field, EM_LIMITTEXT, state->limit, 0);
        SetText(field, state->text);
        // The caret at the start, nothing selected: a key pressed first must not replace the
        // whole statement.
        SetFocus(field);
        SendMessageW(field, EM_SETSEL, 0, 0);
        return FALSE;
      case WM_COMMAND:
        if (LOWORD(w) == IDOK) {
          state->edited = WindowText(field);
          EndDialog(dialog, 1);
          return TRUE;
        }
        if (LOWORD(w) == IDCANCEL) {
          const bool changed = WindowText(field) != state->text;
          if (Decide(state->deciding, [&] { return state->rules->cancel(changed); })) {
            EndDialog(dialog, 1);
          } else {
            SetFocus(field);
          }
          return TRUE;
        }
        return FALSE;
      default:
        return FALSE;
    }
  });
}

struct PasswordState {
  std::string_view caption;
  std::string_view text;
  std::optional<std::string> password;
};

INT_PTR CALLBACK PasswordProcedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  auto* state = StateOf<PasswordState>(dialog, message, l);
  if (state == nullptr) return FALSE;
  return Guarded(dialog, [&]() -> INT_PTR {
    HWND field = GetDlgItem(dialog, IDC_PASSWORD);
    switch (message) {
      case WM_INITDIALOG:
        SetText(dialog, state->caption);
        SetText(GetDlgItem(dialog, IDC_PROMPT), state->text);
        SetFocus(field);
        return FALSE;
      case WM_COMMAND:
        if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
          if (LOWORD(w) == IDOK && GetWindowTextLengthW(field) > 0) {
            state->password = WindowText(field);
          }
          WipeField(field);
          EndDialog(dialog, 1);
          return TRUE;
        }
        return FALSE;
      default:
        return FALSE;
    }
  });
}

struct SourceState {
  const std::vector<DataSourceEntry>* known = nullptr;
  const DataSourceRules* rules = nullptr;
  FileChooser* sqlite_files = nullptr;
  std::optional<DataSourceChoice> choice;
  bool deciding = false;
  HWND hint = nullptr;  // where the list would be, when it is empty
};

// A password typed or pasted into the connection string goes to the password field, where it
// is not shown.
void MovePassword(HWND dialog) {
  HWND field = GetDlgItem(dialog, IDC_CONNECTION);
  std::string text = WindowText(field);
  if (std::optional<std::string> password = PasswordOf(text)) {
    std::string kept = RemovePasswords(text);
    WipeField(field);
    SetText(field, kept);
    HWND password_field = GetDlgItem(dialog, IDC_PASSWORD);
    WipeField(password_field);
    SetText(password_field, *password);
    WipeSecret(*password);
  }
  WipeSecret(text);
}

// In the list's place, as an empty list would show it (a white field in the list's frame, the
// dialog's font): how to add a data source. A read-only edit field, so that the names in it
// can be copied.
HWND ShowHint(HWND dialog, HWND list) {
  RECT place{};
  GetWindowRect(list, &place);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  ShowWindow(list, SW_HIDE);
  const std::wstring text = WideOf(NO_DATA_SOURCE_HINT);
  HWND hint = CreateWindowExW(
      WS_EX_CLIENTEDGE, L"edit", text.c_str(), WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY,
      place.left, place.top, place.right - place.left, place.bottom - place.top, dialog, nullptr,
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE)), nullptr);
  SendMessageW(hint, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
  return hint;
}

INT_PTR CALLBACK SourceProcedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  auto* state = StateOf<SourceState>(dialog, message, l);
  if (state == nullptr) return FALSE;
  return Guarded(dialog, [&]() -> INT_PTR {
    HWND list = GetDlgItem(dialog, IDC_LIST);
    HWND field = GetDlgItem(dialog, IDC_CONNECTION);
    switch (message) {
      case WM_INITDIALOG:
        for (const DataSourceEntry& entry : *state->known) {
          const std::wstring line = WideOf(DataSourceLine(entry));
          SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        }
        if (state->known->empty()) state->hint = ShowHint(dialog, list);
        SetFocus(state->known->empty() ? field : list);
        return FALSE;
      case WM_CTLCOLORSTATIC:
        // The hint on the white of a list, not on the grey of a read-only field.
        if (state->hint == nullptr || reinterpret_cast<HWND>(l) != state->hint) return FALSE;
        SetBkColor(reinterpret_cast<HDC>(w), GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
      case WM_COMMAND:
        switch (LOWORD(w)) {
          case IDC_LIST: {
            const WORD event = HIWORD(w);
            if (event != LBN_SELCHANGE && event != LBN_DBLCLK) return FALSE;
            const LRESULT line = SendMessageW(list, LB_GETCURSEL, 0, 0);
            if (line < 0 || static_cast<std::size_t>(line) >= state->known->size()) return TRUE;
            const std::string& name = (*state->known)[static_cast<std::size_t>(line)].name;
            SetText(field, DsnConnectionString(name));
            if (event == LBN_DBLCLK) PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            return TRUE;
          }
          case IDC_CONNECTION:
            if (HIWORD(w) == EN_KILLFOCUS) MovePassword(dialog);
            return TRUE;
          case IDC_SQLITE_FILE: {
            std::optional<std::string> file =
                state->sqlite_files->Choose(dialog, "SQLite Databases (*.db, *.sqlite, *.sqlite3)",
                                            "*.{db,sqlite,sqlite3}", "db");
            std::optional<std::string> connection;
            if (file) {
              Decide(state->deciding, [&] {
                connection = state->rules->sqlite_file(*file);
                return true;
              });
            }
            if (connection) {
              SetText(field, *connection);
              // The file is the choice now, not a data source of the list.
              SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
              // Return now confirms the file.
              SendMessageW(dialog, WM_NEXTDLGCTL,
                           reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDOK)), TRUE);
            }
            return TRUE;
          }
          case IDOK: {
            MovePassword(dialog);
            const DataSourceChoice typed{.kind = DataSourceChoice::kConnectionString,
                                         .text = WindowText(field)};
            if (!Decide(state->deciding, [&] { return state->rules->accept(typed); })) {
              SetFocus(field);
              return TRUE;
            }
            HWND password = GetDlgItem(dialog, IDC_PASSWORD);
            state->choice = DataSourceChoice{.kind = DataSourceChoice::kConnectionString,
                                             .text = WindowText(field),
                                             .password = WindowText(password)};
            WipeField(password);
            WipeField(field);
            EndDialog(dialog, 1);
            return TRUE;
          }
          case IDCANCEL:
            WipeField(GetDlgItem(dialog, IDC_PASSWORD));
            WipeField(field);
            EndDialog(dialog, 1);
            return TRUE;
          default:
            return FALSE;
        }
      default:
        return FALSE;
    }
  });
}

// Whether `dialog` shows a button `id` (a message box may hold the buttons it does not show).
bool ShowsButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  return button != nullptr && IsWindowVisible(button);
}

// Escape in a Yes/No message box, which the system's box ignores (it has no Cancel button), ends
// it without an answer, as Escape does in every other box and dialog. Only a box with a Yes
// button and no Cancel button is such a box: the dialogs of our own decide Escape themselves.
LRESULT CALLBACK EscapeEndsYesNoBox(int code, WPARAM w, LPARAM l) {
  const MSG* msg = reinterpret_cast<const MSG*>(l);
  if (code == MSGF_DIALOGBOX && msg != nullptr && msg->message == WM_KEYDOWN &&
      msg->wParam == VK_ESCAPE) {
    HWND box = GetAncestor(msg->hwnd, GA_ROOT);
    if (box != nullptr && ShowsButton(box, IDYES) && !ShowsButton(box, IDCANCEL)) {
      EndDialog(box, IDCANCEL);
      return 1;
    }
  }
  return CallNextHookEx(nullptr, code, w, l);
}

}  // namespace

BoxAnswer RunMessageBox(HWND owner, const BoxSpec& box) {
  // The box ends its last line itself.
  std::string shown(box.text);
  while (!shown.empty() && shown.back() == '\n') shown.pop_back();
  UINT style = box.buttons == BoxButtons::kYesNo ? MB_YESNO : MB_OK;
  if (box.buttons == BoxButtons::kYesNo && box.default_no) style |= MB_DEFBUTTON2;
  HHOOK escape =
      box.buttons == BoxButtons::kYesNo
          ? SetWindowsHookExW(WH_MSGFILTER, EscapeEndsYesNoBox, nullptr, GetCurrentThreadId())
          : nullptr;
  const int answer = MessageBoxW(owner, WideOf(shown).c_str(), WideOf(box.caption).c_str(),
                                 style | IconFlag(box.icon));
  if (escape != nullptr) UnhookWindowsHookEx(escape);
  switch (answer) {
    case IDOK:
      return BoxAnswer::kOk;
    case IDYES:
      return BoxAnswer::kYes;
    case IDNO:
      return BoxAnswer::kNo;
    default:
      return BoxAnswer::kDismissed;
  }
}

Choice RunListDialog(HINSTANCE instance, HWND owner, std::string_view title,
                     const std::vector<std::string>& lines, const ListRules& rules,
                     std::optional<WindowSize>& size) {
  ListState state{.title = title, .lines = &lines, .rules = &rules, .size = &size};
  if (!RunDialog(instance, L"UserSelect", owner, ListProcedure, state)) {
    return {Choice::kCancelled, 0};
  }
  return state.choice;
}

std::optional<std::string> RunEditorDialog(HINSTANCE instance, HWND owner, std::string_view title,
                                           std::string_view text, std::size_t limit,
                                           const EditorRules& rules) {
  EditorState state{.title = title, .text = text, .limit = limit, .rules = &rules};
  if (!RunDialog(instance, L"EditStmt", owner, EditorProcedure, state)) return std::nullopt;
  return state.edited;
}

std::optional<std::string> RunPasswordDialog(HINSTANCE instance, HWND owner,
                                             std::string_view caption, std::string_view text) {
  PasswordState state{.caption = caption, .text = text};
  if (!RunDialog(instance, L"Password", owner, PasswordProcedure, state)) return std::nullopt;
  return std::move(state.password);
}

std::optional<DataSourceChoice> RunDataSourceDialog(HINSTANCE instance, HWND owner,
                                                    const std::vector<DataSourceEntry>& known,
                                                    const DataSourceRules& rules,
                                                    FileChooser& sqlite_files) {
  SourceState state{.known = &known, .rules = &rules, .sqlite_files = &sqlite_files};
  if (!RunDialog(instance, L"DataSource", owner, SourceProcedure, state)) return std::nullopt;
  return std::move(state.choice);
}

FileChooser::FileChooser() : path_(LONGEST_PATH, L'\0') {}

std::optional<std::string> FileChooser::Choose(HWND owner, std::string_view filter_name,
                                               std::string_view pattern,
                                               std::string_view default_extension) {
  const std::wstring filter = WideOf(WindowsFileFilter(filter_name, pattern));
  const std::wstring extension = WideOf(default_extension);
  OPENFILENAMEW dialog{};
  // The size of the structure without the fields of later systems, as every version takes it.
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = path_.data();
  dialog.nMaxFile = static_cast<DWORD>(path_.size());
  if (first_call_) {
    first_call_ = false;
    initial_directory_ = WideOf(CurrentDirectory());
    dialog.lpstrInitialDir = initial_directory_.c_str();
  }
  // The process's working directory stays where it is: relative paths keep their meaning.
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  if (GetOpenFileNameW(&dialog) == 0) {
    if (const DWORD error = CommDlgExtendedError(); error != 0) {
      std::fprintf(stderr, "file chooser: error 0x%lx\n", static_cast<unsigned long>(error));
    }
    return std::nullopt;
  }
  return Utf8Of(path_.c_str());
}

}  // namespace brackwen::desktop
