/*
 * Writes map and join answers as command-line options, quoting each value as a single shell word.
 */
#include "ui/option_answers.h"

namespace brackwen {
namespace {

bool IsPlainShellCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-+=:,./@%").find(c) != std::string_view::npos;
}

}  // namespace

std::string ShellQuote(std::string_view word) {
  // An empty word must be quoted as '', or the shell would drop it.
  bool plain = !word.empty();
  for (char c : word) plain = plain && IsPlainShellCharacter(c);
  if (plain) return std::string(word);
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string MapOption(const ColumnAnswer& map) {
  return "--map " + ShellQuote(map.attribute + "=" + map.column_text);
}

std::string JoinOption(const JoinAnswer& join) {
  return "--join " +
         ShellQuote(join.table + "." + join.key + "=" + join.other_table + "." + join.other_column);
}

}  // namespace brackwen
