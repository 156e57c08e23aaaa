// The terminal executable run as a process: exit statuses, messages on standard error, and
// whole unattended imports from SQLite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/files.h"
#include "platform/platform.h"
#include "test_system.h"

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
  EXPECT_EQ(bad.err.substr(bad.err.find(": ")),
            ": unknown option --nonsense\n\n" + bad.err.substr(bad.err.find("Usage: ")));
  // The terminal program has no window to draw larger: the option is refused, never ignored.
  ProcessResult scale = Brackwen({"--scale", "2", "--check", "x.names"});
  EXPECT_EQ(scale.status, 2);
  EXPECT_EQ(scale.err.substr(scale.err.find(": ")),
            ": --scale sizes the window of brackwen-gui; brackwen has none\n\n" +
                scale.err.substr(scale.err.find("Usage: ")));
  EXPECT_EQ(scale.out, "");
}

// --help names the document that the Help command opens: beside the program in a build folder,
// in share/doc/brackwen beside the bin folder of an installed program, "(missing)" when it is not
// there.
TEST(CommandLine, HelpNamesTheHelpDocument) {
  namespace fs = std::filesystem;
  struct Line {
    fs::path document;
    bool missing;
  };
  auto help_line = [](const std::string& program) {
    const std::string out = RunProcess(program, {"--help"}).out;
    const std::string start = "\nHelp document: ";
    const std::size_t at = out.rfind(start);
    EXPECT_TRUE(at != std::string::npos && out.ends_with("\n")) << out;
    if (at == std::string::npos) return Line{};
    std::string path = out.substr(at + start.size(), out.size() - at - start.size() - 1);
    const bool missing = path.ends_with(" (missing)");
    if (missing) path.resize(path.size() - 10);
    return Line{path, missing};
  };
  Line built = help_line(BrackwenPath());
  EXPECT_FALSE(built.missing);
  EXPECT_TRUE(
      fs::equivalent(built.document, fs::path(BrackwenPath()).parent_path() / "Brackwen.html"))
      << built.document;

  TempDir prefix;
  fs::create_directories(fs::path(prefix / "share") / "doc" / "brackwen");
  fs::create_directory(prefix / "bin");
  const fs::path program = fs::path(prefix / "bin") / fs::path(BrackwenPath()).filename();
  fs::copy_file(BrackwenPath(), program);
  const fs::path documents = fs::path(prefix / "share") / "doc" / "brackwen";
  for (bool there : {false, true}) {
    if (there) prefix.Write("share/doc/brackwen/Brackwen.html", "<html></html>");
    Line installed = help_line(program.string());
    EXPECT_EQ(installed.missing, !there);
    EXPECT_EQ(installed.document.filename(), "Brackwen.html");
    EXPECT_TRUE(fs::equivalent(installed.document.parent_path(), documents)) << installed.document;
  }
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
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  std::vector<Case> cases = {
      {{"--sqlite", "x.db"},
       "Unattended Run\nNo names file given.\nName it on the command line.\n"},
      {{"--check"}, "Unattended Run\nNo names file given.\nName it on the command line.\n"},
      {{"--sqlite", "x.db", dir / "missing.names"},
       "Error\ncannot open file " + (dir / "missing.names") + "\nNo such file or directory\n"},
      {{dir / "iris.names", "--overwrite"},
       "Unattended Run\nNo data source given.\nAdd --sqlite FILE, --dsn NAME or --connect "
       "STRING.\n"},
  };
  // Where names differ in case, IRIS.NAMES is no names file; where they do not (Windows), it is
  // that of the stem IRIS (ChooseNamesFileTest.StemRule).
  if (!FileNamesIgnoreCase()) {
    cases.push_back({{"--sqlite", "x.db", dir / "IRIS.NAMES"},
                     "Error\ncannot open file IRIS.NAMES.names\nNo such file or directory\n"});
  }
  for (const auto& c : cases) {
    ProcessResult r = Brackwen(c.args);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(dir.Read("iris.data"), "old\n");
  }
}

