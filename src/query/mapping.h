// Which column of the data source supplies each attribute.
#ifndef BRACKWEN_QUERY_MAPPING_H_
#define BRACKWEN_QUERY_MAPPING_H_

#include <string_view>
#include <vector>

#include "datasource/catalog.h"
#include "diag/run_state.h"
#include "namesfile/attribute_table.h"

namespace brackwen {

struct ColumnMapping {
  // AttributeColumn[1..AttributeCount]: the ColumnList index chosen for each attribute.
  std::vector<int> AttributeColumn;
  // The table of the target attribute's column; 0 until that column is chosen.
  int MainTable = 0;
};

// Whether a column name stands for an attribute name; the order of the arguments matters.
bool NamesMatch(std::string_view column, std::string_view attribute);

// Gives every attribute a column, the target first, asking the user where the names do not
// decide. Ends the run (FatalExit) when the user stops.
void MapAttributes(RunState& run, const AttributeTable& table, const Catalog& catalog,
                   ColumnMapping& mapping);

}  // namespace brackwen

#endif  // BRACKWEN_QUERY_MAPPING_H_
