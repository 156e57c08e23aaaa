/*
 * Runs ComposeSelect, BuildSelect and QuoteName on small catalogs made in memory and compares the
 * whole statement text, so a changed tab, line break or order of conditions shows up. A script
 * stands in for the user: yes_no, choices and edits are queued before the call, and the questions
 * asked are read back from the same object afterwards. Columns are passed as catalog-wide numbers
 * that start at 1 and run on from table to table; the first is the target and fixes the main
 * table. Picks depend on the list shown at that moment, so other candidates or another order
 * change what a script means.
 */
#include "query/select.h"

#include <gtest/gtest.h>

#include "diag/fatal.h"
#include "scripted_ui.h"
#include "test_catalog.h"

namespace brackwen {
namespace {

// Counts from 0: Pick(1) takes the second line of the list, whichever column stands there, not
// column 1 of the catalog.
Choice Pick(std::size_t index) { return {Choice::kChosen, index}; }

// Attributes named after their columns, the first the target, mapped to `columns`.
struct Mapped {
  // `columns` must not be empty, since front() decides the main table. With Cases(Id, Outcome) and
  // Visits(VisitId, CaseId, Weight), {2, 5} means Outcome and Weight, and the main table is that
  // of column 2, Cases.
  Mapped(const Catalog& catalog, const std::vector<int>& columns) {
    std::vector<std::string> names;
    for (int c : columns) names.push_back(catalog.ColumnName[c]);
    attributes = MakeAttributes(names, 1);
    // Attributes are numbered from 1, so slot 0 is filler: {2, 5} is stored as {0, 2, 5}, and
    // attribute 1 finds column 2.
    mapping.AttributeColumn.push_back(0);
    mapping.AttributeColumn.insert(mapping.AttributeColumn.end(), columns.begin(), columns.end());
    mapping.MainTable = catalog.ColumnTable[columns.front()];
  }
  AttributeTable attributes;
  ColumnMapping mapping;
};

// GoogleTest makes a new fixture for each test, so answers left over or events recorded in one
// test do not reach the next.
class ComposeSelectTest : public ::testing::Test {
 protected:
  std::string Compose(const Catalog& catalog, const std::vector<int>& columns, char quote = '"') {
    Mapped mapped(catalog, columns);
    return ComposeSelect(run, mapped.attributes, catalog, mapped.mapping, quote);
  }
  // `question` counts from 0 among the list questions only; prompts and yes/no questions in
  // between do not shift it. It must be below the number of lists asked, as nothing checks it
  // here.
  std::vector<std::string> Lines(std::size_t question) { return ui.Of("choose")[question].lines; }

