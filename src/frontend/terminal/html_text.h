// The help document as text, for a terminal without a desktop to show it.
#ifndef BRACKWEN_FRONTEND_TERMINAL_HTML_TEXT_H_
#define BRACKWEN_FRONTEND_TERMINAL_HTML_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace brackwen {

// The readable text of an HTML document for a pager: tags dropped, entities decoded, headings
// and paragraphs apart, list items marked, running text wrapped at `width`, <pre> kept as is.
std::string HtmlToText(std::string_view html, std::size_t width = 78);

}  // namespace brackwen

#endif  // BRACKWEN_FRONTEND_TERMINAL_HTML_TEXT_H_
