// Which column of the data source supplies each attribute, and the dialog in which the user
// picks a column where the names do not decide.
#ifndef BRACKWEN_QUERY_MAPPING_H_
#define BRACKWEN_QUERY_MAPPING_H_

#include <string>
#include <string_view>
#include <vector>

#include "datasource/catalog.h"
#include "diag/run_state.h"
#include "namesfile/attribute_table.h"
#include "ui/ui.h"

namespace brackwen {

struct ColumnMapping {
  // AttributeColumn[1..AttributeCount]: the ColumnList index chosen for each attribute.
  std::vector<int> AttributeColumn;
  // The table of the target attribute's column; 0 until that column is chosen.
  int MainTable = 0;
};

// A list line is formed in a 1024-byte buffer: longer lines are cut to this many characters.
inline constexpr std::size_t LINE_LIMIT = 1023;

// Whether a column name stands for an attribute name, byte by byte after folding "a".."z" to
// capitals; a "#" of the column stands for a "." of the attribute and a "_" for a space, never
// the other way round. The order of the arguments matters.
bool NamesMatch(std::string_view column, std::string_view attribute);

// The column choice dialog over `CandidateList` (ColumnList indices, in the order of the lines):
// shows `SelectPrompt` in a "User Input Needed" box, then asks until the user picks a line.
// `subject` says what the question is about; its candidates are filled in here. Returns the
// chosen column, always one of the candidates. When the user decides to stop, throws FatalExit(1)
// without a message; an empty list leaves no other way out.
int AskColumn(RunState& run, const Catalog& catalog, const std::vector<int>& CandidateList,
              std::string_view SelectPrompt, std::string_view SelectTitle, Subject subject);

// The column that the attribute `name` takes without a question: its only match, or the last
// match in `main_table` when there are several. 0 when that does not decide. `main_table` 0
// prefers no table.
int MatchColumn(const Catalog& catalog, int main_table, std::string_view name);

// The column for the attribute `name`: MatchColumn's; otherwise the user chooses among the
// matches, or among every column when nothing matches. `main_table` 0 prefers no table.
int ChooseColumn(RunState& run, const Catalog& catalog, int main_table, const std::string& name);

// Gives every attribute a column, the target first, whose table becomes MainTable. An attribute
// with a column in `GivenColumn` (indexed like the attributes; 0, or no entry, for none) takes it
// whatever the names say, without a question; the others are matched by name. Needs
// TargetAttribute between 1 and AttributeCount. Ends the run (FatalExit) when the user stops.
void MapAttributes(RunState& run, const AttributeTable& table, const Catalog& catalog,
                   ColumnMapping& mapping, const std::vector<int>& GivenColumn = {});

}  // namespace brackwen

#endif  // BRACKWEN_QUERY_MAPPING_H_
