#include "ui/edit_field.h"

#include <gtest/gtest.h>

namespace brackwen {
namespace {

TEST(EditField, LineBreaksBetweenFieldAndEditor) {
  const struct {
    const char* field;
    const char* editor;
  } cases[] = {
      {"SELECT a\r\nFROM t\r\n\tAND b", "SELECT a\nFROM t\n\tAND b"},
      {"", ""},
      {"\r\n\r\n", "\n\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FieldToEditorText(c.field), c.editor) << c.field;
    EXPECT_EQ(EditorTextToField(c.editor), c.field) << c.field;
  }
  // A carriage return that starts no line break survives the way in and out.
  EXPECT_EQ(EditorTextToField(FieldToEditorText("a\rb\r\r\nc\r")), "a\rb\r\r\nc\r");
  EXPECT_EQ(FieldToEditorText("a\r\r\nb"), "a\r\nb");
}

TEST(EditField, LengthCountsLineBreaksTwice) {
  EXPECT_EQ(FieldLength(""), 0u);
  EXPECT_EQ(FieldLength("ab\ncd\n"), 8u);
}

TEST(EditField, CutBackKeepsTheFieldWithinItsLimit) {
  const struct {
    const char* text;
    std::size_t end;
    std::size_t added;
    std::size_t limit;
    std::size_t cut_to;
  } cases[] = {
      {"abcdef", 6, 3, 6, 6},     // fits exactly
      {"abcdef", 6, 3, 4, 4},     // two characters too many
      {"abcdef", 6, 3, 0, 3},     // never more than was added
      {"abXYcd", 4, 2, 5, 3},     // inserted in the middle: cut before the cursor
      {"ab\n\n", 4, 2, 5, 3},     // a line break counts twice
      {"ab\n", 3, 1, 3, 2},       // a line break that does not fit goes whole
      {"a\xC3\xA9", 3, 2, 1, 1},  // a two-byte character goes whole
      {"\xC3\xA9\xC3\xA9", 4, 4, 3, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CutBackTo(c.text, c.end, c.added, c.limit), c.cut_to)
        << c.text << " end " << c.end << " limit " << c.limit;
  }
}

}  // namespace
}  // namespace brackwen