// Every refusal names what it is about, and why.
TEST(CommandLine, MessagesNameTheFileAndTheReason) {
  TempDir dir;
  dir.Write("iris.names", kIris);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--batch", "--sqlite", dir / "none.db", dir / "iris.names"},
       1,
       "ODBC Error\nThe SQLite database file " + (dir / "none.db") +
           " does not exist.\nNo file was created.\n"},
      {{"--batch", "--sqlite", dir.path(), dir / "iris.names"},
       1,
       "The SQLite database file " + dir.path() + " is a folder, not a database file.\n"},
      {{"--batch", "--sqlite", dir / "none.db", "--sql", dir / "none.sql", dir / "iris.names"},
       2,
       ": cannot read the statement file " + (dir / "none.sql") + ": No such file or directory\n"},
      {{"--batch", "--draft-names", "--sqlite", dir / "none.db", "customers"},
       1,
       "Unattended Run\nNo names file given after the tables: `customers' would be the names "
       "file, and no table is given.\n"},
  };
  for (const auto& c : cases) {
    ProcessResult r = Brackwen(c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  EXPECT_FALSE(dir.Exists("none.db"));
  EXPECT_FALSE(dir.Exists("customers.names"));
}

// Past the error limit every row is written; the end of the run counts what the limit silenced
// and the values that were cut. Values are quoted in messages with their control characters
// made visible, and written to the data file as they were.
TEST(CommandLine, ContinuingAfterErrorsEndsWithASummary) {
  SKIP_WITHOUT_POSIX_PROGRAMS();  // sqlite3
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
      "Finished!\n13 records/cases written to t.data\n\n"
      "Values of `n':\nt.data, 13 records\n  13 not numbers\n"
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
  SKIP_WITHOUT_POSIX_PROGRAMS();  // sqlite3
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
  // The data file goes beside the names file; messages name it without the folder.
  EXPECT_NE(r.err.find("1 records/cases written to iris.data\n"), std::string::npos) << r.err;
}

// The names of the files in `dir`, sorted.
std::vector<std::string> FilesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// An SQLite database at `path` made by the sqlite3 program from `sql`.
void MakeDatabase(const std::string& path, const std::string& sql) {
  ASSERT_EQ(RunProcess("/usr/bin/sqlite3", {path}, {.input = sql}).status, 0) << sql;
}

// `rows` flowers, numbered from 1 in the order the table gives them back.
std::string FlowerRows(int rows) {
  return "CREATE TABLE iris (class TEXT, \"sepal length\" INTEGER, \"sepal width\" REAL);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(rows) +
         ") INSERT INTO iris SELECT CASE i % 2 WHEN 0 THEN 'Iris-setosa' ELSE "
         "'Iris-versicolor' END, i, 0.5 FROM n;";
}

// Whether `text` is lines 1, 2, ... of FlowerRows as the data file holds them, each complete.
::testing::AssertionResult AreFirstFlowerLines(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  long number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string expected = std::to_string(number) + ",0.5," +
                           (number % 2 == 0 ? "Iris-setosa" : "Iris-versicolor") + ".";
    if (line != expected) {
      return ::testing::AssertionFailure() << "line " << number << " is " << line;
    }
  }
  if (!text.empty() && !text.ends_with("\n")) {
    return ::testing::AssertionFailure() << "the last line is cut";
  }
  return ::testing::AssertionSuccess();
}

// The number after `prefix` in `text`, or -1.
long NumberAfter(const std::string& text, const std::string& prefix) {
  std::size_t at = text.find(prefix);
  if (at == std::string::npos) return -1;
  return std::stol(text.substr(at + prefix.size()));
}

// A failure before the extraction touches no file: an existing data file keeps every byte, and
// none is created where there was none.
TEST(DataFileSafety, FailureBeforeTheExtractionTouchesNoFile) {
  for (bool existing : {true, false}) {
    TempDir dir;
    dir.Write("iris.names", kIris);
    if (existing) dir.Write("iris.data", "old.\n\x01\xff");
    ProcessResult r =
        Brackwen({"--batch", "--overwrite", "--dsn", "no-such-dsn", dir / "iris.names"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ODBC Error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Import Stopped"), std::string::npos) << r.err;
    if (existing) {
      EXPECT_EQ(dir.Read("iris.data"), "old.\n\x01\xff");
      EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"iris.data", "iris.names"}));
    } else {
      EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"iris.names"});
    }
  }
}

