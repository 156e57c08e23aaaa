#include "namesfile/reader.h"

#include <climits>
#include <utility>

#include "diag/fatal.h"
#include "diag/report.h"
#include "diag/visible_text.h"
#include "namesfile/datetime.h"
#include "namesfile/lexer.h"

namespace brackwen {
namespace {

constexpr char kNotApplicable[] = "N/A";

// The largest "discrete N": the checks of the data use slot N + 2 of the list, which must stay
// an int.
constexpr long long kMaxDiscrete = INT_MAX - 2;

struct Reader {
  RunState& run;
  NamesLexer& lexer;
  AttributeTable& table;
  int current_year;
  std::string text;  // the name read last
};

// The number after "discrete", read like atoi: leading white space, an optional sign, the digits
// up to the first other character, 0 when there are none. A number too large for an int comes
// back as more than kMaxDiscrete, never wrapped around.
long long DiscreteCount(std::string_view rest) {
  std::size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || (rest[i] >= '\t' && rest[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) negative = rest[i++] == '-';
  long long n = 0;
  for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
    if (n <= kMaxDiscrete) n = n * 10 + (rest[i] - '0');
  }
  return negative ? -n : n;
}

void StartList(Attribute& attribute) {
  attribute.ValueList = {std::string(), kNotApplicable};
  attribute.ValueCount = 1;
}

void AddValue(Attribute& attribute, std::string value) {
  attribute.ValueList.push_back(std::move(value));
  ++attribute.ValueCount;
}

// Reads the type of the attribute entered last and fills its entry.
void ReadAttributeType(Reader& r) {
  Attribute& attribute = r.table[r.table.AttributeCount()];
  if (!r.lexer.ScanName(r.text)) {
    ReportError(r.run, ERR_UNEXPECTED_EOF_ATTRIBUTE, attribute.AttributeName);
    r.text.clear();
  }
  attribute.ValueCount = 0;

  if (r.lexer.LastDelimiter() == ',') {
    StartList(attribute);
    std::string_view first = r.text;
    if (first.starts_with("[ordered]")) {
      first.remove_prefix(9);
      while (!first.empty() &&
             (first[0] == ' ' || first[0] == '\t' || first[0] == '\r' || first[0] == '\n')) {
        first.remove_prefix(1);
      }
    }
    attribute.Ordered = first.size() != r.text.size();
    AddValue(attribute, std::string(first));
    while (r.lexer.LastDelimiter() == ',') {
      if (!r.lexer.ScanName(r.text)) {
        ReportError(r.run, ERR_UNEXPECTED_EOF_ATTRIBUTE, attribute.AttributeName);
        break;
      }
      // Slot 1 is "N/A", which a list may name.
      if (FindValue(attribute, r.text) > 1) {
        ReportError(r.run, ERR_REPEATED_VALUE, attribute.AttributeName, r.text);
      }
      AddValue(attribute, r.text);
    }
    return;
  }

  const std::string& type = r.text;
  if (type == "continuous") {
    // flags 0, no values
  } else if (type == "timestamp") {
    attribute.AttributeFlags = ATT_TIMESTAMP;
    if (r.table.TimestampOriginDay == 0) {
      r.table.TimestampOriginDay = InitTimestampBase(r.current_year);
    }
  } else if (type == "date") {
    attribute.AttributeFlags = ATT_DATE;
  } else if (type == "time") {
    attribute.AttributeFlags = ATT_TIME;
  } else if (type.starts_with("discrete")) {
    long long n = DiscreteCount(std::string_view(type).substr(8));
    if (n < 2 || n > kMaxDiscrete) {
      ReportError(r.run, ERR_BAD_DISCRETE_COUNT, attribute.AttributeName);
      throw FatalExit(1);  // not reached: the code is fatal
    }
    StartList(attribute);
    attribute.DiscreteLimit = static_cast<int>(n) + 1;
    attribute.AttributeFlags = ATT_DISCRETE;
  } else if (type == "ignore" || type == "label") {
    attribute.AttributeFlags = ATT_IGNORE;
    attribute.Label = type == "label";
  } else {
    ReportError(r.run, ERR_ONLY_ONE_VALUE, attribute.AttributeName, type);
  }
}

// The names after the clause: each must be an attribute entered so far. The clause changes
// nothing in the table.
void ReadClause(Reader& r) {
  while (r.lexer.ScanName(r.text)) {
    if (FindAttribute(r.table, r.text) == 0) {
      ReportError(r.run, ERR_UNKNOWN_ATTRIBUTE, r.text);
    }
  }
}

const char* TypeWord(const Attribute& attribute) {
  switch (attribute.AttributeFlags) {
    case ATT_IGNORE:
      return attribute.Label ? "label" : "ignore";
    case ATT_DATE:
      return "date";
    case ATT_TIME:
      return "time";
    case ATT_TIMESTAMP:
      return "timestamp";
    default:
      return "continuous";
  }
}

}  // namespace

void ReadNamesFile(RunState& run, std::string_view content, AttributeTable& table,
                   int current_year) {
  run.PositionCount = 1;
  run.ErrorCount = 0;
  table.Attributes.assign(1, Attribute{});
  table.TargetAttribute = 0;

  // A byte order mark that an editor put at the start of a UTF-8 file is no part of a name.
  if (content.starts_with("\xef\xbb\xbf")) content.remove_prefix(3);
  NamesLexer lexer(run, content);
  Reader r{run, lexer, table, current_year, {}};
  lexer.ScanName(r.text);
  const std::string target = r.text;

  while (lexer.ScanName(r.text)) {
    int delimiter = lexer.LastDelimiter();
    if (delimiter != ':' && delimiter != '=') {
      ReportError(run, ERR_COLON_EXPECTED, r.text);
      delimiter = ':';
    }
    if (IsClauseName(r.text)) {
      ReadClause(r);
      break;
    }
    // A second definition is entered all the same; searches by name find the first.
    if (FindAttribute(table, r.text) != 0) ReportError(run, ERR_MULTIPLE_ATTRIBUTES, r.text);
    if (delimiter == '=') {
      // An implicit attribute is computed elsewhere and takes no place in the table.
      if (r.text == target) ReportError(run, ERR_IMPLICIT_TARGET, target);
      lexer.SkipDefinition();
      continue;
    }
    Attribute attribute;
    attribute.AttributeName = r.text;
    table.Attributes.push_back(std::move(attribute));
    ReadAttributeType(r);
    // The target is learnt: it cannot be left out of the learning. Said where it is defined.
    const Attribute& entered = table[table.AttributeCount()];
    if ((entered.AttributeFlags & ATT_IGNORE) && entered.AttributeName == target &&
        FindAttribute(table, target) == table.AttributeCount()) {
      ReportError(run, ERR_IGNORED_TARGET, target, entered.Label ? "label" : "ignore");
    }
  }

  table.TargetAttribute = FindAttribute(table, target);
  if (table.TargetAttribute == 0) {
    ReportError(run, ERR_TARGET_NOT_FOUND, target);
    throw FatalExit(1);  // not reached: the code is fatal
  }
  if (run.ErrorCount > 0) throw FatalExit(1);
}

std::string DescribeAttributes(const AttributeTable& table) {
  int count = table.AttributeCount();
  std::string out = Counted(count, "attribute") + ", target attribute ";
  if (table.TargetAttribute > 0) {
    out += std::to_string(table.TargetAttribute) + " `" +
           VisibleText(table[table.TargetAttribute].AttributeName) + "'\n";
  } else {
    out += "none\n";
  }
  for (int i = 1; i <= table.AttributeCount(); ++i) {
    const Attribute& attribute = table[i];
    out += std::to_string(i) + " " + VisibleText(attribute.AttributeName) + ": ";
    if (attribute.AttributeFlags == ATT_DISCRETE) {
      out += "discrete " + std::to_string(attribute.DiscreteLimit - 1);
    } else if (attribute.AttributeFlags == 0 && attribute.ValueCount > 1) {
      if (attribute.Ordered) out += "[ordered] ";
      for (int v = 2; v <= attribute.ValueCount; ++v) {
        if (v > 2) out += ", ";
        out += VisibleText(attribute.ValueList[v]);
      }
    } else {
      out += TypeWord(attribute);
    }
    out += '\n';
  }
  return out;
}

bool IsClauseName(std::string_view name) {
  return name.size() >= 17 && (name[0] == 'a' || name[0] == 'A') &&
         name.substr(1, 10) == "ttributes " && name.ends_with("cluded");
}

}  // namespace brackwen