  // Must stay declared before `run`, which is constructed with it: members are initialised in the
  // order of their declaration.
  ScriptedUi ui;
  RunState run{ui};
};

// Columns 1 and 2 belong to iris, so {2, 1} puts class before sepal: the order is that of the
// attributes, not of the catalog. The sepal of the other table does not make the name ambiguous,
// because that table is not in FROM.
TEST_F(ComposeSelectTest, SingleTableAsksNothingAndQualifiesNothing) {
  Catalog catalog = MakeCatalog({{"iris", {"sepal", "class"}}, {"other", {"sepal"}}});
  EXPECT_EQ(Compose(catalog, {2, 1}), "SELECT\n\t\"class\",\n\t\"sepal\"\nFROM\n\t\"iris\";");
  EXPECT_TRUE(ui.events.empty());
}

// Cases(Id, Outcome) is the main table; Visits(VisitId, CaseId, Weight) is joined on the key
// that the user picks.
TEST_F(ComposeSelectTest, KeyAndEqualityQuestionsJoinTheOtherTable) {
  // Numbers: Id 1, Outcome 2, VisitId 3, CaseId 4, Weight 5. The two tables share no column name,
  // so no key is proposed and the lists come at once.
  Catalog catalog =
      MakeCatalog({{"Cases", {"Id", "Outcome"}}, {"Visits", {"VisitId", "CaseId", "Weight"}}});
  // Weight is left out of the key list, which leaves VisitId and CaseId, so pick 1 is CaseId. The
  // equality list holds the columns of Cases, where pick 0 is Id.
  ui.choices = {Pick(1), Pick(0)};
  EXPECT_EQ(Compose(catalog, {2, 5}),
            "SELECT\n"
            "\t\"Cases\".\"Outcome\",\n"
            "\t\"Visits\".\"Weight\"\n"
            "FROM\n"
            "\t\"Cases\",\n"
            "\t\"Visits\"\n"
            "WHERE\n"
            "\t\"Visits\".\"CaseId\" = \"Cases\".\"Id\";");

  // AnsweringUi::Tell holds a prompt back by exactly this caption together with the warning icon,
  // so changing the caption would change when the prompt appears there, not just its text.
  EXPECT_EQ(ui.Messages(),
            (std::vector<std::string>{
                "User Input Needed: Please choose the column in Visits\nto use as the key for "
                "Weight",
                "User Input Needed: Please choose the column that\nmust be equal to CaseId"}));
  const auto lists = ui.Of("choose");
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0].caption, "Key for Visits?");
  EXPECT_EQ(lists[0].lines, (std::vector<std::string>{"VisitId [Visits]", "CaseId [Visits]"}));
  EXPECT_EQ(lists[0].subject.topic, Topic::kKeyColumn);
  EXPECT_EQ(lists[0].subject.table, "Visits");
  EXPECT_EQ(lists[0].subject.column, "Weight");
  EXPECT_EQ(lists[1].caption, "CaseId = ?");
  EXPECT_EQ(lists[1].lines, (std::vector<std::string>{"Id [Cases]", "Outcome [Cases]"}));
  EXPECT_EQ(lists[1].subject.topic, Topic::kEqualColumn);
  // The table stays Visits, the one being joined, although the candidates come from Cases.
  // AnsweringUi looks up the given join by this field for both questions.
  EXPECT_EQ(lists[1].subject.table, "Visits");
  EXPECT_EQ(lists[1].subject.column, "CaseId");
  for (const auto& list : lists) {
    EXPECT_EQ(list.subject.attribute, "Weight");  // whose column brought Visits in
    EXPECT_EQ(list.subject.main_table, "Cases");
  }
  ASSERT_EQ(lists[1].subject.candidates.size(), 2u);
  EXPECT_EQ(lists[1].subject.candidates[0].table, "Cases");
  EXPECT_EQ(lists[1].subject.candidates[0].column, "Id");
}

// M(Code, Id, Out); O(Id, Code, v, w). Proposals follow the main table's column order, not the
// other table's; after both are declined the key is asked once, for the first attribute in O.
TEST_F(ComposeSelectTest, DeclinedProposalsInIndexOrderThenOneChainPerTable) {
  Catalog catalog = MakeCatalog({{"M", {"Code", "Id", "Out"}}, {"O", {"Id", "Code", "v", "w"}}});
  // Declining a proposal does not remove its column from the lists: pick 1 is O's Code and pick 0
  // is M's Code, which together give the condition that was declined first. Joining O for v serves
  // w as well.
  ui.yes_no = {false, false};
  ui.choices = {Pick(1), Pick(0)};
  EXPECT_EQ(Compose(catalog, {3, 6, 7}),
            "SELECT\n\t\"M\".\"Out\",\n\t\"O\".\"v\",\n\t\"O\".\"w\"\nFROM\n\t\"M\",\n\t\"O\"\n"
            "WHERE\n\t\"O\".\"Code\" = \"M\".\"Code\";");

  const auto asks = ui.Of("ask");
  ASSERT_EQ(asks.size(), 2u);
  EXPECT_EQ(asks[0].caption, "User Input Needed");
  EXPECT_EQ(asks[0].text, "Can Code be used as\nthe key column for O?");
  EXPECT_EQ(asks[0].icon, Icon::kNone);
  EXPECT_EQ(asks[0].subject.topic, Topic::kKeyProposal);
  EXPECT_EQ(asks[0].subject.table, "O");
  EXPECT_EQ(asks[0].subject.column, "Code");
  EXPECT_EQ(asks[0].subject.attribute, "v");
  EXPECT_EQ(asks[0].subject.main_table, "M");
  // AnsweringUi::AskYesNo relies on this order, the main table's column first and the proposed key
  // second, both to match a given join and to record an accepted one.
  ASSERT_EQ(asks[0].subject.candidates.size(), 2u);
  EXPECT_EQ(asks[0].subject.candidates[0].table, "M");
  EXPECT_EQ(asks[0].subject.candidates[1].table, "O");
  EXPECT_EQ(asks[1].text, "Can Id be used as\nthe key column for O?");

  // The key candidates leave out v, the column that leads into O; w, a later attribute's
  // column, is offered. Same-named Code of M goes first among the equality candidates.
  EXPECT_EQ(Lines(0), (std::vector<std::string>{"Id [O]", "Code [O]", "w [O]"}));
  EXPECT_EQ(Lines(1), (std::vector<std::string>{"Code [M]", "Id [M]", "Out [M]"}));
  EXPECT_EQ(ui.Of("choose").size(), 2u);
}

