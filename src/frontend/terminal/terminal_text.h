// The texts of the terminal front end and the reading of what the user types: pure functions,
// so that they can be tested without a terminal.
#ifndef BRACKWEN_FRONTEND_TERMINAL_TERMINAL_TEXT_H_
#define BRACKWEN_FRONTEND_TERMINAL_TERMINAL_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ui/list_search.h"
#include "ui/query_status.h"

namespace brackwen {

// The terminal's colours and emphasis (Select Graphic Rendition sequences).
inline constexpr const char* SGR_RESET = "\033[0m";
inline constexpr const char* SGR_BOLD = "\033[1m";
inline constexpr const char* SGR_REVERSE = "\033[7m";
inline constexpr const char* SGR_RED = "\033[31m";
inline constexpr const char* SGR_BLUE = "\033[1;34m";
inline constexpr const char* SGR_GREY = "\033[90m";

// Rows of the window at the top of the screen: the title, the four steps, the record count
// and a rule under them.
inline constexpr int WINDOW_ROWS = 7;

struct WindowView {
  int step = 0;        // CurrentStep: 0 to 3 while the import runs, 4 when all rows are written
  long records = 0;    // records written, shown from step 3 on
  double seconds = 0;  // time since the first row
  QueryPhase phase = QueryPhase::kNone;
  double query_seconds = 0;  // time since the statement was sent, while no row has come
  bool cancelling = false;   // the user asked to stop, and the run has not acted on it yet
};

// The WINDOW_ROWS lines of the window, each cut to `columns` - 1 visible characters, with
// colour sequences when `color` is set. Steps done carry a done mark, the current step a
// marker and blue, steps to come are grey; the count line is empty before step 3, and says
// "running query" with its time while the statement has given no row.
std::vector<std::string> WindowLines(const WindowView& view, bool color, int columns);

// "%d records", then the rate and the time elapsed: "12000 records   8000 records/s   0:01".
// The rate is left out while nothing has been written or no time has passed.
std::string CountText(long records, double seconds);

// `line` as the user meant it: without the blanks around it, nor a carriage return at its end.
std::string_view Trimmed(std::string_view line);

enum class YesNoReply { kYes, kNo, kDefault, kHelp, kUnclear };

// "y" or "yes" (any case) consents, "n" or "no" refuses, an empty line takes the question's
// default (KeysOf), "?" asks for help.
YesNoReply ParseYesNo(std::string_view line);

// What the user typed at a list of numbered lines.
struct ListReply {
  enum Kind {
    kNumber,  // a line by its number (`number`, from 1; not checked against the list)
    kEmpty,   // Enter alone: confirming without a choice
    kCancel,  // "q"
    kHelp,    // "?"
    kAll,     // "*": show the whole list again
    kText,    // anything else: `text`, to find lines by
  };
  Kind kind = kEmpty;
  std::size_t number = 0;
  std::string text;
};

ListReply ParseListReply(std::string_view line);

// Whether a typed answer may hold a password: a connection string's PWD= or PASSWORD= (any
// case, blanks before the "=").
bool HoldsPassword(std::string_view typed);

// Whether a file name matches a pattern of the file dialog ("*.names", "*"): "*" stands for
// any run of characters, "?" for one. With `ignore_case`, as a system whose file names ignore
// case compares them (FileNamesIgnoreCase), ASCII capitals and small letters are alike.
bool MatchesPattern(std::string_view name, std::string_view pattern, bool ignore_case = false);

// The text read back from the editor's file. Most editors end the last line with a line feed;
// one that the original text did not have is taken off again.
std::string TextFromEditorFile(std::string_view file, std::string_view original);

}  // namespace brackwen

#endif  // BRACKWEN_FRONTEND_TERMINAL_TERMINAL_TEXT_H_
