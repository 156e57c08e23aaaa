/*
 * Spells a name or value so that the names file reader gives it back unchanged, or returns nothing
 * where no escape could do that.
 */
#include "draft/names_text.h"

namespace brackwen {

std::optional<std::string> NamesFileWord(std::string_view text) {
  if (text.empty() || text.size() > NAME_LIMIT || text.front() == ' ' || text.back() == ' ') {
    return std::nullopt;
  }
  std::string word;
  word.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\t':
      case '\r':
      case '\n':
        return std::nullopt;
      case ' ':
        if (text[i + 1] == ' ') return std::nullopt;  // never the last: checked above
        break;
      case ',':
      case ':':
      case '|':
      case '\\':
        word += '\\';
        break;
      case '.':
        // Only a period before a blank or the end needs escaping: `1.5` stays, `St. Ives` becomes
        // `St\. Ives`.
        if (i + 1 == text.size() || text[i + 1] == ' ') word += '\\';
        break;
      default:
        break;
    }
    word += c;
  }
  return word;
}

}  // namespace brackwen
