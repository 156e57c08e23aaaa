#include "app/run_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/draft_names.h"
#include "datasource/connect.h"
#include "datasource/connection_string.h"
#include "db_fixture.h"
#include "diag/fatal.h"
#include "diag/interrupt.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "scripted_ui.h"
#include "test_system.h"

namespace brackwen {
namespace {

// ChooseNamesFile changes the working directory; each case puts it back.
class ChooseNamesFileTest : public ::testing::Test {
 protected:
  void SetUp() override { start_ = std::filesystem::current_path(); }
  void TearDown() override { std::filesystem::current_path(start_); }
  std::filesystem::path start_;
};

TEST_F(ChooseNamesFileTest, StemRule) {
  const struct {
    const char* file;
    const char* stem;
    const char* stem_ignoring_case;  // where file names ignore case (Windows)
    bool chosen;
  } cases[] = {
      {"iris.names", "iris", "iris", true},
      {"iris.txt", "iris.txt", "iris.txt", true},
      {"IRIS.NAMES", "IRIS.NAMES", "IRIS", true},
      {"Shop.Names", "Shop.Names", "Shop", true},
      {".names", "", "", false},
      {"ab", "ab", "ab", true},
      {"caf\xc3\xa9 shop.names", "caf\xc3\xa9 shop", "caf\xc3\xa9 shop", true},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    dir.Write(c.file, "x.\n");
    ScriptedUi ui;
    ui.files = {dir / c.file};
    RunState run(ui);
    EXPECT_EQ(ChooseNamesFile(run), c.chosen) << c.file;
    const std::string stem = FileNamesIgnoreCase() ? c.stem_ignoring_case : c.stem;
    EXPECT_EQ(run.FileStem, stem) << c.file;
    if (c.chosen) {
      // The names file is named as the user's file names it.
      EXPECT_EQ(run.FileStem + run.NamesExtension,
                stem == std::string(c.file) ? stem + ".names" : std::string(c.file));
    }
    // The files beside it are found through its folder: the working directory stays.
    EXPECT_EQ(run.NamesFolder, dir.path()) << c.file;
    EXPECT_EQ(std::filesystem::current_path(), start_);
    ASSERT_EQ(ui.events.size(), 1u);
    EXPECT_EQ(ui.events[0].caption, "Names Files (*.names)");
    EXPECT_EQ(ui.events[0].subject.topic, Topic::kNamesFile);
  }
}

TEST_F(ChooseNamesFileTest, NothingChosenOrMissing) {
  ScriptedUi ui;
  ui.files = {std::nullopt, std::string("/nonexistent/iris.names")};
  RunState run(ui);
  EXPECT_FALSE(ChooseNamesFile(run));
  EXPECT_FALSE(ChooseNamesFile(run));
  EXPECT_EQ(std::filesystem::current_path(), start_);
}

// The interactive choice, through the default Ui::ChooseDataSource.
class ChoosingDataSource : public DatabaseTest {};

TEST_P(ChoosingDataSource, ConnectsToTheChosenEntry) {
  std::vector<std::string> messages;
  if (Driver() == "sqlite") {
    // The line after the known data sources and "Type an ODBC connection string...". A file
    // that the driver would read as settings of its own is refused, and the choice asked again.
    ui.choices.push_back({Choice::kChosen, ListDataSources().size() + 1});
    ui.files.push_back(DatabaseName() + ";LoadExt=x.so;");
    ui.choices.push_back({Choice::kChosen, ListDataSources().size() + 1});
    ui.files.push_back(DatabaseName());
    messages.push_back("Select Data Source: Refused: " +
                       SqlitePathProblem(DatabaseName() + ";LoadExt=x.so;") + ".");
  } else {
    // scripts/test-env.sh registers brackwen_pg as a user DSN, brackwen_mariadb as a system one.
    // Each with the description of its settings, read from the user's or the system's file.
    const DataSourceEntry expected = Driver() == "postgresql"
                                         ? DataSourceEntry{"brackwen_pg", "PostgreSQL ANSI",
                                                           "Brackwen test database on PostgreSQL"}
                                         : DataSourceEntry{"brackwen_mariadb", "MariaDB Unicode",
                                                           "Brackwen test database on MariaDB"};
    std::vector<DataSourceEntry> known = ListDataSources();
    std::size_t index = 0;
    while (index < known.size() && known[index].name != expected.name) ++index;
    ASSERT_LT(index, known.size()) << expected.name << " is not registered (ODBCINI, ODBCSYSINI)";
    EXPECT_EQ(known[index].driver, expected.driver);
    EXPECT_EQ(known[index].description, expected.description);
    EXPECT_EQ(DataSourceLine(known[index]), expected.name + ": " + expected.description);
    ui.choices.push_back({Choice::kChosen, index});
  }
  ConnectGivenOrChosen(run, odbc, std::nullopt);
  EXPECT_TRUE(odbc.Connected);
  EXPECT_EQ(odbc.IdentifierQuote, Driver() == "mariadb" ? '`' : '"');
  EXPECT_EQ(ui.Messages(), messages);
}

BRACKWEN_ALL_DATABASES(ChoosingDataSource);

// An interactive import through a window: the preview's records in its box, and a statement that
// fails offered to the editor again until it runs.
class InteractiveImport : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(Execute({"CREATE TABLE items (size REAL, class VARCHAR(10))",
                         "INSERT INTO items VALUES (1.5, 'a'), (2.5, 'b')"}));
    names_ = (WorkDirectory() / "items.names").string();
    ASSERT_EQ(WriteWholeFile(names_, "class.\nsize: continuous.\nclass: a, b.\n"), 0);
    ui.files.push_back(names_);
  }
  void TearDown() override {
    std::filesystem::current_path(start_);
    DatabaseTest::TearDown();
  }

