/*
 * Writes a list of words as one command line for a POSIX shell or for cmd.exe. A word of plain
 * characters stays bare and any other is quoted by the rules of the shell. QuoteCommand asks
 * UnprintableReason about each word before it quotes it and gives up at the first problem;
 * CommandText then falls back to a readable text that says it cannot be typed.
 */
#include "diag/shell_quote.h"

#include "diag/visible_text.h"

namespace brackwen {
namespace {

bool IsPlainShellCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-+=:,./@%").find(c) != std::string_view::npos;
}

bool IsPlainCmdCharacter(char c) {
  // Unlike the POSIX set, this one has the backslash, common in Windows paths, and lacks %, which
  // cmd.exe expands.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-+=:,./\\@").find(c) != std::string_view::npos;
}

// The characters that cmd.exe acts on outside quotes.
constexpr std::string_view CMD_SPECIAL = "()%!^\"<>&|";

}  // namespace

std::string ShellQuote(std::string_view word) {
  return CommandShell() == UserShell::kCmd ? CmdQuote(word) : PosixShellQuote(word);
}

std::string PosixShellQuote(std::string_view word) {
  // An empty word needs quotes, or it would vanish from the line.
  bool plain = !word.empty();
  for (char c : word) plain = plain && IsPlainShellCharacter(c);
  if (plain) return std::string(word);
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so they are closed, \' follows, and they open
      // again: it's becomes 'it'\''s'.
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
    // Backslashes are held back until the next character is known, as they are special only before
    // a quote. There n of them become 2n + 1: a\"b turns into "a\\\"b". Before anything else they
    // stay n.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  if (word.find('"') == std::string_view::npos) return quoted;
  // cmd.exe, which reads the line first, would end the quotes at the \": each character that it
  // acts on goes behind a caret, which it removes, so that it sees no quotes at all.
  std::string escaped;
  // For a"b the quoted form "a\"b" becomes ^"a\^"b^".
  for (char c : quoted) {
    if (CMD_SPECIAL.find(c) != std::string_view::npos) escaped += '^';
    escaped += c;
  }
  return escaped;
}

std::string UnprintableReason(std::string_view word, UserShell shell) {
  for (std::size_t i = 0; i < word.size();) {
    const TextPiece piece = NextPiece(word, i);
    if (piece.kind != TextPiece::kPlain) {
      return "`" + VisibleText(word) + "' holds a character that cannot be shown (" +
             VisibleText(word.substr(i, piece.length)) + ")";
    }
    i += piece.length;
  }
  if (shell == UserShell::kCmd) {
    const std::size_t at = word.find_first_of("%!");
    if (at != std::string_view::npos) {
      return "`" + VisibleText(word) + "' holds a " + word[at] +
             ", which cmd.exe reads as part of a variable's name in a way that no quoting "
             "undoes everywhere";
    }
  }
  return "";
}

PrintedCommand QuoteCommand(const std::vector<std::string>& words, UserShell shell) {
  PrintedCommand command;
  for (const std::string& word : words) {
    command.problem = UnprintableReason(word, shell);
    if (!command.problem.empty()) {
      // Drops the words already joined, so that a problem never comes with half a command.
      command.line.clear();
      return command;
    }
    if (!command.line.empty()) command.line += ' ';
    command.line += shell == UserShell::kCmd ? CmdQuote(word) : PosixShellQuote(word);
  }
  return command;
}

PrintedCommand QuoteCommand(const std::vector<std::string>& words) {
  return QuoteCommand(words, CommandShell());
}

std::string CommandText(const std::vector<std::string>& words) {
  PrintedCommand command = QuoteCommand(words);
  if (command.problem.empty()) return command.line;
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty()) text += ' ';
    text += VisibleText(word);
  }
  return text + " (which cannot be typed as shown)";
}

}  // namespace brackwen
