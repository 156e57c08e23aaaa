#include "ui/list_search.h"

#include <cstdint>

namespace brackwen {
namespace {

// Appends the UTF-8 form of `code`.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The small letter of the capital `code` in the alphabets that names are written in most
// (Latin with its accents, Greek, Cyrillic); any other character as it is.
std::uint32_t SmallLetter(std::uint32_t code) {
  if (code >= 'A' && code <= 'Z') return code + 32;
  if ((code >= 0xC0 && code <= 0xDE && code != 0xD7)) return code + 32;  // À to Þ
  if (code >= 0x100 && code <= 0x17F) {  // Latin Extended-A: pairs, the capital first
    if (code == 0x130 || code == 0x131 || code == 0x138 || code == 0x149 || code == 0x17F) {
      return code;
    }
    const bool odd_pairs = (code >= 0x139 && code <= 0x148) || (code >= 0x179 && code <= 0x17E);
    if (odd_pairs) return code % 2 == 1 ? code + 1 : code;
    if (code == 0x178) return 0xFF;  // Ÿ
    return code % 2 == 0 ? code + 1 : code;
  }
  if (code >= 0x391 && code <= 0x3AB && code != 0x3A2) return code + 32;  // Greek
  if (code >= 0x410 && code <= 0x42F) return code + 32;                   // Cyrillic А to Я
  if (code >= 0x400 && code <= 0x40F) return code + 80;                   // Ѐ to Џ
  return code;
}

}  // namespace

std::string Folded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Two- and three-byte characters are decoded; anything else (and any byte that is not
    // well-formed UTF-8) stays as it is.
    std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
    std::uint32_t code = length == 1 ? c : length == 2 ? c & 0x1F : c & 0x0F;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
      if ((next & 0xC0) != 0x80) {
        length = 0;
        break;
      }
      code = code << 6 | (next & 0x3F);
    }
    if (length == 0 || (length == 2 && code < 0x80) || (length == 3 && code < 0x800)) {
      out += text[i++];
      continue;
    }
    AppendUtf8(out, SmallLetter(code));
    i += length;
  }
  return out;
}

std::string_view SearchedPart(std::string_view line) {
  if (!line.ends_with(']')) return line;
  const std::size_t open = line.rfind(" [");
  return open == std::string_view::npos ? line : line.substr(0, open);
}

std::vector<std::size_t> LinesContaining(const std::vector<std::string>& lines,
                                         std::string_view text) {
  const std::string wanted = Folded(text);
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (Folded(SearchedPart(lines[i])).find(wanted) != std::string::npos) found.push_back(i);
  }
  return found;
}

}  // namespace brackwen
