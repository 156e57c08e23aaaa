#include "draft/draft.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <set>

#include "datasource/result_reader.h"
#include "datasource/statement_count.h"
#include "diag/fatal.h"
#include "diag/interrupt.h"
#include "diag/report.h"
#include "diag/shell_quote.h"
#include "diag/visible_text.h"
#include "extract/check_field.h"
#include "namesfile/datetime.h"
#include "platform/platform.h"
#include "query/mapping.h"
#include "query/select.h"

namespace brackwen {
namespace {

// A column being drafted, with what its values showed.
struct Column {
  DraftedAttribute attribute;
  ColumnProfile profile;
  std::string count_name;  // the column as COUNT(DISTINCT ...) names it; empty: not counted
};

// One statement read through, whose result columns are those of `columns` from `first` on.
struct Pass {
  std::string select;
  std::string from;  // " FROM ..." of the count of distinct values; empty: none is counted
  std::size_t first = 0;
  long rows = 0;
};

// The tables of the request as TableList indices, each joined as its --join says. Every
// problem is a usage error.
std::vector<int> CheckTables(RunState& run, const Catalog& catalog, const DraftRequest& request) {
  std::vector<std::string> problems;
  std::vector<int> tables;
  for (const std::string& name : request.tables) {
    const int t = catalog.FindTable(name);
    if (t == 0) {
      problems.push_back(NoTableText(catalog, name));
    } else if (std::find(tables.begin(), tables.end(), t) != tables.end()) {
      problems.push_back("table " + VisibleText(name) + " is named twice");
    } else if (catalog.ColumnsOf(t).empty()) {
      problems.push_back("table " + VisibleText(name) + " has no columns");
    } else {
      tables.push_back(t);
    }
  }
  const auto given = [&](int t) {
    return std::find(tables.begin(), tables.end(), t) != tables.end();
  };
  // Which tables the joins so far connect: each table's group, the first table of it.
  std::vector<int> group(catalog.TableCount() + 1);
  std::iota(group.begin(), group.end(), 0);
  const auto root = [&](int t) {
    while (group[t] != t) t = group[t];
    return t;
  };
  for (const JoinAnswer& join : request.joins) {
    const std::string option = JoinOption(join);
    const int sides[2] = {catalog.FindTable(join.table), catalog.FindTable(join.other_table)};
    const std::string* names[2] = {&join.table, &join.other_table};
    const std::string* columns[2] = {&join.key, &join.other_column};
    bool known = true;
    for (int s = 0; s < 2; ++s) {
      if (sides[s] == 0) {
        problems.push_back(option + ": " + NoTableText(catalog, *names[s]));
      } else if (!given(sides[s])) {
        problems.push_back(option + ": table " + VisibleText(*names[s]) +
                           " is not among the tables drafted");
      } else if (catalog.FindColumn(sides[s], *columns[s]) == 0) {
        problems.push_back(option + ": " + NoColumnText(catalog, sides[s], *columns[s]));
      } else {
        continue;
      }
      known = false;
    }
    if (!known) continue;
    if (root(sides[0]) == root(sides[1])) {
      problems.push_back(option + (sides[0] == sides[1]
                                       ? ": a table cannot be joined to itself"
                                       : ": the other --join options join these tables already"));
    } else {
      group[root(sides[0])] = root(sides[1]);
    }
  }
  if (problems.empty() && !request.joins.empty()) {
    for (int t : tables) {
      if (root(t) != root(tables[0])) {
        problems.push_back("table " + VisibleText(catalog.TableList[t]) +
                           " is joined to no other: add a --join " +
                           "for it, or leave out every --join to read each table alone");
      }
    }
  }
  if (!problems.empty()) UsageError(run, problems);
  return tables;
}

// The attribute that --target names among `columns`, or -1 with the reason in `problem`.
int FindTarget(const std::vector<Column>& columns, const std::string& target, bool tables,
               std::string& problem) {
  std::vector<int> found;
  for (std::size_t i = 0; i < columns.size() && tables; ++i) {
    const DraftedAttribute& a = columns[i].attribute;
    if (NamesTableColumn(target, a.table, a.column)) return static_cast<int>(i);
  }
  const std::string column = UnescapeOptionName(target);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].attribute.column == column) found.push_back(static_cast<int>(i));
  }
  if (found.size() == 1) return found[0];
  const std::string option = CommandText({"--target", target}) + ": ";
  if (found.empty()) {
    std::vector<std::string> plain;
    for (const Column& c : columns) plain.push_back(c.attribute.column);
    problem = option + "no column `" + VisibleText(target) + "' among the columns drafted" +
              DidYouMean(target, plain);
  } else if (tables) {
    problem = option + "the column `" + VisibleText(target) +
              "' is in several tables: write TABLE.COLUMN";
  } else {
    problem = option + "the statement gives several columns `" + VisibleText(target) + "'";
  }
  return -1;
}

