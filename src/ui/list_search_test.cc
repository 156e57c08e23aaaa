#include "ui/list_search.h"

#include <gtest/gtest.h>

namespace brackwen {
namespace {

TEST(ListSearch, LinesContainingLooksInColumnNamesWhateverTheirCase) {
  std::vector<std::string> lines = {"Price [orders]",
                                    "price [items]",
                                    "id [items]",
                                    "PRICE_NET",
                                    "na\xC3\xAFve [t]",
                                    "\xD0\x98\xD0\xBC\xD1\x8F [t]",
                                    "customer_id [customers]"};
  const struct {
    const char* text;
    std::vector<std::size_t> found;
  } cases[] = {
      {"price", {0, 1, 3}},
      {"", {0, 1, 2, 3, 4, 5, 6}},
      {"weight", {}},
      // The table in brackets is not part of the name.
      {"items", {}},
      {"cu", {6}},
      // Capitals beyond ASCII: NAÏVE finds naïve, ИМЯ finds Имя.
      {"NA\xC3\x8FVE", {4}},
      {"\xD0\x98\xD0\x9C\xD0\xAF", {5}},
      {"\xC3\xAF", {4}},
  };
  for (const auto& c : cases) EXPECT_EQ(LinesContaining(lines, c.text), c.found) << c.text;
}

TEST(ListSearch, FoldedLeavesWhatIsNoCapitalAsItIs) {
  EXPECT_EQ(Folded("\xC3\x80\xC3\x97\xC3\x9F\xC5\x81\xC5\xB8"),
            "\xC3\xA0\xC3\x97\xC3\x9F\xC5\x82\xC3\xBF");
  // Bytes that are not UTF-8, and characters of four bytes, go through unchanged.
  EXPECT_EQ(Folded("A\xFF\xC3 \xF0\x9F\x98\x80Z"), "a\xFF\xC3 \xF0\x9F\x98\x80z");
}

}  // namespace
}  // namespace brackwen
