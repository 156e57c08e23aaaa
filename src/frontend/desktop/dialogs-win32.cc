#include <windows.h>
// after windows.h, which it needs
#include <commdlg.h>

#include <cstdio>
#include <cstring>

#include "brackwen-win32.h"
#include "datasource/connection_string.h"
#include "frontend/desktop/desktop-win32.h"
#include "frontend/desktop/file_filter.h"
#include "platform/platform.h"

namespace brackwen::desktop {
namespace {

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

std::string WindowText(HWND window) {
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), text.size())));
  return text;
}

// Empties a field that may hold a password, overwriting its text first.
void WipeField(HWND field) {
  std::string blank(static_cast<std::size_t>(GetWindowTextLengthA(field)), ' ');
  SetWindowTextA(field, blank.c_str());
  SetWindowTextA(field, "");
}

// What a dialog procedure is given: the dialog's own state, reached through DWLP_USER.
template <typename State>
State* StateOf(HWND dialog, UINT message, LPARAM l) {
  if (message == WM_INITDIALOG) SetWindowLongPtrA(dialog, DWLP_USER, l);
  return reinterpret_cast<State*>(GetWindowLongPtrA(dialog, DWLP_USER));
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
bool RunDialog(HINSTANCE instance, const char* name, HWND owner, DLGPROC procedure, State& state) {
  return DialogBoxParamA(instance, name, owner, procedure, reinterpret_cast<LPARAM>(&state)) > 0;
}

struct ListState {
  std::string_view title;
  const std::vector<std::string>* lines = nullptr;
  Choice choice;
};

INT_PTR CALLBACK ListProcedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  auto* state = StateOf<ListState>(dialog, message, l);
  if (state == nullptr) return FALSE;
  return Guarded(dialog, [&]() -> INT_PTR {
    HWND list = GetDlgItem(dialog, IDC_LIST);
    switch (message) {
      case WM_INITDIALOG:
        SetWindowTextA(dialog, std::string(state->title).c_str());
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        for (const std::string& line : *state->lines) {
          SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        }
        return TRUE;  // the focus goes to the list
      case WM_COMMAND: {
        const int id = LOWORD(w);
        if (id == IDOK || (id == IDC_LIST && HIWORD(w) == LBN_DBLCLK)) {
          const LRESULT line = SendMessageA(list, LB_GETCURSEL, 0, 0);
          state->choice = line < 0 ? Choice{Choice::kNoSelection, 0}
                                   : Choice{Choice::kChosen, static_cast<std::size_t>(line)};
          EndDialog(dialog, 1);
          return TRUE;
        }
        if (id == IDCANCEL) {
          state->choice = {Choice::kCancelled, 0};
          EndDialog(dialog, 1);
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
  std::optional<std::string> edited;
};

INT_PTR CALLBACK EditorProcedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  auto* state = StateOf<EditorState>(dialog, message, l);
  if (state == nullptr) return FALSE;
  return Guarded(dialog, [&]() -> INT_PTR {
    HWND field = GetDlgItem(dialog, IDC_STATEMENT);
    switch (message) {
      case WM_INITDIALOG:
        SetWindowTextA(dialog, std::string(state->title).c_str());
        SendMessageA(field, EM_LIMITTEXT, state->limit, 0);
        SetWindowTextA(field, std::string(state->text).c_str());
        // The caret at the start, nothing selected: a key pressed first must not replace the
        // whole statement.
        SetFocus(field);
        SendMessageA(field, EM_SETSEL, 0, 0);
        return FALSE;
      case WM_COMMAND:
        if (LOWORD(w) == IDOK) {
          state->edited = WindowText(field);
          EndDialog(dialog, 1);
          return TRUE;
        }
        if (LOWORD(w) == IDCANCEL) {
          EndDialog(dialog, 1);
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
        SetWindowTextA(dialog, std::string(state->caption).c_str());
        SetDlgItemTextA(dialog, IDC_PROMPT, std::string(state->text).c_str());
        SetFocus(field);
        return FALSE;
      case WM_COMMAND:
        if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
          if (LOWORD(w) == IDOK && GetWindowTextLengthA(field) > 0) {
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
  FileChooser* sqlite_files = nullptr;
  std::optional<DataSourceChoice> choice;
};

// A password typed or pasted into the connection string goes to the password field, where it
// is not shown.
void MovePassword(HWND dialog) {
  HWND field = GetDlgItem(dialog, IDC_CONNECTION);
  std::string text = WindowText(field);
  if (std::optional<std::string> password = PasswordOf(text)) {
    std::string kept = RemovePasswords(text);
    WipeField(field);
    SetWindowTextA(field, kept.c_str());
    HWND password_field = GetDlgItem(dialog, IDC_PASSWORD);
    WipeField(password_field);
    SetWindowTextA(password_field, password->c_str());
    WipeSecret(*password);
  }
  WipeSecret(text);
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
          const std::string line = DataSourceLine(entry);
          SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        }
        SetFocus(state->known->empty() ? field : list);
        return FALSE;
      case WM_COMMAND:
        switch (LOWORD(w)) {
          case IDC_LIST: {
            const WORD event = HIWORD(w);
            if (event != LBN_SELCHANGE && event != LBN_DBLCLK) return FALSE;
            const LRESULT line = SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (line < 0 || static_cast<std::size_t>(line) >= state->known->size()) return TRUE;
            const std::string& name = (*state->known)[static_cast<std::size_t>(line)].name;
            SetWindowTextA(field, DsnConnectionString(name).c_str());
            if (event == LBN_DBLCLK) PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            return TRUE;
          }
          case IDC_CONNECTION:
            if (HIWORD(w) == EN_KILLFOCUS) MovePassword(dialog);
            return TRUE;
          case IDC_SQLITE_FILE: {
            std::optional<std::string> file =
                state->sqlite_files->Choose(dialog, "SQLite Databases (*.db, *.sqlite, *.sqlite3)",
                                            "*.{db,sqlite,sqlite3}", "db");
            if (file) SetWindowTextA(field, SqliteConnectionString(*file).c_str());
            return TRUE;
          }
          case IDOK: {
            MovePassword(dialog);
            if (GetWindowTextLengthA(field) == 0) {
              MessageBeep(MB_OK);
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

}  // namespace

BoxAnswer RunMessageBox(HWND owner, std::string_view caption, std::string_view text, Icon icon,
                        bool yes_no) {
  // The box ends its last line itself.
  std::string shown(text);
  while (!shown.empty() && shown.back() == '\n') shown.pop_back();
  const UINT buttons = yes_no ? MB_YESNO : MB_OK;
  switch (
      MessageBoxA(owner, shown.c_str(), std::string(caption).c_str(), buttons | IconFlag(icon))) {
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
                     const std::vector<std::string>& lines) {
  ListState state{.title = title, .lines = &lines};
  if (!RunDialog(instance, "UserSelect", owner, ListProcedure, state)) {
    return {Choice::kCancelled, 0};
  }
  return state.choice;
}

std::optional<std::string> RunEditorDialog(HINSTANCE instance, HWND owner, std::string_view title,
                                           std::string_view text, std::size_t limit) {
  EditorState state{.title = title, .text = text, .limit = limit};
  if (!RunDialog(instance, "EditStmt", owner, EditorProcedure, state)) return std::nullopt;
  return state.edited;
}

std::optional<std::string> RunPasswordDialog(HINSTANCE instance, HWND owner,
                                             std::string_view caption, std::string_view text) {
  PasswordState state{.caption = caption, .text = text};
  if (!RunDialog(instance, "Password", owner, PasswordProcedure, state)) return std::nullopt;
  return std::move(state.password);
}

std::optional<DataSourceChoice> RunDataSourceDialog(HINSTANCE instance, HWND owner,
                                                    const std::vector<DataSourceEntry>& known,
                                                    FileChooser& sqlite_files) {
  SourceState state{.known = &known, .sqlite_files = &sqlite_files};
  if (!RunDialog(instance, "DataSource", owner, SourceProcedure, state)) return std::nullopt;
  return std::move(state.choice);
}

std::optional<std::string> FileChooser::Choose(HWND owner, std::string_view filter_name,
                                               std::string_view pattern,
                                               std::string_view default_extension) {
  const std::string filter = WindowsFileFilter(filter_name, pattern);
  const std::string extension(default_extension);
  OPENFILENAMEA dialog{};
  // The size of the structure without the fields of later systems, as every version takes it.
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = path_;
  dialog.nMaxFile = sizeof path_;
  if (first_call_) {
    first_call_ = false;
    initial_directory_ = CurrentDirectory();
    dialog.lpstrInitialDir = initial_directory_.c_str();
  }
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  if (keeps_directory_) dialog.Flags |= OFN_NOCHANGEDIR;
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  if (GetOpenFileNameA(&dialog) == 0) {
    if (const DWORD error = CommDlgExtendedError(); error != 0) {
      std::fprintf(stderr, "file chooser: error 0x%lx\n", static_cast<unsigned long>(error));
    }
    return std::nullopt;
  }
  return std::string(path_);
}

}  // namespace brackwen::desktop
