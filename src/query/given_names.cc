/*
 * Reads and writes the names given in --map and --join options and checks them against the
 * attributes and the catalog. Names are written with backslash escapes and read back by trying the
 * unescaped points as the border between table and column. CheckGivenNames resolves the options to
 * attribute, table and column numbers, where 0 means not found, and gathers the problems with a
 * suggestion of the closest name. UsageError then shows them together and ends the run by
 * throwing.
 */
#include "query/given_names.h"

#include <algorithm>

#include "diag/fatal.h"
#include "diag/shell_quote.h"
#include "diag/visible_text.h"

namespace brackwen {

namespace {

bool IsEscapable(char c) { return c == '=' || c == '.' || c == '\\'; }

}  // namespace

// Puts a backslash before each character that would otherwise act as a separator or an escape: the
// table `a.b' becomes `a\.b'. UnescapeOptionName gives the same name back.
std::string OptionName(std::string_view name) {
  std::string text;
  text.reserve(name.size());
  for (char c : name) {
    if (IsEscapable(c)) text += '\\';
    text += c;
  }
  return text;
}

// A backslash counts as an escape only before `=', `.' or another backslash. Elsewhere, and at the
// end of the text, it stands for itself, so `a\b' stays as it is.
std::string UnescapeOptionName(std::string_view text) {
  std::string name;
  name.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && IsEscapable(text[i + 1])) ++i;
    name += text[i];
  }
  return name;
}

// Steps over escaped pairs by the same rule as UnescapeOptionName; the two must agree, or a name
// would be split at a point that belongs to it. In `a\.b.c' the first unescaped point is at index
// 4.
std::size_t FindUnescaped(std::string_view text, char separator) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && IsEscapable(text[i + 1])) {
      ++i;
    } else if (text[i] == separator) {
      return i;
    }
  }
  return std::string_view::npos;
}

std::string ColumnOptionText(std::string_view table, std::string_view column) {
  return OptionName(table) + "." + OptionName(column);
}

bool NamesTableColumn(std::string_view text, std::string_view table, std::string_view column) {
  // Tries each unescaped point as the border, so `a.b.c' matches table `a' with column `b.c' as
  // well as table `a.b' with column `c'. Each search resumes just after an unescaped point and so
  // never begins inside an escaped pair.
  for (std::size_t from = 0, point;
       (point = FindUnescaped(text.substr(from), '.')) != std::string_view::npos;
       from += point + 1) {
    const std::size_t at = from + point;
    if (UnescapeOptionName(text.substr(0, at)) == table &&
        UnescapeOptionName(text.substr(at + 1)) == column) {
      return true;
    }
  }
  return false;
}

std::string MapOption(const ColumnAnswer& map) {
  // The attribute is a plain name and needs escaping; `column_text' is already in the option's
  // spelling, and escaping it again would change its meaning.
  return CommandText({"--map", OptionName(map.attribute) + "=" + map.column_text});
}

std::string JoinOption(const JoinAnswer& join) {
  return CommandText({"--join", ColumnOptionText(join.table, join.key) + "=" +
                                    ColumnOptionText(join.other_table, join.other_column)});
}

