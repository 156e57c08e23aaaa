// Reads a names file into the attribute table.
#ifndef BRACKWEN_NAMESFILE_READER_H_
#define BRACKWEN_NAMESFILE_READER_H_

#include <string>
#include <string_view>

#include "diag/run_state.h"
#include "namesfile/attribute_table.h"

namespace brackwen {

// Reads the whole names file `content` into `table`, reporting every problem through
// ReportError with its line. `current_year` (universal time) sets the timestamp base.
// Returns only when no error was reported; otherwise throws FatalExit.
void ReadNamesFile(RunState& run, std::string_view content, AttributeTable& table,
                   int current_year);

// Whether a definition of the attribute `name` is the closing clause instead: "a" or "A", then
// "ttributes ", and "cluded" at the end, as in "attributes excluded" or "Attributes included".
bool IsClauseName(std::string_view name);

// A short summary of the table for `--check`: the count, the target, each attribute's type.
std::string DescribeAttributes(const AttributeTable& table);

}  // namespace brackwen

#endif  // BRACKWEN_NAMESFILE_READER_H_
