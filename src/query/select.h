// The SELECT statement that the extraction runs.
#ifndef BRACKWEN_QUERY_SELECT_H_
#define BRACKWEN_QUERY_SELECT_H_

#include <string>

#include "datasource/catalog.h"
#include "diag/run_state.h"
#include "namesfile/attribute_table.h"
#include "query/mapping.h"

namespace brackwen {

// Writes the statement over the mapped columns, asking for key columns where other tables must
// be joined, then offers the statement editor. Returns the final statement. `quote` goes around
// every table and column name; a space means none.
std::string BuildSelect(RunState& run, const AttributeTable& table, const Catalog& catalog,
                        const ColumnMapping& mapping, char quote);

}  // namespace brackwen

#endif  // BRACKWEN_QUERY_SELECT_H_
