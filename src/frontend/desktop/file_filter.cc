/*
 * Builds the double-NUL-ended filter text, multiplying the first brace list in the pattern into
 * one pattern per choice.
 */
#include "frontend/desktop/file_filter.h"

namespace brackwen {

std::string WindowsFileFilter(std::string_view name, std::string_view pattern) {
  std::string patterns;
  const std::size_t open = pattern.find('{');
  // Without a complete brace pair close ends as npos, and "*.{db" passes through unchanged.
  const std::size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
  if (close == std::string_view::npos) {
    patterns = pattern;
  } else {
    const std::string_view head = pattern.substr(0, open);
    const std::string_view tail = pattern.substr(close + 1);
    std::string_view choices = pattern.substr(open + 1, close - open - 1);
    for (;;) {
      const std::size_t comma = choices.find(',');
      if (!patterns.empty()) patterns += ';';
      patterns.append(head).append(choices.substr(0, comma)).append(tail);
      if (comma == std::string_view::npos) break;
      choices.remove_prefix(comma + 1);
    }
  }
  std::string filter(name);
  // Appended as a char, since a "\0" literal would add nothing.
  filter += '\0';
  filter += patterns;
  filter += '\0';
  filter += '\0';
  return filter;
}

}  // namespace brackwen
