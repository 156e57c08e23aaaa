// Turns one fetched value into its data file field, checking it against its attribute.
#ifndef BRACKWEN_EXTRACT_CHECK_FIELD_H_
#define BRACKWEN_EXTRACT_CHECK_FIELD_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "diag/run_state.h"
#include "extract/number_text.h"
#include "namesfile/attribute_table.h"

namespace brackwen {

// A fetched value holds at most this many bytes; longer values are cut there (see CutLength).
inline constexpr std::size_t FIELD_MAX_LENGTH = 9999;
// Escaping can put a backslash before every character of a fetched value.
inline constexpr std::size_t FIELD_BUFFER_SIZE = 2 * FIELD_MAX_LENGTH + 1;
// Bytes read beyond FIELD_MAX_LENGTH of a longer value: enough to see whether the cut falls
// inside a UTF-8 character (one of at most four bytes).
inline constexpr std::size_t FIELD_PEEK_LENGTH = 3;
static_assert(FIELD_MAX_LENGTH + FIELD_PEEK_LENGTH < FIELD_BUFFER_SIZE);

// The one buffer that receives every fetched field and in which it is turned into its field.
struct FieldBuffer {
  char text[FIELD_BUFFER_SIZE];
  std::size_t length = 0;  // characters before the terminator

  std::string_view view() const { return {text, length}; }
};

// How many bytes of a value that is longer than FIELD_MAX_LENGTH to keep. `text` is the start of
// the value as read: more than FIELD_MAX_LENGTH bytes, up to FIELD_PEEK_LENGTH of them beyond.
// That is FIELD_MAX_LENGTH, or fewer when the cut would split a UTF-8 character: when the last
// kept bytes begin a UTF-8 sequence (a lead byte 0xc2..0xf4 and the continuation bytes after
// it) that continuation bytes after the cut complete, the whole sequence goes. Text of a
// single-byte code page hardly ever has a lead byte followed by the right number of bytes
// 0x80..0xbf, so its last byte stays. A `text` of FIELD_MAX_LENGTH bytes or fewer is kept whole.
std::size_t CutLength(std::string_view text);

// What one pass over a value as read found (ScanValue).
struct ValueScan {
  std::size_t length = 0;      // the bytes before the first NUL byte, or all of them
  std::size_t separators = 0;  // separators and backslashes among them, which escaping doubles
  bool nul = false;            // whether a NUL byte ended the value
};

// One pass over the `length` bytes at `text`, which CheckScannedField builds on: turns carriage
// returns and line feeds into spaces, counts the separators and backslashes, and stops at the
// first NUL byte.
ValueScan ScanValue(char* text, std::size_t length);

// The checks that CheckField makes of a date, time or timestamp value, for a caller that must
// know in advance what an import will make of a value. White space here is a space or a tab.
//
// What a date attribute keeps of `value`: all of it when it is a date (YYYY-MM-DD or
// YYYY/MM/DD, a real day), its first 10 characters when they are a date and a time of day
// follows them (white space or a "T", then HH:MM, :SS, a point and digits, a zone: "Z", or
// white space or nothing and then a sign and HH, HHMM or HH:MM). Nothing when the value is
// neither: such a value does not fit, and is reported and written whole.
std::optional<std::string_view> DateFieldText(std::string_view value);
// What a time attribute keeps of `value`: all of it when it is a time (HH:MM:SS), its last 8
// characters when the first 11 are a date and one white space or "T" before a time. Nothing
// when the value is neither.
std::optional<std::string_view> TimeFieldText(std::string_view value);
// Whether a timestamp attribute takes `value` (TimestampMinutes of the day `origin_day`, below
// the limit that the data file holds).
bool FitsTimestamp(std::string_view value, int origin_day);
// Whether a date, time or continuous attribute takes `value`: the checks of CheckField, one
// definition for the import and for whoever must foresee it (a drafted names file).
inline bool FitsDate(std::string_view value) { return DateFieldText(value).has_value(); }
inline bool FitsTime(std::string_view value) { return TimeFieldText(value).has_value(); }
inline bool FitsNumber(std::string_view value) { return IsNumberText(value); }

// Turns the value of attribute `attribute` (1..AttributeCount) in `field` into its data file
// field, in place. On entry `field` holds a terminated text of at most FIELD_MAX_LENGTH
// characters, `length` of them; on return it holds the field (up to twice as long) and its
// length.
//
// A NULL or empty value becomes "?"; "?" and "N/A" stay as they are. Carriage returns and line
// feeds become spaces, so one record never spans two lines. A date keeps its date alone, a time
// its time alone (DateFieldText, TimeFieldText), and the white space character after the date
// of a timestamp becomes a space; no other value is changed. A value that does not fit its
// attribute is reported whole through ReportError with the record number (codes 4, 9, 16, 17,
// 18) and written whole. A "discrete" attribute learns every new value
// into its ValueList; each value beyond its maximum is reported once. Values of listed,
// "discrete", ignored and label attributes, and values that failed their check, get a
// backslash before each "," "." ":" "|" and "\", so that a reader gets them back as they were.
//
// Returns whether the value fits its attribute: false for each value reported, whether or not
// the error limit silenced the message, and for every occurrence of a "discrete" value beyond
// the maximum. Returns normally unless ReportError ends the run (FatalExit).
[[nodiscard]] bool CheckField(RunState& run, AttributeTable& table, int attribute,
                              FieldBuffer& field, bool is_null);
// CheckField of a value that ScanValue has already been over, up to `field.length`, which found
// `separators` separators and backslashes and no NUL byte: what the import does, with the one
// pass over each value that also finds where it ends.
[[nodiscard]] bool CheckScannedField(RunState& run, AttributeTable& table, int attribute,
                                     FieldBuffer& field, bool is_null, std::size_t separators);

}  // namespace brackwen

#endif  // BRACKWEN_EXTRACT_CHECK_FIELD_H_
