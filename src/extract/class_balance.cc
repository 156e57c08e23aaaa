#include "extract/class_balance.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <map>

#include "diag/report.h"
#include "diag/visible_text.h"

namespace brackwen {
namespace {

// How many classes that one file lacks are named; the rest are counted.
constexpr std::size_t MISSING_NAMED = 10;
// How many classes of a file are told one by one (a message box has to hold them); the records
// of the rest are told together.
constexpr std::size_t CLASSES_SHOWN = 20;
// The widest column of class names.
constexpr std::size_t NAME_COLUMN = 30;

// A field's value as the database gave it: the field without the backslashes of its escapes.
std::string Unescaped(std::string_view field) {
  std::string value;
  value.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 1 < field.size()) ++i;
    value += field[i];
  }
  return value;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string Share(long part, long whole) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", whole > 0 ? 100.0 * part / whole : 0.0);
  return text;
}

std::string Records(long n) { return Counted(n, "record"); }

// `text` padded with blanks to `width` columns on screen (accented and wide characters count
// as the columns they take).
std::string Padded(std::string text, std::size_t width, bool right) {
  const std::size_t shown = DisplayWidth(text);
  if (shown >= width) return text;
  const std::string pad(width - shown, ' ');
  return right ? pad + text : text + pad;
}

std::string ContinuousText(const Attribute& target, const std::vector<FileBalance>& files) {
  std::string text = "Values of `" + VisibleText(target.AttributeName) + "':\n";
  for (const FileBalance& file : files) {
    const ClassBalance& b = *file.balance;
    text += file.file + ", " + Records(b.records());
    if (b.numbers() > 0) {
      text += ": minimum " + Number(b.minimum()) + ", mean " + Number(b.mean()) + ", maximum " +
              Number(b.maximum());
    }
    text += "\n";
    if (b.unknown() > 0 || b.not_numbers() > 0) {
      text += "  ";
      if (b.unknown() > 0) text += std::to_string(b.unknown()) + " unknown";
      if (b.unknown() > 0 && b.not_numbers() > 0) text += ", ";
      if (b.not_numbers() > 0) {
        text += Counted(b.not_numbers(), "not a number", "not numbers");
      }
      text += "\n";
    }
  }
  return text;
}

}  // namespace

void ClassBalance::Add(std::string_view field) {
  ++records_;
  if (continuous_) {
    if (field == "?") {
      ++unknown_;
      return;
    }
    double value = 0;
    const char* end = field.data() + field.size();
    const std::from_chars_result read = std::from_chars(field.data(), end, value);
    if (field.empty() || read.ec != std::errc() || read.ptr != end) {
      ++not_numbers_;
      return;
    }
    if (numbers_ == 0 || value < minimum_) minimum_ = value;
    if (numbers_ == 0 || value > maximum_) maximum_ = value;
    sum_ += value;
    ++numbers_;
    return;
  }
  if (auto it = classes_.find(field); it != classes_.end()) {
    ++it->second;
  } else if (classes_.size() < CLASS_LIMIT) {
    classes_.emplace(std::string(field), 1);
  } else {
    ++others_;
  }
}

bool IsContinuous(const Attribute& attribute) {
  return attribute.AttributeFlags == 0 && attribute.ValueCount == 0;
}

BalanceReport ClassBalanceText(const Attribute& target, const std::vector<FileBalance>& files) {
  BalanceReport report;
  if (files.empty()) return report;
  if (files[0].balance->continuous()) {
    report.text = ContinuousText(target, files);
    return report;
  }
  // Every class of any file, in the order in which they are told: the names file's list first,
  // then the others by their records in all files, the most first, then by name; "?" last.
  struct Class {
    std::string field;
    std::string name;  // as shown
    int slot = INT_MAX;
    long total = 0;
  };
  std::map<std::string, Class, std::less<>> by_field;
  const bool listed = (target.AttributeFlags & ATT_DISCRETE) == 0 && target.ValueCount > 0;
  for (const FileBalance& file : files) {
    for (const auto& [field, count] : file.balance->classes()) {
      Class& c = by_field[field];
      if (c.field.empty()) {
        const std::string value = Unescaped(field);
        c.field = field;
        c.name = VisibleText(value);
        if (field == "?") {
          c.slot = INT_MAX;
        } else if (listed) {
          const int slot = FindString(value, target.ValueList, 1, target.ValueCount);
          c.slot = slot >= 1 ? slot : INT_MAX - 1;
        } else {
          c.slot = INT_MAX - 1;
        }
      }
      c.total += count;
    }
  }
  std::vector<const Class*> order;
  for (const auto& [field, c] : by_field) order.push_back(&c);
  std::sort(order.begin(), order.end(), [](const Class* a, const Class* b) {
    if (a->slot != b->slot) return a->slot < b->slot;
    if (a->total != b->total) return a->total > b->total;
    return a->name < b->name;
  });

  std::size_t name_width = 0, count_width = 1;
  // The names of the classes told, as far as a short name goes: a long one pushes its count.
  for (std::size_t i = 0; i < order.size() && i < CLASSES_SHOWN * files.size(); ++i) {
    name_width = std::max(name_width, std::min(DisplayWidth(order[i]->name), NAME_COLUMN));
  }
  for (const FileBalance& file : files) {
    count_width = std::max(count_width, std::to_string(file.balance->records()).size());
  }
  auto count_of = [](const ClassBalance& b, const std::string& field) {
    auto it = b.classes().find(field);
    return it == b.classes().end() ? 0L : it->second;
  };

  std::string& text = report.text;
  text = "Classes of `" + VisibleText(target.AttributeName) + "':\n";
  for (const FileBalance& file : files) {
    const ClassBalance& b = *file.balance;
    text += file.file + ", " + Records(b.records()) + (b.records() > 0 ? ":\n" : "\n");
    std::size_t shown = 0;
    long rest = b.others();
    for (const Class* c : order) {
      const long n = count_of(b, c->field);
      if (n == 0) continue;
      if (++shown > CLASSES_SHOWN) {
        rest += n;
        continue;
      }
      text += "  " + Padded(c->name, name_width, false) + "  " +
              Padded(std::to_string(n), count_width, true) + "  " +
              Padded(Share(n, b.records()), 6, true) + "\n";
    }
    if (rest > 0) {
      text += "  " + Records(rest) + " of further classes (" + Share(rest, b.records()) + ")\n";
    }
  }
  if (files.size() == 2) {
    std::size_t missing = 0;
    for (const Class* c : order) {
      if (c->field == "?") continue;
      const long in_data = count_of(*files[0].balance, c->field);
      const long in_test = count_of(*files[1].balance, c->field);
      if ((in_data == 0) == (in_test == 0)) continue;
      // A class beyond CLASS_LIMIT in one file may yet be among the others there.
      const FileBalance& with = in_data > 0 ? files[0] : files[1];
      const FileBalance& without = in_data > 0 ? files[1] : files[0];
      if (without.balance->others() > 0) continue;
      if (++missing <= MISSING_NAMED) {
        text += "Warning: class `" + c->name + "' has " + Records(std::max(in_data, in_test)) +
                " in " + with.file + " and none in " + without.file + ".\n";
      }
    }
    if (missing > MISSING_NAMED) {
      text += "Warning: " + std::to_string(missing - MISSING_NAMED) +
              " more classes are in only one of the two files.\n";
    }
    report.warns = missing > 0;
  }
  return report;
}

}  // namespace brackwen