// A data file that cannot be replaced is found out before the data source is asked for.
TEST(DataFileSafety, FolderInTheDataFilePlaceFailsBeforeTheDataSource) {
  TempDir dir;
  dir.Write("iris.names", kIris);
  std::filesystem::create_directory(dir / "iris.data");
  ProcessResult r =
      Brackwen({"--batch", "--overwrite", "--dsn", "no-such-dsn", dir / "iris.names"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      r.err.ends_with("Error\nCannot write to data file iris.data\nCheck file/folder "
                      "permissions\nIs a directory\n"))
      << r.err;
}

TEST(DataFileSafety, FolderWithoutWritePermissionFailsBeforeTheDataSource) {
  namespace fs = std::filesystem;
  TempDir dir;
  dir.Write("iris.names", kIris);
  fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::remove);
  dir.Write("probe", "");
  if (dir.Exists("probe")) GTEST_SKIP() << "this user may write in any folder (root)";
  ProcessResult r =
      Brackwen({"--batch", "--overwrite", "--dsn", "no-such-dsn", dir / "iris.names"});
  fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      r.err.ends_with("Error\nCannot write to data file iris.data\nCheck file/folder permissions\n"
                      "Permission denied\n"))
      << r.err;
}

TEST(DataFileSafety, NamesFileThatCannotBeReadSaysWhy) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder.names");
  dir.Write("secret.names", kIris);
  std::filesystem::permissions(dir / "secret.names", std::filesystem::perms::none);
  const std::string too_long = std::string(300, 'x') + ".names";
  struct Case {
    std::string file;
    std::string err;
  };
  std::vector<Case> cases = {
      {dir / "folder.names",
       "Error\ncannot open file " + (dir / "folder.names") + "\nIs a directory\n"},
      {dir / "gone.names",
       "Error\ncannot open file " + (dir / "gone.names") + "\nNo such file or directory\n"},
  };
  // Root reads any file, so only others can see the refusal.
  if (ReadFile(dir / "secret.names").empty()) {
    cases.push_back(
        {dir / "secret.names", "Error\ncannot open file secret.names\nPermission denied\n"});
  }
  for (const Case& c : cases) {
    ProcessResult r = Brackwen({"--check", c.file});
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(r.err, c.err);
  }
  // Longer than any file name may be: the reason is the system's (Wine's says there is no such
  // file).
  ProcessResult r = Brackwen({"--check", dir / too_long});
  EXPECT_EQ(r.status, 1);
  const std::string prefix = "Error\ncannot open file " + (dir / too_long) + "\n";
  EXPECT_TRUE(r.err == prefix + SystemErrorText(ENAMETOOLONG) + "\n" ||
              r.err == prefix + SystemErrorText(ENOENT) + "\n")
      << r.err;
  std::vector<std::string> names;
  ListFolder(dir.path(), names);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder.names", "secret.names"}));
}

// Folders and names files of any name, in the program's arguments and as its working directory
// (on Windows each passes from UTF-16 to UTF-8 and back).
TEST(CommandLine, NamesFilesInFoldersOfAnyName) {
  TempDir dir;
  const struct {
    std::string folder;
    std::string file;
  } cases[] = {
      {"Donn\xc3\xa9"
       "es client",
       "caf\xc3\xa9 shop.names"},
      {"\xe9\xa1\xa7\xe5\xae\xa2\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf",  // 顧客データ
       "\xe5\xba\x97.names"},                                           // 店
  };
  for (const auto& c : cases) {
    const std::string folder = dir / c.folder;
    ASSERT_TRUE(std::filesystem::create_directory(PathOf(folder))) << c.folder;
    ASSERT_EQ(WriteWholeFile(JoinPath(folder, c.file), kIris), 0) << c.file;
    ProcessResult whole = Brackwen({"--check", JoinPath(folder, c.file)});
    EXPECT_EQ(whole.status, 0) << c.file << "\n" << whole.err;
    ProcessResult bare = Brackwen({"--check", c.file}, folder);
    EXPECT_EQ(bare.status, 0) << c.file << "\n" << bare.err;
    EXPECT_EQ(bare.out, whole.out);
    ProcessResult missing = Brackwen({"--check", "x" + c.file}, folder);
    EXPECT_EQ(missing.err, "Error\ncannot open file x" + c.file + "\nNo such file or directory\n");
  }
}

