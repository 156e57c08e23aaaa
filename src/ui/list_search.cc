#include "ui/list_search.h"

namespace brackwen {

std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::size_t> LinesContaining(const std::vector<std::string>& lines,
                                         std::string_view text) {
  const std::string wanted = Folded(text);
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (Folded(lines[i]).find(wanted) != std::string::npos) found.push_back(i);
  }
  return found;
}

}  // namespace brackwen