// The statement of --sql as the inside of "FROM (...)": without the semicolon that ends it.
// Nothing when it holds another semicolon, so that it might be more than one statement.
std::optional<std::string> Subquery(const std::string& statement) {
  std::string text = statement;
  while (!text.empty() && std::strchr(" \t\r\n", text.back())) text.pop_back();
  if (!text.empty() && text.back() == ';') text.pop_back();
  if (text.empty() || text.find(';') != std::string::npos) return std::nullopt;
  return text;
}

// Reads every row of `pass` into the profiles of its columns; for a statement (no columns yet
// from `pass.first` on), first adds a column for each result column.
void ReadPass(RunState& run, OdbcHandles& odbc, Pass& pass, std::vector<Column>& columns,
              int origin_day, long& rows_before) {
  auto field = std::make_unique<FieldBuffer>();
  OdbcStatement query(run, odbc);
  ResultReader reader(run, query, odbc.Driver);  // after the statement, so that it goes first
  // A statement of the user's is refused before it runs when it is no single query.
  if (MayHoldSeveralStatements(pass.select)) {
    run.ui.Tell(Subject{}, "SQL Statement", SEVERAL_STATEMENTS_TEXT, Icon::kError);
    throw FatalExit(1);
  }
  query.Prepare(pass.select, "preparing query");
  if (query.ResultColumns() == 0) {
    run.ui.Tell(Subject{}, "SQL Statement", NO_QUERY_TEXT, Icon::kError);
    throw FatalExit(1);
  }
  query.ExecutePrepared("executing query");
  const int count = query.ResultColumns().value_or(0);
  if (columns.size() == pass.first) {
    if (count == 0) {
      run.ui.Tell(Subject{}, "SQL Statement", NO_QUERY_TEXT, Icon::kError);
      throw FatalExit(1);
    }
    for (int c = 1; c <= count; ++c) columns.push_back(Column{{}, ColumnProfile(origin_day), {}});
  }
  for (int c = 1; c <= count && pass.first + c - 1 < columns.size(); ++c) {
    DraftedAttribute& a = columns[pass.first + c - 1].attribute;
    a.description = query.DescribeColumn(c, "describing the query's result");
    if (a.column.empty() && a.table.empty()) a.column = a.description.name;
  }

  // The values are read as the import reads them (the same reader, the same length).
  reader.Start(count);
  for (;;) {
    CheckInterrupt(run.ui);
    if (!reader.Next()) break;
    for (int c = 1; c <= count && pass.first + c - 1 < columns.size(); ++c) {
      TextValue value = reader.Value(c, field->text);
      std::string_view text;
      if (!value.null) {
        // The value as the import takes it: up to a NUL byte, at most FIELD_MAX_LENGTH bytes.
        text = std::string_view(field->text, value.length);
        text = text.substr(0, std::min(text.find('\0'), text.size()));
        text = text.substr(0, CutLength(text));
      }
      AddValue(columns[pass.first + c - 1].profile, text, value.null);
    }
    if (++pass.rows % 1000 == 0)
      run.ui.ShowProgress(run.CurrentStep, rows_before + pass.rows, false);
  }
  rows_before += pass.rows;
  run.ui.ShowProgress(run.CurrentStep, rows_before, true);
}