// A draft of tables whose names an attacker chose, in a folder so named: the commands that it
// prints, run by sh (dash) and by bash from another folder, check the names file and import the
// same rows, and no name runs anything.
TEST(CommandLine, DraftedCommandsRunExactlyWhateverTheNames) {
  SKIP_WITHOUT_POSIX_PROGRAMS();  // sqlite3, sh and bash
  TempDir dir;
  TempDir elsewhere;
  const std::string folder = dir / "it's $(touch CANARY) a=b.c;`touch CANARY`";
  // (A table's "." is read as "#" by the catalog, so the tables have none.)
  ASSERT_TRUE(std::filesystem::create_directory(PathOf(folder)));
  // The database's path cannot hold a ';' (SqlitePathThatWouldBecomeSettingsIsRefused).
  ASSERT_EQ(
      RunProcess("/usr/bin/sqlite3", {dir / "t.db"},
                 {.input = "CREATE TABLE \"o's;x=1\" (\"k.e=y\" INTEGER, \"$(touch CANARY)\" "
                           "TEXT, \"a=b\" TEXT);\n"
                           "CREATE TABLE \"u|v&&w\" (\"i.d\" INTEGER, \"`touch CANARY`\" "
                           "TEXT);\n"
                           "INSERT INTO \"o's;x=1\" VALUES (1, 'one', 'x'), (2, 'two', 'y');\n"
                           "INSERT INTO \"u|v&&w\" VALUES (1, 'p'), (2, 'q');\n"})
          .status,
      0);
  const std::string names = JoinPath(folder, "d.names");
  ProcessResult draft =
      Brackwen({"--batch", "--sqlite", dir / "t.db", "--draft-names", "--join",
                "u|v&&w.i\\.d=o's;x\\=1.k\\.e\\=y", "--target", "a\\=b", "o's;x=1,u|v&&w", names});
  ASSERT_EQ(draft.status, 0) << draft.err;
  // The two lines after "import with it:".
  const std::size_t start = draft.err.find("import with it:\n  ");
  ASSERT_NE(start, std::string::npos) << draft.err;
  std::istringstream lines(draft.err.substr(start));
  std::string check, import;
  std::getline(lines, check);
  std::getline(lines, check);
  std::getline(lines, import);
  EXPECT_NE(import.find("--join"), std::string::npos) << draft.err;
  for (const char* shell : {"sh", "bash"}) {
    SCOPED_TRACE(shell);
    ProcessResult checked = RunProcess(shell, {"-c", check}, {.cwd = elsewhere.path()});
    EXPECT_EQ(checked.status, 0) << check << "\n" << checked.err;
    ProcessResult imported =
        RunProcess(shell, {"-c", import + " --batch --overwrite"}, {.cwd = elsewhere.path()});
    EXPECT_EQ(imported.status, 0) << import << "\n" << imported.err;
    std::string data;
    ReadWholeFile(JoinPath(folder, "d.data"), data);
    EXPECT_EQ(data.size() > 0 && std::count(data.begin(), data.end(), '\n') == 2, true) << data;
    EXPECT_FALSE(elsewhere.Exists("CANARY"));
    EXPECT_FALSE(dir.Exists("CANARY"));
  }
}

// A --sqlite path that the driver would read as settings of its own is refused before any
// connection: nothing is loaded, and no file is created.
TEST(CommandLine, SqlitePathThatWouldBecomeSettingsIsRefused) {
  TempDir dir;
  dir.Write("iris.names", kIris);
  for (const std::string path : {dir / "x;LoadExt=" + (dir / "evil.so") + ";/t.db", dir / "{x}.db",
                                 std::string("x.db;Driver=PostgreSQL ANSI;")}) {
    ProcessResult r = Brackwen({"--batch", "--sqlite", path, dir / "iris.names"}, dir.path());
    EXPECT_EQ(r.status, 2) << path;
    EXPECT_NE(r.err.find("the SQLite ODBC driver cannot open"), std::string::npos) << r.err;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathOf(dir.path())),
                            std::filesystem::directory_iterator()),
              1)
        << path;
  }
}

