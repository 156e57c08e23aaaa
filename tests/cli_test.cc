// The terminal executable run as a process: exit statuses, messages on standard error, and
// whole unattended imports from SQLite.
#include <gtest/gtest.h>

#include <filesystem>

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

TEST(CommandLine, CheckShowsControlCharactersInNames) {
  using namespace std::string_literals;
  TempDir dir;
  dir.Write("odd.names", "a\0b.\na\0b: x, y\x1b[2J.\n"s);
  ProcessResult r = Brackwen({"--check", dir / "odd.names"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 attribute, target attribute 1 `a\\x00b'\n1 a\\x00b: x, y\\x1b[2J\n");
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

// Past the error limit every row is written; the end of the run counts what the limit silenced
// and the values that were cut. Values are quoted in messages with their control characters
// made visible, and written to the data file as they were.
TEST(CommandLine, ContinuingAfterErrorsEndsWithASummary) {
  TempDir dir;
  std::string sql =
      "CREATE TABLE t (n TEXT, note TEXT);"
      "INSERT INTO t VALUES ('bad' || char(27) || ']0;owned' || char(7), 'ends in \\');";
  for (int k = 2; k <= 12; ++k) sql += "INSERT INTO t VALUES ('x" + std::to_string(k) + "', NULL);";
  sql += "INSERT INTO t VALUES ('1,5', replace(hex(zeroblob(5001)), '0', 'a'));";
  ASSERT_EQ(RunProcess("/usr/bin/sqlite3", {dir / "t.db"}, {.input = sql}).status, 0);
  dir.Write("t.names", "n.\nn: continuous.\nnote: label.\n");

  ProcessResult r =
      Brackwen({"--batch", "--continue-after-errors", "--sqlite", dir / "t.db", dir / "t.names"});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  EXPECT_NE(
      r.err.find("Error\nRecord 1:\nbad value of `bad\\x1b]0;owned\\x07' for attribute `n'\n"),
      std::string::npos)
      << r.err;
  EXPECT_TRUE(r.err.ends_with(
      "Finished!\n13 records/cases written to t.data\n"
      "Import Summary\n"
      "13 values did not fit their attributes:\n  `n': 13, first in record 1\n"
      "1 value was cut:\n  1 longer than 9999 bytes, first in record 13 (`note')\n"))
      << r.err;
  std::string data = "bad\x1b]0;owned\x07,ends in \\\\.\n";
  for (int k = 2; k <= 12; ++k) data += "x" + std::to_string(k) + ",?.\n";
  data += "1\\,5," + std::string(9999, 'a') + ".\n";
  EXPECT_EQ(dir.Read("t.data"), data);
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

}  // namespace
}  // namespace brackwen::testing