// Id is the one name common to both tables (column 2 in M, 4 in O), so there is one proposal. Yes
// settles both sides of the condition at once.
TEST_F(ComposeSelectTest, AcceptedProposalIsTheCondition) {
  Catalog catalog = MakeCatalog({{"M", {"Out", "Id"}}, {"O", {"v", "Id"}}});
  ui.yes_no = {true};
  EXPECT_EQ(Compose(catalog, {1, 3}),
            "SELECT\n\t\"M\".\"Out\",\n\t\"O\".\"v\"\nFROM\n\t\"M\",\n\t\"O\"\n"
            "WHERE\n\t\"O\".\"Id\" = \"M\".\"Id\";");
  EXPECT_TRUE(ui.Of("choose").empty());
}

// The attribute is O's Id (column 3), the column that brings O in. M has an Id too, but the match
// leads to no question. The equality list is Out, Id, so pick 1 is M's Id.
TEST_F(ComposeSelectTest, TheAttributesOwnColumnIsNeverProposedNorOfferedAsKey) {
  Catalog catalog = MakeCatalog({{"M", {"Out", "Id"}}, {"O", {"Id", "v"}}});
  ui.choices = {Pick(0), Pick(1)};
  EXPECT_EQ(Compose(catalog, {1, 3}),
            "SELECT\n\t\"M\".\"Out\",\n\t\"O\".\"Id\"\nFROM\n\t\"M\",\n\t\"O\"\n"
            "WHERE\n\t\"O\".\"v\" = \"M\".\"Id\";");
  EXPECT_TRUE(ui.Of("ask").empty());
  EXPECT_EQ(Lines(0), (std::vector<std::string>{"v [O]"}));
}

