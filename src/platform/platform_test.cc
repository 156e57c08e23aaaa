#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/files.h"
#include "test_system.h"

namespace brackwen {
namespace {

// Messages name the program as the user calls it: on Windows, which gives the whole path of its
// file, by its name without ".exe".
TEST(ProgramName, AsTheUserCallsIt) {
  const bool windows = PathSeparator() == '\\';
  const struct {
    const char* argv0;
    const char* posix;
    const char* windows;
  } cases[] = {
      {"brackwen", "brackwen", "brackwen"},
      {"build/brackwen", "build/brackwen", "brackwen"},
      {"C:\\Program Files\\Brackwen\\brackwen.exe", "C:\\Program Files\\Brackwen\\brackwen.exe",
       "brackwen"},
      {"Z:\\tmp\\BRACKWEN-GUI.EXE", "Z:\\tmp\\BRACKWEN-GUI.EXE", "BRACKWEN-GUI"},
      {".exe", ".exe", ".exe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgramName(c.argv0), windows ? c.windows : c.posix) << c.argv0;
  }
}

TEST(EnvironmentVariable, TextsAsUtf8) {
  const char* const NAME = "BRACKWEN_TEST_VARIABLE";
  {
    testing::ScopedEnvironment set(NAME, "C:\\Users\\Ren\xc3\xa9\\\xe9\xa1\xa7");
    EXPECT_EQ(EnvironmentVariable(NAME), "C:\\Users\\Ren\xc3\xa9\\\xe9\xa1\xa7");
  }
  EXPECT_EQ(EnvironmentVariable(NAME), "");
}

// A second holder is refused and learns what the first wrote; the first's end frees the lock
// and removes its file.
TEST(FileLock, OneHolderAtATime) {
  testing::TempDir dir;
  const std::string path = dir / "shop.lock";
  std::string holder;
  {
    FileLock first;
    ASSERT_EQ(first.Acquire(path, "1234 brackwen\n", holder), 0);
    FileLock second;
    EXPECT_EQ(second.Acquire(path, "5678 brackwen\n", holder), EAGAIN);
    EXPECT_EQ(holder, "1234 brackwen\n");
    EXPECT_EQ(dir.Read("shop.lock"), "1234 brackwen\n");
  }
  EXPECT_FALSE(dir.Exists("shop.lock"));
  // A file left by a holder that was killed is taken over.
  dir.Write("shop.lock", "99 gone, and a longer note than ours\n");
  FileLock next;
  ASSERT_EQ(next.Acquire(path, "42 brackwen\n", holder), 0);
  EXPECT_EQ(dir.Read("shop.lock"), "42 brackwen\n");
}

TEST(ReplacementFile, MovesWithoutReplacing) {
  testing::TempDir dir;
  dir.Write("shop.data", "theirs\n");
  dir.Write("shop.data.partial", "earlier\n");
  ReplacementFile file;
  ASSERT_EQ(file.Create(dir / "shop.data"), 0);
  std::size_t written = 0;
  ASSERT_EQ(file.Write("ours\n", 5, written), 0);
  EXPECT_EQ(file.MoveTo(dir / "shop.data", /*durable=*/false, /*replace=*/false), EEXIST);
  std::string chosen;
  ASSERT_EQ(file.MoveToFreeName(dir / "shop.data.partial", "", /*durable=*/false, chosen), 0);
  EXPECT_EQ(chosen, dir / "shop.data.partial-2");
  EXPECT_EQ(dir.Read("shop.data"), "theirs\n");
  EXPECT_EQ(dir.Read("shop.data.partial"), "earlier\n");
  EXPECT_EQ(dir.Read("shop.data.partial-2"), "ours\n");
}

// A temporary name that an earlier run of the same process id left is passed over, untouched.
TEST(ReplacementFile, TemporaryNameTakenIsPassedOver) {
  testing::TempDir dir;
  const std::string stem =
      "shop.data" + std::string(TEMPORARY_INFIX) + std::to_string(CurrentProcessId());
  dir.Write(stem, "left\n");
  dir.Write(stem + "-1", "left too\n");
  ReplacementFile file;
  ASSERT_EQ(file.Create(dir / "shop.data"), 0);
  std::size_t written = 0;
  ASSERT_EQ(file.Write("ours\n", 5, written), 0);
  EXPECT_TRUE(dir.Exists(stem + "-2"));
  ASSERT_EQ(file.MoveTo(dir / "shop.data", /*durable=*/false), 0);
  EXPECT_EQ(dir.Read("shop.data"), "ours\n");
  EXPECT_EQ(dir.Read(stem), "left\n");
  EXPECT_EQ(dir.Read(stem + "-1"), "left too\n");
}

// Only the temporary files of the target whose process has ended are left behind.
TEST(LeftTemporaries, OfProcessesThatAreGone) {
  testing::TempDir dir;
  const std::string own = std::to_string(CurrentProcessId());
  const std::string gone = "999999999";  // beyond any system's process ids
  for (const std::string& name : std::vector<std::string>{
           "shop.data.tmp-" + gone, "shop.data.tmp-" + gone + "-3", "shop.data.tmp-" + own,
           "shop.data.tmp-12x", "shop.data.tmp-", "other.data.tmp-" + gone, "shop.data"}) {
    dir.Write(name, "x");
  }
  std::vector<std::string> found;
  for (const LeftTemporary& left : LeftTemporaries(dir / "shop.data")) {
    EXPECT_EQ(left.pid, 999999999L) << left.path;
    found.push_back(FileNameOf(left.path));
  }
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found,
            (std::vector<std::string>{"shop.data.tmp-" + gone, "shop.data.tmp-" + gone + "-3"}));
  EXPECT_TRUE(ProcessRunning(CurrentProcessId()));
  EXPECT_FALSE(ProcessRunning(999999999L));
}

}  // namespace
}  // namespace brackwen
