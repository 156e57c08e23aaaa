#include "frontend/desktop/file_choice.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_system.h"

namespace brackwen {
namespace {

TEST(ExistingFileOf, DefaultExtensionAndExistence) {
  testing::TempDir dir;
  dir.Write("iris.names", "");
  dir.Write("shop", "");  // a file without an extension, and no shop.names beside it
  dir.Write("both", "");
  dir.Write("both.names", "");
  dir.Write("notes.txt", "");
  std::filesystem::create_directory(dir / "folder.names");
  const struct {
    const char* chosen;
    const char* found;  // null: nothing
  } cases[] = {
      {"iris.names", "iris.names"},
      {"iris", "iris.names"},  // typed without its extension
      {"shop", "shop"},
      {"both", "both.names"},  // as a typed name without extension gets one
      {"notes.txt", "notes.txt"},
      {"notes", nullptr},
      {"iris.", nullptr},  // a trailing point is an extension, if an empty one
      {"missing.names", nullptr},
      {"folder.names", nullptr},
      {"folder", nullptr},
  };
  for (const auto& c : cases) {
    std::optional<std::string> found = ExistingFileOf(dir / c.chosen, "names");
    if (c.found == nullptr) {
      EXPECT_FALSE(found) << c.chosen << " gave " << found.value_or("");
    } else {
      EXPECT_EQ(found, dir / c.found) << c.chosen;
    }
  }
}

}  // namespace
}  // namespace brackwen
