#include "diag/visible_text.h"

namespace brackwen {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Whether the bytes at `i` are a C1 control in UTF-8: 0xc2 followed by 0x80..0x9f.
bool IsUtf8C1(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]) == 0xc2 && i + 1 < text.size() &&
         static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
         static_cast<unsigned char>(text[i + 1]) <= 0x9f;
}

void AppendHex(std::string& out, unsigned char c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[c >> 4];
  out += kDigits[c & 0xf];
}

std::string MakeVisible(std::string_view text, bool keep_lines) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (keep_lines && (c == '\n' || c == '\t')) {
      out += static_cast<char>(c);
    } else if (IsControl(c)) {
      AppendHex(out, c);
    } else if (IsUtf8C1(text, i)) {
      AppendHex(out, c);
      AppendHex(out, static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::string VisibleText(std::string_view text) { return MakeVisible(text, false); }

std::string VisibleLines(std::string_view text) { return MakeVisible(text, true); }

}  // namespace brackwen
