// Turns one fetched value into its data file field, checking it against its attribute.
#ifndef BRACKWEN_EXTRACT_CHECK_FIELD_H_
#define BRACKWEN_EXTRACT_CHECK_FIELD_H_

#include <cstddef>
#include <string_view>

#include "diag/run_state.h"
#include "namesfile/attribute_table.h"

namespace brackwen {

// A fetched value holds at most this many characters; longer values are cut by the fetch.
inline constexpr std::size_t FIELD_MAX_LENGTH = 9999;
// The buffer length handed to the driver, so that it delivers FIELD_MAX_LENGTH characters and
// the terminator at most.
inline constexpr std::size_t FIELD_FETCH_SIZE = FIELD_MAX_LENGTH + 1;
// Escaping can put a backslash before every character of a fetched value.
inline constexpr std::size_t FIELD_BUFFER_SIZE = 2 * FIELD_MAX_LENGTH + 1;

// The one buffer that receives every fetched field and in which it is turned into its field.
struct FieldBuffer {
  char text[FIELD_BUFFER_SIZE];
  std::size_t length = 0;  // characters before the terminator

  std::string_view view() const { return {text, length}; }
};

// Turns the value of attribute `attribute` (1..AttributeCount) in `field` into its data file
// field, in place. On entry `field` holds a terminated text of at most FIELD_MAX_LENGTH
// characters, `length` of them; on return it holds the field (up to twice as long) and its
// length.
//
// A NULL or empty value becomes "?"; "?" and "N/A" stay as they are. Carriage returns and line
// feeds become spaces, so one record never spans two lines. A value that does not fit its
// attribute is reported through ReportError with the record number (codes 4, 9, 16, 17, 18)
// and kept in the form it has after its check. A "discrete" attribute learns every new value
// into its ValueList; each value beyond its maximum is reported once. Values of listed,
// "discrete", ignored and label attributes get a backslash before each "," "." ":" and "|".
//
// Returns normally unless ReportError ends the run (FatalExit).
void CheckField(RunState& run, AttributeTable& table, int attribute, FieldBuffer& field,
                bool is_null);

}  // namespace brackwen

#endif  // BRACKWEN_EXTRACT_CHECK_FIELD_H_
