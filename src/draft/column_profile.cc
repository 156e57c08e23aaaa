#include "draft/column_profile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "diag/report.h"
#include "draft/names_text.h"
#include "extract/check_field.h"
#include "namesfile/datetime.h"

namespace brackwen {
namespace {

bool IsWholeNumber(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string Rows(long rows) { return Counted(rows, "row"); }

std::string Distinct(std::size_t count, long rows) {
  return Counted(count, "distinct value") + " in " + Rows(rows);
}

// The list of the distinct values, written as NamesFileWord writes them, or nothing when one of
// them cannot be written so. Numbers go in the order of their values, other values in the
// order of their first appearance, but never with "[ordered]" at the front.
std::optional<std::vector<std::string>> ListOf(const ColumnProfile& profile, bool numbers) {
  std::vector<std::string> values = profile.distinct;
  for (const std::string& value : values) {
    if (!NamesFileWord(value)) return std::nullopt;
  }
  if (numbers) {
    std::stable_sort(values.begin(), values.end(), [](const std::string& a, const std::string& b) {
      return std::strtod(a.c_str(), nullptr) < std::strtod(b.c_str(), nullptr);
    });
  }
  auto plain = std::find_if(values.begin(), values.end(),
                            [](const std::string& v) { return !v.starts_with("[ordered]"); });
  if (plain == values.end()) return std::nullopt;
  std::rotate(values.begin(), plain, plain + 1);
  return values;
}

DraftedType Drafted(DraftedType::Kind kind, std::string why) {
  DraftedType type;
  type.kind = kind;
  type.why = std::move(why);
  return type;
}

}  // namespace

void AddValue(ColumnProfile& p, std::string_view value, bool null) {
  ++p.rows;
  if (null || value.empty() || value == "?" || value == "N/A") return;
  ++p.known;
  // The import turns line breaks into spaces before it checks a value.
  if (value.find_first_of("\r\n") != std::string_view::npos) {
    p.scratch_.assign(value);
    std::replace(p.scratch_.begin(), p.scratch_.end(), '\r', ' ');
    std::replace(p.scratch_.begin(), p.scratch_.end(), '\n', ' ');
    value = p.scratch_;
  }
  // A check that one value failed is not made again.
  if (p.all_numbers) {
    p.all_numbers = FitsNumber(value);
    p.all_whole = p.all_numbers && p.all_whole && IsWholeNumber(value);
  }
  // A date (or time) alone is a value that the check keeps whole: only the date (or time) of a
  // longer one would reach the data file.
  if (p.all_dated) {
    p.all_dated = FitsDate(value);
    p.all_dates = p.all_dated && p.all_dates && value.size() == DATE_LENGTH;
  }
  if (p.all_timed) {
    p.all_timed = FitsTime(value);
    p.all_times = p.all_timed && p.all_times && value.size() == TIME_LENGTH;
  }
  if (p.all_timestamps) p.all_timestamps = FitsTimestamp(value, p.origin_day);
  if (!p.many_distinct() &&
      std::find(p.distinct.begin(), p.distinct.end(), value) == p.distinct.end()) {
    p.distinct.emplace_back(value);
  }
}

DraftedType DraftType(ColumnKind kind, std::string_view sql_type, const ColumnProfile& p,
                      const std::optional<DistinctCount>& count) {
  const std::string sql = "SQL type " + std::string(sql_type);
  const std::string none = p.known == 0 ? ", no value in " + Rows(p.rows) : "";
  // The SQL type decides when every value passes its check; otherwise the comment says which
  // check failed.
  std::string mismatch;
  switch (kind) {
    case ColumnKind::kNumber:
      if (p.known == 0 ||
          (p.all_numbers && !(p.all_whole && p.distinct.size() >= 2 && !p.many_distinct()))) {
        return Drafted(DraftedType::kContinuous, sql + none);
      }
      if (!p.all_numbers) mismatch = ", not every value a number";
      break;
    case ColumnKind::kDate:
      if (p.all_dated) return Drafted(DraftedType::kDate, sql + none);
      mismatch = ", not every value a date";
      break;
    case ColumnKind::kTime:
      if (p.all_timed) return Drafted(DraftedType::kTime, sql + none);
      mismatch = ", not every value a time";
      break;
    case ColumnKind::kTimestamp:
      // A date cut from its time would lose the time: the values decide.
      if (p.all_timestamps) return Drafted(DraftedType::kTimestamp, sql + none);
      mismatch = ", not every value YYYY-MM-DD HH:MM:SS";
      break;
    default:
      break;
  }
  if (p.known == 0) return Drafted(DraftedType::kIgnore, "no value in " + Rows(p.rows));

  const std::string every = " (" + sql + mismatch + ")";
  // Reasons that do not name the SQL type name it where it did not decide.
  const std::string why_not = mismatch.empty() ? "" : every;
  const bool few = p.distinct.size() >= 2 && !p.many_distinct();
  if (p.all_numbers) {
    if (p.all_whole && few) {
      DraftedType type = Drafted(DraftedType::kList, Distinct(p.distinct.size(), p.rows) + why_not);
      type.values = *ListOf(p, true);  // numbers: never a blank or "[ordered]"
      return type;
    }
    return Drafted(DraftedType::kContinuous, "every value a number" + every);
  }
  if (p.all_timestamps) return Drafted(DraftedType::kTimestamp, "every value a timestamp" + every);
  if (p.all_dates) return Drafted(DraftedType::kDate, "every value a date" + every);
  if (p.all_times) return Drafted(DraftedType::kTime, "every value a time" + every);
  if (p.distinct.size() == 1) {
    return Drafted(DraftedType::kIgnore, "the same value in " + Rows(p.known) + why_not);
  }
  if (few) {
    if (std::optional<std::vector<std::string>> values = ListOf(p, false)) {
      DraftedType type = Drafted(DraftedType::kList, Distinct(p.distinct.size(), p.rows) + why_not);
      type.values = std::move(*values);
      return type;
    }
    DraftedType type = Drafted(DraftedType::kDiscrete, Distinct(p.distinct.size(), p.rows) +
                                                           ", not every one of which a list "
                                                           "can hold as it is" +
                                                           why_not);
    type.discrete_limit = p.distinct.size();
    return type;
  }
  if (!count) {
    DraftedType type =
        Drafted(DraftedType::kIgnore, "more than " + std::to_string(LIST_LIMIT) +
                                          " distinct values in " + Rows(p.rows) + why_not);
    type.needs_count = true;
    return type;
  }
  if (count->distinct == count->values) {
    return Drafted(DraftedType::kLabel,
                   "all " + std::to_string(count->values) + " values different" + why_not);
  }
  return Drafted(DraftedType::kIgnore, Distinct(count->distinct, p.rows) + why_not);
}

DraftedType TargetType(const DraftedType& type, const ColumnProfile& p,
                       const std::optional<DistinctCount>& count) {
  if (type.kind != DraftedType::kIgnore && type.kind != DraftedType::kLabel) return type;
  DraftedType target =
      Drafted(DraftedType::kDiscrete, type.why + "; a target is never " +
                                          (type.kind == DraftedType::kLabel ? "label" : "ignore") +
                                          ": set N to the number of its classes");
  // At most as many classes as distinct values, as far as they are known.
  std::size_t classes = count               ? static_cast<std::size_t>(count->distinct)
                        : p.many_distinct() ? static_cast<std::size_t>(p.known)
                                            : p.distinct.size();
  target.discrete_limit = std::max<std::size_t>(classes, 2);
  return target;
}

std::string TypeText(const DraftedType& type) {
  switch (type.kind) {
    case DraftedType::kContinuous:
      return "continuous";
    case DraftedType::kDate:
      return "date";
    case DraftedType::kTime:
      return "time";
    case DraftedType::kTimestamp:
      return "timestamp";
    case DraftedType::kDiscrete:
      return "discrete " + std::to_string(type.discrete_limit);
    case DraftedType::kLabel:
      return "label";
    case DraftedType::kIgnore:
      return "ignore";
    case DraftedType::kList:
      break;
  }
  std::string text;
  for (const std::string& value : type.values) {
    if (!text.empty()) text += ", ";
    text += NamesFileWord(value).value_or(value);
  }
  return text;
}

}  // namespace brackwen
