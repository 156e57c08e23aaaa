// The class balance of a file: the target attribute's values in the records written, counted
// as the import goes, and told after "Finished!" (and after a preview).
#ifndef BRACKWEN_EXTRACT_CLASS_BALANCE_H_
#define BRACKWEN_EXTRACT_CLASS_BALANCE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "namesfile/attribute_table.h"

namespace brackwen {

// Classes counted one by one; the records of any further class count together as "others".
inline constexpr std::size_t CLASS_LIMIT = 10000;

class ClassBalance {
 public:
  // `continuous`: the target holds numbers, which are summed up (count, minimum, mean, maximum)
  // rather than counted by value.
  explicit ClassBalance(bool continuous) : continuous_(continuous) {}

  // One record whose target field is `field`, as the data file holds it (escaped).
  void Add(std::string_view field);

  long records() const { return records_; }
  bool continuous() const { return continuous_; }

  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // By field as written: the records of each class ("?" for an unknown value).
  const std::unordered_map<std::string, long, Hash, std::equal_to<>>& classes() const {
    return classes_;
  }
  long others() const { return others_; }  // records of classes beyond CLASS_LIMIT

  // A continuous target: its numbers, and the records whose value was unknown or no number.
  long numbers() const { return numbers_; }
  double minimum() const { return minimum_; }
  double maximum() const { return maximum_; }
  double mean() const { return numbers_ > 0 ? sum_ / static_cast<double>(numbers_) : 0; }
  long unknown() const { return unknown_; }
  long not_numbers() const { return not_numbers_; }

 private:
  bool continuous_;
  long records_ = 0;
  std::unordered_map<std::string, long, Hash, std::equal_to<>> classes_;
  long others_ = 0;
  long numbers_ = 0;
  double sum_ = 0, minimum_ = 0, maximum_ = 0;
  long unknown_ = 0;
  long not_numbers_ = 0;
};

// Whether the attribute's values are numbers: a continuous attribute.
bool IsContinuous(const Attribute& attribute);

// The balance of one file written (or of the records a preview read), under its name.
struct FileBalance {
  std::string file;
  const ClassBalance* balance;
};

struct BalanceReport {
  std::string text;
  bool warns = false;  // a class has records in one file and none in the other
};

// What the run tells of the target `target` in `files` (one or two, the data file first):
// per file, the records and each class with its count and share, the classes in the order of
// the names file's list and the others by count; for a continuous target the count, minimum,
// mean and maximum. With two files, each class that one of them lacks is a warning by name.
BalanceReport ClassBalanceText(const Attribute& target, const std::vector<FileBalance>& files);

}  // namespace brackwen

#endif  // BRACKWEN_EXTRACT_CLASS_BALANCE_H_
