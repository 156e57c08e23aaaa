// Names and values as a drafted names file writes them, so that the reader gets each back byte
// for byte.
#ifndef BRACKWEN_DRAFT_NAMES_TEXT_H_
#define BRACKWEN_DRAFT_NAMES_TEXT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brackwen {

// The reader takes a name of at most 999 characters together with the period that may close
// it (an escape and its character count as one): a drafted word is at most 998.
inline constexpr std::size_t NAME_LIMIT = 998;

// `text` as a name or value of the names file: a backslash before each comma, colon, vertical
// bar and backslash, and before a period that ends the text or stands before a space. Nothing
// when no writing gives `text` back: an empty text, one longer than NAME_LIMIT, and one whose
// blanks the reader would change (a tab, a carriage return, a line feed, a space at either end,
// two spaces in a row).
std::optional<std::string> NamesFileWord(std::string_view text);

}  // namespace brackwen

#endif  // BRACKWEN_DRAFT_NAMES_TEXT_H_
