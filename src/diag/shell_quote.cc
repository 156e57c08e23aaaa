#include "diag/shell_quote.h"

#include "diag/visible_text.h"
#include "platform/platform.h"

namespace brackwen {
namespace {

bool IsPlainShellCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-+=:,./@%").find(c) != std::string_view::npos;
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
  bool visible = true;
  for (std::size_t i = 0; i < word.size();) {
    const TextPiece piece = NextPiece(word, i);
    plain = plain && piece.length == 1 && IsPlainShellCharacter(word[i]);
    visible = visible && piece.kind == TextPiece::kPlain;
    i += piece.length;
  }
  if (plain) return std::string(word);
  if (!visible) {
    // Between plain quotes an escape character would reach the terminal as it is and act on
    // it, and a line break would break the line; the shell's $'...' form writes the bytes of
    // every such character as \xHH and gives them back.
    std::string quoted = "$'";
    for (std::size_t i = 0; i < word.size();) {
      const TextPiece piece = NextPiece(word, i);
      for (std::size_t k = i; k < i + piece.length; ++k) {
        if (piece.kind != TextPiece::kPlain) {
          AppendHex(quoted, word[k]);
        } else {
          if (word[k] == '\'' || word[k] == '\\') quoted += '\\';
          quoted += word[k];
        }
      }
      i += piece.length;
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
  for (std::size_t i = 0; i < word.size();) {
    const TextPiece piece = NextPiece(word, i);
    const std::string_view text = word.substr(i, piece.length);
    i += piece.length;
    if (text == "\\") {
      ++backslashes;
      continue;
    }
    quoted.append(text == "\"" ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += piece.kind == TextPiece::kPlain ? std::string(text) : VisibleText(text);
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
