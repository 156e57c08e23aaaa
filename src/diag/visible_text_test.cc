#include "diag/visible_text.h"

#include <gtest/gtest.h>

namespace brackwen {
namespace {

TEST(VisibleText, ControlCharactersAreWrittenAsHexEscapes) {
  using namespace std::string_literals;
  const struct {
    std::string text, visible, lines;
  } cases[] = {
      {"plain name", "plain name", "plain name"},
      {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
      {"a\0b"s, "a\\x00b", "a\\x00b"},
      {"tab\there\nline\r", "tab\\x09here\\x0aline\\x0d", "tab\there\nline\\x0d"},
      {"del\x7f", "del\\x7f", "del\\x7f"},
      // C1 controls in UTF-8 (CSI is U+009B); other UTF-8 and single-byte texts stay whole.
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J", "\\xc2\\x9b2J"},
      {"caf\xc3\xa9 \xc2\xa0\xc2", "caf\xc3\xa9 \xc2\xa0\xc2", "caf\xc3\xa9 \xc2\xa0\xc2"},
      {"caf\xe9 \x9b", "caf\xe9 \x9b", "caf\xe9 \x9b"},
      {"back\\slash", "back\\slash", "back\\slash"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.visible);
    EXPECT_EQ(VisibleText(c.text), c.visible);
    EXPECT_EQ(VisibleLines(c.text), c.lines);
  }
}

}  // namespace
}  // namespace brackwen
