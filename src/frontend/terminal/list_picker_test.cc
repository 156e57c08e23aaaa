#include "frontend/terminal/list_picker.h"

#include <gtest/gtest.h>

namespace brackwen {
namespace {

// Two tables; the main table (orders) comes second in the catalog.
const std::vector<std::string> LINES = {"id [customers]",    "name [customers]",
                                        "Naïve [customers]", "id [orders]",
                                        "amount [orders]",   "customer_id [orders]"};
const std::vector<std::string> TYPES = {"INTEGER", "VARCHAR", "TEXT", "INTEGER", "REAL", "INTEGER"};
const std::vector<bool> MAIN = {false, false, false, true, true, true};

std::vector<std::size_t> Shown(ListPicker& picker) {
  std::vector<std::size_t> shown;
  picker.MoveToFirst();
  for (std::size_t k = 0; k < picker.ShownCount(); ++k) {
    shown.push_back(*picker.Highlighted());
    picker.Move(1);
  }
  picker.MoveToFirst();
  return shown;
}

TEST(ListPicker, FilterNarrowsOnNamesWithTheMainTableFirst) {
  ListPicker picker(LINES, TYPES, MAIN);
  const struct {
    const char* filter;
    std::vector<std::size_t> shown;
  } cases[] = {
      {"", {3, 4, 5, 0, 1, 2}},  // every line, the main table's first
      {"ID", {3, 5, 0}},         // capitals and small letters alike
      {"cu", {5}},               // not the "[customers]" of every customers line
      {"NAÏ", {2}},              // beyond ASCII
      {"2", {1}},                // the number of a line
      {"zzz", {}},
  };
  for (const auto& c : cases) {
    picker.SetFilter(c.filter);
    EXPECT_EQ(Shown(picker), c.shown) << c.filter;
  }
}

TEST(ListPicker, HighlightMovesWithinTheShownLines) {
  ListPicker picker(LINES, TYPES, MAIN);
  EXPECT_EQ(picker.Highlighted(), std::nullopt);  // Enter alone chooses nothing
  picker.Move(-1);                                // the first move lands on the first line
  EXPECT_EQ(picker.Highlighted(), 3u);
  picker.Move(-1);  // stops at the top
  EXPECT_EQ(picker.Highlighted(), 3u);
  picker.Move(2);
  EXPECT_EQ(picker.Highlighted(), 5u);
  picker.MoveToLast();
  EXPECT_EQ(picker.Highlighted(), 2u);
  picker.SetFilter("id");  // a new filter starts at its first line
  EXPECT_EQ(picker.Highlighted(), 3u);
  picker.SetFilter("");
  EXPECT_EQ(picker.Highlighted(), std::nullopt);
  picker.SetFilter("nothing");
  picker.Move(1);
  EXPECT_EQ(picker.Highlighted(), std::nullopt);
}

TEST(ListPicker, ScreenScrollsToTheHighlightAndFitsTheWidth) {
  std::vector<std::string> lines;
  std::vector<std::string> types;
  for (int i = 1; i <= 300; ++i) {
    lines.push_back("column_" + std::to_string(i));
    types.push_back(i % 2 ? "INTEGER" : "VARCHAR(20)");
  }
  ListPicker picker(lines, types, {});
  std::vector<std::string> rows = picker.ScreenRows("c = ?", 6, 40, false);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "c = ?  300 of 300",
                      "Filter: ",
                      "    1  column_1   INTEGER",
                      "    2  column_2   VARCHAR(20)",
                      "    3  column_3   INTEGER",
                      "Number (1-300) or part of a name, Up/Do",
                  }));
  picker.Move(1);
  EXPECT_EQ(picker.ScreenRows("c = ?", 6, 40, false)[2], ">   1  column_1   INTEGER");
  picker.Move(4);  // below the three rows: the list scrolls by what it must
  rows = picker.ScreenRows("c = ?", 6, 40, false);
  EXPECT_EQ(rows[2], "    3  column_3   INTEGER");
  EXPECT_EQ(rows[4], ">   5  column_5   INTEGER");
  picker.Move(-3);  // back up to line 2: it becomes the first row
  rows = picker.ScreenRows("c = ?", 6, 40, false);
  EXPECT_EQ(rows[2], ">   2  column_2   VARCHAR(20)");

  picker.SetFilter("column_29");
  rows = picker.ScreenRows("c = ?", 6, 40, true);
  EXPECT_EQ(rows[0], "\033[1mc = ?\033[0m  11 of 300");
  EXPECT_EQ(rows[1], "Filter: column_29");
  EXPECT_EQ(rows[2], "\033[7m>  29  column_29    INTEGER\033[0m");
  EXPECT_EQ(rows[3], "  290  column_290   \033[90mVARCHAR(20)\033[0m");

  picker.SetFilter("x\x1b[2J");  // what is typed is shown, never obeyed
  rows = picker.ScreenRows("c = ?", 6, 40, false);
  EXPECT_EQ(rows[1], "Filter: x\\x1b[2J");
  EXPECT_EQ(rows[2], "  (no line holds \"x\\x1b[2J\")");
}

TEST(ListPicker, WideCharactersAreCutByTheirCells) {
  EXPECT_EQ(CutToWidth("表名前", 5), "表名");
  EXPECT_EQ(CutToWidth("abc", 5), "abc");
  EXPECT_EQ(CutToWidth("Naïve", 3), "Naï");
}

}  // namespace
}  // namespace brackwen
