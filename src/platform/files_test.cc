/*
 * Checks the path functions and whole-file reading and writing against real files in a temporary
 * folder and against tables of path texts. Expected values are built with PathSeparator and chosen
 * with FileNamesIgnoreCase, so the same tests hold on POSIX and Windows. The test of unusual names
 * takes a file through its whole life, from missing to written, replaced, listed and removed, and
 * each step relies on the state that the one before it left.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/platform.h"
#include "test_system.h"

namespace brackwen {
namespace {

TEST(Paths, ExtensionsAndJoins) {
  // "data.d/iris" has its point in the folder, so only a search limited to the last component
  // gives false.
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
  // A folder that already ends in a separator must not get a second one.
  EXPECT_EQ(JoinPath("bin" + separator, "Brackwen.html"), "bin" + separator + "Brackwen.html");
}

TEST(Paths, ExtensionInAnyCaseWhereNamesIgnoreCase) {
  // The extension has six bytes, so "names" with its five is too short to be compared at all. The
  // entries beyond ASCII make sure that bytes of UTF-8 sequences are neither folded nor in the
  // way.
  const struct {
    const char* name;
    bool ends;
    bool ends_ignoring_case;
  } names[] = {
      {"shop.names", true, true},        {"SHOP.NAMES", false, true},
      {"shop.Names", false, true},       {"shop.names.txt", false, false},
      {"names", false, false},           {"shop.n\xc3\x81mes", false, false},
      {"caf\xc3\xa9.names", true, true},
  };
  for (const auto& n : names) {
    EXPECT_EQ(EndsWithExtension(n.name, ".names"),
              FileNamesIgnoreCase() ? n.ends_ignoring_case : n.ends)
        << n.name;
  }
}

TEST(ReadWholeFile, BytesAsTheyAreOrTheReason) {
  using namespace std::string_literals;
  testing::TempDir dir;
  // The s suffix keeps the zero byte and what follows it, which a plain C string would cut off.
  // The "\r\n" would come back changed if the file were read in text mode.
  const std::string bytes = "a\r\nb\0c\n"s;
  dir.Write("file", bytes);
  std::filesystem::create_directory(dir / "folder");
  // The old text must be gone after the read, since ReadWholeFile replaces what content held.
  std::string content = "old";
  EXPECT_EQ(ReadWholeFile(dir / "file", content), 0);
  EXPECT_EQ(content, bytes);
  EXPECT_EQ(ReadWholeFile(dir / "missing", content), ENOENT);
  // The two systems get here differently: Linux opens the folder and fails at the first read,
  // while Windows refuses the opening and ReadWholeFile turns EACCES into EISDIR.
  EXPECT_EQ(ReadWholeFile(dir / "folder", content), EISDIR);
}

// Every path is UTF-8, whatever the system's own encoding: folders and files of any name are
// made, found, listed, read, written and replaced under the names they were given.
TEST(Paths, NamesOfAnyCharacters) {
  testing::TempDir dir;
  const std::string start = CurrentDirectory();
  // The first name is split in two literals because a hex escape takes every hex digit that
  // follows: "\xa9es" would read the "e" as part of the number.
  const std::string names[] = {
      "Donn\xc3\xa9"
      "es client",
      "\xe9\xa1\xa7\xe5\xae\xa2"};
  for (const std::string& name : names) {
    const std::string folder = JoinPath(dir.path(), name);
    const std::string file = JoinPath(folder, "caf\xc3\xa9 \xe5\xba\x97.names");
    // Everything below needs this folder, so a failure ends the test here.
    ASSERT_TRUE(std::filesystem::create_directory(PathOf(folder))) << name;
    EXPECT_EQ(PathText(PathOf(folder)), folder);
    // Starting from -1 shows that KindOf itself sets error to 0 on success.
    int error = -1;
    EXPECT_EQ(KindOf(folder, error), FileKind::kFolder);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(KindOf(file, error), FileKind::kNothing);
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(PathExists(file));

    EXPECT_EQ(CheckReplaceable(file), 0);
    EXPECT_EQ(WriteWholeFile(file, "old"), 0);
    EXPECT_EQ(WriteWholeFile(file, "new"), 0);  // replaces it
    std::string content;
    EXPECT_EQ(ReadWholeFile(file, content), 0);
    EXPECT_EQ(content, "new");
    EXPECT_EQ(KindOf(file, error), FileKind::kFile);
    EXPECT_TRUE(PathExists(file));
    EXPECT_EQ(FileNameOf(file), "caf\xc3\xa9 \xe5\xba\x97.names");
    EXPECT_EQ(FolderOf(file), folder);
    std::vector<std::string> entries;
    EXPECT_EQ(ListFolder(folder, entries), 0);
    // Two writes have gone through ReplacementFile by now, and a single entry shows that neither
    // left another file behind. The listing has to come before x.data is created in the same
    // folder.
    EXPECT_EQ(entries, std::vector<std::string>{"caf\xc3\xa9 \xe5\xba\x97.names"});

    EXPECT_EQ(AbsolutePath("x.data"), JoinPath(start, "x.data"));
    // Uses ReplacementFile directly, in the order that WriteWholeFile follows: Create, Write, then
    // MoveTo to the final name.
    ReplacementFile data;
    const std::string data_path = JoinPath(folder, "x.data");
    ASSERT_EQ(data.Create(data_path), 0);
    std::size_t written = 0;
    EXPECT_EQ(data.Write("1.\n", 3, written), 0);
    EXPECT_EQ(data.MoveTo(data_path, false), 0);
    EXPECT_EQ(ReadWholeFile(data_path, content), 0);
    EXPECT_EQ(content, "1.\n");

    EXPECT_EQ(RemoveFile(file), 0);
    // The second removal finds nothing, which must be reported as ENOENT and not as success.
    EXPECT_EQ(RemoveFile(file), ENOENT);
  }
}

TEST(Paths, Components) {
  const struct {
    const char* path;
    const char* name;
    const char* folder;
    bool relative;
  } paths[] = {
      {"shop.names", "shop.names", "", true},
      {"data/shop.names", "shop.names", "data", true},
      {"/data/shop.names", "shop.names", "/data", false},
      {"/shop.names", "shop.names", "/", false},
  };
  for (const auto& p : paths) {
    EXPECT_EQ(FileNameOf(p.path), p.name) << p.path;
    EXPECT_EQ(FolderOf(p.path), p.folder) << p.path;
    // On Windows a path needs its drive as well to be absolute.
    if (PathSeparator() == '/') EXPECT_EQ(IsRelativePath(p.path), p.relative) << p.path;
  }
  const std::string s(1, PathSeparator());
  // "." is dropped and "b/.." cancels out, which leaves "a" and "c"; none of these folders has to
  // exist.
  EXPECT_EQ(NormalPath("a/./b/../c"), "a" + s + "c");
}

}  // namespace
}  // namespace brackwen