// The new data file replaces a symbolic link itself; what the link points to keeps its bytes.
TEST(DataFileSafety, SymbolicLinkIsReplacedNotWrittenThrough) {
  SKIP_WITHOUT_POSIX_PROGRAMS();  // sqlite3
  TempDir dir;
  MakeDatabase(dir / "iris.db", FlowerRows(2));
  dir.Write("iris.names", kIris);
  dir.Write("self.names", kIris);
  dir.Write("precious.txt", "precious\n");
  std::filesystem::create_symlink("precious.txt", dir / "iris.data");
  std::filesystem::create_symlink("self.names", dir / "self.data");
  const std::string expected = "1,0.5,Iris-versicolor.\n2,0.5,Iris-setosa.\n";
  for (const char* stem : {"iris", "self"}) {
    ProcessResult r = Brackwen({"--batch", "--overwrite", "--sqlite", dir / "iris.db",
                                dir / (std::string(stem) + ".names")});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string data = dir / (std::string(stem) + ".data");
    EXPECT_FALSE(std::filesystem::is_symlink(data)) << data;
    EXPECT_EQ(ReadFile(data), expected);
  }
  EXPECT_EQ(dir.Read("precious.txt"), "precious\n");
  EXPECT_EQ(dir.Read("self.names"), kIris);
}

// A write that fails (here past the file size limit) ends the run with the system's reason;
// the data file stays as it was and the partial file holds only complete lines.
TEST(DataFileSafety, FailedWriteSaysWhyAndKeepsCompleteLines) {
  SKIP_WITHOUT_POSIX_PROGRAMS();
  TempDir dir;
  MakeDatabase(dir / "iris.db", FlowerRows(2000));
  dir.Write("iris.names", kIris);
  dir.Write("iris.data", "old\n");
  // 8 blocks of 512 bytes: the file size limit cuts the first block of lines in the middle.
  ProcessResult r =
      RunProcess("/bin/sh", {"-c", "ulimit -f 8 && exec \"$0\" \"$@\"", BrackwenPath(), "--batch",
                             "--overwrite", "--sqlite", dir / "iris.db", dir / "iris.names"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Error\ncannot write file iris.data\nFile too large\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("Finished!"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Read("iris.data"), "old\n");
  const std::string partial = dir.Read("iris.data.partial");
  EXPECT_TRUE(AreFirstFlowerLines(partial));
  EXPECT_LE(partial.size(), 4096u);
  const long kept = std::count(partial.begin(), partial.end(), '\n');
  EXPECT_GT(kept, 100);
  EXPECT_NE(r.err.find("The data file iris.data was left as it was.\nThe first " +
                       std::to_string(kept) + " records are kept in iris.data.partial.\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(FilesIn(dir),
            (std::vector<std::string>{"iris.data", "iris.data.partial", "iris.db", "iris.names"}));
}

// An interrupt, a request to terminate or a hang-up in the middle of a large import ends it as
// a cancellation: the old data file as it was, the complete records so far kept, nothing else.
TEST(DataFileSafety, SignalInTheMiddleOfAnImportKeepsTheDataFile) {
  SKIP_WITHOUT_POSIX_PROGRAMS();  // sqlite3
  TempDir dir;
  MakeDatabase(dir / "iris.db", FlowerRows(300000));
  dir.Write("iris.names", kIris);
  const struct {
    ChildProcess::Request request;
    const char* name;
  } requests[] = {{ChildProcess::Request::kInterrupt, "interrupt"},
                  {ChildProcess::Request::kTerminate, "terminate"},
                  {ChildProcess::Request::kHangUp, "hang-up"}};
  for (const auto& stop : requests) {
    SCOPED_TRACE(stop.name);
    dir.Write("iris.data", "old\n");
    std::filesystem::remove(dir / "iris.data.partial");
    TestProcess child = StartProcess(BrackwenPath(), {"--batch", "--overwrite", "--sqlite",
                                                      dir / "iris.db", dir / "iris.names"});
    // Once the first block of lines is in the new file, the import is well under way.
    bool started = false;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !started && std::chrono::steady_clock::now() < end;) {
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::error_code ignored;
        if (entry.path().filename().string().starts_with("iris.data.tmp") &&
            entry.file_size(ignored) > 0) {
          started = true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(started);
    child.Stop(stop.request);
    ProcessResult r = child.Wait();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Interrupted\nImport interrupted\nImport Stopped\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(dir.Read("iris.data"), "old\n");
    const std::string partial = dir.Read("iris.data.partial");
    EXPECT_TRUE(AreFirstFlowerLines(partial));
    const long kept = std::count(partial.begin(), partial.end(), '\n');
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 300000);
    EXPECT_EQ(NumberAfter(r.err, "The import stopped at record "), kept + 1) << r.err;
    EXPECT_EQ(NumberAfter(r.err, "The first "), kept) << r.err;
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"iris.data", "iris.data.partial", "iris.db",
                                                      "iris.names"}));
  }
}

