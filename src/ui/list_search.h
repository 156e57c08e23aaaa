// How a typed text narrows a long list of lines, the same in every front end.
#ifndef BRACKWEN_UI_LIST_SEARCH_H_
#define BRACKWEN_UI_LIST_SEARCH_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brackwen {

// `text` with its capitals in small letters: A to Z, and the capitals of the Latin letters with
// accents, of Greek and of Cyrillic (UTF-8); every other character and byte as it is.
std::string Folded(std::string_view text);

// What of a list line a typed text is looked for in: a column's line "name [table]" without its
// table, any other line whole.
std::string_view SearchedPart(std::string_view line);

// Positions of the lines whose SearchedPart holds `text`, capitals and small letters alike
// (Folded), in the order of `lines`. An empty text is in every line.
std::vector<std::size_t> LinesContaining(const std::vector<std::string>& lines,
                                         std::string_view text);

}  // namespace brackwen

#endif  // BRACKWEN_UI_LIST_SEARCH_H_
