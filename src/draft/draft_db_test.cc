// Drafts from real tables on each driver: the SQL types that the drivers report, the values read
// byte for byte, the database's count of distinct values, joins and statements.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "datasource/catalog.h"
#include "db_fixture.h"
#include "diag/fatal.h"
#include "draft/draft.h"

namespace brackwen {
namespace {

constexpr int ROWS = 25;

class DraftOnDatabase : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped()) return;
    // MariaDB gives a TIMESTAMP column defaults of its own; DATETIME is the plain kind there.
    const std::string stamp = Driver() == "mariadb" ? "DATETIME" : "TIMESTAMP";
    std::string rows;
    for (int i = 1; i <= ROWS; ++i) {
      const std::string day = (i < 10 ? "0" : "") + std::to_string(i);
      const std::string reply = i % 5 == 0 ? "NULL" : i % 5 == 1 ? "''" : i % 2 ? "'Yes'" : "'yes'";
      rows += std::string(i == 1 ? "" : ", ") + "(" + std::to_string(i) + ", " +
              std::to_string(i % 2 + 1) + ", " + (i % 3 == 0 ? "0.5" : "2") + ", " + reply + ", '" +
              (i % 2 ? "1.5" : "2") + "', '2024-01-" + day + "', '10:" + day + ":00', '2024-01-" +
              day + " 03:04:05', 'c" + std::to_string(i) + "', 'n" + std::to_string(i % 22) + "')";
    }
    ASSERT_TRUE(Execute(
        {"CREATE TABLE visits (id INTEGER, arm INTEGER, dose DECIMAL(6,2), "
         "reply VARCHAR(10), num_text VARCHAR(10), seen DATE, at_time TIME, "
         "stamp " +
             stamp + ", code VARCHAR(10), note VARCHAR(10))",
         "INSERT INTO visits VALUES " + rows, "CREATE TABLE arms (arm INTEGER, title VARCHAR(20))",
         "INSERT INTO arms VALUES (1, 'placebo'), (2, 'drug, 5 mg.')"}));
    ASSERT_TRUE(Connect());
  }

  Draft Run(DraftRequest request) {
    catalog = Catalog{};
    try {
      if (!request.statement) ReadCatalog(run, odbc, catalog);
      return DraftNames(run, odbc, request.statement ? nullptr : &catalog, request);
    } catch (const FatalExit&) {
      ADD_FAILURE() << "the draft ended:\n" << ::testing::PrintToString(ui.Messages());
      return {};
    }
  }

  // Each attribute as "name: type | why".
  static std::map<std::string, std::string> Types(const Draft& draft) {
    std::map<std::string, std::string> types;
    for (const DraftedAttribute& a : draft.attributes) {
      types[a.name] = TypeText(a.type) + " | " + a.type.why;
    }
    return types;
  }

  Catalog catalog;
};

TEST_P(DraftOnDatabase, TypesFromSqlTypesAndValues) {
  const Draft draft = Run({.tables = {"visits"}});
  std::map<std::string, std::string> types = Types(draft);
  // What the SQL type decides: only the type, whose name each driver gives its own way.
  for (const char* name : {"id", "dose", "seen", "at_time", "stamp"}) {
    types[name] = types[name].substr(0, types[name].find(" | "));
  }
  EXPECT_EQ(types,
            (std::map<std::string, std::string>{
                {"id", "continuous"},
                {"arm", "1, 2 | 2 distinct values in 25 rows"},
                {"dose", "continuous"},
                // Compared byte for byte, where MariaDB's SELECT DISTINCT would not.
                {"reply", "yes, Yes | 2 distinct values in 25 rows"},
                {"num_text", "continuous | every value a number (SQL type " +
                                 SqlTypeName(draft.attributes[4].description.sql_type) + ")"},
                {"seen", "date"},
                {"at_time", "time"},
                {"stamp", "timestamp"},
                {"code", "label | all 25 values different"},
                // The target, which cannot be ignored.
                {"note",
                 "discrete 22 | 22 distinct values in 25 rows; a target is never ignore: set N to "
                 "the number of its classes"},
            }));
  EXPECT_EQ(draft.attributes[draft.target].name, "note");
  EXPECT_EQ(draft.source, "table visits (25 rows)");
  EXPECT_EQ(draft.attributes[5].description.kind, ColumnKind::kDate);
  // Nothing in the names leads the import astray.
  EXPECT_TRUE(draft.maps.empty());
}

TEST_P(DraftOnDatabase, JoinedTablesAreReadAsTheImportJoinsThem) {
  const Draft draft = Run({.tables = {"visits", "arms"},
                           .joins = {{"arms", "arm", "visits", "arm"}},
                           .target = "title"});
  EXPECT_EQ(draft.source, "tables visits and arms, joined (25 rows)");
  // The key that brings visits into an import from arms, the target's table.
  EXPECT_EQ(draft.left_out, std::vector<std::string>{"visits.arm"});
  EXPECT_EQ(draft.attributes.size(), 11u);
  EXPECT_EQ(draft.attributes[draft.target].name, "title");
  // In the order the join gives, which is the database's choice.
  const DraftedType& title = draft.attributes[draft.target].type;
  EXPECT_EQ(title.kind, DraftedType::kList);
  EXPECT_EQ(std::set<std::string>(title.values.begin(), title.values.end()),
            (std::set<std::string>{"drug, 5 mg.", "placebo"}));
  // The import starts from the target's table, so the join turns round.
  ASSERT_EQ(draft.joins.size(), 1u);
  EXPECT_EQ(JoinOption(draft.joins[0]), "--join visits.arm=arms.arm");
  // `arm' is the main table's, where the import looks first.
  EXPECT_TRUE(draft.maps.empty());

  // Each alone: every column, each table's rows.
  const Draft alone = Run({.tables = {"visits", "arms"}});
  EXPECT_EQ(alone.source, "tables visits and arms, each read alone (25 rows, 2 rows)");
  EXPECT_TRUE(alone.tables_alone);
  EXPECT_EQ(alone.attributes.size(), 12u);
  EXPECT_EQ(alone.attributes[10].name, "arms.arm");
  EXPECT_EQ(Types(alone)["title"], "placebo, drug\\, 5 mg\\. | 2 distinct values in 2 rows");
}

TEST_P(DraftOnDatabase, StatementColumnsAreCountedThroughTheStatement) {
  const Draft draft = Run({.statement = "SELECT code, note FROM visits WHERE id <= 21;\n"});
  EXPECT_EQ(draft.source, "the statement (21 rows)");
  EXPECT_EQ(Types(draft), (std::map<std::string, std::string>{
                              {"code", "label | all 21 values different"},
                              {"note",
                               "discrete 21 | all 21 values different; a target is never "
                               "label: set N to the number of its classes"}}));
  // Columns that only the case of their names tells apart cannot be counted by name.
  const Draft twice = Run({.statement = "SELECT code, code AS " + Quote("CODE") + " FROM visits"});
  // The target is "discrete N" all the same, N the values that were read.
  EXPECT_EQ(Types(twice), (std::map<std::string, std::string>{
                              {"code", "ignore | more than 20 distinct values in 25 rows"},
                              {"CODE",
                               "discrete 25 | more than 20 distinct values in 25 rows; a "
                               "target is never ignore: set N to the number of its "
                               "classes"}}));
}

BRACKWEN_ALL_DATABASES(DraftOnDatabase);

}  // namespace
}  // namespace brackwen