  ImportRequest Request(const std::string& statement) {
    return {.data_source = DataSourceChoice{.text = ConnectionString()},
            .statement = statement,
            .offer_preview = true,
            .preview_in_box = true,
            .offer_edit_again = true};
  }

  std::string names_;
  std::filesystem::path start_ = std::filesystem::current_path();
};

TEST_P(InteractiveImport, PreviewInTheBoxThenStop) {
  ui.yes_no = {true, false};  // preview, then not on with the import
  EXPECT_THROW(RunImport(run, Request("SELECT size, class FROM items ORDER BY size")), FatalExit);
  const std::vector<ScriptedUi::Event> told = ui.Of("tell");
  auto preview = std::find_if(told.begin(), told.end(),
                              [](const ScriptedUi::Event& e) { return e.caption == "Preview"; });
  ASSERT_NE(preview, told.end());
  EXPECT_EQ(preview->text,
            "2 records/cases read, the first 2:\n1.5,a.\n2.5,b.\nNo data file was written.\n\n"
            "Classes of `class':\nPreview, 2 records:\n  a  1   50.0%\n  b  1   50.0%");
  EXPECT_FALSE(std::filesystem::exists(WorkDirectory() / "items.data"));
}

TEST_P(InteractiveImport, AFailedStatementIsOfferedToTheEditorAgain) {
  ui.yes_no = {false, true, true};  // no preview; edit again, twice
  ui.edits = {std::string("SELECT nonsense FROM items"),
              std::string("SELECT size, class FROM items ORDER BY size")};
  ImportResult result = RunImport(run, Request("SELECT size FROM items"));
  EXPECT_EQ(result.statement, "SELECT size, class FROM items ORDER BY size");
  // The statement of the wrong width, then the broken one, each came back to the editor.
  const std::vector<ScriptedUi::Event> edits = ui.Of("edit");
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0].text, "SELECT size FROM items");
  EXPECT_EQ(edits[1].text, "SELECT nonsense FROM items");
  // Beside the names file, from another working directory, which stays; named without folder.
  EXPECT_EQ(testing::ReadFile((WorkDirectory() / "items.data").string()), "1.5,a.\n2.5,b.\n");
  EXPECT_EQ(std::filesystem::current_path(), start_);
  ASSERT_NE(std::filesystem::current_path(), WorkDirectory());
  const std::vector<std::string> messages = ui.Messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "Finished!: 2 records/cases written to items.data\n\nClasses of `class':\n"
                      "items.data, 2 records:\n  a  1   50.0%\n  b  1   50.0%"),
            messages.end());
  const std::vector<ScriptedUi::Event> asked = ui.Of("ask");
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[1].text, "The statement failed.\nEdit it again?");
  EXPECT_EQ(asked[1].subject.topic, Topic::kEditAgain);
  // Nothing was written before the statement ran: no "Import Stopped" in between.
  for (const std::string& message : ui.Messages()) {
    EXPECT_EQ(message.find("Import Stopped"), std::string::npos) << message;
  }
}

BRACKWEN_ALL_DATABASES(InteractiveImport);

TEST(ChooseDataSource, GivingUpIsACancelNotAConnectionError) {
  ScriptedUi ui;
  RunState run(ui);
  ui.choices.push_back({Choice::kCancelled, 0});
  EXPECT_THROW(ChooseDataSource(run), FatalExit);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Cancelled: Import cancelled"});
}

// Where the session could not be made read-only, the user hears it once per connection.
TEST(TellNotReadOnly, OncePerConnection) {
  ScriptedUi ui;
  RunState run(ui);
  OdbcHandles odbc;
  odbc.read_only = true;
  TellNotReadOnly(run, odbc);
  EXPECT_TRUE(ui.Messages().empty());
  odbc.read_only = false;
  odbc.Driver.dbms = "Firebird";
  TellNotReadOnly(run, odbc);
  TellNotReadOnly(run, odbc);
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{"Read-Only: The driver of Firebird cannot be made read-only, "
                                     "so nothing but the statement itself keeps it from changing "
                                     "the data source."});
}

// An interrupt ends a draft as a draft, and the import's message is the import's again after.
TEST(DraftNames, AnInterruptEndsTheDraftAsADraft) {
  testing::TempDir dir;
  ScriptedUi ui;
  RunState run(ui);
  Options options;
  options.names_file = dir / "t.names";
  options.sqlite = dir / "t.db";
  options.tables = {"t"};
  InterruptGuard guard;
  RequestInterrupt();
  EXPECT_THROW(RunDraftNames(run, options, std::nullopt, "brackwen"), FatalExit);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Interrupted: Draft interrupted"});
  EXPECT_FALSE(dir.Exists("t.names"));
  RequestInterrupt();
  EXPECT_THROW(CheckInterrupt(ui), FatalExit);
  EXPECT_EQ(ui.Messages().back(), "Interrupted: Import interrupted");
}

}  // namespace
}  // namespace brackwen