// The bundled example: shop.names over a database built from shop.sql.
class ExampleShop : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_POSIX_PROGRAMS();  // sqlite3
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
  EXPECT_FALSE(dir.Exists("shop.data"));

  // A name with an escape sequence in it is shown, not obeyed.
  ProcessResult escape = Import({"--map", "am\x1b[2Jount=orders.amount"});
  EXPECT_EQ(escape.status, 2);
  EXPECT_TRUE(escape.err.ends_with(
      "Command Line\n--map am\\x1b[2Jount=orders.amount (which cannot be typed as shown): no "
      "attribute `am\\x1b[2Jount' in shop.names\n"))
      << escape.err;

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

TEST_F(ExampleShop, DraftedNamesFileImportsWithoutABadValue) {
  const std::string join = "customers.customer_id=orders.customer_id";
  const std::vector<std::string> draft_args = {
      "--batch", "--draft-names", "--sqlite", dir / "shop.db",    "--join",
      join,      "--target",      "status",   "orders,customers", dir / "drafted"};
  ProcessResult draft = Brackwen(draft_args);
  ASSERT_EQ(draft.status, 0) << draft.err;
  const std::string names = dir.Read("drafted.names");
  // The target first; numbers, dates and the SQL types' reasons; values escaped in lists.
  for (const char* line : {
           "\norder_id:    continuous.  ",
           "\norder_date:  date.  ",
           "\namount:      continuous.  ",
           "\nstatus:      paid, shipped, open, returned.  ",
           "\nnote:        deliver after 5 p.m\\., call first\\: side door, gift wrap\\, 2 "
           "boxes.  | 3 distinct values in 400 rows\n",
           "\nsegment:     retail, trade, online.  ",
           "St\\. Ives",
           "|   --join customers.customer_id=orders.customer_id\n",
       }) {
    EXPECT_NE(names.find(line), std::string::npos) << line << " in\n" << names;
  }
  EXPECT_TRUE(names.starts_with("status.  ")) << names;
  // The join's key of the other table equals orders.customer_id: left out.
  EXPECT_EQ(names.find("\ncustomer_id:"), names.rfind("\ncustomer_id:")) << names;
  const std::string import_line =
      " --sqlite " + (dir / "shop.db") + " --join " + join + " " + (dir / "drafted.names") + "\n";
  EXPECT_NE(draft.err.find(import_line), std::string::npos) << draft.err;

  ProcessResult import =
      Brackwen({"--batch", "--sqlite", dir / "shop.db", "--join", join, dir / "drafted.names"});
  ASSERT_EQ(import.status, 0) << import.err;
  EXPECT_TRUE(import.err.ends_with(
      "Finished!\n400 records/cases written to drafted.data\n\n"
      "Classes of `status':\ndrafted.data, 400 records:\n  paid      141   35.2%\n"
      "  shipped   160   40.0%\n  open       59   14.8%\n  returned   40   10.0%\n"))
      << import.err;
  EXPECT_EQ(import.err.find("Error"), std::string::npos) << import.err;

  // The names file is the user's work from now on.
  dir.Write("drafted.names", "edited\n");
  ProcessResult again = Brackwen(draft_args);
  EXPECT_EQ(again.status, 1);
  EXPECT_TRUE(again.err.ends_with("Names File\n" + (dir / "drafted.names") +
                                  " already exists.\nAdd --overwrite to replace it.\n"))
      << again.err;
  EXPECT_EQ(dir.Read("drafted.names"), "edited\n");
  std::vector<std::string> overwrite = draft_args;
  overwrite.insert(overwrite.begin(), "--overwrite");
  ASSERT_EQ(Brackwen(overwrite).status, 0);
  EXPECT_EQ(dir.Read("drafted.names"), names);

  // What is missing or wrong is said before anything is read.
  ProcessResult no_table =
      Brackwen({"--batch", "--draft-names", "--sqlite", dir / "shop.db", dir / "x.names"});
  EXPECT_EQ(no_table.status, 1);
  EXPECT_EQ(no_table.err,
            "Unattended Run\nNo table given.\nName it (or several, apart by commas) before the "
            "names file, or give --sql FILE.\n");
  ProcessResult wrong = Brackwen({"--batch", "--draft-names", "--sqlite", dir / "shop.db",
                                  "--target", "stat", "orderz,customers", dir / "x.names"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_TRUE(wrong.err.ends_with(
      "Command Line\nno table `orderz' in the data source (did you mean `orders'?)\n"))
      << wrong.err;
  EXPECT_FALSE(dir.Exists("x.names"));
}

TEST_F(ExampleShop, PreviewShowsTheFirstRecordsAndChecksEveryRow) {
  const std::string join = "customers.customer_id=orders.customer_id";
  dir.Write("shop.data", "old\n");
  ProcessResult r = Import({"--preview", "2", "--join", join});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "1,2023-02-07,362.11,Abbott\\, Tom,Lichfield,retail,?,paid.\n"
            "2,2023-03-16,319.72,Zeller & Sons Ltd\\.,Wells,?,?,shipped.\n");
  EXPECT_TRUE(
      r.err.ends_with("Preview\n400 records/cases read, the first 2 shown on standard "
                      "output.\nNo data file was written.\n\n"
                      "Classes of `status':\nPreview, 400 records:\n  open       59   14.8%\n"
                      "  paid      141   35.2%\n  shipped   160   40.0%\n"
                      "  returned   40   10.0%\n"))
      << r.err;
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"shop.data", "shop.db", "shop.names"}));
  EXPECT_EQ(dir.Read("shop.data"), "old\n");

  // Bad values past the first records and past the error limit: the summary covers them all,
  // and nothing asks whether to go on.
  std::string names = dir.Read("shop.names");
  names.replace(names.find("retail, trade, online"), 21, "retail, trade");
  dir.Write("shop.names", names);
  ProcessResult bad = Import({"--preview", "--join", join});
  EXPECT_EQ(bad.status, 0) << bad.err;
  EXPECT_EQ(std::count(bad.out.begin(), bad.out.end(), '\n'), 10);
  EXPECT_EQ(bad.err.find("Do you wish to continue?"), std::string::npos) << bad.err;
  EXPECT_TRUE(
      bad.err.ends_with("  returned   40   10.0%\nImport Summary\n"
                        "120 values did not fit their attributes:\n"
                        "  `segment': 120, first in record 5\n"))
      << bad.err;
  EXPECT_EQ(dir.Read("shop.data"), "old\n");
}

