#include "query/editor.h"

namespace brackwen {

std::string StatementToDisplay(std::string_view statement) {
  std::string display;
  display.reserve(statement.size());
  for (char c : statement) {
    if (c == '\t') {
      display.append(8, ' ');
    } else if (c == '\n') {
      display += "\r\n";
    } else {
      display += c;
    }
  }
  return display;
}

std::string DisplayToStatement(std::string_view display) {
  std::string statement;
  statement.reserve(display.size());
  const std::size_t n = display.size();
  std::size_t i = 0;
  while (i < n) {
    if (display[i] == '\r' && ++i == n) break;
    if (display[i] == '\n' && i + 1 < n && display[i + 1] == ' ') {
      statement += "\n\t";
      for (++i; i < n && display[i] == ' ';) ++i;
    } else {
      statement += display[i++];
    }
  }
  return statement;
}

void EditStatement(RunState& run, std::string& statement) {
  std::string display = StatementToDisplay(statement);
  if (display.size() > EDIT_LIMIT) {
    run.ui.Tell(Subject{}, "SQL Statement",
                "The SQL statement is too long for the editor\nand will be run as it was built.",
                Icon::kInformation);
    return;
  }
  // The front end keeps the text within the limit; whatever it hands back is taken whole, since
  // cutting it here would lose the user's text without a word.
  std::optional<std::string> edited = run.ui.EditText(Subject{.topic = Topic::kEditStatement},
                                                      "SQL SELECT Statement", display, EDIT_LIMIT);
  if (edited) statement = DisplayToStatement(*edited);
}

}  // namespace brackwen
