#include "query/select.h"

#include <vector>

#include "diag/fatal.h"
#include "diag/visible_text.h"
#include "query/editor.h"

namespace brackwen {
namespace {

// The condition of a joined table: its key column equals a column of another table. Both are
// ColumnList indices; key 0 means the table has no condition yet.
struct TableJoin {
  int KeyColumn = 0;
  int EqualColumn = 0;
};

// The two questions that give the current table its condition; both may end the run. The
// column of `attribute` brought the chain here.
TableJoin AskJoin(RunState& run, const Catalog& catalog, int main_table,
                  const std::string& attribute, int current, int leading) {
  TableJoin join;
  const std::string& table_name = catalog.TableList[current];

  std::vector<int> CandidateList;
  for (int k = 1; k <= catalog.ColumnCount(); ++k) {
    if (catalog.ColumnTable[k] == current && k != leading) CandidateList.push_back(k);
  }
  const std::string& leading_name = catalog.ColumnName[leading];
  join.KeyColumn = AskColumn(run, catalog, CandidateList,
                             "Please choose the column in " + VisibleText(table_name) +
                                 "\nto use as the key for " + VisibleText(leading_name),
                             "Key for " + VisibleText(table_name) + "?",
                             Subject{.topic = Topic::kKeyColumn,
                                     .attribute = attribute,
                                     .table = table_name,
                                     .column = leading_name,
                                     .main_table = catalog.TableList[main_table]});

  // Columns named like the key come first, the latest in ColumnList order at the top.
  const std::string& key_name = catalog.ColumnName[join.KeyColumn];
  std::vector<int> same_named;
  CandidateList.clear();
  for (int k = 1; k <= catalog.ColumnCount(); ++k) {
    if (catalog.ColumnTable[k] == current) continue;
    (catalog.ColumnName[k] == key_name ? same_named : CandidateList).push_back(k);
  }
  CandidateList.insert(CandidateList.begin(), same_named.rbegin(), same_named.rend());
  join.EqualColumn =
      AskColumn(run, catalog, CandidateList,
                "Please choose the column that\nmust be equal to " + VisibleText(key_name),
                VisibleText(key_name) + " = ?",
                Subject{.topic = Topic::kEqualColumn,
                        .attribute = attribute,
                        .table = table_name,
                        .column = key_name,
                        .main_table = catalog.TableList[main_table]});
  return join;
}

// The condition that `join` gives table `current`, into which column `leading` brought the chain.
TableJoin GivenJoin(RunState& run, const Catalog& catalog, const JoinAnswer& join, int current,
                    int leading) {
  const TableJoin given{catalog.FindColumn(current, join.key),
                        catalog.FindColumn(catalog.FindTable(join.other_table), join.other_column)};
  if (given.KeyColumn != leading) return given;
  std::string text = JoinOption(join) + ": " + VisibleText(join.table) + "." +
                     VisibleText(join.key) + " is not among the columns offered as the key of " +
                     VisibleText(catalog.TableList[current]) + ".";
  std::string candidates;
  for (int k : catalog.ColumnsOf(current)) {
    if (k != leading) {
      candidates += "\n  " + VisibleText(join.table) + "." + VisibleText(catalog.ColumnName[k]);
    }
  }
  if (!candidates.empty()) text += "\nThe candidates are:" + candidates;
  run.ui.Tell(Subject{}, "Unattended Run", text, Icon::kError);
  throw FatalExit(1);
}

}  // namespace

std::string QuoteName(std::string_view name, char quote) {
  std::string out(1, quote);
  for (char c : name) {
    out += c;
    if (c == quote && quote != ' ') out += c;
  }
  out += quote;
  return out;
}

bool AskKeyColumn(RunState& run, const Catalog& catalog, int main_column, int table,
                  const std::string& attribute) {
  const std::string& name = catalog.ColumnName[main_column];
  const std::string& table_name = catalog.TableList[table];
  Subject subject{.topic = Topic::kKeyProposal,
                  .attribute = attribute,
                  .table = table_name,
                  .column = name,
                  .main_table = catalog.TableOf(main_column)};
  subject.candidates = {{catalog.TableOf(main_column), name}, {table_name, name}};
  return run.ui.AskYesNo(subject, "User Input Needed",
                         "Can " + VisibleText(name) + " be used as\nthe key column for " +
                             VisibleText(table_name) + "?",
                         Icon::kNone);
}

std::string ComposeSelect(RunState& run, const AttributeTable& table, const Catalog& catalog,
                          const ColumnMapping& mapping, char quote, GivenJoins* given) {
  const int main_table = mapping.MainTable;
  // The given join of each table: an index of given->joins, or -1.
  std::vector<int> GivenJoinOf(catalog.TableCount() + 1, -1);
  if (given) {
    given->used.assign(given->joins.size(), false);
    for (std::size_t j = 0; j < given->joins.size(); ++j) {
      const int t = catalog.FindTable(given->joins[j].table);
      if (t != 0 && GivenJoinOf[t] < 0) GivenJoinOf[t] = static_cast<int>(j);
    }
  }
  const auto quoted = [&](const std::string& name) { return QuoteName(name, quote); };

  bool single_table = true;
  for (int i = 1; i <= table.AttributeCount() && single_table; ++i) {
    single_table = catalog.ColumnTable[mapping.AttributeColumn[i]] == main_table;
  }
  std::vector<bool> TableUsed(catalog.TableCount() + 1, false);
  std::vector<TableJoin> TableJoins(catalog.TableCount() + 1);
  const auto joined = [&](int t) { return TableJoins[t].KeyColumn != 0; };

  std::string select_list;
  std::string from_list = "\t" + quoted(catalog.TableList[main_table]);
  TableUsed[main_table] = true;

  for (int i = 1; i <= table.AttributeCount(); ++i) {
    const int c = mapping.AttributeColumn[i];
    const int t = catalog.ColumnTable[c];
    select_list += i == 1 ? "\t" : ",\n\t";
    if (!single_table) select_list += quoted(catalog.TableList[t]) + ".";
    select_list += quoted(catalog.ColumnName[c]);
    TableUsed[t] = true;
    if (t == main_table || joined(t)) continue;
    const std::string& attribute = table[i].AttributeName;

    // A column of t named exactly like a column of the main table is the likely key. Every
    // same-named column of t is offered for one main column before the answer counts.
    for (int a = 1; a <= catalog.ColumnCount() && !joined(t) && GivenJoinOf[t] < 0; ++a) {
      if (catalog.ColumnTable[a] != main_table) continue;
      for (int b = 1; b <= catalog.ColumnCount(); ++b) {
        if (catalog.ColumnTable[b] != t || b == c) continue;
        if (catalog.ColumnName[b] != catalog.ColumnName[a]) continue;
        if (AskKeyColumn(run, catalog, a, t, attribute)) TableJoins[t] = {b, a};
      }
    }

    // Otherwise the user names the key and the column it equals; when that column lies in a
    // table without a condition, the chain goes on there. Each pass joins one more table, so
    // the chain ends.
    int current = t;
    int leading = c;
    while (current != main_table && !joined(current)) {
      if (const int j = GivenJoinOf[current]; j >= 0) {
        TableJoins[current] = GivenJoin(run, catalog, given->joins[j], current, leading);
        given->used[j] = true;
      } else {
        TableJoins[current] = AskJoin(run, catalog, main_table, attribute, current, leading);
      }
      leading = TableJoins[current].EqualColumn;
      current = catalog.ColumnTable[leading];
      TableUsed[current] = true;
    }
  }

  // Table index order, not the order of first use, decides both lists.
  std::string where_list;
  for (int t = 1; t <= catalog.TableCount() && !single_table; ++t) {
    if (t == main_table) continue;
    if (TableUsed[t]) from_list += ",\n\t" + quoted(catalog.TableList[t]);
    if (!joined(t)) continue;
    const int key = TableJoins[t].KeyColumn;
    const int equal = TableJoins[t].EqualColumn;
    where_list += where_list.empty() ? "\nWHERE\n" : "\n   AND\n";
    where_list += "\t" + quoted(catalog.TableList[t]) + "." + quoted(catalog.ColumnName[key]) +
                  " = " + quoted(catalog.TableOf(equal)) + "." + quoted(catalog.ColumnName[equal]);
  }
  return "SELECT\n" + select_list + "\nFROM\n" + from_list + where_list + ";";
}

std::string BuildSelect(RunState& run, const AttributeTable& table, const Catalog& catalog,
                        const ColumnMapping& mapping, char quote, bool* edited, GivenJoins* given) {
  std::string SelectStatement = ComposeSelect(run, table, catalog, mapping, quote, given);
  const std::string built = SelectStatement;
  if (run.ui.AskYesNo(Subject{.topic = Topic::kSeeStatement}, "SQL Statement",
                      "Would you like to see or\nedit the SQL statement?", Icon::kNone)) {
    EditStatement(run, SelectStatement);
  }
  if (edited) *edited = SelectStatement != built;
  return SelectStatement;
}

}  // namespace brackwen
