/*
 * Checks the terminal's texts and the parsing of typed answers against literal expected strings,
 * mostly as tables of cases run in a loop. The window tests go through WindowLines with and
 * without colour sequences, at several widths and in each phase of a query. The reply tests cover
 * answers near a boundary, such as "yep", "3a" or a number of 26 digits. The last test follows a
 * text from the edit field to the editor's file and back.
 */
#include "frontend/terminal/terminal_text.h"

#include <gtest/gtest.h>

#include "ui/edit_field.h"

namespace brackwen {
namespace {

// Fields not named in the braces keep their defaults. The count row is therefore empty at step 0,
// yet reads "0 records" at step 3, where no phase and no rows are set.
TEST(TerminalText, WindowWithoutColourMarksTheSteps) {
  EXPECT_EQ(WindowLines({.step = 0}, false, 60),
            (std::vector<std::string>{
                "Brackwen 1.01a   data import utility",
                "  [>] Step 1: Locate names file",
                "  [ ] Step 2: Select data source name (DSN)",
                "  [ ] Step 3: Locate attributes in data source",
                "  [ ] Step 4: Read and store data",
                "",
                std::string(59, '-'),
            }));
  std::vector<std::string> running = WindowLines({.step = 3, .records = 0}, false, 60);
  EXPECT_EQ(running[3], "  [x] Step 3: Locate attributes in data source");
  EXPECT_EQ(running[4], "  [>] Step 4: Read and store data");
  EXPECT_EQ(running[5], "      0 records   0:00");
  std::vector<std::string> done =
      WindowLines({.step = 4, .records = 2500, .seconds = 2}, false, 60);
  EXPECT_EQ(done[4], "  [x] Step 4: Read and store data");
  EXPECT_EQ(done[5], "      2500 records   1250 records/s   0:02");
}

// 65 seconds since sending show as 1:05. While the statement waits, its own time takes the place
// of the record count, and a cancellation is added behind either form. 100 columns are wide enough
// that nothing is cut.
TEST(TerminalText, CountLineWhileTheQueryRuns) {
  const struct {
    WindowView view;
    const char* line;
  } cases[] = {
      {{.step = 3, .phase = QueryPhase::kSent, .query_seconds = 65}, "      running query 1:05"},
      {{.step = 3, .phase = QueryPhase::kSent, .query_seconds = 3, .cancelling = true},
       "      running query 0:03   cancelling\u2026"},
      {{.step = 3, .records = 1000, .seconds = 2, .phase = QueryPhase::kReading},
       "      1000 records   500 records/s   0:02"},
      {{.step = 3,
        .records = 1000,
        .seconds = 2,
        .phase = QueryPhase::kReading,
        .cancelling = true},
       "      1000 records   500 records/s   0:02   cancelling\u2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowLines(c.view, false, 100)[5], c.line) << c.line;
}

// The blanks before a step's mark and between the two parts of the title stay outside the colour
// sequences, so the expected strings have the codes behind them.
TEST(TerminalText, WindowColoursCurrentBlueAndComingGrey) {
  std::vector<std::string> lines = WindowLines({.step = 1}, true, 80);
  EXPECT_EQ(lines[1], "  [x] Step 1: Locate names file");  // done: the normal colour
  EXPECT_EQ(lines[2], "  \033[1;34m[>] Step 2: Select data source name (DSN)\033[0m");
  EXPECT_EQ(lines[3], "  \033[90m[ ] Step 3: Locate attributes in data source\033[0m");
  EXPECT_EQ(lines[0], "\033[1mBrackwen 1.01a\033[0m   \033[31mdata import utility\033[0m");
}

TEST(TerminalText, WindowLinesFitANarrowTerminal) {
  // Without colour, each byte of these rows is one visible character, so size() measures the
  // width: 20 columns allow 19.
  for (const std::string& line :
       WindowLines({.step = 4, .records = 123456789, .seconds = 4000}, false, 20)) {
    EXPECT_LE(line.size(), 19u) << line;
  }
  // Cutting never splits a colour sequence.
  std::vector<std::string> coloured = WindowLines({.step = 2}, true, 12);
  // 12 columns allow 11 characters. The two blanks leave 9, which "[>] Step " fills exactly; the
  // colour codes are not counted, and the reset still follows the cut text.
  EXPECT_EQ(coloured[3], "  \033[1;34m[>] Step \033[0m");
}

// The time drops fractions of a second, so 12.5 shows as 0:12, while the rate is rounded: 1000000
// / 3725 is about 268.5 and gives 268.
TEST(TerminalText, CountAndElapsed) {
  const struct {
    long records;
    double seconds;
    const char* text;
  } cases[] = {
      {0, 0, "0 records   0:00"},
      {0, 12.5, "0 records   0:12"},
      {1000, 0.0001, "1000 records   0:00"},  // no time yet: no rate
      {3000, 1.5, "3000 records   2000 records/s   0:01"},
      {1000000, 3725, "1000000 records   268 records/s   1:02:05"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CountText(c.records, c.seconds), c.text) << c.records << " " << c.seconds;
  }
}

// Anything that merely resembles a yes, such as "yep", "1" or "y n", has to come back as kUnclear,
// so that the question is asked again instead of being taken as consent.
TEST(TerminalText, OnlyAnExplicitYesConsents) {
  const struct {
    const char* line;
    YesNoReply reply;
  } cases[] = {
      {"y", YesNoReply::kYes},       {"YES", YesNoReply::kYes},     {" Yes \r", YesNoReply::kYes},
      {"", YesNoReply::kDefault},    {"n", YesNoReply::kNo},        {"No", YesNoReply::kNo},
      {"?", YesNoReply::kHelp},      {"yep", YesNoReply::kUnclear}, {"1", YesNoReply::kUnclear},
      {"y n", YesNoReply::kUnclear},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseYesNo(c.line), c.reply) << '"' << c.line << '"';
}

// "0" is still a number here, because the parser does not know the list; the caller checks the
// range. "3a" and "quit" are search text, since only a whole answer of digits or a lone "q" has
// its special meaning.
TEST(TerminalText, ListReplies) {
  const struct {
    const char* line;
    ListReply::Kind kind;
    std::size_t number;
    const char* text;
  } cases[] = {
      {"", ListReply::kEmpty, 0, ""},    {"   ", ListReply::kEmpty, 0, ""},
      {"3", ListReply::kNumber, 3, ""},  {" 12 ", ListReply::kNumber, 12, ""},
      {"0", ListReply::kNumber, 0, ""},  {"q", ListReply::kCancel, 0, ""},
      {"Q", ListReply::kCancel, 0, ""},  {"?", ListReply::kHelp, 0, ""},
      {"*", ListReply::kAll, 0, ""},     {"price", ListReply::kText, 0, "price"},
      {"3a", ListReply::kText, 0, "3a"}, {"quit", ListReply::kText, 0, "quit"},
  };
  for (const auto& c : cases) {
    ListReply reply = ParseListReply(c.line);
    EXPECT_EQ(reply.kind, c.kind) << '"' << c.line << '"';
    EXPECT_EQ(reply.number, c.number) << '"' << c.line << '"';
    EXPECT_EQ(reply.text, c.text) << '"' << c.line << '"';
  }
  // A number too long for any list must not wrap round into one.
  ListReply huge = ParseListReply("99999999999999999999999999");
  EXPECT_EQ(huge.kind, ListReply::kNumber);
  // Only a lower bound is checked, because the value at which the number is held depends on the
  // width of size_t.
  EXPECT_GT(huge.number, 1000000000u);
}

// A key with nothing behind its "=" counts as well, as in "pwd=". The paths contain the same
// letters but no "=" after them, so they may go into the history.
TEST(TerminalText, AnswersThatMayHoldAPassword) {
  const struct {
    const char* typed;
    bool holds;
  } cases[] = {
      {"DSN=shop;UID=ann;PWD=x", true},  {"Driver=PostgreSQL;Password = x", true},
      {"dsn=shop;pwd=", true},           {"DSN=shop;UID=ann", false},
      {"data/pwd_files/shop.db", false},  // a path, not a key
      {"/home/ann/passwords.db", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HoldsPassword(c.typed), c.holds) << c.typed;
}

// In "iris.n\xc3\xa1mes" the accented letter differs from its capital in a byte outside A to Z, so
// it matches in neither mode. "x.names.names" passes only if the star can give up its first,
// shorter match.
TEST(TerminalText, FilePatterns) {
  const struct {
    const char* name;
    const char* pattern;
    bool matches;
    bool ignoring_case;  // the answer where file names ignore case
  } patterns[] = {
      {"iris.names", "*.names", true, true},
      {"iris.names.bak", "*.names", false, false},
      {".names", "*.names", true, true},
      {"iris.NAMES", "*.names", false, true},
      {"SHOP.Names", "*.names", false, true},
      {"iris.n\xc3\xa1mes", "*.n\xc3\x81mes", false, false},  // only ASCII letters fold
      {"anything", "*", true, true},
      {"a.db", "?.db", true, true},
      {"ab.db", "?.db", false, false},
      {"x.names.names", "*.names", true, true},
  };
  for (const auto& p : patterns) {
    EXPECT_EQ(MatchesPattern(p.name, p.pattern), p.matches) << p.name << " " << p.pattern;
    EXPECT_EQ(MatchesPattern(p.name, p.pattern, true), p.ignoring_case)
        << p.name << " " << p.pattern << " ignoring case";
  }
}

// The field ends its lines with two characters and the editor's file with one. The text here has
// 43 characters in the file and 4 line ends, so its length in the field is 47.
TEST(TerminalText, EditorFileRoundTrip) {
  const std::string field = "SELECT\r\n        a,\r\n        b\r\nFROM\r\n        t;";
  const std::string file = FieldToEditorText(field);
  EXPECT_EQ(file, "SELECT\n        a,\n        b\nFROM\n        t;");
  // The line feed that editors add at the end is taken off; one that was there stays.
  EXPECT_EQ(TextFromEditorFile(file + "\n", file), file);
  EXPECT_EQ(TextFromEditorFile(file, file), file);
  EXPECT_EQ(TextFromEditorFile("x\n\n", "x\n"), "x\n\n");
  EXPECT_EQ(TextFromEditorFile("x\r\n", "x"), "x");
  // Every line end counts two characters, as in the editor field, whichever the editor wrote.
  EXPECT_EQ(FieldLength(FieldToEditorText(file)), field.size());
  EXPECT_EQ(FieldLength(FieldToEditorText(field)), field.size());
}

}  // namespace
}  // namespace brackwen
