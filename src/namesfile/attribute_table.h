// The attributes of the names file, filled once by ReadNamesFile.
#ifndef BRACKWEN_NAMESFILE_ATTRIBUTE_TABLE_H_
#define BRACKWEN_NAMESFILE_ATTRIBUTE_TABLE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brackwen {

// AttributeFlags; the reader sets one of them, or none.
inline constexpr unsigned char ATT_IGNORE = 1;    // "ignore" and "label"
inline constexpr unsigned char ATT_DISCRETE = 4;  // "discrete N": values learnt from the data
inline constexpr unsigned char ATT_DATE = 16;
inline constexpr unsigned char ATT_TIME = 32;
inline constexpr unsigned char ATT_TIMESTAMP = 64;

// A hash index over the slots of a value list, so that a value is found without a search of the
// list. It holds slot numbers only; the texts stay in the list, which each call passes in, so the
// index never points into storage that the list may move.
class ValueIndex {
 public:
  // The first slot in 1..`count` of `list` that holds `text` byte for byte, or 0: the answer of
  // FindString(text, list, 1, count). Slots added to the list since the last call are indexed
  // first; slots once indexed must not change, and `count` never falls.
  int Find(std::string_view text, const std::vector<std::string>& list, int count);

 private:
  void Insert(int slot, const std::vector<std::string>& list);

  std::vector<int> buckets_;  // slot numbers by hash, open addressing; 0 is an empty bucket
  std::size_t used_ = 0;      // buckets in use
  int indexed_ = 0;           // slots 1..indexed_ are in the index
};

struct Attribute {
  std::string AttributeName;
  unsigned char AttributeFlags = 0;
  // Slots 1..ValueCount are in use: slot 1 is "N/A", the values start at slot 2. Slot 0 holds
  // nothing. Empty for an attribute without values; otherwise it holds exactly ValueCount + 1
  // slots, so a value is added with push_back and ++ValueCount ("discrete N" starts with slots 0
  // and 1 only and grows as values are met).
  std::vector<std::string> ValueList;
  int ValueCount = 0;
  // For "discrete N": N + 1, the highest slot that a collected value may take. 0 otherwise.
  int DiscreteLimit = 0;
  // How the names file wrote the type, where the flags do not tell: "label" rather than
  // "ignore", and a list that "[ordered]" began.
  bool Label = false;
  bool Ordered = false;
  // Finds values in ValueList; see FindValue.
  ValueIndex ValueLookup;
};

struct AttributeTable {
  // Attributes[1..AttributeCount()]; Attributes[0] is never an attribute.
  std::vector<Attribute> Attributes = std::vector<Attribute>(1);
  int TargetAttribute = 0;
  // Day number of the timestamp base; 0 until the first "timestamp" attribute is read.
  int TimestampOriginDay = 0;

  int AttributeCount() const { return static_cast<int>(Attributes.size()) - 1; }
  Attribute& operator[](int i) { return Attributes[i]; }
  const Attribute& operator[](int i) const { return Attributes[i]; }
};

// The first index in first..last of `list` whose string equals `text` byte for byte, or
// first - 1 when none does (an empty range included).
int FindString(std::string_view text, const std::vector<std::string>& list, int first, int last);

// The first slot in 1..ValueCount of the attribute's ValueList that holds `text`, or 0: the
// answer of FindString, found through the attribute's hash index.
inline int FindValue(Attribute& attribute, std::string_view text) {
  return attribute.ValueLookup.Find(text, attribute.ValueList, attribute.ValueCount);
}

// The index of the first attribute named `name` byte for byte, or 0 when there is none.
int FindAttribute(const AttributeTable& table, std::string_view name);

}  // namespace brackwen

#endif  // BRACKWEN_NAMESFILE_ATTRIBUTE_TABLE_H_
