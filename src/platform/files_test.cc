#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "test_system.h"

namespace brackwen {
namespace {

TEST(Paths, ExtensionsAndJoins) {
  const struct {
    const char* path;
    bool has;
  } paths[] = {{"iris", false},   {"iris.names", true}, {"data.d/iris", false},
               {"./iris", false}, {".names", false},    {"../x/iris.txt", true},
               {"iris.", true}};
  for (const auto& p : paths) EXPECT_EQ(HasExtension(p.path), p.has) << p.path;
  const std::string separator(1, PathSeparator());
  EXPECT_EQ(JoinPath("", "Brackwen.html"), "Brackwen.html");
  EXPECT_EQ(JoinPath("bin", "Brackwen.html"), "bin" + separator + "Brackwen.html");
  EXPECT_EQ(JoinPath("bin" + separator, "Brackwen.html"), "bin" + separator + "Brackwen.html");
}

TEST(ReadWholeFile, BytesAsTheyAreOrTheReason) {
  using namespace std::string_literals;
  testing::TempDir dir;
  const std::string bytes = "a\r\nb\0c\n"s;
  dir.Write("file", bytes);
  std::filesystem::create_directory(dir / "folder");
  std::string content = "old";
  EXPECT_EQ(ReadWholeFile(dir / "file", content), 0);
  EXPECT_EQ(content, bytes);
  EXPECT_EQ(ReadWholeFile(dir / "missing", content), ENOENT);
  EXPECT_EQ(ReadWholeFile(dir / "folder", content), EISDIR);
}

}  // namespace
}  // namespace brackwen
