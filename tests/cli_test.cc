// The terminal executable run as a process: exit statuses, messages on standard error, and
// whole unattended imports from SQLite.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "process.h"

namespace brackwen::testing {
namespace {

const char* const kIris =
    "class.\n"
    "sepal length: continuous.\n"
    "sepal width: continuous.\n"
    "class: Iris-setosa, Iris-versicolor.\n";

ProcessResult Brackwen(const std::vector<std::string>& args, const std::string& cwd = "",
                       const std::string& input = "") {
  return RunProcess(BrackwenPath(), args, {.cwd = cwd, .input = input});
}

TEST(CommandLine, HelpVersionAndUsageErrors) {
  ProcessResult version = Brackwen({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Brackwen 1.01a\n");
  ProcessResult help = Brackwen({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: "), std::string::npos);
  ProcessResult bad = Brackwen({"--nonsense"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err.substr(bad.err.find(':')),
            ": unknown option --nonsense\n\n" + bad.err.substr(bad.err.find("Usage: ")));
}

TEST(CommandLine, CheckSummarisesAGoodNamesFile) {
  TempDir dir;
  dir.Write("iris.names", kIris);
  ProcessResult r = Brackwen({"--check", dir / "iris.names"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("class"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(dir.Exists("iris.data"));
}

TEST(CommandLine, CheckReportsEveryProblemWithItsLine) {
  TempDir dir;
  dir.Write("bad.names",
            "class.\n"
            "colour: red.\n"
            "colour: continuous.\n"
            "class: a, b.\n");
  ProcessResult r = Brackwen({"--check", dir / "bad.names"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Error\nLine 2 of `bad.names':\nattribute `colour' has only one value `red'\n"
            "Error\nLine 3 of `bad.names':\nmultiple attributes with name `colour'\n");
}

TEST(CommandLine, ErrorLimitInBatchStops) {
  TempDir dir;
  std::string names = "class.\n";
  for (int i = 0; i < 12; ++i) names += "a" + std::to_string(i) + ": red.\n";
  names += "class: a, b.\n";
  dir.Write("many.names", names);
  ProcessResult r = Brackwen({"--check", dir / "many.names"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("a9' has only one value"), std::string::npos);
  EXPECT_EQ(r.err.find("a10' has only one value"), std::string::npos);
  EXPECT_NE(r.err.find("Error Limit\nError message limit reached.\nDo you wish to continue?\n"
                       "Answered No: add --continue-after-errors to go on.\n"),
            std::string::npos)
      << r.err;
}

TEST(CommandLine, RefusalsAndMissingFiles) {
  TempDir dir;
  dir.Write("iris.names", kIris);
  dir.Write("iris.data", "old\n");
  dir.Write("IRIS.NAMES", kIris);
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--sqlite", "x.db"},
       "Unattended Run\nNo names file given.\nName it on the command line.\n"},
      {{"--check"}, "Unattended Run\nNo names file given.\nName it on the command line.\n"},
      {{"--sqlite", "x.db", dir / "missing.names"},
       "Error\ncannot open file " + (dir / "missing.names") + "\n"},
      {{"--sqlite", "x.db", dir / "iris.names"},
       "Warning\nData file already exists\nContinue?\nAnswered No: add --overwrite to replace "
       "it.\n"},
      {{"--sqlite", "x.db", dir / "IRIS.NAMES"}, "Error\ncannot open file IRIS.NAMES.names\n"},
      {{dir / "iris.names", "--overwrite"},
       "Unattended Run\nNo data source given.\nAdd --sqlite FILE, --dsn NAME or --connect "
       "STRING.\n"},
  };
  for (const auto& c : cases) {
    ProcessResult r = Brackwen(c.args);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(dir.Read("iris.data"), "old\n");
  }
}

TEST(CommandLine, RelativeDatabasePathMeansTheStartingFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir / "data");
  ASSERT_EQ(RunProcess("/usr/bin/sqlite3", {dir / "data/iris.db"},
                       {.input = "CREATE TABLE iris (class TEXT, \"sepal length\" REAL,"
                                 " \"sepal width\" REAL);"
                                 "INSERT INTO iris VALUES ('Iris-setosa', 5.1, 3.5);"})
                .status,
            0);
  dir.Write("data/iris.names", kIris);
  ProcessResult r = Brackwen({"--sqlite", "data/iris.db", "data/iris.names"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.Read("data/iris.data"), "5.1,3.5,Iris-setosa.\n");
}

// The bundled example: shop.names over a database built from shop.sql.
class ExampleShop : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("shop.names", ReadFile(BRACKWEN_SOURCE_DIR "/examples/shop.names"));
    ASSERT_EQ(RunProcess("/usr/bin/sqlite3", {dir / "shop.db"},
                         {.input = ReadFile(BRACKWEN_SOURCE_DIR "/examples/shop.sql")})
                  .status,
              0);
  }
  ProcessResult Import(std::vector<std::string> args) {
    args.insert(args.begin(), {"--batch", "--sqlite", dir / "shop.db"});
    args.push_back(dir / "shop.names");
    return Brackwen(args);
  }
  // Line `n` (from 1) of the data file.
  std::string DataLine(int n) {
    std::istringstream in(dir.Read("shop.data"));
    std::string line;
    for (int i = 0; i < n; ++i) std::getline(in, line);
    return line;
  }
  TempDir dir;
};

TEST_F(ExampleShop, MapWinsOverTheNameMatch) {
  const std::string join = "customers.customer_id=orders.customer_id";
  ProcessResult matched = Import({"--join", join});
  ASSERT_EQ(matched.status, 0) << matched.err;
  EXPECT_EQ(DataLine(4),
            "4,2023-05-29,234.94,Winslow\\, Ada,Durham,retail,deliver after 5 "
            "p\\.m\\.,shipped.");
  // The attribute `name' matches customers.name, but the option decides.
  ProcessResult mapped = Import({"--overwrite", "--map", "name=orders.note", "--join", join});
  ASSERT_EQ(mapped.status, 0) << mapped.err;
  EXPECT_EQ(DataLine(4),
            "4,2023-05-29,234.94,deliver after 5 p\\.m\\.,Durham,retail,deliver "
            "after 5 p\\.m\\.,shipped.");

  // A --map of the target decides the table that the statement starts from.
  ProcessResult target = Import({"--dry-run", "--map", "status=customers.segment", "--join",
                                 "orders.customer_id=customers.customer_id"});
  ASSERT_EQ(target.status, 0) << target.err;
  EXPECT_TRUE(
      target.out.ends_with("\t\"customers\".\"segment\"\nFROM\n\t\"customers\",\n"
                           "\t\"orders\"\nWHERE\n\t\"orders\".\"customer_id\" = "
                           "\"customers\".\"customer_id\";\n"))
      << target.out;
}

TEST_F(ExampleShop, NamesThatDoNotExistAreAUsageError) {
  ProcessResult r = Import({"--map", "nmae=orders.note", "--map", "city=orders.nosuch", "--map",
                            "segment=nosuch.note", "--join", "customer.customer_id=orders.id"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.ends_with(
      "Command Line\n"
      "--map nmae=orders.note: no attribute `nmae' in shop.names (did you mean `name'?)\n"
      "--map city=orders.nosuch: no column `nosuch' in table orders\n"
      "--map segment=nosuch.note: no table `nosuch' in the data source\n"
      "--join customer.customer_id=orders.id: no table `customer' in the data source (did you "
      "mean `customers'?)\n"
      "--join customer.customer_id=orders.id: no column `id' in table orders\n"))
      << r.err;
  EXPECT_EQ(dir.Read("shop.data"), "");

  // A --join that the import never asks for is not ignored either.
  ProcessResult unused =
      Import({"--overwrite", "--join", "customers.customer_id=orders.customer_id", "--join",
              "orders.customer_id=customers.customer_id"});
  EXPECT_EQ(unused.status, 2);
  EXPECT_TRUE(unused.err.ends_with(
      "Command Line\n--join orders.customer_id=customers.customer_id: this import never joins "
      "table orders to another table, so the option has no use.\n"))
      << unused.err;
}

TEST_F(ExampleShop, UnattendedRunNamesEveryMissingAnswerAtOnce) {
  dir.Write("shop.names",
            "status.\n"
            "order_id: label.\n"
            "birth date: date.\n"
            "name: label.\n"
            "price: continuous.\n"
            "status: open, paid, shipped, returned.\n");
  ProcessResult r = Import({});
  EXPECT_EQ(r.status, 1);
  const std::string columns =
      "customers: customer_id, name, city, segment; orders: order_id, customer_id, order_date, "
      "amount, status, note";
  EXPECT_TRUE(
      r.err.ends_with("Unattended Run\n"
                      "The import needs answers that no option gives. Add:\n"
                      "  --map 'birth date=COLUMN'\n"
                      "      the column of attribute `birth date', one of " +
                      columns +
                      "\n"
                      "  --map price=COLUMN\n"
                      "      the column of attribute `price', one of the same\n"
                      "  --join customers.KEY=OTHER.COLUMN\n"
                      "      the key of table customers, one of customers: customer_id, city, "
                      "segment\n"
                      "A column chosen outside table orders may need a --join for its table as "
                      "well.\n"))
      << r.err;
  EXPECT_EQ(dir.Read("shop.data"), "");

  // Nor a names file nor a data source: both named at once.
  ProcessResult bare = Brackwen({"--batch"});
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.err,
            "Unattended Run\nNo names file given.\nName it on the command line.\n"
            "No data source given.\nAdd --sqlite FILE, --dsn NAME or --connect STRING.\n");
}

}  // namespace
}  // namespace brackwen::testing
