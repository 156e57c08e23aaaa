#include "diag/visible_text.h"

#include <gtest/gtest.h>

namespace brackwen {
namespace {

TEST(VisibleText, HiddenCharactersAreWrittenVisibly) {
  using namespace std::string_literals;
  const struct {
    std::string text, visible, lines;
  } cases[] = {
      {"plain name", "plain name", "plain name"},
      {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
      {"a\0b"s, "a\\x00b", "a\\x00b"},
      {"tab\there\nline\r", "tab\\x09here\\x0aline\\x0d", "tab\there\nline\\x0d"},
      {"del\x7f", "del\\x7f", "del\\x7f"},
      // C1 controls in UTF-8 (CSI is U+009B).
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J", "\\xc2\\x9b2J"},
      // Letters of every script stay; bytes that are no UTF-8 do not.
      {"caf\xc3\xa9 \xc2\xa0 \xe5\x90\x8d \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xc2\xa0 \xe5\x90\x8d \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xc2\xa0 \xe5\x90\x8d \xf0\x9f\x98\x80"},
      {"\xff\xfe", "\\xff\\xfe", "\\xff\\xfe"},
      {"caf\xe9 \x9b", "caf\\xe9 \\x9b", "caf\\xe9 \\x9b"},
      {"cut \xe2\x82", "cut \\xe2\\x82", "cut \\xe2\\x82"},
      {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xc0\\xaf \\xe0\\x80\\xaf",
       "overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80", "surrogate \\xed\\xa0\\x80"},
      // What turns the direction of text, or shows nothing: by its number.
      {"invoice\xe2\x80\xaegpj.exe", "invoice\\u202egpj.exe", "invoice\\u202egpj.exe"},
      {"a\xe2\x81\xa6"
       "b\xe2\x81\xa9",
       "a\\u2066b\\u2069", "a\\u2066b\\u2069"},
      {"zero\xe2\x80\x8bwidth \xef\xbb\xbf", "zero\\u200bwidth \\ufeff",
       "zero\\u200bwidth \\ufeff"},
      {"line\xe2\x80\xa8sep", "line\\u2028sep", "line\\u2028sep"},
      {"tag\xf3\xa0\x80\x81", "tag\\U000e0001", "tag\\U000e0001"},
      // The joiners that scripts and emoji need stay.
      {"\xe0\xa4\x95\xe2\x80\x8d", "\xe0\xa4\x95\xe2\x80\x8d", "\xe0\xa4\x95\xe2\x80\x8d"},
      {"back\\slash", "back\\slash", "back\\slash"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.visible);
    EXPECT_EQ(VisibleText(c.text), c.visible);
    EXPECT_EQ(VisibleLines(c.text), c.lines);
    // What is visible stays as it is.
    EXPECT_EQ(VisibleText(c.visible), c.visible);
  }
}

TEST(DisplayWidth, ColumnsOfATerminal) {
  const struct {
    const char* text;
    std::size_t width;
  } cases[] = {
      {"", 0},
      {"name", 4},
      {"caf\xc3\xa9", 4},               // é in one character
      {"cafe\xcc\x81", 4},              // e and a combining acute accent
      {"\xe5\x90\x8d\xe5\x89\x8d", 4},  // two CJK ideographs
      {"\xed\x95\x9c\xea\xb8\x80", 4},  // two Hangul syllables
      {"\xef\xbc\xa1", 2},              // a full-width A
      {"\xf0\x9f\x98\x80!", 3},         // an emoji
      {"\xd0\xb8\xd0\xbc\xd1\x8f", 3},  // Cyrillic
      {"a\xe2\x80\xae"
       "b",
       2},          // a direction control shows nothing
      {"\xff", 1},  // a byte that is no UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
}

}  // namespace
}  // namespace brackwen
