/*
 * Tests ClosestName directly, and CheckGivenNames through a fixture that holds one catalog and one
 * attribute table. Each fixture test hands parsed --map and --join answers to Check and expects
 * either a vector of column indices with no UI event, or a FatalExit with the problems gathered in
 * one recorded message. The expected numbers are ColumnList indices, so they change when the
 * fixture's tables or columns are reordered.
 */
#include "query/given_names.h"

#include <gtest/gtest.h>

#include "diag/fatal.h"
#include "diag/shell_quote.h"
#include "scripted_ui.h"
#include "test_catalog.h"

namespace brackwen {
namespace {

// The short names pin the distance limit: "ix" reaches "id" with one replaced letter, while "x"
// would need two edits for "id" and gets nothing, as does the empty name.
TEST(ClosestName, CaseFirstThenSmallEdits) {
  const std::vector<std::string> names = {"name", "note", "segment", "Customer_ID", "id"};
  const struct {
    const char* name;
    std::optional<std::size_t> closest;
  } cases[] = {
      {"NAME", 0},        {"nmae", 0},  // a swap of neighbours is one edit
      {"nam", 0},         {"notes", 1}, {"segmnet", 2},           {"customer_id", 3},
      {"customerid", 3},  {"ix", 4},    {"nosuch", std::nullopt}, {"x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ClosestName(c.name, names), c.closest) << c.name;
}

class CheckGivenNamesTest : public ::testing::Test {
 protected:
  std::vector<int> Check(const std::vector<ColumnAnswer>& maps,
                         const std::vector<JoinAnswer>& joins = {}) {
    return CheckGivenNames(run, "shop.names", attributes, catalog, maps, joins);
  }
  ScriptedUi ui;
  RunState run{ui};
  // Columns are numbered from 1 through all tables: orders has 1 to 4, items 5 to 7, `s.t` 8 and
  // 9, `s` 10. The last two tables let the text s.t.a=b be split in two ways.
  Catalog catalog = MakeCatalog({{"orders", {"id", "price", "note", "item_id"}},
                                 {"items", {"id", "price", "price.net"}},
                                 {"s.t", {"a=b", "x\\"}},
                                 {"s", {"t.a=b"}}});
  AttributeTable attributes = MakeAttributes({"cost", "birth date", "status"}, 3);
};

TEST_F(CheckGivenNamesTest, MapNamesAColumnOrATableColumn) {
  const struct {
    const char* text;
    int column;
  } cases[] = {
      {"items.price", 6},
      {"orders.price", 2},
      {"note", 3},
      {"price.net", 7},        // no table "price": the whole text is the column
      {"items.price.net", 7},  // the table, then a column with a point in its name
      // A backslash before "." and "=" makes them part of a name.
      {"price\\.net", 7},
      {"s\\.t.a\\=b", 8},
      {"s.t\\.a\\=b", 10},
      {"s\\.t.x\\\\", 9},
      {"s.t.a=b", 10},  // read at the first point where a table has such a column
  };
  for (const auto& c : cases) {
    // Slot 0 belongs to no attribute and "birth date" is attribute 2, so only slot 2 of the four
    // is filled.
    EXPECT_EQ(Check({{"birth date", c.text}}), (std::vector<int>{0, 0, c.column, 0})) << c.text;
  }
  // Maps given out of attribute order land by attribute: cost takes items.id (5) and status takes
  // note (3). The valid join leaves no trace in the vector.
  EXPECT_EQ(
      Check({{"status", "note"}, {"cost", "items.id"}}, {{"items", "id", "orders", "item_id"}}),
      (std::vector<int>{0, 5, 0, 3}));
  EXPECT_TRUE(ui.events.empty());
}

// Problems come out maps first, then joins, each in the order given. A map with a wrong column
// still claims its attribute: cost=PRICE fails, yet cost=note is then told as a duplicate. A
// duplicate map gets that one line only, so the ambiguous `id` and the missing orders.net add no
// line of their own. One join can give two lines, as items.ID=orders.itemid does.
TEST_F(CheckGivenNamesTest, EveryNameThatDoesNotExistIsListedAtOnce) {
  try {
    Check({{"cots", "price.net"},
           {"birth date", "orders.nosuch"},
           {"status", "nosuch.note"},
           {"cost", "PRICE"},
           {"cost", "note"},
           {"birth date", "id"},
           {"birth date", "orders.net"}},
          {{"item", "id", "orders", "item_id"},
           {"items", "ID", "orders", "itemid"},
           {"items", "id", "orders", "item_id"},
           {"orders", "id", "orders", "item_id"}});
    FAIL() << "no FatalExit";
  } catch (const FatalExit& e) {
    EXPECT_EQ(e.status(), 2);
  }
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{
                "Command Line: "
                "--map cots=price.net: no attribute `cots' in shop.names (did you mean `cost'?)\n"
                "--map " +
                ShellQuote("birth date=orders.nosuch") +
                ": no column `nosuch' in table orders\n"
                "--map status=nosuch.note: no table `nosuch' in the data source\n"
                "--map cost=PRICE: no column `PRICE' in the data source "
                "(did you mean `orders.price'?)\n"
                "--map cost=note: attribute `cost' is already mapped by --map cost=PRICE\n"
                "--map " +
                ShellQuote("birth date=id") +
                ": attribute `birth date' is already mapped by "
                "--map " +
                ShellQuote("birth date=orders.nosuch") +
                "\n"
                "--map " +
                ShellQuote("birth date=orders.net") +
                ": attribute `birth date' is already mapped by "
                "--map " +
                ShellQuote("birth date=orders.nosuch") +
                "\n"
                "--join item.id=orders.item_id: no table `item' in the data source "
                "(did you mean `items'?)\n"
                "--join items.ID=orders.itemid: no column `ID' in table items "
                "(did you mean `items.id'?)\n"
                "--join items.ID=orders.itemid: no column `itemid' in table orders "
                "(did you mean `orders.item_id'?)\n"
                "--join items.id=orders.item_id: table items is already joined by "
                "--join items.ID=orders.itemid\n"
                "--join orders.id=orders.item_id: a table cannot be joined to itself"});
}

TEST_F(CheckGivenNamesTest, ColumnInSeveralTablesNeedsItsTable) {
  // `id` is column 1 (orders) and column 5 (items); the message lists the tables in catalog order.
  EXPECT_THROW(Check({{"cost", "id"}}), FatalExit);
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{"Command Line: --map cost=id: the column `id' is in several "
                                     "tables (orders, items): write TABLE.COLUMN"});
}

// No column of items (id, price, price.net) is close to `note`, so the suggestion comes from the
// search over all tables.
TEST_F(CheckGivenNamesTest, MissingColumnIsLookedForInOtherTablesToo) {
  EXPECT_THROW(Check({{"cost", "items.note"}}), FatalExit);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Command Line: --map cost=items.note: no "
                                                    "column `note' in table items (did you mean "
                                                    "`orders.note'?)"});
}

}  // namespace
}  // namespace brackwen
