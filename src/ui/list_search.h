// How a typed text narrows a long list of lines, the same in every front end.
#ifndef BRACKWEN_UI_LIST_SEARCH_H_
#define BRACKWEN_UI_LIST_SEARCH_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brackwen {

// `text` with the letters A to Z in lower case; every other byte as it is.
std::string Folded(std::string_view text);

// Positions of the lines that hold `text`, letters compared without regard to case, in the
// order of `lines`. An empty text is in every line.
std::vector<std::size_t> LinesContaining(const std::vector<std::string>& lines,
                                         std::string_view text);

}  // namespace brackwen

#endif  // BRACKWEN_UI_LIST_SEARCH_H_