namespace {

unsigned char Fold(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Edits that turn `a` into `b`: insertions, deletions, changes and swaps of two neighbours, with
// "a".."z" folded to capitals.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i bytes of `a' and the first j of `b'. Row 0 and
  // column 0 are pure insertions or deletions.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const bool same = Fold(a[i - 1]) == Fold(b[j - 1]);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
      // A swap of neighbours costs one edit, not two: NAEM is 1 away from NAME. At four letters
      // ClosestName allows just one edit, so without this step that slip would get no suggestion.
      if (i > 1 && j > 1 && Fold(a[i - 1]) == Fold(b[j - 2]) && Fold(a[i - 2]) == Fold(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The column closest to `name` as TABLE.COLUMN, among the columns of `table` (0: of every table).
std::optional<std::string> ClosestColumn(const Catalog& catalog, int table, std::string_view name) {
  // The two vectors run in parallel: ClosestName answers with an index into `names', and `columns'
  // turns it back into the catalog's column number.
  std::vector<std::string> names;
  std::vector<int> columns;
  for (int k = 1; k <= catalog.ColumnCount(); ++k) {
    if (table != 0 && catalog.ColumnTable[k] != table) continue;
    names.push_back(catalog.ColumnName[k]);
    columns.push_back(k);
  }
  std::optional<std::size_t> near = ClosestName(name, names);
  if (!near) return std::nullopt;
  // As the option would write it.
  return ColumnOptionText(catalog.TableOf(columns[*near]), names[*near]);
}

std::string Suggestion(const std::optional<std::string>& near) {
  return near ? " (did you mean `" + VisibleText(*near) + "'?)" : "";
}

// The column that the text of a --map names, or 0 with the reason in `problem`.
int MapColumn(const Catalog& catalog, const std::string& text, std::string& problem) {
  // TABLE.COLUMN where a table has that column, read at any point that no backslash escapes.
  int table = 0;
  std::string table_column;  // the column of the first table found
  for (std::size_t from = 0, point;
       (point = FindUnescaped(std::string_view(text).substr(from), '.')) != std::string::npos;
       from += point + 1) {
    const std::size_t at = from + point;
    const int named = catalog.FindTable(UnescapeOptionName(text.substr(0, at)));
    if (named == 0) continue;
    const std::string column = UnescapeOptionName(text.substr(at + 1));
    if (int k = catalog.FindColumn(named, column)) return k;
    // Keeps the first table that matched, for the message, while later points may still give a
    // table and column that both exist.
    if (table == 0) table = named, table_column = column;
  }
  // No reading as TABLE.COLUMN fit, so the whole text, points included, is tried as a column name.
  // It is accepted only when exactly one table's column bears it.
  const std::string name = UnescapeOptionName(text);
  std::vector<int> named;
  for (int k = 1; k <= catalog.ColumnCount(); ++k) {
    if (catalog.ColumnName[k] == name) named.push_back(k);
  }
  if (named.size() == 1) return named[0];
  const std::size_t point = FindUnescaped(text, '.');
  if (named.size() > 1) {
    problem = "the column `" + VisibleText(name) + "' is in several tables (";
    for (std::size_t i = 0; i < named.size(); ++i) {
      problem += (i == 0 ? "" : ", ") + VisibleText(catalog.TableOf(named[i]));
    }
    problem += "): write TABLE.COLUMN";
  } else if (table != 0) {
    // The message follows how far the reading got: a table without that column, then a point with
    // no known table before it, then a bare name.
    problem = NoColumnText(catalog, table, table_column);
  } else if (point != std::string::npos) {
    problem = NoTableText(catalog, UnescapeOptionName(text.substr(0, point)));
  } else {
    problem = "no column `" + VisibleText(name) + "' in the data source" +
              Suggestion(ClosestColumn(catalog, 0, name));
  }
  return 0;
}

}  // namespace

std::optional<std::size_t> ClosestName(std::string_view name,
                                       const std::vector<std::string>& names) {
  // Allows one edit for each three bytes of the name, but at least one: 2 bytes allow 1, 9 allow
  // 3. Starting `best_distance' one above the limit rejects anything farther, and the strict
  // comparison below keeps the earliest of equally close names.
  const std::size_t limit = std::max<std::size_t>(1, name.size() / 3);
  std::optional<std::size_t> best;
  std::size_t best_distance = limit + 1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::size_t distance = EditDistance(name, names[i]);
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

std::string DidYouMean(std::string_view name, const std::vector<std::string>& names) {
  const std::optional<std::size_t> near = ClosestName(name, names);
  return Suggestion(near ? std::optional(names[*near]) : std::nullopt);
}

std::string NoTableText(const Catalog& catalog, std::string_view name) {
  // Table numbers start at 1, so entry 0 of the list is left out of the suggestions.
  const std::vector<std::string> tables(catalog.TableList.begin() + 1, catalog.TableList.end());
  return "no table `" + VisibleText(name) + "' in the data source" + DidYouMean(name, tables);
}

std::string NoColumnText(const Catalog& catalog, int table, std::string_view name) {
  std::optional<std::string> near = ClosestColumn(catalog, table, name);
  // A column of the named table is the better hint; the other tables are searched only when it has
  // nothing close.
  if (!near) near = ClosestColumn(catalog, 0, name);
  return "no column `" + VisibleText(name) + "' in table " + VisibleText(catalog.TableList[table]) +
         Suggestion(near);
}

// Joins the problems one to a line and does not return: it throws FatalExit with 2.
void UsageError(RunState& run, const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += (text.empty() ? "" : "\n") + problem;
  run.ui.Tell(Subject{}, "Command Line", text, Icon::kError);
  throw FatalExit(2);
}

std::vector<int> CheckGivenNames(RunState& run, const std::string& names_file,
                                 const AttributeTable& table, const Catalog& catalog,
                                 const std::vector<ColumnAnswer>& maps,
                                 const std::vector<JoinAnswer>& joins) {
  std::vector<std::string> problems;
  // Indexed by attribute number from 1; 0 stays where no --map names the attribute.
  std::vector<int> GivenColumn(table.AttributeCount() + 1, 0);

  std::vector<std::string> attributes;
  for (int i = 1; i <= table.AttributeCount(); ++i) attributes.push_back(table[i].AttributeName);
  std::vector<const ColumnAnswer*> first_map(table.AttributeCount() + 1, nullptr);
  for (const ColumnAnswer& map : maps) {
    const std::string option = MapOption(map);
    const int attribute = FindAttribute(table, map.attribute);
    if (attribute == 0) {
      // There is no `continue' here: the column is still checked, so one run reports both mistakes
      // in an option.
      problems.push_back(option + ": no attribute `" + VisibleText(map.attribute) + "' in " +
                         VisibleText(names_file) + DidYouMean(map.attribute, attributes));
    } else if (first_map[attribute] != nullptr) {
      problems.push_back(option + ": attribute `" + VisibleText(map.attribute) +
                         "' is already mapped by " + MapOption(*first_map[attribute]));
      // A repeated attribute is reported once and skipped, so the first option's column is not
      // overwritten.
      continue;
    } else {
      first_map[attribute] = &map;
    }
    std::string problem;
    const int column = MapColumn(catalog, map.column_text, problem);
    if (column == 0) problems.push_back(option + ": " + problem);
    if (attribute != 0) GivenColumn[attribute] = column;
  }

  // The first join given for each table, by table number. It points into `joins' so that a second
  // join of that table can quote the earlier option.
  std::vector<const JoinAnswer*> first_join(catalog.TableCount() + 1, nullptr);
  for (const JoinAnswer& join : joins) {
    const std::string option = JoinOption(join);
    const int joined = catalog.FindTable(join.table);
    const int other = catalog.FindTable(join.other_table);
    if (joined == 0) {
      problems.push_back(option + ": " + NoTableText(catalog, join.table));
    } else if (first_join[joined] != nullptr) {
      problems.push_back(option + ": table " + VisibleText(join.table) + " is already joined by " +
                         JoinOption(*first_join[joined]));
      continue;
    } else {
      first_join[joined] = &join;
      if (catalog.FindColumn(joined, join.key) == 0) {
        problems.push_back(option + ": " + NoColumnText(catalog, joined, join.key));
      }
    }
    if (other == 0) {
      problems.push_back(option + ": " + NoTableText(catalog, join.other_table));
    } else if (catalog.FindColumn(other, join.other_column) == 0) {
      problems.push_back(option + ": " + NoColumnText(catalog, other, join.other_column));
    }
    // Two unknown tables are both 0 and would look equal, hence the test of `joined' first.
    if (joined != 0 && joined == other) {
      problems.push_back(option + ": a table cannot be joined to itself");
    }
  }

  // UsageError throws, so the caller receives the columns only when every option was found good; a
  // 0 left by a failed lookup never gets out.
  if (!problems.empty()) UsageError(run, problems);
  return GivenColumn;
}

}  // namespace brackwen
