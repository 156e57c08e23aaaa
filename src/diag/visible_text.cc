/*
 * Walks a byte string one UTF-8 character or one invalid byte at a time, and either rewrites it
 * with the unshowable parts escaped or adds up its terminal columns. DecodeUtf8 does the parsing
 * for both: NextPiece classifies what it returns for MakeVisible, while DisplayWidth calls it
 * directly. Each step reports how many bytes it covers, and the loops advance by that. The range
 * tables are constant, so calls share no mutable state.
 */
#include "diag/visible_text.h"

namespace brackwen {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool IsC1Control(char32_t code) { return code >= 0x80 && code <= 0x9f; }

constexpr char HEX_DIGITS[] = "0123456789abcdef";

void AppendHex(std::string& out, unsigned char c) {
  out += "\\x";
  // The parameter is unsigned so that bytes from 0x80 up give an index of 8 to 15 here, not a
  // negative one.
  out += HEX_DIGITS[c >> 4];
  out += HEX_DIGITS[c & 0xf];
}

// \uHHHH, or \UHHHHHHHH beyond U+FFFF.
void AppendCode(std::string& out, char32_t code) {
  const int digits = code > 0xffff ? 8 : 4;
  out += digits == 8 ? "\\U" : "\\u";
  // Starts at the highest digit: U+202E has four, so the shifts 12, 8, 4, 0 write 2, 0, 2, e.
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    out += HEX_DIGITS[(code >> shift) & 0xf];
}

// Both ends are inclusive; a single character has `first` equal to `last`.
struct Range {
  char32_t first, last;
};

// Tables must be sorted and free of overlap, since the early return would miss an entry placed
// after a higher one.
template <std::size_t N>
bool InRanges(char32_t code, const Range (&ranges)[N]) {
  for (const Range& r : ranges) {
    if (code < r.first) return false;  // the ranges rise
    if (code <= r.last) return true;
  }
  return false;
}

// Marks that combine with the character before them, variation selectors and the joiners.
constexpr Range ZERO_WIDTH[] = {
    {0x0300, 0x036f}, {0x0483, 0x0489},   {0x0591, 0x05bd}, {0x05bf, 0x05bf}, {0x05c1, 0x05c2},
    {0x05c4, 0x05c5}, {0x05c7, 0x05c7},   {0x0610, 0x061a}, {0x064b, 0x065f}, {0x0670, 0x0670},
    {0x06d6, 0x06dc}, {0x06df, 0x06e4},   {0x06e7, 0x06e8}, {0x06ea, 0x06ed}, {0x1160, 0x11ff},
    {0x1ab0, 0x1aff}, {0x1dc0, 0x1dff},   {0x200c, 0x200d}, {0x20d0, 0x20ff}, {0xfe00, 0xfe0f},
    {0xfe20, 0xfe2f}, {0xe0100, 0xe01ef},
};

// The wide characters of the East Asian scripts, their punctuation and full-width forms, and
// the emoji.
constexpr Range WIDE[] = {
    {0x1100, 0x115f},   {0x231a, 0x231b},   {0x2329, 0x232a},   {0x2e80, 0x303e},
    {0x3041, 0x33ff},   {0x3400, 0x4dbf},   {0x4e00, 0x9fff},   {0xa000, 0xa4cf},
    {0xa960, 0xa97f},   {0xac00, 0xd7a3},   {0xf900, 0xfaff},   {0xfe10, 0xfe19},
    {0xfe30, 0xfe6f},   {0xff00, 0xff60},   {0xffe0, 0xffe6},   {0x1f300, 0x1f64f},
    {0x1f900, 0x1f9ff}, {0x20000, 0x2fffd}, {0x30000, 0x3fffd},
};

std::size_t CharWidth(char32_t code) {
  // Tested before the 0x300 shortcut, which would give the soft hyphen U+00AD one column.
  if (code < 0x20 || (code >= 0x7f && code <= 0x9f) || IsHiddenFormat(code)) return 0;
  if (code < 0x300) return 1;
  if (InRanges(code, ZERO_WIDTH)) return 0;
  return InRanges(code, WIDE) ? 2 : 1;
}

std::string MakeVisible(std::string_view text, bool keep_lines) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const TextPiece piece = NextPiece(text, i);
    switch (piece.kind) {
      case TextPiece::kLineBreak:
        if (keep_lines) {
          out += text[i];
          break;
        }
        [[fallthrough]];
      case TextPiece::kBytes:
        // Escapes the raw bytes, not the code: U+009B comes out as \xc2\x9b.
        for (std::size_t k = 0; k < piece.length; ++k) AppendHex(out, text[i + k]);
        break;
      case TextPiece::kCode:
        AppendCode(out, piece.code);
        break;
      case TextPiece::kPlain:
        out.append(text.substr(i, piece.length));
        break;
    }
    i += piece.length;
  }
  return out;
}

}  // namespace

Utf8Char DecodeUtf8(std::string_view text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;  // below it, the same character has a shorter form
  // 0xc0 and 0xc1 could begin only overlong forms, and leads above 0xf4 only codes beyond
  // U+10FFFF.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, code = lead & 0x1f, least = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, code = lead & 0x0f, least = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return {lead, 0};
  }
  if (text.size() - at < length) return {lead, 0};
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xc0) != 0x80) return {lead, 0};
    // Each continuation byte adds six bits: e2 80 ae goes from 0x2 to 0x80 to 0x202e.
    code = (code << 6) | (next & 0x3f);
  }
  // Catches what the lead byte alone cannot: e0 80 af yields 0x2f, below 0x800, and ed a0 80
  // yields the surrogate 0xd800.
  if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return {lead, 0};
  return {code, length};
}

bool IsHiddenFormat(char32_t code) {
  static constexpr Range HIDDEN[] = {
      {0x00ad, 0x00ad},   {0x061c, 0x061c},   {0x180e, 0x180e},   {0x200b, 0x200b},
      {0x200e, 0x200f},   {0x2028, 0x202e},   {0x2060, 0x2064},   {0x2066, 0x206f},
      {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a},
      {0xe0001, 0xe0001}, {0xe0020, 0xe007f},
  };
  return code >= 0xad && InRanges(code, HIDDEN);
}

TextPiece NextPiece(std::string_view text, std::size_t at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) {
    // Must precede IsControl, which also matches these two; otherwise VisibleLines would escape
    // them.
    if (c == '\t' || c == '\n') return {1, TextPiece::kLineBreak, c};
    return {1, IsControl(c) ? TextPiece::kBytes : TextPiece::kPlain, c};
  }
  const Utf8Char ch = DecodeUtf8(text, at);
  // Takes one byte only, so decoding resumes at the next byte and a valid character there is kept.
  if (ch.length == 0) return {1, TextPiece::kBytes, c};
  if (IsC1Control(ch.code)) return {ch.length, TextPiece::kBytes, ch.code};
  if (IsHiddenFormat(ch.code)) return {ch.length, TextPiece::kCode, ch.code};
  return {ch.length, TextPiece::kPlain, ch.code};
}

std::string VisibleText(std::string_view text) { return MakeVisible(text, false); }

std::string VisibleLines(std::string_view text) { return MakeVisible(text, true); }

std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char ch = DecodeUtf8(text, i);
    width += ch.length == 0 ? 1 : CharWidth(ch.code);
    // An invalid byte has length 0, so the step is forced to 1; otherwise the loop would never
    // end.
    i += ch.length == 0 ? 1 : ch.length;
  }
  return width;
}

}  // namespace brackwen
