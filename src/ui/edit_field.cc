/*
 * Converts statement text between the "\r\n" layout of the field and the "\n" layout of an editor
 * buffer, and measures and trims buffer text by its length in the field layout.
 */
#include "ui/edit_field.h"

namespace brackwen {

std::string FieldToEditorText(std::string_view field) {
  std::string text;
  text.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\r' && i + 1 < field.size() && field[i + 1] == '\n') continue;
    text += field[i];
  }
  return text;
}

std::string EditorTextToField(std::string_view text) {
  std::string field;
  field.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') field += '\r';
    field += c;
  }
  return field;
}

std::size_t FieldLength(std::string_view text) {
  std::size_t length = text.size();
  for (char c : text) length += c == '\n';
  return length;
}

std::size_t CutBackTo(std::string_view text, std::size_t end, std::size_t added,
                      std::size_t limit) {
  std::size_t length = FieldLength(text);
  // Text before the insertion is not touched, even if it alone exceeds the limit; the comparison
  // also keeps the unsigned subtraction from wrapping.
  const std::size_t floor = added < end ? end - added : 0;
  std::size_t start = end;
  while (length > limit && start > floor) {
    // Back over one whole character: its continuation bytes, then its first byte.
    do {
      --start;
      // A line break frees two: "ab\n" counts 4, so a limit of 3 cuts to offset 2.
      length -= text[start] == '\n' ? 2 : 1;
    } while (start > floor && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80);
  }
  return start;
}

}  // namespace brackwen
