/*
 * Tests the mapping from the bottom up: the name comparison, the choice for one attribute, the
 * dialog loop, then MapAttributes over a whole attribute table. A ScriptedUi supplies the answers
 * queued in `choices` and `yes_no` and records each call as an event, so a test can check both the
 * column returned and what the user was shown. An empty event list proves that a column was
 * settled without a question. Expected columns are ColumnList indices, counted from 1 through the
 * tables in the order MakeCatalog gets them.
 */
#include "query/mapping.h"

#include <gtest/gtest.h>

#include "diag/fatal.h"
#include "scripted_ui.h"
#include "test_catalog.h"

namespace brackwen {
namespace {

// `index` is the line's position in the list shown, from 0, and not a column index.
Choice Pick(std::size_t index) { return {Choice::kChosen, index}; }

// Each row passes the column first, as the substitutions work in one direction only.
// "sepal_length" fails against "sepal.length" because "_" stands for a space and only "#" stands
// for a point. The bytes 0xC9 and 0xE9 lie 0x20 apart, just like a capital and its small letter,
// so they show that folding stops at "a" to "z".
TEST(NamesMatch, Table) {
  static const struct {
    const char* column;
    const char* attribute;
    bool match;
  } kCases[] = {
      {"sepal_width", "SEPAL_WIDTH", true},
      {"SEPAL#LENGTH", "sepal.length", true},
      {"Sepal.Length", "sepal.length", true},
      {"sepal_length", "sepal.length", false},
      {"SEPAL_LENGTH", "sepal length", true},
      {"a.b", "a#b", false},  // "#" stands for "." only in the column
      {"a b", "a_b", false},  // "_" stands for a space only in the column
      {"a#b", "a#b", true},
      {"a_b", "a_b", true},
      {"price", "price ", false},  // length decides first
      {"price ", "price", false},
      {"", "", true},
      {"", "a", false},
      {"x1", "X1", true},
      {"[a]", "[A]", true},
      {"@", "`", false},  // neighbours of the letters do not fold
      {"{", "[", false},
      {"\xc9t\xc9", "\xe9t\xe9", false},  // bytes above 127 compare as they are
      {"\xc9T\xc9", "\xc9t\xc9", true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(NamesMatch(c.column, c.attribute), c.match)
        << "column '" << c.column << "' attribute '" << c.attribute << "'";
  }
}

// Cases holds columns 1 to 4 and Visits 5 to 7. "price" matches 2, 3 and 6 once case is folded,
// which gives two matches in one table and one in the other.
class ChooseColumnTest : public ::testing::Test {
 protected:
  ScriptedUi ui;
  RunState run{ui};
  // Two tables, so every line names its table.
  Catalog catalog = MakeCatalog(
      {{"Cases", {"Id", "Price", "PRICE", "Outcome"}}, {"Visits", {"CaseId", "price", "Weight"}}});
};

// A single match wins whatever the main table is: "weight" lies in table 2 while table 1 is
// preferred, and "outcome" the other way round.
TEST_F(ChooseColumnTest, OneMatchAnywhereIsTakenSilently) {
  EXPECT_EQ(ChooseColumn(run, catalog, 1, "weight"), 7);
  EXPECT_EQ(ChooseColumn(run, catalog, 2, "outcome"), 4);
  EXPECT_EQ(ChooseColumn(run, catalog, 0, "OUTCOME"), 4);
  EXPECT_TRUE(ui.events.empty());
}

TEST_F(ChooseColumnTest, LastMatchInMainTableIsTakenSilently) {
  EXPECT_EQ(ChooseColumn(run, catalog, 1, "price"), 3);  // PRICE comes after Price
  EXPECT_EQ(ChooseColumn(run, catalog, 2, "price"), 6);
  EXPECT_TRUE(ui.events.empty());
}

TEST_F(ChooseColumnTest, SeveralMatchesOutsideMainTableAreAsked) {
  // The lines stand for columns 2, 3 and 6, so the pick of index 2 returns 6.
  ui.choices = {Pick(2)};
  // No table is preferred while the target attribute is mapped.
  EXPECT_EQ(ChooseColumn(run, catalog, 0, "price"), 6);
  // One box with the prompt, then one list; a valid pick ends the loop at once.
  ASSERT_EQ(ui.events.size(), 2u);
  EXPECT_EQ(ui.events[0].kind, "tell");
  EXPECT_EQ(ui.events[0].caption, "User Input Needed");
  EXPECT_EQ(ui.events[0].text, "Select field [table] for price");
  EXPECT_EQ(ui.events[0].icon, Icon::kWarning);
  EXPECT_EQ(ui.events[0].subject.topic, Topic::kColumnChoice);
  const ScriptedUi::Event& list = ui.events[1];
  EXPECT_EQ(list.caption, "price = ?");
  EXPECT_EQ(list.lines,
            (std::vector<std::string>{"Price [Cases]", "PRICE [Cases]", "price [Visits]"}));
  EXPECT_EQ(list.subject.topic, Topic::kColumnChoice);
  EXPECT_EQ(list.subject.attribute, "price");
  ASSERT_EQ(list.subject.candidates.size(), 3u);
  EXPECT_EQ(list.subject.candidates[2].table, "Visits");
  EXPECT_EQ(list.subject.candidates[2].column, "price");
}

// With no match the list holds all seven columns in ColumnList order, so index 0 is column 1.
TEST_F(ChooseColumnTest, NoMatchOffersEveryColumn) {
  ui.choices = {Pick(0)};
  EXPECT_EQ(ChooseColumn(run, catalog, 1, "colour"), 1);
  ASSERT_EQ(ui.Of("choose").size(), 1u);
  EXPECT_EQ(
      ui.Of("choose")[0].lines,
      (std::vector<std::string>{"Id [Cases]", "Price [Cases]", "PRICE [Cases]", "Outcome [Cases]",
                                "CaseId [Visits]", "price [Visits]", "Weight [Visits]"}));
}

// With a single table both the "[table]" in the prompt and the table after each column name are
// left out.
TEST(ChooseColumn, OneTableShowsColumnNamesOnly) {
  ScriptedUi ui;
  RunState run(ui);
  Catalog catalog = MakeCatalog({{"iris", {"a", "b"}}});
  ui.choices = {Pick(1)};
  EXPECT_EQ(ChooseColumn(run, catalog, 1, "class"), 2);
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"User Input Needed: Select field for class"}));
  EXPECT_EQ(ui.Of("choose")[0].lines, (std::vector<std::string>{"a", "b"}));
}