// Cases(Id, Outcome), Visits(VisitId, CaseId, Ward), Lab(LabId, VisitId, Weight). Lab is joined
// first but comes last in FROM and WHERE; the chain runs on into Visits.
TEST_F(ComposeSelectTest, ChainGoesOnThroughAThirdTable) {
  Catalog catalog = MakeCatalog({{"Cases", {"Id", "Outcome"}},
                                 {"Visits", {"VisitId", "CaseId", "Ward"}},
                                 {"Lab", {"LabId", "VisitId", "Weight"}}});
  // Weight brings in Lab: key VisitId (pick 1), equal to Visits.VisitId (pick 0). Visits has no
  // condition yet, so it is asked about next: key CaseId (pick 0), equal to Cases.Id (pick 0). By
  // the time Ward has its turn, Visits is joined.
  ui.choices = {Pick(1), Pick(0), Pick(0), Pick(0)};
  EXPECT_EQ(Compose(catalog, {2, 8, 5}),
            "SELECT\n"
            "\t\"Cases\".\"Outcome\",\n"
            "\t\"Lab\".\"Weight\",\n"
            "\t\"Visits\".\"Ward\"\n"
            "FROM\n"
            "\t\"Cases\",\n"
            "\t\"Visits\",\n"
            "\t\"Lab\"\n"
            "WHERE\n"
            "\t\"Visits\".\"CaseId\" = \"Cases\".\"Id\"\n"
            "   AND\n"
            "\t\"Lab\".\"VisitId\" = \"Visits\".\"VisitId\";");
  const auto lists = ui.Of("choose");
  ASSERT_EQ(lists.size(), 4u);
  EXPECT_EQ(lists[1].lines,
            (std::vector<std::string>{"VisitId [Visits]", "Id [Cases]", "Outcome [Cases]",
                                      "CaseId [Visits]", "Ward [Visits]"}));
  // The equality column leads into Visits and is left out of its key candidates.
  EXPECT_EQ(ui.Messages()[2],
            "User Input Needed: Please choose the column in Visits\nto use as the key for VisitId");
  EXPECT_EQ(lists[2].caption, "Key for Visits?");
  EXPECT_EQ(lists[2].subject.column, "VisitId");
  EXPECT_EQ(lists[2].lines, (std::vector<std::string>{"CaseId [Visits]", "Ward [Visits]"}));
  // Every column outside Visits is offered, those of Lab included. No other table has a CaseId, so
  // nothing moves to the top and the order is that of the catalog.
  EXPECT_EQ(lists[3].lines,
            (std::vector<std::string>{"Id [Cases]", "Outcome [Cases]", "LabId [Lab]",
                                      "VisitId [Lab]", "Weight [Lab]"}));
}

TEST_F(ComposeSelectTest, ChainStopsAtAJoinedTable) {
  Catalog catalog = MakeCatalog({{"Cases", {"Id", "Outcome"}},
                                 {"Visits", {"VisitId", "CaseId", "Ward"}},
                                 {"Lab", {"LabId", "VisitId", "Weight"}}});
  // Ward comes first here, so picks 1 and 0 join Visits to Cases. Weight then joins Lab to
  // Visits.VisitId, and since Visits already has its condition, no third pair of questions
  // follows.
  ui.choices = {Pick(1), Pick(0), Pick(1), Pick(0)};
  EXPECT_EQ(Compose(catalog, {2, 5, 8}),
            "SELECT\n\t\"Cases\".\"Outcome\",\n\t\"Visits\".\"Ward\",\n\t\"Lab\".\"Weight\"\n"
            "FROM\n\t\"Cases\",\n\t\"Visits\",\n\t\"Lab\"\n"
            "WHERE\n\t\"Visits\".\"CaseId\" = \"Cases\".\"Id\"\n"
            "   AND\n\t\"Lab\".\"VisitId\" = \"Visits\".\"VisitId\";");
  EXPECT_EQ(ui.Of("choose").size(), 4u);
}

