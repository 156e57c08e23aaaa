#include "app/run_import.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "scripted_ui.h"
#include "test_system.h"

namespace brackwen {
namespace {

TEST(ProgramDirectoryOf, CutsAtTheLastSeparator) {
  const struct {
    const char* path;
    const char* directory;
  } cases[] = {
      {"/usr/local/bin/brackwen", "/usr/local/bin"},
      {"C:\\Tools\\brackwen.exe", "C:\\Tools"},
      {"brackwen", "."},
      {"/brackwen", "."},  // the first character is never looked at
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramDirectoryOf(c.path), c.directory) << c.path;
}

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
    bool chosen;
  } cases[] = {
      {"iris.names", "iris", true},
      {"iris.txt", "iris.txt", true},
      {"IRIS.NAMES", "IRIS.NAMES", true},
      {".names", "", false},
      {"ab", "ab", true},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    dir.Write(c.file, "x.\n");
    ScriptedUi ui;
    ui.files = {dir / c.file};
    RunState run(ui);
    EXPECT_EQ(ChooseNamesFile(run), c.chosen) << c.file;
    EXPECT_EQ(run.FileStem, c.stem) << c.file;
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

}  // namespace
}  // namespace brackwen
