/*
 * Pins down, word for word, the command line that repeats an import and the messages that show it.
 * The Replay tests mostly hand a filled-in ReplaySource to BuildReplayCommand and compare the
 * line, or the problem that takes its place. The ShowReplayTest tests start one level higher: they
 * pass options and answers to ShowReplay, which may write a statement file into the temporary
 * folder and leaves its text in a ScriptedUi to be read back. ShellQuote is first run through a
 * real bash, and later expectations are built with it, so when several tests fail over quoting,
 * look at the first one first.
 */
#include "app/replay.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "datasource/connection_string.h"
#include "diag/shell_quote.h"
#include "scripted_ui.h"
#include "test_system.h"

namespace brackwen {
namespace {

namespace fs = std::filesystem;

// The words that bash makes of `line`.
std::vector<std::string> ShellWords(const std::string& line) {
  // bash's printf applies its format again for each argument, so each word comes out followed by a
  // NUL. An argument cannot contain a NUL, which keeps words with newlines, as well as empty
  // words, apart. An empty `line` would still give one empty word, since printf then runs the
  // format once.
  const std::string out = testing::RunProcess("bash", {"-c", "printf '%s\\0' " + line}).out;
  std::vector<std::string> words;
  // Each NUL ends a word, so "a\0\0" gives "a" and "". Splitting ends at the last NUL and does not
  // add an empty word after it.
  for (std::size_t start = 0, end; (end = out.find('\0', start)) != std::string::npos;
       start = end + 1) {
    words.push_back(out.substr(start, end - start));
  }
  return words;
}

TEST(Replay, ShellQuoteSurvivesTheShell) {
  SKIP_WITHOUT_POSIX_PROGRAMS();
  // Each word breaks in its own way if left bare: the empty one vanishes, $HOME and ~ expand, *
  // and ? may match files, # starts a comment, and blanks and operators split the line.
  const std::vector<std::string> words = {
      "plain",     "--map",  "sepal length=flowers.sepal_len",
      "it's",      "",       "$HOME",
      "~/x",       "a*b?",   "back\\slash",
      "new\nline", "#hash",  "semi;colon | pipe & amp",
      "'''",       "\"dq\"", "tab\there",
  };
  std::string line;
  // The blank after each word separates it from the next; bash ignores the last one.
  for (const std::string& word : words) line += ShellQuote(word) + " ";
  // Comparing whole vectors also catches a word that was lost or split in two, not just one whose
  // text changed.
  EXPECT_EQ(ShellWords(line), words) << line;
  EXPECT_EQ(ShellQuote("/tmp/x/iris.names"), "/tmp/x/iris.names");  // no quotes where none help
  // A single quote cannot stand inside single quotes, so the quoting closes, adds \' and opens
  // again: 'it' then \' then 's'.
  EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
}

// Names that hold the options' own separators are escaped; a name that no printed line can carry
// exactly leaves no line, but the reason, and nothing that a terminal would obey.
TEST(Replay, NamesAreWrittenAsTheOptionsReadThemOrNotAtAll) {
  // `unattended` and `overwrite` keep their default of true, which is where --batch and
  // --overwrite in the expected lines come from.
  ReplaySource source{.program = "brackwen",
                      .names_file = "/data/iris.names",
                      .connection = DsnConnectionString("sales")};
  // The attribute is given raw, but the column is already in option form: ColumnOptionText turns
  // table t.x and column c\d into t\.x.c\\d. BuildReplayCommand still has to escape the attribute,
  // a=b to a\=b, so that the first bare = divides the two.
  source.answers.maps = {{"a=b", ColumnOptionText("t.x", "c\\d")}};
  // The four parts of a join are raw names, so the builder escapes each one: t.x and k=1 become
  // t\.x.k\=1.
  source.answers.joins = {{"t.x", "k=1", "u", "id"}};
  ReplayCommand command = BuildReplayCommand(source, UserShell::kPosix);
  EXPECT_EQ(command.line,
            "brackwen --batch --overwrite --dsn sales --map 'a\\=b=t\\.x.c\\\\d' --join "
            "'t\\.x.k\\=1=u.id' /data/iris.names");
  // The words are the same for cmd, but without quotes, because a backslash has no special meaning
  // there.
  EXPECT_EQ(BuildReplayCommand(source, UserShell::kCmd).line,
            "brackwen --batch --overwrite --dsn sales --map a\\=b=t\\.x.c\\\\d --join "
            "t\\.x.k\\=1=u.id /data/iris.names");

  // The column name holds an escape character, which a terminal would act on. The problem text
  // must spell it as \x1b and not pass the raw byte on.
  source.answers.maps = {{"class", ColumnOptionText("t", "q'\x1b;touch x;")}};
  command = BuildReplayCommand(source, UserShell::kPosix);
  EXPECT_EQ(command.line, "");
  EXPECT_EQ(command.problem,
            "`class=t.q'\\x1b;touch x;' holds a character that cannot be shown (\\x1b)");
  EXPECT_EQ(ShownCommand(command, "The command"),
            "The command cannot be printed: " + command.problem + ".");
}

TEST(Replay, CommandNamesTheDataSourceAsTheOptionsWould) {
  // The option depends on what is left once the password is gone. DSN=sales;PWD={se;cret} shrinks
  // to DSN=sales, just what --dsn makes, while a remaining UID needs --connect. The braces make
  // the semicolon part of the password; cutting at it would leave "cret}" on the line. The last
  // case names an SQLite file, but not in the form that SqliteConnectionString gives, so it stays
  // a --connect.
  const struct {
    std::string connection;
    std::string words;
    bool password_left_out;
  } cases[] = {
      {SqliteConnectionString("/data/shop.db"), "--sqlite /data/shop.db", false},
      {SqliteConnectionString("/data/my shop.db"), "--sqlite " + ShellQuote("/data/my shop.db"),
       false},
      {DsnConnectionString("sales"), "--dsn sales", false},
      // A password never goes on the line.
      {"DSN=sales;UID=me;PWD=secret", "--connect " + ShellQuote("DSN=sales;UID=me"), true},
      {"DSN=sales;PWD={se;cret}", "--dsn sales", true},
      {"Driver=SQLite3;Database=/data/shop.db",
       "--connect " + ShellQuote("Driver=SQLite3;Database=/data/shop.db"), false},
  };
  for (const auto& c : cases) {
    ReplayCommand command = BuildReplayCommand(
        {.program = "brackwen", .names_file = "/data/iris.names", .connection = c.connection});
    EXPECT_EQ(command.line, "brackwen --batch --overwrite " + c.words + " /data/iris.names");
    EXPECT_EQ(command.password_left_out, c.password_left_out) << c.connection;
  }
}

TEST(Replay, CommandCarriesEveryAnswer) {
  ReplaySource source{.program = "/opt/bw/brackwen",
                      .names_file = "/data/my iris.names",
                      .connection = SqliteConnectionString("/data/shop.db")};
  source.answers.continue_after_errors = true;
  // The first map holds a blank and has to be quoted as one word; class=kind needs no quotes.
  source.answers.maps = {{"sepal length", "flowers.sepal_len"}, {"class", "kind"}};
  source.answers.joins = {{"visits", "case_id", "cases", "id"}};
  EXPECT_EQ(BuildReplayCommand(source).line,
            "/opt/bw/brackwen --batch --overwrite --continue-after-errors --sqlite /data/shop.db "
            "--map " +
                ShellQuote("sepal length=flowers.sepal_len") +
                " --map class=kind --join visits.case_id=cases.id " +
                ShellQuote("/data/my iris.names"));
  // The split and the sample, with the seed they were made with, even the default one.
  source.test_fraction = 0.1;
  source.sample = 0.25;
  // The seed is still unset in `source`, yet --seed 1 is printed. The fractions must come out as
  // short as they were typed, 0.1 and not 0.100000.
  EXPECT_TRUE(BuildReplayCommand(source).line.starts_with(
      "/opt/bw/brackwen --batch --overwrite --continue-after-errors --test-fraction 0.1 "
      "--sample 0.25 --seed 1 --sqlite "));
  source.sample.reset();
  // The largest 64-bit unsigned value, 2^64 - 1: passing the seed through a signed or
  // floating-point type would change it.
  source.seed = 18446744073709551615ull;
  // With the sample gone, the split alone still needs the seed.
  EXPECT_TRUE(BuildReplayCommand(source).line.starts_with(
      "/opt/bw/brackwen --batch --overwrite --continue-after-errors --test-fraction 0.1 "
      "--seed 18446744073709551615 --sqlite "));
  source.test_fraction.reset();
  source.seed.reset();
  // A statement runs as it stands: the answers that built it would be refused beside it.
  source.sql_file = "/data/my iris.edited.sql";
  // The maps and joins are still set in `source`, but --sql takes their place.
  // --continue-after-errors stays, as it concerns the run and not the statement.
  EXPECT_EQ(BuildReplayCommand(source).line,
            "/opt/bw/brackwen --batch --overwrite --continue-after-errors --sqlite /data/shop.db "
            "--sql " +
                ShellQuote("/data/my iris.edited.sql") + " " + ShellQuote("/data/my iris.names"));
}

class ShowReplayTest : public ::testing::Test {
 protected:
  // The folder of the names file must exist beforehand, because ShowReplay saves the edited
  // statement there.
  void SetUp() override { fs::create_directories(dir_ / "data"); }
  // Must stay above `dir_`, whose initializer reads it: members are initialized in the order of
  // their declaration.
  testing::TempDir temp_;
  fs::path dir_{temp_.path()};
};

TEST_F(ShowReplayTest, SavesTheEditedStatementBesideTheDataFile) {
  Options options;
  options.names_file = "data/iris.names";  // relative to where the program started
  options.overwrite = true;
  Answers in_advance;
  in_advance.overwrite = true;
  in_advance.maps = {{"class", "kind"}};
  Answers given;
  // The options name no data source, so the one chosen at the prompts has to reach the line, here
  // as --sqlite.
  given.connection = SqliteConnectionString((dir_ / "data/shop.db").string());
  given.maps = {{"petal", "flowers.petal"}};
  given.joins = {{"visits", "case_id", "cases", "id"}, {"lost", "key", "", ""}};
  given.sql_text = "SELECT\n        kind\nFROM\n        flowers;";
  ScriptedUi ui;
  ShowReplay(ui, options, in_advance, given, "brackwen", dir_.string());

  const std::string sql = (dir_ / "data/iris.edited.sql").make_preferred().string();
  // The file holds the statement byte for byte, with no newline added at the end.
  EXPECT_EQ(testing::ReadFile(sql), *given.sql_text);
  ASSERT_EQ(ui.Messages().size(), 1u);
  // Although maps and joins were answered too, the edited statement replaces them. The relative
  // names file comes out absolute, resolved against the start directory.
  EXPECT_EQ(ui.Messages()[0],
            "Repeat This Import: To repeat this import without a single question, run:\n"
            "brackwen --batch --overwrite --sqlite " +
                (dir_ / "data/shop.db").string() + " --sql " + sql + " " +
                (dir_ / "data/iris.names").make_preferred().string() +
                "\nThe statement is kept in " + sql + ".\n");

  // Without an edited statement the answers are repeated, those given in advance first; the
  // unfinished join (its equality never chosen) is not. The split is repeated with its seed.
  given.sql_text.reset();
  options.test_fraction = 0.3;
  ShowReplay(ui, options, in_advance, given, "brackwen", dir_.string());
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_NE(ui.Messages()[1].find("brackwen --batch --overwrite --test-fraction 0.3 --seed 1 "),
            std::string::npos)
      << ui.Messages()[1];
  // The pieces are searched for as one run of text, from the first --map to the line's end, so the
  // unfinished "lost" join would break the match wherever it stood among them.
  EXPECT_NE(ui.Messages()[1].find(
                " --map class=kind --map petal=flowers.petal --join visits.case_id=cases.id " +
                (dir_ / "data/iris.names").make_preferred().string() + "\n"),
            std::string::npos)
      << ui.Messages()[1];
}

// A name that no printed line can carry: the reason instead of a look-alike, and no password
// note for a line that is not there.
TEST_F(ShowReplayTest, SaysWhyNoCommandIsPrinted) {
  Options options;
  options.names_file = "data/iris.names";
  options.dsn = "sales";
  Answers given;
  // The literal is split because a hex escape takes as many hex digits as follow: \xae directly
  // before b would be read as \xaeb. The three bytes are U+202E, which reverses the direction of
  // the text shown after it.
  given.maps = {{"class",
                 "t.a\xe2\x80\xae"
                 "b"}};
  given.password = true;
  ScriptedUi ui;
  ShowReplay(ui, options, Answers{}, given, "brackwen", dir_.string());
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0],
            "Repeat This Import: The command that repeats this import cannot be printed: "
            "`class=t.a\\u202eb' holds a character that cannot be shown (\\u202e).\n");
}