// COUNT(name) and COUNT(DISTINCT name) over `from`.
DistinctCount CountDistinct(RunState& run, OdbcHandles& odbc, const std::string& name,
                            const std::string& from) {
  OdbcStatement query(run, odbc);
  query.Execute("SELECT COUNT(" + name + "), COUNT(DISTINCT " + name + ")" + from,
                "counting distinct values");
  DistinctCount count;
  if (!query.Fetch("fetching the count of distinct values")) return count;
  char text[64];
  long* targets[2] = {&count.values, &count.distinct};
  for (int c = 1; c <= 2; ++c) {
    TextValue value = query.ReadText(c, text, sizeof text - 1, "fetching the count (SQLGetData)");
    *targets[c - 1] = value.null ? 0 : std::strtol(text, nullptr, 10);
  }
  return count;
}

std::string RowsText(long rows) { return Counted(rows, "row"); }

// The table that an import of the draft starts from: that of the target's column, as far as
// the request tells it before the rows are read; the last table when it names none (the last
// column is the target then) or names no one column.
int MainTableOf(const Catalog& catalog, const DraftRequest& request,
                const std::vector<int>& tables) {
  if (request.target) {
    int found = 0;
    int named = 0;
    for (int t : tables) {
      for (int k : catalog.ColumnsOf(t)) {
        if (NamesTableColumn(*request.target, catalog.TableOf(k), catalog.ColumnName[k])) return t;
        if (catalog.ColumnName[k] == UnescapeOptionName(*request.target)) found = t, ++named;
      }
    }
    if (named == 1) return found;
  }
  return tables.back();
}

// The joins arranged from `main_table` outwards, as the import meets them: each names as its
// table the one that it brings in, and as its other table one that is in already.
std::vector<JoinAnswer> Arranged(const Catalog& catalog, const std::vector<JoinAnswer>& joins,
                                 int main_table) {
  std::vector<JoinAnswer> arranged;
  std::vector<bool> reached(catalog.TableCount() + 1, false);
  std::vector<bool> used(joins.size(), false);
  reached[main_table] = true;
  for (bool more = true; more;) {
    more = false;
    for (std::size_t j = 0; j < joins.size(); ++j) {
      const JoinAnswer& join = joins[j];
      const int a = catalog.FindTable(join.table);
      const int b = catalog.FindTable(join.other_table);
      if (used[j] || reached[a] == reached[b]) continue;
      used[j] = more = true;
      arranged.push_back(
          reached[b] ? join
                     : JoinAnswer{join.other_table, join.other_column, join.table, join.key});
      reached[a] = reached[b] = true;
    }
  }
  return arranged;
}

