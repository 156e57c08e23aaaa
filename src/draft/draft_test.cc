#include "draft/draft.h"

#include <gtest/gtest.h>

#include "diag/fatal.h"
#include "query/given_names.h"
#include "scripted_ui.h"
#include "test_catalog.h"

namespace brackwen {
namespace {

// The names that --join gives are checked by the same rules whether an import or a draft meets
// them, before either reads a row: one message, the same suggestion, the same visible names.
class GivenNamesTest : public ::testing::Test {
 protected:
  // The messages that the import's check of `joins` shows, and its exit status.
  std::vector<std::string> Import(const std::vector<ColumnAnswer>& maps,
                                  const std::vector<JoinAnswer>& joins) {
    ScriptedUi ui;
    RunState run(ui);
    try {
      CheckGivenNames(run, "shop.names", MakeAttributes({"cost", "status"}, 2), catalog, maps,
                      joins);
      ADD_FAILURE() << "no usage error";
    } catch (const FatalExit& exit) {
      EXPECT_EQ(exit.status(), 2);
    }
    return ui.Messages();
  }

  std::vector<std::string> Draft(const DraftRequest& request) {
    ScriptedUi ui;
    RunState run(ui);
    OdbcHandles odbc;  // never connected: the names are checked before anything is read
    try {
      DraftNames(run, odbc, &catalog, request);
      ADD_FAILURE() << "no usage error";
    } catch (const FatalExit& exit) {
      EXPECT_EQ(exit.status(), 2);
    }
    return ui.Messages();
  }

  // A bell in a table's name, as a hostile or careless schema may hold.
  Catalog catalog = MakeCatalog(
      {{"orders\a", {"id", "note", "item_id"}}, {"items", {"id", "price"}}, {"empty", {}}});
};

TEST_F(GivenNamesTest, JoinsAreCheckedAlikeByTheImportAndTheDraft) {
  const struct {
    JoinAnswer join;
    const char* problem;
  } kCases[] = {
      {{"orders", "item_id", "items", "id"},
       "no table `orders' in the data source (did you mean `orders\\x07'?)"},
      // The closest column of the table, or else of every table, as TABLE.COLUMN.
      {{"items", "id", "orders\a", "itm_id"},
       "no column `itm_id' in table orders\\x07 (did you mean `orders\\x07.item_id'?)"},
      {{"orders\a", "price", "items", "id"},
       "no column `price' in table orders\\x07 (did you mean `items.price'?)"},
      {{"items", "id", "items", "price"}, "a table cannot be joined to itself"},
  };
  for (const auto& c : kCases) {
    const std::vector<std::string> expected = {"Command Line: " + JoinOption(c.join) + ": " +
                                               c.problem};
    EXPECT_EQ(Import({}, {c.join}), expected) << c.problem;
    EXPECT_EQ(Draft({.tables = {"orders\a", "items"}, .joins = {c.join}}), expected) << c.problem;
  }
}

TEST_F(GivenNamesTest, TablesMapsAndTargetsSuggestAlike) {
  EXPECT_EQ(Import({{"cost", "orders.note"}}, {}),
            std::vector<std::string>{"Command Line: --map cost=orders.note: no table `orders' in "
                                     "the data source (did you mean `orders\\x07'?)"});
  EXPECT_EQ(Draft({.tables = {"orders", "empty"}}),
            (std::vector<std::string>{"Command Line: no table `orders' in the data source (did "
                                      "you mean `orders\\x07'?)\ntable empty has no columns"}));
  EXPECT_EQ(Draft({.tables = {"orders\a"}, .target = "nte"}),
            std::vector<std::string>{"Command Line: --target nte: no column `nte' among the "
                                     "columns drafted (did you mean `note'?)"});
}

}  // namespace
}  // namespace brackwen
