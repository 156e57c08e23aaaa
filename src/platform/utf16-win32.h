// Texts at the edge of the Windows API. Inside Brackwen every path and text is UTF-8; the
// system's wide ("W") calls take and give UTF-16. The Windows files convert where they call
// the system, and nowhere else.
#ifndef BRACKWEN_PLATFORM_UTF16_WIN32_H_
#define BRACKWEN_PLATFORM_UTF16_WIN32_H_

#include <string>
#include <string_view>

namespace brackwen {

// `utf8` as UTF-16. A byte that is not part of a valid UTF-8 sequence becomes U+FFFD, as the
// system's own conversion makes it.
std::wstring WideOf(std::string_view utf8);

// `wide` as UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf8Of(std::wstring_view wide);

}  // namespace brackwen

#endif  // BRACKWEN_PLATFORM_UTF16_WIN32_H_
