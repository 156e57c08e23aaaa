// Numbered error messages for problems in the user's files.
#ifndef BRACKWEN_DIAG_REPORT_H_
#define BRACKWEN_DIAG_REPORT_H_

#include <string>
#include <string_view>

#include "diag/run_state.h"

namespace brackwen {

inline constexpr int ERROR_LIMIT = 10;

// Error codes; the texts live in report.cc.
enum : unsigned {
  ERR_CANNOT_OPEN = 0,
  ERR_COLON_EXPECTED = 1,
  ERR_UNEXPECTED_EOF_ATTRIBUTE = 2,
  ERR_ONLY_ONE_VALUE = 3,
  ERR_BAD_VALUE = 4,
  ERR_MULTIPLE_ATTRIBUTES = 5,
  ERR_REPEATED_VALUE = 6,
  ERR_NO_MEMORY = 8,
  ERR_TOO_MANY_VALUES = 9,
  ERR_BAD_DISCRETE_COUNT = 10,
  ERR_TARGET_NOT_FOUND = 11,
  ERR_IGNORED_TARGET = 12,
  ERR_OVERLENGTH_NAME = 13,
  ERR_UNEXPECTED_EOF = 14,
  ERR_MISSING_NAME = 15,
  ERR_BAD_DATE = 16,
  ERR_BAD_TIME = 17,
  ERR_BAD_TIMESTAMP = 18,
  ERR_UNKNOWN_ATTRIBUTE = 19,
  ERR_IMPLICIT_TARGET = 22,
  ERR_NO_PREFIX = 30,
};

// The message that ReportError shows for `code`, with its position prefix. For code 9 `value`
// holds the maximum as decimal text.
std::string FormatError(const RunState& run, unsigned code, std::string_view name,
                        std::string_view value);

bool IsFatalError(unsigned code);

// Shows the numbered message in a box captioned "Error" and counts it. A fatal code throws
// FatalExit after its box; the tenth counted error asks whether to go on, and No throws
// FatalExit. Once the user has said Yes, nothing more is shown or counted, and a fatal code
// throws without a box.
void ReportError(RunState& run, unsigned code, std::string_view name = {},
                 std::string_view value = {});

// `count` and the words after it, as every message counts things: `one` for 1, else `many`, which
// is `one` with an "s" when not given. "1 row", "3 rows", "2 values were cut".
std::string Counted(long long count, std::string_view one, std::string_view many = {});

}  // namespace brackwen

#endif  // BRACKWEN_DIAG_REPORT_H_