// Given joins take the place of the questions of their tables, proposals included, through
// the chain; a table that none gives is asked about; a join the statement never needs is told.
TEST_F(ComposeSelectTest, GivenJoinsAreTheConditionsOfTheirTables) {
  Catalog catalog = MakeCatalog({{"Cases", {"Id", "Outcome"}},
                                 {"Visits", {"VisitId", "Id", "Ward"}},
                                 {"Lab", {"LabId", "VisitId", "Weight"}},
                                 {"Other", {"Id", "z"}}});
  Mapped mapped(catalog, {2, 8, 5, 10});
  // Weight needs Lab, whose join leads into Visits, whose own join is then taken in turn. Visits
  // and Cases share the name Id, yet that is not proposed, because a join for Visits is given.
  GivenJoins given{.joins = {{"Lab", "VisitId", "Visits", "VisitId"},
                             {"Visits", "Id", "Cases", "Id"},
                             {"Unused", "a", "Cases", "Id"}}};
  ui.yes_no = {true};  // Other's Id, proposed
  EXPECT_EQ(ComposeSelect(run, mapped.attributes, catalog, mapped.mapping, '"', &given),
            "SELECT\n\t\"Cases\".\"Outcome\",\n\t\"Lab\".\"Weight\",\n\t\"Visits\".\"Ward\",\n"
            "\t\"Other\".\"z\"\nFROM\n\t\"Cases\",\n\t\"Visits\",\n\t\"Lab\",\n\t\"Other\"\n"
            "WHERE\n\t\"Visits\".\"Id\" = \"Cases\".\"Id\"\n   AND\n"
            "\t\"Lab\".\"VisitId\" = \"Visits\".\"VisitId\"\n   AND\n"
            "\t\"Other\".\"Id\" = \"Cases\".\"Id\";");
  ASSERT_EQ(ui.Of("ask").size(), 1u);
  EXPECT_EQ(ui.Of("ask")[0].subject.table, "Other");
  EXPECT_TRUE(ui.Of("choose").empty());
  // `used` is empty before the call and comes back with one entry per join, in the order of
  // `joins`. The catalog has no table called Unused, and that join is merely reported as not
  // needed.
  EXPECT_EQ(given.used, (std::vector<bool>{true, true, false}));
}

// The column that leads into a table is never its key: a join that names it is refused.
TEST_F(ComposeSelectTest, GivenKeyThatLeadsIntoItsTableIsRefused) {
  Catalog catalog = MakeCatalog({{"Cases", {"Id", "Outcome"}}, {"Visits", {"CaseId", "Ward"}}});
  Mapped mapped(catalog, {2, 3});
  GivenJoins given{.joins = {{"Visits", "CaseId", "Cases", "Id"}}};
  // The attribute is Visits.CaseId itself (column 3), so the given key is ruled out and Ward is
  // the one column left to name in the message.
  EXPECT_THROW(ComposeSelect(run, mapped.attributes, catalog, mapped.mapping, '"', &given),
               FatalExit);
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{
                "Unattended Run: --join Visits.CaseId=Cases.Id: Visits.CaseId is not among the "
                "columns offered as the key of Visits.\nThe candidates are:\n  Visits.Ward"});
}

// A table reached only through the chain is listed in FROM too.
TEST_F(ComposeSelectTest, TableReachedOnlyByTheChainIsListed) {
  // Outcome of the numbering: x is 2 and y is 6, so no attribute lies in B. It enters the
  // statement because C.j is set equal to B.j, and it then needs a condition of its own.
  Catalog catalog = MakeCatalog({{"A", {"k", "x"}}, {"B", {"k", "j"}}, {"C", {"j", "y"}}});
  // C's key j equals B's j (same-named, so first), B's key k equals A's k.
  ui.choices = {Pick(0), Pick(0), Pick(0), Pick(0)};
  EXPECT_EQ(Compose(catalog, {2, 6}),
            "SELECT\n\t\"A\".\"x\",\n\t\"C\".\"y\"\nFROM\n\t\"A\",\n\t\"B\",\n\t\"C\"\n"
            "WHERE\n\t\"B\".\"k\" = \"A\".\"k\"\n   AND\n\t\"C\".\"j\" = \"B\".\"j\";");
}

TEST_F(ComposeSelectTest, SameNamedEqualityCandidatesComeFirstHighestIndexOnTop) {
  Catalog catalog = MakeCatalog({{"A", {"Id", "x"}}, {"B", {"Id", "ID", "y"}}, {"C", {"Id", "z"}}});
  ui.yes_no = {false};
  // Names are compared with their case, so ID is not moved up with the two Ids. B's Id has number
  // 3 and A's has 1, hence B on top. Pick 1 takes A's Id, and as A is the main table the questions
  // end there.
  ui.choices = {Pick(0), Pick(1)};
  Compose(catalog, {2, 7});
  EXPECT_EQ(ui.Of("ask")[0].text, "Can Id be used as\nthe key column for C?");
  EXPECT_EQ(Lines(1), (std::vector<std::string>{"Id [B]", "Id [A]", "x [A]", "ID [B]", "y [B]"}));
}

