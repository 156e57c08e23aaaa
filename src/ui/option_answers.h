// The answers that command-line options give in advance, and how an option is written for the
// shell. Shared by the command line, the answering layer and the query builder.
#ifndef BRACKWEN_UI_OPTION_ANSWERS_H_
#define BRACKWEN_UI_OPTION_ANSWERS_H_

#include <string>
#include <string_view>

namespace brackwen {

// --map ATTR=COLUMN or --map ATTR=TABLE.COLUMN. Without a point the text is a column name; with
// one, a column of that table is meant when there is one, else the whole text is the column.
struct ColumnAnswer {
  std::string attribute;
  std::string column_text;
};

// --join TABLE.KEY=OTHER.COLUMN: how TABLE is joined.
struct JoinAnswer {
  std::string table;
  std::string key;
  std::string other_table;
  std::string other_column;
};

// `word` as one word for a POSIX shell: unchanged when it holds only characters that no shell
// reads specially, else between single quotes, each ' inside written as '\''. A word with a
// control character that a terminal acts on (an escape, say) is written in the $'...' form of
// bash, zsh and ksh instead, those characters as \xHH, so that printing it changes nothing.
std::string ShellQuote(std::string_view word);

// The options as a user types them, each value quoted for the shell: "--map 'birth date=dob'".
std::string MapOption(const ColumnAnswer& map);
std::string JoinOption(const JoinAnswer& join);

}  // namespace brackwen

#endif  // BRACKWEN_UI_OPTION_ANSWERS_H_
