/*
 * Checks the wording of the numbered errors and the course of a run through ReportError. Each test
 * makes its own ScriptedUi, which records the boxes and takes its answers from `yes_no`, and a
 * RunState on top of it. The texts are compared whole, line breaks included, so a change of
 * wording in the messages has to be made here too.
 */
#include "diag/report.h"

#include <gtest/gtest.h>

#include "diag/fatal.h"
#include "scripted_ui.h"

namespace brackwen {
namespace {

TEST(ReportError, PrefixFollowsTheStep) {
  ScriptedUi ui;
  RunState run(ui);
  run.CurrentFilePath = "iris.names";
  run.PositionCount = 7;
  EXPECT_EQ(FormatError(run, 5, "colour", ""),
            "Line 7 of `iris.names':\nmultiple attributes with name `colour'\n");
  run.CurrentStep = 3;
  EXPECT_EQ(FormatError(run, 4, "colour", "blau"),
            "Record 7:\nbad value of `blau' for attribute `colour'\n");
  EXPECT_EQ(FormatError(run, 9, "n", "2"),
            "Record 7:\ntoo many values for attribute `n' (max 2)\n");
  // Step 4 goes back to lines of the file; only step 3 counts records.
  run.CurrentStep = 4;
  EXPECT_EQ(FormatError(run, 22, "t", ""),
            "Line 7 of `iris.names':\ntarget attribute `t' cannot be computed (:=): it needs a "
            "type\n");
  EXPECT_EQ(FormatError(run, 0, "", ""), "cannot open file iris.names\n");
  EXPECT_EQ(FormatError(run, 8, "", ""), "unable to allocate sufficient memory\n");
  EXPECT_EQ(FormatError(run, 30, "", ""), "");
  // No text belongs to code 7, so the prefix stands alone.
  EXPECT_EQ(FormatError(run, 7, "x", "y"), "Line 7 of `iris.names':\n");
}

TEST(ReportError, NamesAndValuesShowTheirControlCharacters) {
  using namespace std::string_literals;
  ScriptedUi ui;
  RunState run(ui);
  run.CurrentFilePath = "odd\x1b.names";
  run.PositionCount = 2;
  // The s suffix keeps the NUL inside the name, where a plain literal would end.
  EXPECT_EQ(FormatError(run, 3, "col\0our"s, "\x1b]0;owned\x07\x1b[2J"),
            "Line 2 of `odd\\x1b.names':\n"
            "attribute `col\\x00our' has only one value `\\x1b]0;owned\\x07\\x1b[2J'\n");
  run.CurrentStep = 3;
  EXPECT_EQ(FormatError(run, 4, "c", "1\t5\x7f"),
            "Record 2:\nbad value of `1\\x095\\x7f' for attribute `c'\n");
  // Bytes that are no UTF-8, and a character that turns the text round.
  EXPECT_EQ(FormatError(run, 4, "c\xe2\x80\xae", "\xff\xfe"),
            "Record 2:\nbad value of `\\xff\\xfe' for attribute `c\\u202e'\n");
}

TEST(ReportError, FatalCodesShowTheirBoxAndEndTheRun) {
  // The same five codes as in IsFatalError.
  for (unsigned code : {0u, 8u, 10u, 11u, 13u}) {
    ScriptedUi ui;
    RunState run(ui);
    EXPECT_THROW(ReportError(run, code, "a", ""), FatalExit) << code;
    ASSERT_EQ(ui.events.size(), 1u) << code;
    EXPECT_EQ(ui.events[0].caption, "Error");
    EXPECT_EQ(ui.events[0].icon, Icon::kError);
    EXPECT_EQ(run.ErrorCount, 0) << code;
  }
}

TEST(ReportError, TenthErrorAsksAndYesSilencesTheRest) {
  ScriptedUi ui;
  RunState run(ui);
  ui.yes_no = {true};
  // Calls 1 to 10 show a box each, the tenth also asks, and calls 11 and 12 return silently, so
  // the count stays at 10.
  for (int i = 0; i < 12; ++i) ReportError(run, 4, "a", "b");
  EXPECT_EQ(run.ErrorCount, 10);
  ASSERT_EQ(ui.events.size(), 11u);  // ten boxes, then the question
  EXPECT_EQ(ui.events[10].kind, "ask");
  EXPECT_EQ(ui.events[10].caption, "Error Limit");
  EXPECT_EQ(ui.events[10].text, "Error message limit reached.\nDo you wish to continue?");
  EXPECT_EQ(ui.events[10].subject.topic, Topic::kErrorLimit);
  // Silent now: a fatal code ends the run without a box.
  EXPECT_THROW(ReportError(run, 11, "t", ""), FatalExit);
  EXPECT_EQ(ui.events.size(), 11u);
}

TEST(ReportError, NoAtTheLimitEndsTheRun) {
  ScriptedUi ui;
  RunState run(ui);
  ui.yes_no = {false};
  // Nine errors pass without a question; the tenth, below, asks and gets No.
  for (int i = 0; i < 9; ++i) ReportError(run, 19, "zz", "");
  EXPECT_THROW(ReportError(run, 19, "zz", ""), FatalExit);
}

}  // namespace
}  // namespace brackwen
