/*
 * Settles a source column for each attribute, by a given index, by name or by asking the user.
 * MapAttributes does the target first and stores its table in the mapping, because ChooseColumn
 * then uses that table to decide between equal names. ChooseColumn asks through AskColumn only
 * when MatchColumn returns 0. Columns and tables are counted from 1 throughout, which leaves 0
 * free to mean "none".
 */
#include "query/mapping.h"

#include <cassert>

#include "diag/fatal.h"
#include "diag/visible_text.h"
#include "ui/selection.h"

namespace brackwen {
namespace {

unsigned char Fold(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// One line of the list: the column, and its table when there is more than one table to tell
// apart, their control characters made visible. Names may each be 1023 characters long, so the
// line is cut to LINE_LIMIT; the subject still carries the whole names.
std::string ListLine(const Catalog& catalog, int column) {
  std::string line = VisibleText(catalog.ColumnName[column]);
  if (catalog.TableCount() > 1) line += " [" + VisibleText(catalog.TableOf(column)) + "]";
  // The cut comes after VisibleText, so it is the text as shown that counts. A 1000-character
  // column leaves 1023 - 1000 - 2 = 21 characters for the table name, and the closing bracket is
  // lost.
  if (line.size() > LINE_LIMIT) line.resize(LINE_LIMIT);
  return line;
}

}  // namespace

bool NamesMatch(std::string_view column, std::string_view attribute) {
  if (column.size() != attribute.size()) return false;
  for (std::size_t i = 0; i < column.size(); ++i) {
    unsigned char c = Fold(column[i]);
    unsigned char a = Fold(attribute[i]);
    if (c == a || (c == '#' && a == '.') || (c == '_' && a == ' ')) continue;
    return false;
  }
  return true;
}

int AskColumn(RunState& run, const Catalog& catalog, const std::vector<int>& CandidateList,
              std::string_view SelectPrompt, std::string_view SelectTitle, Subject subject) {
  std::vector<std::string> lines;
  lines.reserve(CandidateList.size());
  // `lines` and the candidates are filled in step with CandidateList, so one index means the same
  // column in all three.
  subject.candidates.clear();
  for (int column : CandidateList) {
    lines.push_back(ListLine(catalog, column));
    subject.candidates.push_back(
        {catalog.TableOf(column), catalog.ColumnName[column], catalog.TypeOf(column)});
  }

  run.ui.Tell(subject, "User Input Needed", SelectPrompt, Icon::kWarning);
  for (;;) {
    Choice choice = run.ui.ChooseItem(subject, SelectTitle, lines);
    if (choice.kind == Choice::kChosen && choice.index < CandidateList.size()) {
      return CandidateList[choice.index];
    }
    if (choice.kind == Choice::kCancelled) {
      // A copy, because `subject` must keep its own topic for the next ChooseItem when the user
      // answers no.
      Subject stop = subject;
      stop.topic = Topic::kStopSelecting;
      if (run.ui.AskYesNo(stop, STOP_SELECTING_CAPTION, STOP_SELECTING_TEXT, Icon::kNone)) {
        throw FatalExit(1);
      }
    }
    // A line outside the list counts as no selection.
    run.ui.Tell(Subject{}, NO_SELECTION_CAPTION, NO_SELECTION_TEXT, Icon::kNone);
  }
}

// `choice` keeps the first match until one in main_table replaces it, and later ones there replace
// it again. It therefore lies in main_table exactly when some match does. With matches 2 and 3 in
// table 1 and 6 in table 2, main_table 1 gives 3 and 2 gives 6; with 0, `choice` stays 2, whose
// table is not 0, and the result is 0.
int MatchColumn(const Catalog& catalog, int main_table, std::string_view name) {
  int matches = 0;
  int choice = 0;
  for (int j = 1; j <= catalog.ColumnCount(); ++j) {
    if (!NamesMatch(catalog.ColumnName[j], name)) continue;
    ++matches;
    if (choice == 0 || catalog.ColumnTable[j] == main_table) choice = j;
  }
  if (matches == 1) return choice;
  if (matches > 1 && catalog.ColumnTable[choice] == main_table) return choice;
  return 0;
}

int ChooseColumn(RunState& run, const Catalog& catalog, int main_table, const std::string& name) {
  if (int column = MatchColumn(catalog, main_table, name)) return column;
  std::vector<int> CandidateList;
  for (int j = 1; j <= catalog.ColumnCount(); ++j) {
    if (NamesMatch(catalog.ColumnName[j], name)) CandidateList.push_back(j);
  }
  // Matches that reach this point are several, since a single one was returned above; an empty
  // list means that no name fits.
  if (CandidateList.empty()) {
    for (int j = 1; j <= catalog.ColumnCount(); ++j) CandidateList.push_back(j);
  }

  std::string SelectPrompt = "Select field" +
                             std::string(catalog.TableCount() > 1 ? " [table]" : "") + " for " +
                             VisibleText(name);
  std::string SelectTitle = VisibleText(name) + " = ?";
  Subject subject{.topic = Topic::kColumnChoice,
                  .attribute = name,
                  .main_table = main_table != 0 ? catalog.TableList[main_table] : ""};
  return AskColumn(run, catalog, CandidateList, SelectPrompt, SelectTitle, subject);
}

void MapAttributes(RunState& run, const AttributeTable& table, const Catalog& catalog,
                   ColumnMapping& mapping, const std::vector<int>& GivenColumn) {
  const int target = table.TargetAttribute;
  assert(target >= 1 && target <= table.AttributeCount());
  mapping.AttributeColumn.assign(table.AttributeCount() + 1, 0);
  mapping.MainTable = 0;
  // Reads mapping.MainTable at the time of the call: 0 for the target, the target's table for the
  // others. A GivenColumn that is shorter than the attribute list counts as 0 past its end.
  const auto choose = [&](int i) {
    const int given = i < static_cast<int>(GivenColumn.size()) ? GivenColumn[i] : 0;
    assert(given >= 0 && given <= catalog.ColumnCount());
    return given != 0 ? given
                      : ChooseColumn(run, catalog, mapping.MainTable, table[i].AttributeName);
  };

  // These two lines must come before the loop, or names found in several tables would be matched
  // with no table preferred.
  mapping.AttributeColumn[target] = choose(target);
  mapping.MainTable = catalog.ColumnTable[mapping.AttributeColumn[target]];

  for (int i = 1; i <= table.AttributeCount(); ++i) {
    if (i != target) mapping.AttributeColumn[i] = choose(i);
  }
}

}  // namespace brackwen
