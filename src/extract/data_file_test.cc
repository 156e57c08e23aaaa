#include "extract/data_file.h"

#include <gtest/gtest.h>

#include "diag/fatal.h"
#include "scripted_ui.h"
#include "test_system.h"

namespace brackwen {
namespace {

class DataFileWriterTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  ScriptedUi ui;
  RunState run{ui};
  std::string path = dir / "shop.data";
};

// Records kept after a failure never take the place of an earlier run's.
TEST_F(DataFileWriterTest, KeepsPartialRecordsBesideAnEarlierRunsOwn) {
  dir.Write("shop.data.partial", "earlier.\n");
  DataFileWriter data(run);
  ASSERT_EQ(data.Open(path, /*may_replace=*/false), 0);
  data.Write("1.\n");
  data.Write("2.\n");
  int error = -1;
  EXPECT_EQ(data.KeepPartial(error), 2);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(data.partial_path(), dir / "shop.data.partial-2");
  EXPECT_EQ(dir.Read("shop.data.partial"), "earlier.\n");
  EXPECT_EQ(dir.Read("shop.data.partial-2"), "1.\n2.\n");
  EXPECT_FALSE(dir.Exists("shop.data"));
}

// A data file that came while the import ran, which the user never agreed to replace, stays;
// the complete records go beside it. With consent, it is replaced.
TEST_F(DataFileWriterTest, ReplacesOnlyWithConsent) {
  {
    DataFileWriter data(run);
    ASSERT_EQ(data.Open(path, /*may_replace=*/false), 0);
    data.Write("1.\n");
    dir.Write("shop.data", "theirs.\n");
    EXPECT_THROW(data.Commit(), FatalExit);
    EXPECT_TRUE(data.kept_whole());
  }
  EXPECT_EQ(dir.Read("shop.data"), "theirs.\n");
  EXPECT_EQ(dir.Read("shop.data.new"), "1.\n");
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{"Error: A data file shop.data appeared while the import "
                                     "ran; it was left as it is.\n"
                                     "The record of this import is in shop.data.new.\n"});

  DataFileWriter data(run);
  ASSERT_EQ(data.Open(path, /*may_replace=*/true), 0);
  data.Write("2.\n");
  data.Commit();
  EXPECT_EQ(dir.Read("shop.data"), "2.\n");
}

}  // namespace
}  // namespace brackwen
