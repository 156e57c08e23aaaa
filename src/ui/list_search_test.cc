#include "ui/list_search.h"

#include <gtest/gtest.h>

namespace brackwen {
namespace {

TEST(ListSearch, LinesContainingIgnoresCaseOfAsciiLettersOnly) {
  std::vector<std::string> lines = {"Price [orders]", "price [items]", "id [items]", "PRICE_NET",
                                    "\xC3\x89t\xC3\xA9"};
  EXPECT_EQ(LinesContaining(lines, "price"), (std::vector<std::size_t>{0, 1, 3}));
  EXPECT_EQ(LinesContaining(lines, "ITEMS]"), (std::vector<std::size_t>{1, 2}));
  EXPECT_TRUE(LinesContaining(lines, "weight").empty());
  EXPECT_EQ(LinesContaining(lines, "").size(), lines.size());
  // Bytes beyond ASCII are compared as they are: "É" is not "é".
  EXPECT_EQ(LinesContaining(lines, "\xC3\xA9"), (std::vector<std::size_t>{4}));
  EXPECT_TRUE(LinesContaining(lines, "\xC3\xA9t").empty());
}

}  // namespace
}  // namespace brackwen