// The columns of the tables and the passes that read them. The key by which a join brings a
// table into the import (Arranged) is left out, as equal to the column it is joined to: the
// import never takes a table's key from the table that it joins (it offers as the key only
// columns other than the attribute's), so the attribute is the column of the table nearer the
// target's. A table with no column but that key is a usage error: no import could join it.
void PlanTables(RunState& run, const Catalog& catalog, const DraftRequest& request,
                const std::vector<int>& tables, char quote, std::vector<Column>& columns,
                std::vector<Pass>& passes, Draft& draft, int origin_day) {
  const auto q = [&](const std::string& name) { return QuoteName(name, quote); };
  draft.joins = Arranged(catalog, request.joins, MainTableOf(catalog, request, tables));
  std::set<int> left_out;
  for (const JoinAnswer& join : draft.joins) {
    left_out.insert(catalog.FindColumn(catalog.FindTable(join.table), join.key));
  }
  std::string where;
  for (const JoinAnswer& join : request.joins) {
    const int a = catalog.FindTable(join.table);
    const int b = catalog.FindTable(join.other_table);
    where += (where.empty() ? "\nWHERE\n\t" : "\n   AND\n\t") + q(catalog.TableSourceName[a]) +
             "." + q(join.key) + " = " + q(catalog.TableSourceName[b]) + "." + q(join.other_column);
  }
  std::vector<std::string> problems;
  for (int t : tables) {
    std::vector<int> kept = catalog.ColumnsOf(t);
    std::erase_if(kept, [&](int k) { return left_out.count(k) != 0; });
    if (kept.empty()) {
      problems.push_back("table " + VisibleText(catalog.TableList[t]) + " has no column but " +
                         VisibleText(catalog.ColumnName[catalog.ColumnsOf(t).front()]) +
                         ", by which it is joined: an import cannot join it (leave the table out, "
                         "or give the statement with --sql)");
    }
  }
  if (!problems.empty()) UsageError(run, problems);
  if (request.target) {
    // A target named in a left-out key keeps its column.
    for (int k : std::set<int>(left_out)) {
      if (UnescapeOptionName(*request.target) == catalog.ColumnName[k] ||
          NamesTableColumn(*request.target, catalog.TableOf(k), catalog.ColumnName[k])) {
        left_out.erase(k);
      }
    }
  }

  // Joined, the tables are read in one pass; alone, in one pass each.
  const bool joined = !request.joins.empty();
  if (joined) {
    std::string from = "\nFROM";
    for (int t : tables)
      from += (t == tables.front() ? "\n\t" : ",\n\t") + q(catalog.TableSourceName[t]);
    passes.push_back(Pass{.from = from + where});
  } else {
    for (int t : tables)
      passes.push_back(Pass{.from = "\nFROM\n\t" + q(catalog.TableSourceName[t])});
  }
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const int t = tables[i];
    Pass& pass = passes[joined ? 0 : i];
    for (int k : catalog.ColumnsOf(t)) {
      if (left_out.count(k) != 0) {
        draft.left_out.push_back(catalog.TableOf(k) + "." + catalog.ColumnName[k]);
        continue;
      }
      Column column{{}, ColumnProfile(origin_day), {}};
      column.attribute.table = catalog.TableOf(k);
      column.attribute.column = catalog.ColumnName[k];
      column.attribute.catalog_column = k;
      column.count_name =
          (joined ? q(catalog.TableSourceName[t]) + "." : "") + q(catalog.ColumnName[k]);
      if (pass.select.empty()) pass.first = columns.size();
      pass.select += (pass.select.empty() ? "SELECT\n\t" : ",\n\t") + column.count_name;
      columns.push_back(std::move(column));
    }
  }
  for (Pass& pass : passes) pass.select += pass.from + ";";
}

// The options that an import of the draft needs: a --map where the names alone would not lead
// to the attribute's column (the target first, whose table the import starts from), and the
// joins (arranged by PlanTables).
void PlanImport(const Catalog& catalog, Draft& draft) {
  const DraftedAttribute& target = draft.attributes[draft.target];
  const int main_table = catalog.ColumnTable[target.catalog_column];
  std::vector<bool> mapped(draft.attributes.size(), false);
  mapped[draft.target] = MatchColumn(catalog, 0, target.name) != target.catalog_column;
  for (std::size_t i = 0; i < draft.attributes.size(); ++i) {
    const DraftedAttribute& a = draft.attributes[i];
    if (i != draft.target) mapped[i] = MatchColumn(catalog, main_table, a.name) != a.catalog_column;
  }
  for (std::size_t i = 0; i < draft.attributes.size(); ++i) {
    const DraftedAttribute& a = draft.attributes[i];
    if (mapped[i]) draft.maps.push_back({a.name, ColumnOptionText(a.table, a.column)});
  }
  // A table that the import reaches through another one, before a column of that one has
  // joined it, asks for the key of that one without the column it came by: a join to a column
  // that is itself the key of its table is made to the column that key equals instead, which
  // is the same condition.
  for (JoinAnswer& join : draft.joins) {
    for (;;) {
      auto parent = std::find_if(draft.joins.begin(), draft.joins.end(),
                                 [&](const JoinAnswer& j) { return j.table == join.other_table; });
      if (parent == draft.joins.end() || parent->key != join.other_column) break;
      join.other_table = parent->other_table;
      join.other_column = parent->other_column;
    }
  }
}

}  // namespace

