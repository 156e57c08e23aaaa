// Names and values from the user's files and the database, made safe to show: a terminal takes
// control characters in a message as commands (an escape sequence can retitle the window or
// clear the screen), and a message box shows them as nothing at all.
#ifndef BRACKWEN_DIAG_VISIBLE_TEXT_H_
#define BRACKWEN_DIAG_VISIBLE_TEXT_H_

#include <string>
#include <string_view>

namespace brackwen {

// `text` with every byte of a control character written as the four characters \xHH (two
// lower-case hexadecimal digits): the C0 controls 0x00 to 0x1f, tab and line feed among them,
// DEL (0x7f), and both bytes of the C1 controls U+0080 to U+009F in their UTF-8 form (0xc2
// 0x80 to 0xc2 0x9f), which terminals in UTF-8 mode obey too. Every other byte stays as it is,
// so UTF-8 text and text of a single-byte code page read as before. For a name or value quoted
// inside a message, which must show a line break or tab that it holds rather than obey it.
std::string VisibleText(std::string_view text);

// The same for a whole message text: its line feeds and tabs stay as they are, every other
// control character is made visible.
std::string VisibleLines(std::string_view text);

}  // namespace brackwen

#endif  // BRACKWEN_DIAG_VISIBLE_TEXT_H_
