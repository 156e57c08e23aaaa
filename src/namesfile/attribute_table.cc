#include "namesfile/attribute_table.h"

#include <cassert>

namespace brackwen {

int FindString(std::string_view text, const std::vector<std::string>& list, int first, int last) {
  assert(first >= 0 && (last < first || last < static_cast<int>(list.size())));
  for (int i = first; i <= last; ++i) {
    if (list[i] == text) return i;
  }
  return first - 1;
}

int FindAttribute(const AttributeTable& table, std::string_view name) {
  for (int i = 1; i <= table.AttributeCount(); ++i) {
    if (table[i].AttributeName == name) return i;
  }
  return 0;
}

}  // namespace brackwen