TEST_F(ExampleShop, UnattendedRunNamesEveryMissingAnswerAtOnce) {
  dir.Write("shop.names",
            "status.\n"
            "order_id: label.\n"
            "birth date: date.\n"
            "name: label.\n"
            "price: continuous.\n"
            "status: open, paid, shipped, returned.\n");
  dir.Write("shop.data", "old\n");
  ProcessResult r = Import({});
  EXPECT_EQ(r.status, 1);
  const std::string columns =
      "customers: customer_id, name, city, segment; orders: order_id, customer_id, order_date, "
      "amount, status, note";
  EXPECT_TRUE(
      r.err.ends_with("Unattended Run\n"
                      "The import needs answers that no option gives. Add:\n"
                      "  --overwrite\n"
                      "      the consent to replace the data file that exists\n"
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
  EXPECT_EQ(dir.Read("shop.data"), "old\n");
  EXPECT_FALSE(dir.Exists("shop.data.partial"));

  // Nor a names file nor a data source: both named at once.
  ProcessResult bare = Brackwen({"--batch"});
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.err,
            "Unattended Run\nNo names file given.\nName it on the command line.\n"
            "No data source given.\nAdd --sqlite FILE, --dsn NAME or --connect STRING.\n");
}

}  // namespace
}  // namespace brackwen::testing
