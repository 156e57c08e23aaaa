// The SELECT statement that the extraction runs.
#ifndef BRACKWEN_QUERY_SELECT_H_
#define BRACKWEN_QUERY_SELECT_H_

#include <string>
#include <string_view>

#include "datasource/catalog.h"
#include "diag/run_state.h"
#include "namesfile/attribute_table.h"
#include "query/given_names.h"
#include "query/mapping.h"

namespace brackwen {

// `name` between two `quote` characters, every `quote` inside it doubled so that the name cannot
// end its quoting early. A space as `quote` means the data source quotes no names: the name goes
// in as it stands, between two spaces.
std::string QuoteName(std::string_view name, char quote);

// Whether the column of `table` named like `main_column` (a column of the main table) may serve as
// the key for `table`, equal to `main_column`; the column of `attribute` lies in `table`. True
// only for Yes.
bool AskKeyColumn(RunState& run, const Catalog& catalog, int main_column, int table,
                  const std::string& attribute);

// The joins given in advance (--join), as ComposeSelect takes them: every name checked
// (CheckGivenNames). `used[i]` says whether the statement needed joins[i].
struct GivenJoins {
  std::vector<JoinAnswer> joins;
  std::vector<bool> used;
};

// Writes the statement over the mapped columns: one result column per attribute, in attribute
// order, from MainTable and every other table involved, with one equality condition per other
// table. The condition of a table that `given` joins is the given one; for the other tables the
// user is asked for the key columns as it goes. A given key that is the very column that brought
// the table in cannot be its key: that is said, with the columns that could, and the run ends
// (FatalExit). Ends the run too when the user stops in a column choice. Needs every attribute
// mapped.
std::string ComposeSelect(RunState& run, const AttributeTable& table, const Catalog& catalog,
                          const ColumnMapping& mapping, char quote, GivenJoins* given = nullptr);

// ComposeSelect, then offers the statement editor. Returns the final statement. `quote` goes
// around every table and column name; a space means none. `edited`, when given, says whether
// the user changed the statement in the editor.
std::string BuildSelect(RunState& run, const AttributeTable& table, const Catalog& catalog,
                        const ColumnMapping& mapping, char quote, bool* edited = nullptr,
                        GivenJoins* given = nullptr);

}  // namespace brackwen

#endif  // BRACKWEN_QUERY_SELECT_H_