TEST_F(ComposeSelectTest, QuotesInsideNamesAreDoubled) {
  Catalog catalog = MakeCatalog({{"Ca`s\"es", {"Id", "O\"ut"}}, {"V", {"Id", "w`t"}}});
  // One Yes for each of the two Compose calls, which both propose Id. Only the quote character in
  // use is doubled inside a name; the other one passes through as it is.
  ui.yes_no = {true, true};
  EXPECT_EQ(Compose(catalog, {2, 4}, '"'),
            "SELECT\n\t\"Ca`s\"\"es\".\"O\"\"ut\",\n\t\"V\".\"w`t\"\nFROM\n\t\"Ca`s\"\"es\",\n"
            "\t\"V\"\nWHERE\n\t\"V\".\"Id\" = \"Ca`s\"\"es\".\"Id\";");
  EXPECT_EQ(Compose(catalog, {2, 4}, '`'),
            "SELECT\n\t`Ca``s\"es`.`O\"ut`,\n\t`V`.`w``t`\nFROM\n\t`Ca``s\"es`,\n"
            "\t`V`\nWHERE\n\t`V`.`Id` = `Ca``s\"es`.`Id`;");
}

TEST(QuoteName, Table) {
  // A name of two quote characters becomes six: doubling makes four, and the outer pair is added.
  // An empty name still gets its pair. With a space as the quote, the space inside `a b` is not
  // doubled.
  static const struct {
    const char* name;
    char quote;
    const char* quoted;
  } kCases[] = {
      {"plain", '"', "\"plain\""}, {"a\"b", '"', "\"a\"\"b\""}, {"\"\"", '"', "\"\"\"\"\"\""},
      {"a`b", '`', "`a``b`"},      {"a\"b", '`', "`a\"b`"},     {"a b", ' ', " a b "},
      {"", '"', "\"\""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(QuoteName(c.name, c.quote), c.quoted) << c.name << " with " << c.quote;
  }
}

TEST(BuildSelect, OffersTheEditorAndReturnsItsResult) {
  Catalog catalog = MakeCatalog({{"iris", {"a", "b"}}});
  Mapped mapped(catalog, {1, 2});
  const std::string built = "SELECT\n\t\"a\",\n\t\"b\"\nFROM\n\t\"iris\";";
  {
    ScriptedUi ui;
    RunState run(ui);
    // No returns the statement exactly as composed, with bare line feeds and tabs.
    ui.yes_no = {false};
    EXPECT_EQ(BuildSelect(run, mapped.attributes, catalog, mapped.mapping, '"'), built);
    EXPECT_EQ(ui.Messages(),
              (std::vector<std::string>{"SQL Statement: Would you like to see or\nedit the SQL "
                                        "statement?"}));
    EXPECT_EQ(ui.events[0].subject.topic, Topic::kSeeStatement);
    EXPECT_EQ(ui.events[0].icon, Icon::kNone);
  }
  {
    ScriptedUi ui;
    RunState run(ui);
    ui.yes_no = {true};
    // The editor gets \r\n line ends and eight spaces for a tab. Its result is turned back: \r\n
    // becomes \n, and the three blanks that begin the second line become one tab.
    ui.edits = {"SELECT a\r\n   FROM iris;"};
    EXPECT_EQ(BuildSelect(run, mapped.attributes, catalog, mapped.mapping, '"'),
              "SELECT a\n\tFROM iris;");
    ASSERT_EQ(ui.Of("edit").size(), 1u);
    EXPECT_EQ(ui.Of("edit")[0].text,
              "SELECT\r\n        \"a\",\r\n        \"b\"\r\nFROM\r\n        \"iris\";");
  }
}

}  // namespace
}  // namespace brackwen
