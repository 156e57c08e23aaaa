// Whole unattended imports through the terminal executable, on every driver: the order of the
// run (existence question, names file, data file, data source), the answers given by options,
// and the data file that results.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "db_fixture.h"
#include "test_system.h"

namespace brackwen {
namespace {

using testing::ProcessResult;
using testing::SortedLines;

const char* const kNames =
    "outcome.\n"
    "age: continuous.\n"
    "weight: continuous.\n"
    "note: label.\n"
    "outcome: good, bad.\n";

class ImportTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(Execute({
        "CREATE TABLE cases (id INTEGER, outcome VARCHAR(20), age REAL)",
        "CREATE TABLE visits (visit_id INTEGER, case_id INTEGER, weight REAL, note VARCHAR(40))",
        "INSERT INTO cases VALUES (1, 'good', 30.5), (2, 'bad', 41.5), (3, 'ugly', NULL)",
        "INSERT INTO visits VALUES (10, 1, 70.25, 'first, early'), (11, 1, 71.5, NULL),"
        " (12, 2, NULL, 'a.b:c|d'), (13, 3, NULL, NULL)",
    }));
    Write("study.names", kNames);
  }

  std::string Path(const std::string& name) const { return (WorkDirectory() / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const { return testing::ReadFile(Path(name)); }

  // Runs brackwen from the system's temporary folder, so the data file's place shows.
  ProcessResult Import(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), {"--connect", ConnectionString()});
    return testing::RunProcess(testing::BrackwenPath(), args, {.cwd = "/tmp", .input = input});
  }
};

