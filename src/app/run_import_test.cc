#include "app/run_import.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/draft_names.h"
#include "datasource/connect.h"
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
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir.path()));
    ASSERT_EQ(ui.events.size(), 1u);
    EXPECT_EQ(ui.events[0].caption, "Names Files (*.names)");
    EXPECT_EQ(ui.events[0].subject.topic, Topic::kNamesFile);
    std::filesystem::current_path(start_);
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
  if (Driver() == "sqlite") {
    // The line after the known data sources and "Type an ODBC connection string...".
    ui.choices.push_back({Choice::kChosen, ListDataSources().size() + 1});
    ui.files.push_back(DatabaseName());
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
  ConnectDataSource(run, odbc, ChooseDataSource(run));
  EXPECT_TRUE(odbc.Connected);
  EXPECT_EQ(odbc.IdentifierQuote, Driver() == "mariadb" ? '`' : '"');
  EXPECT_TRUE(ui.Messages().empty());
}

BRACKWEN_ALL_DATABASES(ChoosingDataSource);

TEST(ChooseDataSource, GivingUpIsACancelNotAConnectionError) {
  ScriptedUi ui;
  RunState run(ui);
  ui.choices.push_back({Choice::kCancelled, 0});
  EXPECT_THROW(ChooseDataSource(run), FatalExit);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Cancelled: Import cancelled"});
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
