/*
 * Looks up texts in lists whose entries count from 1, so that 0 can mean `not found'. Short lists
 * are searched in order; ValueIndex hashes the slots up to a given count and catches up as the
 * list grows.
 */
#include "namesfile/attribute_table.h"

#include <cassert>
#include <functional>

namespace brackwen {

// Both ends are included. A miss gives first - 1, so 0 when searching from 1 but -1 when searching
// from 0.
int FindString(std::string_view text, const std::vector<std::string>& list, int first, int last) {
  assert(first >= 0 && (last < first || last < static_cast<int>(list.size())));
  for (int i = first; i <= last; ++i) {
    if (list[i] == text) return i;
  }
  return first - 1;
}

int ValueIndex::Find(std::string_view text, const std::vector<std::string>& list, int count) {
  assert(count >= indexed_ && count < static_cast<int>(list.size()) + (count == 0));
  while (indexed_ < count) Insert(++indexed_, list);
  // Before the first insertion there are no buckets, and the mask below would wrap around.
  if (used_ == 0) return 0;
  const std::size_t mask = buckets_.size() - 1;
  for (std::size_t b = std::hash<std::string_view>{}(text)&mask;; b = (b + 1) & mask) {
    int slot = buckets_[b];
    if (slot == 0) return 0;
    if (list[slot] == text) return slot;
  }
}

void ValueIndex::Insert(int slot, const std::vector<std::string>& list) {
  // At most half full, so that a probe meets an empty bucket soon.
  if (2 * (used_ + 1) > buckets_.size()) {
    std::vector<int> old = std::move(buckets_);
    // The size stays a power of two, as the mask requires: the ninth text makes 18 > 16 and
    // doubles 16 to 32.
    buckets_.assign(old.empty() ? 16 : 2 * old.size(), 0);
    used_ = 0;
    for (int s : old) {
      if (s != 0) Insert(s, list);
    }
  }
  const std::size_t mask = buckets_.size() - 1;
  for (std::size_t b = std::hash<std::string_view>{}(list[slot]) & mask;; b = (b + 1) & mask) {
    if (buckets_[b] == 0) {
      buckets_[b] = slot;
      ++used_;
      return;
    }
    // A text listed twice: the first slot answers, as in a search from the front.
    if (list[buckets_[b]] == list[slot]) return;
  }
}

int FindAttribute(const AttributeTable& table, std::string_view name) {
  for (int i = 1; i <= table.AttributeCount(); ++i) {
    if (table[i].AttributeName == name) return i;
  }
  return 0;
}

}  // namespace brackwen