TEST_P(ImportTest, JoinsTablesAndWritesTheDataFileBesideTheNamesFile) {
  ProcessResult r = Import({"--join", "visits.case_id=cases.id", Path("study.names")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(SortedLines(Read("study.data")),
            (std::vector<std::string>{"30.5,70.25,first\\, early,good.", "30.5,71.5,?,good.",
                                      "41.5,?,a\\.b\\:c\\|d,bad.", "?,?,?,ugly."}));
  EXPECT_TRUE(std::regex_search(r.err, std::regex("Error\nRecord [1-4]:\nbad value of `ugly' "
                                                  "for attribute `outcome'\n")))
      << r.err;
  EXPECT_NE(r.err.find("Finished!\n4 records/cases written to study.data\n"), std::string::npos)
      << r.err;
}

TEST_P(ImportTest, DryRunPrintsTheStatementAndTouchesNoFile) {
  ProcessResult r = Import({"--dry-run", "--join", "visits.case_id=cases.id", Path("study.names")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string q = Driver() == "mariadb" ? "`" : "\"";
  auto name = [&](const std::string& table, const std::string& column) {
    return q + table + q + "." + q + column + q;
  };
  EXPECT_EQ(r.out, "SELECT\n\t" + name("cases", "age") + ",\n\t" + name("visits", "weight") +
                       ",\n\t" + name("visits", "note") + ",\n\t" + name("cases", "outcome") +
                       "\nFROM\n\t" + q + "cases" + q + ",\n\t" + q + "visits" + q + "\nWHERE\n\t" +
                       name("visits", "case_id") + " = " + name("cases", "id") + ";\n");
  EXPECT_FALSE(std::filesystem::exists(Path("study.data")));
}

// A statement given with --sql runs as it stands: no column is mapped, so attributes that match
// no column need no --map; its width must still be the names file's.
TEST_P(ImportTest, StatementFromSqlRunsAsItStands) {
  Write("other.names",
        "kind.\nfirst: continuous.\nsecond: continuous.\nthird: label.\nkind: good, bad, ugly.\n");
  ProcessResult r =
      Import({"--sql", "-", Path("other.names")},
             "SELECT age, 1.5, 'x,y', outcome\r\n   FROM cases\r\n   ORDER BY id\r\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read("other.data"), "30.5,1.5,x\\,y,good.\n41.5,1.5,x\\,y,bad.\n?,1.5,x\\,y,ugly.\n");

  ProcessResult narrow =
      Import({"--overwrite", "--sql", "-", Path("other.names")}, "SELECT age, outcome FROM cases");
  EXPECT_EQ(narrow.status, 1);
  EXPECT_NE(
      narrow.err.find(
          "SQL Statement\nThe statement gives 2 columns, but other.names has 4 attributes.\n"),
      std::string::npos)
      << narrow.err;
  // The refused run leaves the data file of the first one as it was.
  EXPECT_EQ(Read("other.data"), "30.5,1.5,x\\,y,good.\n41.5,1.5,x\\,y,bad.\n?,1.5,x\\,y,ugly.\n");
}

TEST_P(ImportTest, ExistingDataFileIsReplacedOnlyWithConsent) {
  Write("study.data", "old\n");
  ProcessResult refused = Import({"--join", "visits.case_id=cases.id", Path("study.names")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(Read("study.data"), "old\n");

  // Consent, but the names file has an error: the old data file stays as it was.
  Write("broken.names", "outcome.\nage continuous.\noutcome: good, bad.\n");
  Write("broken.data", "old\n");
  ProcessResult broken = Import({"--overwrite", Path("broken.names")});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("Line 2 of `broken.names':\n`:' or `:=' expected after attribute "
                            "name `age continuous'\n"),
            std::string::npos)
      << broken.err;
  EXPECT_EQ(Read("broken.data"), "old\n");

  ProcessResult replaced =
      Import({"--overwrite", "--join", "visits.case_id=cases.id", Path("study.names")});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(SortedLines(Read("study.data")).size(), 4u);
}

TEST_P(ImportTest, UnansweredJoinNamesTheOption) {
  ProcessResult r = Import({Path("study.names")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      r.err.ends_with("Unattended Run\nThe import needs answers that no option gives. Add:\n"
                      "  --join visits.KEY=OTHER.COLUMN\n"
                      "      the key of table visits, one of visits: visit_id, case_id, "
                      "note\n"))
      << r.err;
}

// From the tables to a data file: the draft, a preview with it and the import find no bad
// value, and the preview touches no data file.
TEST_P(ImportTest, DraftThenPreviewThenImport) {
  const std::string join = "visits.case_id=cases.id";
  ProcessResult draft = Import(
      {"--draft-names", "--join", join, "--target", "outcome", "cases,visits", Path("drafted")});
  ASSERT_EQ(draft.status, 0) << draft.err;
  const std::string names = Read("drafted.names");
  EXPECT_TRUE(names.starts_with("outcome.  ")) << names;
  for (const char* line : {"\nage:      continuous.  ", "\noutcome:  good, bad, ugly.  ",
                           "\nweight:   continuous.  ", "\n|   --join visits.case_id=cases.id\n"}) {
    EXPECT_NE(names.find(line), std::string::npos) << line << " in\n" << names;
  }
  // The values of `note' in the order the join gives them, escaped.
  EXPECT_TRUE(names.find("\nnote:     first\\, early, a.b\\:c\\|d.  ") != std::string::npos ||
              names.find("\nnote:     a.b\\:c\\|d, first\\, early.  ") != std::string::npos)
      << names;

  ProcessResult preview = Import({"--preview", "2", "--join", join, Path("drafted.names")});
  ASSERT_EQ(preview.status, 0) << preview.err;
  EXPECT_EQ(std::count(preview.out.begin(), preview.out.end(), '\n'), 2) << preview.out;
  EXPECT_EQ(preview.err.find("Error"), std::string::npos) << preview.err;
  EXPECT_TRUE(
      preview.err.ends_with("Preview\n4 records/cases read, the first 2 shown on "
                            "standard output.\nNo data file was written.\n\n"
                            "Classes of `outcome':\nPreview, 4 records:\n"
                            "  good  2   50.0%\n  bad   1   25.0%\n  ugly  1   25.0%\n"))
      << preview.err;
  EXPECT_FALSE(std::filesystem::exists(Path("drafted.data")));

  ProcessResult import = Import({"--join", join, Path("drafted.names")});
  ASSERT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(import.err.find("Error"), std::string::npos) << import.err;
  EXPECT_EQ(SortedLines(Read("drafted.data")).size(), 4u);
}

// Dates and times as each driver delivers them: a date loses only a time of day after it, a
// time only a date before it; any other value is reported and written whole.
TEST_P(ImportTest, DatesAndTimesLoseOnlyWhatTheirTypeDrops) {
  // MariaDB gives a TIMESTAMP column defaults of its own; DATETIME is the plain kind there.
  const std::string stamp = Driver() == "mariadb" ? "DATETIME" : "TIMESTAMP";
  ASSERT_TRUE(Execute({
      "CREATE TABLE moments (id INTEGER, d DATE, t TIME, tf " + stamp + "(3), ts " + stamp +
          ", txt VARCHAR(30))",
      "INSERT INTO moments VALUES (1, '2024-01-02', '10:01:02', '2024-01-02 03:04:05.125', "
      "'2024-01-02 03:04:05', '2023-01-0299'), (2, NULL, NULL, NULL, NULL, '2023-01-02,'),"
      " (3, NULL, NULL, NULL, NULL, 'abcdefghij 12:30:00')",
  }));
  Write("moments.names",
        "day.\nday: date.\nclock: time.\non: date.\nat: timestamp.\nstamp: timestamp.\n"
        "text: date.\ntext time: time.\n");
  ProcessResult r = Import({"--sql", "-", Path("moments.names")},
                           "SELECT d, t, tf, tf, ts, txt, txt FROM moments ORDER BY id");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read("moments.data"),
            "2024-01-02,10:01:02,2024-01-02,2024-01-02 03\\:04\\:05\\.125,2024-01-02 03:04:05,"
            "2023-01-0299,2023-01-0299.\n"
            "?,?,?,?,?,2023-01-02\\,,2023-01-02\\,.\n"
            "?,?,?,?,?,abcdefghij 12\\:30\\:00,abcdefghij 12\\:30\\:00.\n");
  for (const char* error : {
           "Record 1:\nbad timestamp `2024-01-02 03:04:05.125' for attribute `at'\n",
           "Record 1:\nbad date `2023-01-0299' for attribute `text'\n",
           "Record 1:\nbad time `2023-01-0299' for attribute `text time'\n",
           "Record 2:\nbad date `2023-01-02,' for attribute `text'\n",
           "Record 3:\nbad date `abcdefghij 12:30:00' for attribute `text'\n",
           "Record 3:\nbad time `abcdefghij 12:30:00' for attribute `text time'\n",
       }) {
    EXPECT_NE(r.err.find(error), std::string::npos) << error << " in\n" << r.err;
  }
}

// A draft of joined tables prints the command that imports with it, and that command runs as
// printed, however the tables, their keys and the target lie: with two tables and three, in a
// star and in a chain, and a key that another table is joined to in turn.
TEST_P(ImportTest, DraftedImportCommandRunsAsPrinted) {
  SKIP_WITHOUT_POSIX_PROGRAMS();  // bash runs the printed line
  ASSERT_TRUE(Execute({
      "CREATE TABLE customers (customer_id INTEGER, name VARCHAR(20), city VARCHAR(20))",
      "CREATE TABLE orders (order_id INTEGER, customer_id INTEGER, status VARCHAR(10))",
      "CREATE TABLE items (item_id INTEGER, order_id INTEGER, product VARCHAR(20))",
      "CREATE TABLE addresses (customer_id INTEGER, street VARCHAR(20))",
      "INSERT INTO customers VALUES (1, 'Ann', 'Ely'), (2, 'Bob', 'Wells')",
      "INSERT INTO orders VALUES (10, 1, 'paid'), (11, 2, 'open'), (12, 1, 'open')",
      "INSERT INTO items VALUES (100, 10, 'pen'), (101, 11, 'ink'), (102, 12, 'pen')",
      "INSERT INTO addresses VALUES (1, 'High St'), (2, 'Low Rd')",
  }));
  const std::string customers = "orders.customer_id=customers.customer_id";
  const std::string items = "items.order_id=orders.order_id";
  const std::string addresses = "addresses.customer_id=customers.customer_id";
  const struct {
    std::string tables;
    std::vector<std::string> joins;
    std::string target;
    std::size_t records;
  } cases[] = {
      {"customers,orders", {customers}, "status", 3},
      {"orders,customers", {customers}, "status", 3},
      {"customers,orders", {customers}, "city", 3},
      {"items,orders,customers", {items, customers}, "status", 3},
      {"items,orders,customers", {items, customers}, "name", 3},
      {"customers,items,orders", {customers, items}, "product", 3},
      {"addresses,customers,orders", {addresses, customers}, "status", 3},
  };
  // The password is left out of a printed line; the environment gives it.
  std::smatch password;
  std::regex_search(ConnectionString(), password, std::regex("PWD=([^;]*)"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tables + " --target " + c.target);
    std::vector<std::string> args = {"--batch", "--overwrite", "--draft-names"};
    for (const std::string& join : c.joins) args.insert(args.end(), {"--join", join});
    args.insert(args.end(), {"--target", c.target, c.tables, Path("drafted")});
    ProcessResult draft = Import(args);
    ASSERT_EQ(draft.status, 0) << draft.err;
    // The command is the line after the one that checks the names file.
    const std::size_t check = draft.err.find(" --check ");
    ASSERT_NE(check, std::string::npos) << draft.err;
    const std::size_t start = draft.err.find("\n  ", check) + 3;
    const std::string command = draft.err.substr(start, draft.err.find('\n', start) - start);

    ProcessResult import =
        testing::RunProcess("bash", {"-c", command + " --overwrite"},
                            {.cwd = "/tmp", .env = {"BRACKWEN_PASSWORD=" + password.str(1)}});
    EXPECT_EQ(import.status, 0) << command << "\n" << import.err;
    EXPECT_EQ(import.err.find("Error"), std::string::npos) << command << "\n" << import.err;
    EXPECT_EQ(SortedLines(Read("drafted.data")).size(), c.records) << command;
  }

  // A table with no column but its key could never be joined by an import: refused at once.
  ASSERT_TRUE(Execute({"CREATE TABLE vip (customer_id INTEGER)", "INSERT INTO vip VALUES (1)"}));
  ProcessResult vip =
      Import({"--batch", "--draft-names", "--join", "vip.customer_id=customers.customer_id",
              "--target", "name", "customers,vip", Path("vip")});
  EXPECT_EQ(vip.status, 2);
  EXPECT_TRUE(
      vip.err.ends_with("Command Line\ntable vip has no column but customer_id, by which "
                        "it is joined: an import cannot join it (leave the table out, or "
                        "give the statement with --sql)\n"))
      << vip.err;
}

BRACKWEN_ALL_DATABASES(ImportTest);

}  // namespace
}  // namespace brackwen
