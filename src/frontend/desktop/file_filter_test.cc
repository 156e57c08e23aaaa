/*
 * Checks the exact bytes of the filter, embedded NULs included, for plain patterns, brace lists
 * and a brace left open.
 */
#include "frontend/desktop/file_filter.h"

#include <gtest/gtest.h>

namespace brackwen {
namespace {

using namespace std::string_literals;

TEST(WindowsFileFilterTest, OnePairEndedByAnEmptyText) {
  struct Case {
    std::string_view name, pattern;
    std::string expected;
  };
  // The s suffix keeps the text past its first NUL, which a conversion from a plain literal would
  // cut off.
  const Case cases[] = {
      {"Names Files (*.names)", "*.names", "Names Files (*.names)\0*.names\0\0"s},
      {"All Files", "*", "All Files\0*\0\0"s},
      {"SQLite", "*.{db,sqlite,sqlite3}", "SQLite\0*.db;*.sqlite;*.sqlite3\0\0"s},
      {"Backups", "data.{1,2}.bak", "Backups\0data.1.bak;data.2.bak\0\0"s},
      {"Unclosed", "*.{db", "Unclosed\0*.{db\0\0"s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowsFileFilter(c.name, c.pattern), c.expected) << c.pattern;
  }
}

}  // namespace
}  // namespace brackwen
