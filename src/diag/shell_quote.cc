#include "diag/shell_quote.h"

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

}  // namespace

std::string ShellQuote(std::string_view word) {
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
        static const char* const kHex = "0123456789abcdef";
        const unsigned char u = static_cast<unsigned char>(c);
        quoted += "\\x";
        quoted += kHex[u >> 4];
        quoted += kHex[u & 15];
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

}  // namespace brackwen