Draft DraftNames(RunState& run, OdbcHandles& odbc, const Catalog* catalog,
                 const DraftRequest& request) {
  Draft draft;
  const int origin_day = InitTimestampBase(CurrentYearUtc());
  std::vector<Column> columns;
  std::vector<Pass> passes;
  std::vector<int> tables;
  if (request.statement) {
    Pass pass{.select = *request.statement};
    if (std::optional<std::string> inside = Subquery(*request.statement)) {
      pass.from = "\nFROM (\n" + *inside + "\n) brackwen_draft";
    }
    passes.push_back(pass);
  } else {
    tables = CheckTables(run, *catalog, request);
    PlanTables(run, *catalog, request, tables, odbc.IdentifierQuote, columns, passes, draft,
               origin_day);
  }

  // A target that names no column is found out before the rows are read, where that can be.
  std::string problem;
  if (request.target && !request.statement &&
      FindTarget(columns, *request.target, true, problem) < 0) {
    UsageError(run, {problem});
  }
  long rows = 0;
  for (Pass& pass : passes) ReadPass(run, odbc, pass, columns, origin_day, rows);
  if (request.target) {
    const int target = FindTarget(columns, *request.target, !request.statement, problem);
    if (target < 0) UsageError(run, {problem});
    draft.target = static_cast<std::size_t>(target);
    draft.target_why = "--target";
  } else {
    draft.target = columns.size() - 1;
    draft.target_why = "the last column";
  }

  if (request.statement) {
    // Columns of the statement are counted by their names in it, in a statement around it:
    // only where the names tell every column apart, without regard to case as some databases
    // compare them, since a derived table of two columns of one name is an error there.
    std::set<std::string> seen;
    bool apart = true;
    for (const Column& c : columns) {
      std::string folded = c.attribute.column;
      for (char& ch : folded) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      apart = apart && !folded.empty() && seen.insert(folded).second;
    }
    for (Column& c : columns) {
      if (apart) c.count_name = QuoteName(c.attribute.column, odbc.IdentifierQuote);
    }
  }
  for (std::size_t p = 0; p < passes.size(); ++p) {
    const std::size_t end = p + 1 < passes.size() ? passes[p + 1].first : columns.size();
    for (std::size_t i = passes[p].first; i < end; ++i) {
      Column& c = columns[i];
      const ColumnDescription& d = c.attribute.description;
      std::optional<DistinctCount> count;
      c.attribute.type = DraftType(d.kind, SqlTypeName(d.sql_type), c.profile);
      if (c.attribute.type.needs_count && !passes[p].from.empty() && !c.count_name.empty()) {
        CheckInterrupt(run.ui);
        count = CountDistinct(run, odbc, c.count_name, passes[p].from);
        c.attribute.type = DraftType(d.kind, SqlTypeName(d.sql_type), c.profile, count);
      }
      if (i == draft.target) c.attribute.type = TargetType(c.attribute.type, c.profile, count);
    }
  }

  draft.rows = rows;
  for (Column& c : columns) draft.attributes.push_back(std::move(c.attribute));
  NameAttributes(draft.attributes);
  if (request.statement) {
    draft.source = "the statement (" + RowsText(rows) + ")";
  } else {
    std::string names;
    for (std::size_t i = 0; i < request.tables.size(); ++i) {
      names += (i == 0 ? "" : i + 1 == request.tables.size() ? " and " : ", ") + request.tables[i];
    }
    if (tables.size() == 1) {
      draft.source = "table " + names + " (" + RowsText(rows) + ")";
    } else if (request.joins.empty()) {
      draft.source = "tables " + names + ", each read alone (";
      for (std::size_t p = 0; p < passes.size(); ++p) {
        draft.source += (p == 0 ? "" : ", ") + RowsText(passes[p].rows);
      }
      draft.source += ")";
      draft.tables_alone = true;
    } else {
      draft.source = "tables " + names + ", joined (" + RowsText(rows) + ")";
    }
    PlanImport(*catalog, draft);
  }
  return draft;
}

}  // namespace brackwen
