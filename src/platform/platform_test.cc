#include "platform/platform.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace brackwen