TEST_F(ShowReplayTest, TellsWhereThePasswordWent) {
  Options options;
  // Written out instead of using PASSWORD_LEFT_OUT, so a change to the wording there fails here.
  const std::string note =
      "The password is left out: set BRACKWEN_PASSWORD before running the line.\n";
  {
    // In the connection string of the options.
    Options options;
    options.connect = "Driver=PostgreSQL Unicode;Server=db;UID=me;PWD=secret";
    // Relative, so the line must show it under the start directory; the file itself is never
    // created here.
    options.sql_file = "query.sql";
    Answers given;
    given.names_file = (dir_ / "data/iris.names").make_preferred().string();
    ScriptedUi ui;
    ShowReplay(ui, options, Answers{}, given, "brackwen", dir_.string());
    ASSERT_EQ(ui.Messages().size(), 1u);
    const std::string text = ui.Messages()[0];
    EXPECT_NE(text.find("--connect " + ShellQuote("Driver=PostgreSQL Unicode;Server=db;UID=me") +
                        " --sql " + (dir_ / "query.sql").string() + " "),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_TRUE(text.ends_with(note)) << text;
  }
  {
    // Typed at the prompt; with none, no note.
    for (bool typed : {true, false}) {
      Options options;
      options.dsn = "sales";
      Answers given;
      given.names_file = (dir_ / "data/iris.names").make_preferred().string();
      given.password = typed;
      ScriptedUi ui;
      ShowReplay(ui, options, Answers{}, given, "brackwen", dir_.string());
      ASSERT_EQ(ui.Messages().size(), 1u);
      // Compares two truth values, so a missing note and an unwanted one both fail.
      EXPECT_EQ(ui.Messages()[0].ends_with(note), typed) << ui.Messages()[0];
    }
  }
}

TEST_F(ShowReplayTest, AfterAFailureKeepsTheAnswersAndAsksTheRest) {
  const std::string names = (dir_ / "data/iris.names").make_preferred().string();
  const std::string sql = (dir_ / "data/iris.edited.sql").make_preferred().string();
  Options options;
  options.sqlite = "/data/shop.db";
  // The answers build on each other: `mapped` adds a column to the names file, and `edited` adds
  // consent to overwrite and a statement to that. The map in `edited` must therefore give way to
  // --sql. None of the expected lines has --batch, since the remaining questions are still to be
  // asked.
  Answers only_names;
  only_names.names_file = names;
  Answers mapped = only_names;
  mapped.maps = {{"class", "flowers.kind"}};
  Answers edited = mapped;
  edited.overwrite = true;
  edited.sql_text = "SELECT nonsense;";
  Answers stopped = only_names;
  stopped.stopped_at_error_limit = true;
  const struct {
    const char* what;
    Answers given;
    std::vector<std::string> messages;
  } cases[] = {
      // Also what a refusal to replace the data file leaves: the names file, then No.
      {"only the names file", only_names, {}},
      {"a column",
       mapped,
       {"Run It Again: To run it again with the same answers:\n"
        "brackwen --sqlite /data/shop.db --map class=flowers.kind " +
        names + "\n"}},
      {"the data file to replace and an edited statement",
       edited,
       {"Run It Again: To run it again with the same answers:\n"
        "brackwen --overwrite --sqlite /data/shop.db --sql " +
        sql + " " + names + "\nThe statement is kept in " + sql + ", where you can correct it.\n"}},
      {"No at the error limit",
       stopped,
       {"Run It Again: To run it again with the same answers:\n"
        "brackwen --sqlite /data/shop.db " +
        names + "\nAdd --continue-after-errors to go on past the error limit.\n"}},
  };
  for (const auto& c : cases) {
    ScriptedUi ui;
    ShowReplay(ui, options, Answers{}, c.given, "brackwen", dir_.string(), /*after_failure=*/true);
    // The whole list is compared, so the empty one of the first case means that ShowReplay says
    // nothing.
    EXPECT_EQ(ui.Messages(), c.messages) << c.what;
  }
  EXPECT_EQ(testing::ReadFile(sql), "SELECT nonsense;");
}

// A statement file of an earlier run, which the user may have corrected, is never replaced: a
// new statement goes to the next free name, and the same statement finds its own file again.
TEST_F(ShowReplayTest, KeepsEveryEditedStatementFile) {
  auto file = [&](const char* name) { return (dir_ / "data" / name).make_preferred().string(); };
  Options options;
  options.sqlite = "/data/shop.db";
  Answers given;
  given.names_file = file("iris.names");
  // The order matters, as each run meets the files of those before it. The fourth passes
  // iris.edited.sql, which holds "SELECT a;", and stops at iris.edited-2.sql, whose text is its
  // own, instead of taking a fourth name.
  const struct {
    const char* statement;
    const char* kept_in;
  } runs[] = {
      {"SELECT a;", "iris.edited.sql"},
      {"SELECT b;", "iris.edited-2.sql"},
      {"SELECT c;", "iris.edited-3.sql"},
      {"SELECT b;", "iris.edited-2.sql"},
  };
  for (const auto& r : runs) {
    given.sql_text = r.statement;
    ScriptedUi ui;
    ShowReplay(ui, options, Answers{}, given, "brackwen", dir_.string(), /*after_failure=*/true);
    ASSERT_EQ(ui.Messages().size(), 1u);
    // The comma belongs to the wording after a failure, which goes on with where to correct the
    // statement; after a success a full stop follows the path.
    EXPECT_NE(ui.Messages()[0].find("The statement is kept in " + file(r.kept_in) + ","),
              std::string::npos)
        << ui.Messages()[0];
  }
  // Read after the last run, so a file that a later run had overwritten would show here.
  EXPECT_EQ(testing::ReadFile(file("iris.edited.sql")), "SELECT a;");
  EXPECT_EQ(testing::ReadFile(file("iris.edited-2.sql")), "SELECT b;");
  EXPECT_EQ(testing::ReadFile(file("iris.edited-3.sql")), "SELECT c;");
}

}  // namespace
}  // namespace brackwen
