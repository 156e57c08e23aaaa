// Whether a text is one number as the C library reads a double.
#ifndef BRACKWEN_EXTRACT_NUMBER_TEXT_H_
#define BRACKWEN_EXTRACT_NUMBER_TEXT_H_

#include <string_view>

namespace brackwen {

// True when strtod in the "C" locale would read `text` from its first character to its last:
// white space in front, a sign, then a decimal or hexadecimal number with its exponent, an
// infinity or a NaN. Trailing characters of any kind, white space included, make it false, and
// so does a text that strtod reads nothing of. Does not depend on the process's locale, and
// needs no terminator.
bool IsNumberText(std::string_view text);

}  // namespace brackwen

#endif  // BRACKWEN_EXTRACT_NUMBER_TEXT_H_
