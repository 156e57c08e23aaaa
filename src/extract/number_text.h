// Whether a text is a number that a continuous attribute takes.
#ifndef BRACKWEN_EXTRACT_NUMBER_TEXT_H_
#define BRACKWEN_EXTRACT_NUMBER_TEXT_H_

#include <string_view>

namespace brackwen {

// True when `text` is one finite decimal number: an optional sign, digits with at most one point
// among them, and an optional exponent ("e" or "E", a sign, digits), with white space allowed
// before it and after it alike (a CHAR column pads its numbers). Hexadecimal numbers,
// infinities, NaN and numbers beyond the range of a double ("1e309") are not numbers here,
// though strtod reads them: a learner could take none of them for a value. Does not depend on
// the process's locale, and needs no terminator.
bool IsNumberText(std::string_view text);

}  // namespace brackwen

#endif  // BRACKWEN_EXTRACT_NUMBER_TEXT_H_
