/*
 * Checks the two conversions between a statement and the editor's text, then the editing step that
 * joins them. The conversions are tested as plain functions on literal texts. EditStatement runs
 * against a scripted front end, whose `edits` supply the user's answers in order and which records
 * what it was shown, so a test can compare both the text offered and the statement left
 * afterwards.
 */
#include "query/editor.h"

#include <gtest/gtest.h>

#include "scripted_ui.h"

namespace brackwen {
namespace {

TEST(StatementText, RoundTripTurnsTheAndLinesIntoATab) {
  const std::string statement =
      "SELECT\n\t\"A\".\"x\",\n\t\"C\".\"y\"\nFROM\n\t\"A\",\n\t\"B\",\n\t\"C\"\n"
      "WHERE\n\t\"B\".\"k\" = \"A\".\"k\"\n   AND\n\t\"C\".\"j\" = \"B\".\"j\";";
  const std::string display = StatementToDisplay(statement);
  EXPECT_EQ(display,
            "SELECT\r\n        \"A\".\"x\",\r\n        \"C\".\"y\"\r\nFROM\r\n        \"A\",\r\n"
            "        \"B\",\r\n        \"C\"\r\nWHERE\r\n        \"B\".\"k\" = \"A\".\"k\"\r\n"
            "   AND\r\n        \"C\".\"j\" = \"B\".\"j\";");
  // The way back is not an exact inverse: the three spaces before AND come back as one tab,
  // because a run of spaces of whatever length at the start of a later line becomes a single tab.
  EXPECT_EQ(DisplayToStatement(display),
            "SELECT\n\t\"A\".\"x\",\n\t\"C\".\"y\"\nFROM\n\t\"A\",\n\t\"B\",\n\t\"C\"\n"
            "WHERE\n\t\"B\".\"k\" = \"A\".\"k\"\n\tAND\n\t\"C\".\"j\" = \"B\".\"j\";");
}

TEST(StatementText, DisplayToStatementTable) {
  static const struct {
    const char* display;
    const char* statement;
  } kCases[] = {
      {"", ""},
      {"a\r\n b", "a\n\tb"},
      {"a\r\n          b  c", "a\n\tb  c"},  // spaces inside a line stay
      {"  a\r\nb", "  a\nb"},                // so do those that start the first line
      {"a\tb", "a\tb"},                      // a pasted tab stays
      {"a\r\n\tb", "a\n\tb"},
      {"a\n  b\nc", "a\n\tb\nc"},  // bare line feeds stay line feeds
      {"a\r\r\nb", "a\r\nb"},      // of two carriage returns the second stays
      {"a\rb", "ab"},
      {"a;\r", "a;"},
      {"a\r\n", "a\n"},
      {"a\r\n   ", "a\n\t"},
      {"a\r\n \r\n b", "a\n\t\n\tb"},
  };
  // Traced for the last row: the first line feed and its space give "\n\t", the next carriage
  // return is dropped, and the second line feed with its space gives "\n\t" again, so a line of
  // blanks keeps its tab.
  for (const auto& c : kCases) {
    EXPECT_EQ(DisplayToStatement(c.display), c.statement) << "display: '" << c.display << "'";
  }
  EXPECT_EQ(StatementToDisplay("a\tb\t\nc"), "a        b        \r\nc");  // whatever the column
}

// Records the limit that the editor was given.
class LimitUi : public ScriptedUi {
 public:
  std::optional<std::string> EditText(const Subject& subject, std::string_view title,
                                      std::string_view text, std::size_t limit) override {
    limits.push_back(limit);
    return ScriptedUi::EditText(subject, title, text, limit);
  }
  std::vector<std::size_t> limits;
};

TEST(EditStatement, OkReplacesAndCancelKeeps) {
  LimitUi ui;
  RunState run(ui);
  std::string statement = "SELECT\n\t\"a\"\nFROM\n\t\"t\";";
  // One answer for each EditStatement call below: Cancel, a changed text, and OK on an emptied
  // editor. The last differs from Cancel, since an optional that holds "" still replaces the
  // statement.
  ui.edits = {std::nullopt, "SELECT b\r\n  FROM t;", ""};

  EditStatement(run, statement);
  EXPECT_EQ(statement, "SELECT\n\t\"a\"\nFROM\n\t\"t\";");
  const auto edit = ui.Of("edit")[0];
  EXPECT_EQ(edit.caption, "SQL SELECT Statement");
  EXPECT_EQ(edit.text, "SELECT\r\n        \"a\"\r\nFROM\r\n        \"t\";");
  EXPECT_EQ(edit.subject.topic, Topic::kEditStatement);
  EXPECT_EQ(ui.limits, std::vector<std::size_t>{EDIT_LIMIT});

  EditStatement(run, statement);
  EXPECT_EQ(statement, "SELECT b\n\tFROM t;");
  EditStatement(run, statement);
  EXPECT_EQ(statement, "");
}

TEST(EditStatement, StatementTooLongForTheEditorStaysAsBuilt) {
  ScriptedUi ui;
  RunState run(ui);
  // The tab grows to eight spaces, so the display form is exactly EDIT_LIMIT long, the longest
  // that is still opened.
  std::string fits(EDIT_LIMIT - 8, 'x');
  fits += '\t';
  ui.edits = {std::optional<std::string>("ok")};
  EditStatement(run, fits);
  EXPECT_EQ(fits, "ok");

  // The statement itself has 32766 characters, within the limit, but its display form has 32764 +
  // 4 = 32768. The limit is measured on the display form.
  std::string too_long(EDIT_LIMIT - 3, 'x');
  too_long += "\n\n";  // two characters each in the editor
  const std::string before = too_long;
  EditStatement(run, too_long);
  EXPECT_EQ(too_long, before);
  // The one edit recorded is that of `fits`; the long statement never reached the editor.
  EXPECT_EQ(ui.Of("edit").size(), 1u);
  EXPECT_EQ(ui.Messages().back(),
            "SQL Statement: The SQL statement is too long for the editor\nand will be run as it "
            "was built.");
}

}  // namespace
}  // namespace brackwen