// The column takes 1000 of the 1023 characters and " [" two more, so 21 of the table's 1023 remain
// and the closing bracket is cut off. The first table is there because a catalog with one table
// would add no table name to the line.
TEST(AskColumn, LongLinesAreCutButTheSubjectKeepsTheNames) {
  ScriptedUi ui;
  RunState run(ui);
  const std::string column(1000, 'c');
  const std::string table(1023, 't');
  Catalog catalog = MakeCatalog({{"a", {"x"}}, {table, {column}}});
  ui.choices = {Pick(0)};
  EXPECT_EQ(AskColumn(run, catalog, {2}, "p", "t", Subject{.topic = Topic::kColumnChoice}), 2);
  const ScriptedUi::Event list = ui.Of("choose")[0];
  EXPECT_EQ(list.lines[0], column + " [" + std::string(LINE_LIMIT - column.size() - 2, 't'));
  EXPECT_EQ(list.subject.candidates[0].table, table);
  EXPECT_EQ(list.subject.candidates[0].column, column);
}

// The candidates 3 and 1 are deliberately not in ascending order: index 1 must return column 1,
// which shows that the pick is looked up in the candidate list.
class AskColumnTest : public ::testing::Test {
 protected:
  int Ask() {
    return AskColumn(run, catalog, {3, 1}, "Select field [table] for x", "x = ?",
                     Subject{.topic = Topic::kColumnChoice, .attribute = "x"});
  }
  ScriptedUi ui;
  RunState run{ui};
  Catalog catalog = MakeCatalog({{"T", {"a", "b"}}, {"U", {"c"}}});
};

// Three answers fail in turn: no selection, a cancel followed by "no" to stopping, and index 7 in
// a list of two lines. Each leads to the "Selection Problem" box and a new list, and the fourth
// answer returns column 1. The "User Input Needed" box appears once, since it is shown before the
// loop.
TEST_F(AskColumnTest, AsksAgainUntilALineIsChosen) {
  ui.choices = {{Choice::kNoSelection}, {Choice::kCancelled}, Pick(7), Pick(1)};
  ui.yes_no = {false};
  EXPECT_EQ(Ask(), 1);
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{
                               "User Input Needed: Select field [table] for x",
                               "Selection Problem: No selection made -- please try again",
                               "No Selection Made: Would you like to stop now?",
                               "Selection Problem: No selection made -- please try again",
                               "Selection Problem: No selection made -- please try again",
                           }));
  EXPECT_EQ(ui.Of("choose").size(), 4u);
  const ScriptedUi::Event stop = ui.Of("ask")[0];
  // The stop question has its own topic but keeps the attribute of the question it interrupts.
  EXPECT_EQ(stop.subject.topic, Topic::kStopSelecting);
  EXPECT_EQ(stop.subject.attribute, "x");
  EXPECT_EQ(stop.icon, Icon::kNone);
}

