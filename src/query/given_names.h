// The names that --map and --join give, checked against the names file and the catalog before
// anything is asked.
#ifndef BRACKWEN_QUERY_GIVEN_NAMES_H_
#define BRACKWEN_QUERY_GIVEN_NAMES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/catalog.h"
#include "diag/run_state.h"
#include "namesfile/attribute_table.h"

namespace brackwen {

// How the options write a name that holds a separator of theirs: in --map, --join and --target a
// backslash before "=", "." or another backslash makes it part of the name ("a\=b" is the
// name "a=b"); a backslash before anything else is itself. OptionName writes `name` so, and
// UnescapeOptionName reads it back.
std::string OptionName(std::string_view name);
std::string UnescapeOptionName(std::string_view text);

// The position of the first `separator` in `text` that no backslash escapes; npos when none.
std::size_t FindUnescaped(std::string_view text, char separator);

// TABLE.COLUMN as the options write it: each name by OptionName.
std::string ColumnOptionText(std::string_view table, std::string_view column);

// Whether the text of a --map column or a --target (TABLE.COLUMN or COLUMN, as the options write
// it) names `column` of `table`: read as TABLE.COLUMN at any point that no backslash escapes.
bool NamesTableColumn(std::string_view text, std::string_view table, std::string_view column);

// --map ATTR=COLUMN or --map ATTR=TABLE.COLUMN. Without a point the text is a column name; with
// one, a column of that table is meant when there is one, else the whole text is the column.
struct ColumnAnswer {
  std::string attribute;    // the name itself
  std::string column_text;  // as the option writes it (OptionName, ColumnOptionText)
};

// --join TABLE.KEY=OTHER.COLUMN: how TABLE is joined. The names themselves.
struct JoinAnswer {
  std::string table;
  std::string key;
  std::string other_table;
  std::string other_column;
};

// The options as a user types them, each value quoted for the shell: "--map 'birth date=dob'"
// (CommandText: made visible, and said so, where no printed command can carry it).
std::string MapOption(const ColumnAnswer& map);
std::string JoinOption(const JoinAnswer& join);

// The position in `names` of the name closest to `name`: the first that differs at most in the
// case of "a".."z", else the first at the smallest edit distance (a swap of two neighbours
// counting as one edit), provided that distance is small for the length of `name`. Nothing when
// no name is close.
std::optional<std::size_t> ClosestName(std::string_view name,
                                       const std::vector<std::string>& names);

// " (did you mean `NAME'?)" with the name of `names` closest to `name` (ClosestName), made
// visible; empty when none is close. Every name that the options give and that does not exist
// is told with it.
std::string DidYouMean(std::string_view name, const std::vector<std::string>& names);

// "no table `NAME' in the data source", and the closest table of `catalog` where one is close.
std::string NoTableText(const Catalog& catalog, std::string_view name);
// "no column `NAME' in table TABLE" (`table` a TableList index), and the closest column as
// TABLE.COLUMN: one of that table where one is close, else one of every table.
std::string NoColumnText(const Catalog& catalog, int table, std::string_view name);

// Shows `problems` (each made visible where it was put together), one a line, in one
// "Command Line" box, and ends the run as a usage error: FatalExit(2).
[[noreturn]] void UsageError(RunState& run, const std::vector<std::string>& problems);

// Checks every attribute, table and column that `maps` and `joins` name, and returns
// GivenColumn[0..AttributeCount]: the ColumnList index that a --map gives each attribute, 0 where
// none does. The column of a --map is TABLE.COLUMN when that table has that column, else the
// whole text as a column name, which must then be in one table only. A name that does not exist
// (with the nearest existing name where one is close), an attribute or a table given twice, and a
// table joined to itself are usage errors: one "Command Line" box lists them all, and the run ends
// with FatalExit(2). `names_file` is the names file's name as messages show it.
std::vector<int> CheckGivenNames(RunState& run, const std::string& names_file,
                                 const AttributeTable& table, const Catalog& catalog,
                                 const std::vector<ColumnAnswer>& maps,
                                 const std::vector<JoinAnswer>& joins);

}  // namespace brackwen

#endif  // BRACKWEN_QUERY_GIVEN_NAMES_H_
