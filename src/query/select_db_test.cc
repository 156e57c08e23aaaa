// Statements built from a real catalog through the question-and-answer layer, then run on each
// driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "datasource/catalog.h"
#include "db_fixture.h"
#include "query/mapping.h"
#include "query/select.h"
#include "test_catalog.h"

namespace brackwen {
namespace {

// Answers each list question with the line of a wanted column, found by the question's subject
// as the unattended front end finds it, so the answers do not depend on the driver's order of
// tables and columns. The editor hands its text back unchanged.
class AnsweringUi : public ScriptedUi {
 public:
  std::deque<ColumnRef> wanted;

  Choice ChooseItem(const Subject& subject, std::string_view title,
                    const std::vector<std::string>& lines) override {
    events.push_back(
        {.kind = "choose", .caption = std::string(title), .subject = subject, .lines = lines});
    if (wanted.empty()) throw Unanswered("no wanted column for " + std::string(title));
    ColumnRef want = wanted.front();
    wanted.pop_front();
    for (std::size_t i = 0; i < subject.candidates.size(); ++i) {
      const ColumnRef& offered = subject.candidates[i];
      if (offered.table == want.table && offered.column == want.column) {
        return {Choice::kChosen, i};
      }
    }
    throw Unanswered(want.table + "." + want.column + " is not offered for " + std::string(title));
  }

  std::optional<std::string> EditText(const Subject& subject, std::string_view title,
                                      std::string_view text, std::size_t limit) override {
    edits.push_back(std::string(text));
    return ScriptedUi::EditText(subject, title, text, limit);
  }
};

class SelectOnDatabase : public DatabaseTest {
 protected:
  // Reads the catalog, maps `attributes` (target first) and builds the statement.
  std::string Build(const AttributeTable& attributes) {
    ReadCatalog(run, odbc, catalog);
    MapAttributes(run, attributes, catalog, mapping);
    return BuildSelect(run, attributes, catalog, mapping, odbc.IdentifierQuote);
  }
  std::vector<std::vector<std::string>> Rows(const std::string& statement) {
    std::vector<std::vector<std::string>> rows;
    EXPECT_TRUE(Query(statement, rows));
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  AnsweringUi answers;
  RunState run{answers};
  Catalog catalog;
  ColumnMapping mapping;
};

// cases is the main table. lab joins visits, which joins cases, through the key questions;
// weight's table is joined already; notes is joined on the same-named id, once proposed.
TEST_P(SelectOnDatabase, JoinsThroughTheKeyQuestionsReturnTheRows) {
  ASSERT_TRUE(Execute({
      "CREATE TABLE cases (id INTEGER, outcome VARCHAR(10))",
      "CREATE TABLE visits (id INTEGER, case_id INTEGER, weight INTEGER)",
      "CREATE TABLE lab (lab_id INTEGER, visit_id INTEGER, result VARCHAR(10))",
      "CREATE TABLE notes (id INTEGER, note VARCHAR(20))",
      "INSERT INTO cases VALUES (1, 'yes'), (2, 'no')",
      "INSERT INTO visits VALUES (10, 1, 70), (20, 2, 80), (30, 2, 90)",
      "INSERT INTO lab VALUES (100, 10, 'pos'), (200, 20, 'neg'), (300, 99, 'lost')",
      "INSERT INTO notes VALUES (1, 'first'), (2, 'second')",
  }));
  ASSERT_TRUE(Connect());
  answers.wanted = {{"lab", "visit_id"}, {"visits", "id"}, {"visits", "case_id"}, {"cases", "id"}};
  answers.yes_no = {true, true};  // notes.id as the key; then see the statement
  AttributeTable attributes = MakeAttributes({"outcome", "result", "weight", "note"}, 1);

  const std::string statement = Build(attributes);
  EXPECT_TRUE(answers.wanted.empty());
  EXPECT_TRUE(answers.yes_no.empty());
  const auto asks = answers.Of("ask");
  ASSERT_EQ(asks.size(), 2u);
  EXPECT_EQ(asks[0].text, "Can id be used as\nthe key column for notes?");
  // The statement went through the editor, so its "   AND" lines now start with a tab.
  EXPECT_EQ(statement.find("   AND"), std::string::npos);
  EXPECT_NE(statement.find("\n\tAND\n"), std::string::npos);
  EXPECT_NE(statement.find("\t" + Quote("lab") + "." + Quote("visit_id") + " = " + Quote("visits") +
                           "." + Quote("id")),
            std::string::npos)
      << statement;

  EXPECT_EQ(Rows(statement), (std::vector<std::vector<std::string>>{
                                 {"no", "neg", "80", "second"},
                                 {"yes", "pos", "70", "first"},
                             }))
      << statement;
}

// Names that hold the driver's own quote character stay names.
TEST_P(SelectOnDatabase, NamesHoldingTheQuoteCharacterStayNames) {
  const std::string q(1, Driver() == "mariadb" ? '`' : '"');
  const std::string table = "od" + q + "d";
  const std::string column = "va" + q + "l";
  ASSERT_TRUE(Execute({
      "CREATE TABLE " + Quote(table) + " (" + Quote(column) + " INTEGER, cls VARCHAR(5))",
      "INSERT INTO " + Quote(table) + " VALUES (7, 'a'), (8, 'b')",
  }));
  ASSERT_TRUE(Connect());
  answers.yes_no = {false};
  AttributeTable attributes = MakeAttributes({"cls", column}, 1);

  const std::string statement = Build(attributes);
  EXPECT_EQ(statement, "SELECT\n\t" + Quote("cls") + ",\n\t" + Quote(column) + "\nFROM\n\t" +
                           Quote(table) + ";");
  EXPECT_EQ(Rows(statement), (std::vector<std::vector<std::string>>{{"a", "7"}, {"b", "8"}}));
}

BRACKWEN_ALL_DATABASES(SelectOnDatabase);

}  // namespace
}  // namespace brackwen