TEST_F(AskColumnTest, StoppingEndsTheRunWithoutAMessage) {
  ui.choices = {{Choice::kCancelled}};
  ui.yes_no = {true};
  try {
    Ask();
    FAIL() << "no FatalExit";
  } catch (const FatalExit& e) {
    EXPECT_EQ(e.status(), 1);
  }
  // The yes/no question is the last event, so nothing was shown between the answer and the exit.
  EXPECT_EQ(ui.events.back().kind, "ask");
}

// Table A has columns 1 to 3 and B has 4 to 7. "class" matches 2 and 5, and index 1 picks 5, which
// makes B the main table. "size" then takes 6 over 3, "colour" takes 7, and "shade" gets column 1
// by index 0 of the full list.
TEST(MapAttributes, TargetFirstThenMainTableIsPreferred) {
  ScriptedUi ui;
  RunState run(ui);
  Catalog catalog =
      MakeCatalog({{"A", {"id", "class", "size"}}, {"B", {"id", "class", "size", "colour"}}});
  AttributeTable attributes = MakeAttributes({"size", "colour", "class", "shade"}, 3);
  // The target's two matches are asked even though neither table is preferred yet; then
  // "size" is settled by MainTable, "colour" by its one match, "shade" by the full list.
  ui.choices = {Pick(1), Pick(0)};
  ColumnMapping mapping;
  MapAttributes(run, attributes, catalog, mapping);
  EXPECT_EQ(mapping.MainTable, 2);
  EXPECT_EQ(mapping.AttributeColumn, (std::vector<int>{0, 6, 7, 5, 1}));
  // Two lists only, the target's first although "class" is the third attribute.
  const auto lists = ui.Of("choose");
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0].subject.attribute, "class");
  EXPECT_EQ(lists[0].lines, (std::vector<std::string>{"class [A]", "class [B]"}));
  EXPECT_EQ(lists[1].subject.attribute, "shade");
  EXPECT_EQ(lists[1].lines.size(), 7u);
}

TEST(MapAttributes, GivenColumnsWinOverTheNames) {
  ScriptedUi ui;
  RunState run(ui);
  Catalog catalog =
      MakeCatalog({{"A", {"id", "class", "size"}}, {"B", {"id", "class", "size", "colour"}}});
  AttributeTable attributes = MakeAttributes({"size", "colour", "class", "shade"}, 3);
  // The target's table becomes MainTable, so "size" is settled in A; "colour" takes A.id over
  // its one match; "shade", which matches nothing, needs no question.
  ColumnMapping mapping;
  // Slot 0 is unused, and the 0 in slot 1 leaves "size" to its name. The given column 2 for
  // "class" lies in A, so of the matches 3 and 6 "size" takes 3.
  MapAttributes(run, attributes, catalog, mapping, {0, 0, 1, 2, 7});
  EXPECT_EQ(mapping.MainTable, 1);
  EXPECT_EQ(mapping.AttributeColumn, (std::vector<int>{0, 3, 1, 2, 7}));
  EXPECT_TRUE(ui.events.empty());
}

TEST(MapAttributes, QuestionsNameTheMainTable) {
  ScriptedUi ui;
  RunState run(ui);
  Catalog catalog = MakeCatalog({{"A", {"x"}}, {"B", {"y"}}});
  // "q" is the target and is asked first: index 1 of the full list is B's column, so B is the main
  // table when "p" is asked.
  ui.choices = {Pick(1), Pick(0)};
  ColumnMapping mapping;
  MapAttributes(run, MakeAttributes({"p", "q"}, 2), catalog, mapping);
  const auto lists = ui.Of("choose");
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0].subject.main_table, "");  // the target's question: no main table yet
  EXPECT_EQ(lists[1].subject.main_table, "B");
}

}  // namespace
}  // namespace brackwen
