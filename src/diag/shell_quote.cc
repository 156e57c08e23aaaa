#include "diag/shell_quote.h"

#include "platform/platform.h"

namespace brackwen {
namespace {

bool IsPlainShellCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-+=:,./@%").find(c) != std::string_view::npos;
}

// A control character that a terminal would act on (tab and line feed only move the cursor).
bool IsTerminalControl(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t' && c != '\n') || u == 0x7f;
}

void AppendHex(std::string& text, char c) {
  static const char* const kHex = "0123456789abcdef";
  const unsigned char u = static_cast<unsigned char>(c);
  text += "\\x";
  text += kHex[u >> 4];
  text += kHex[u & 15];
}

bool IsPlainCmdCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-+=:,./\\@").find(c) != std::string_view::npos;
}

}  // namespace

std::string ShellQuote(std::string_view word) {
  return CommandShell() == UserShell::kCmd ? CmdQuote(word) : PosixShellQuote(word);
}

std::string PosixShellQuote(std::string_view word) {
  bool plain = !word.empty();
  bool controls = false;
  for (char c : word) {
    plain = plain && IsPlainShellCharacter(c);
    controls = controls || IsTerminalControl(c);
  }
  if (plain) return std::string(word);
  if (controls) {
    // Between plain quotes an escape character would reach the terminal as it is and act on
    // it; the shell's $'...' form writes it as \xHH.
    std::string quoted = "$'";
    for (char c : word) {
      if (c == '\'' || c == '\\') {
        quoted += '\\';
        quoted += c;
      } else if (IsTerminalControl(c) || c == '\t' || c == '\n') {
        AppendHex(quoted, c);
      } else {
        quoted += c;
      }
    }
    return quoted + "'";
  }
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string CmdQuote(std::string_view word) {
  bool plain = !word.empty();
  for (char c : word) plain = plain && IsPlainCmdCharacter(c);
  if (plain) return std::string(word);
  // The quoting of the C runtime, which splits the program's command line into words.
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    if (IsTerminalControl(c) || c == '\t' || c == '\n') {
      AppendHex(quoted, c);
    } else {
      quoted += c;
    }
  }
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  if (word.find_first_of("\"%") == std::string_view::npos) return quoted;
  // cmd.exe, which reads the line first, would end the quotes at the \" or expand a %NAME%:
  // each character that it acts on goes behind a caret, which it removes.
  std::string escaped;
  for (char c : quoted) {
    if (std::string_view("()%!^\"<>&|").find(c) != std::string_view::npos) escaped += '^';
    escaped += c;
  }
  return escaped;
}

}  // namespace brackwen
