// Names and values from the user's files and the database, made safe to show: a terminal takes
// control characters in a message as commands (an escape sequence can retitle the window or
// clear the screen), a message box shows them as nothing at all, and the invisible characters
// that set the direction of text can make a name read as another.
#ifndef BRACKWEN_DIAG_VISIBLE_TEXT_H_
#define BRACKWEN_DIAG_VISIBLE_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace brackwen {

// One character of a UTF-8 text.
struct Utf8Char {
  char32_t code = 0;
  // Its bytes; 0 where the byte at that place begins no valid UTF-8 (a stray continuation
  // byte, a sequence cut short, an overlong form, a surrogate, a code beyond U+10FFFF).
  std::size_t length = 0;
};

// The character that begins at `text[at]` (`at` less than the size).
Utf8Char DecodeUtf8(std::string_view text, std::size_t at);

// Whether `code` is a character that shows nothing but changes how the text around it reads:
// the controls of the direction of text (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069), the line and paragraph separators, and the invisible format characters (soft hyphen,
// zero width space, word joiner, byte order mark, tags and the like). The joiners U+200C and
// U+200D are not among them: some scripts and emoji need them.
bool IsHiddenFormat(char32_t code);

// The character that begins at `text[at]`, as VisibleText sees it: its bytes (one for a byte
// that is no valid UTF-8), and how VisibleText writes it.
struct TextPiece {
  enum Kind {
    kPlain,      // as it is
    kLineBreak,  // a tab or line feed: as it is in a message, as \xHH in a quoted name
    kBytes,      // each byte as \xHH: a control character, a byte that is no valid UTF-8
    kCode,       // as \uHHHH: an IsHiddenFormat character
  };
  std::size_t length = 1;
  Kind kind = kPlain;
  char32_t code = 0;
};
TextPiece NextPiece(std::string_view text, std::size_t at);

// `text` with every character that a reader could not see for what it is written visibly:
// each byte of a control character as the four characters \xHH (two lower-case hexadecimal
// digits), namely the C0 controls 0x00 to 0x1f, tab and line feed among them, DEL (0x7f), and
// both bytes of the C1 controls U+0080 to U+009F, which terminals in UTF-8 mode obey too; each
// byte that is not part of valid UTF-8 as \xHH; each IsHiddenFormat character as \uHHHH (or
// \UHHHHHHHH above U+FFFF). Every other character, letters of any script among them, stays as
// it is. For a name or value quoted inside a message, which must show a line break or tab that
// it holds rather than obey it.
std::string VisibleText(std::string_view text);

// The same for a whole message text: its line feeds and tabs stay as they are, every other
// such character is made visible.
std::string VisibleLines(std::string_view text);

// The columns that `text` takes in a terminal's fixed-width font: 2 for each wide character of
// the East Asian scripts and of the emoji, 0 for each combining mark, variation selector and
// IsHiddenFormat character (and the joiners), 1 for every other character and for each byte
// that is not valid UTF-8. The common cases, not every rule of Unicode's widths.
std::size_t DisplayWidth(std::string_view text);

}  // namespace brackwen

#endif  // BRACKWEN_DIAG_VISIBLE_TEXT_H_
