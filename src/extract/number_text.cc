#include "extract/number_text.h"

namespace brackwen {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsNanChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Reads the letters of `word` (lower case) at `text[k]`, whatever their case.
bool ReadWord(std::string_view text, std::size_t& k, std::string_view word) {
  if (text.size() - k < word.size()) return false;
  for (std::size_t w = 0; w < word.size(); ++w) {
    if (Lower(text[k + w]) != word[w]) return false;
  }
  k += word.size();
  return true;
}

// Digits with at most one point among them; false when there is no digit at all.
template <typename DigitTest>
bool ReadMantissa(std::string_view text, std::size_t& k, DigitTest is_digit) {
  std::size_t digits = 0;
  while (k < text.size() && is_digit(text[k])) ++k, ++digits;
  if (k < text.size() && text[k] == '.') {
    ++k;
    while (k < text.size() && is_digit(text[k])) ++k, ++digits;
  }
  return digits > 0;
}

// An exponent is read only when a digit follows its letter and sign; otherwise nothing is.
void ReadExponent(std::string_view text, std::size_t& k, char letter) {
  std::size_t e = k;
  if (e >= text.size() || Lower(text[e]) != letter) return;
  ++e;
  if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
  if (e >= text.size() || !IsDigit(text[e])) return;
  while (e < text.size() && IsDigit(text[e])) ++e;
  k = e;
}

}  // namespace

bool IsNumberText(std::string_view text) {
  std::size_t k = 0;
  while (k < text.size() && IsSpace(text[k])) ++k;
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
  if (k >= text.size()) return false;

  if (ReadWord(text, k, "inf")) {
    ReadWord(text, k, "inity");
    return k == text.size();
  }
  if (ReadWord(text, k, "nan")) {
    // "nan(chars)" is read whole only when the parenthesis closes.
    if (k < text.size() && text[k] == '(') {
      std::size_t p = k + 1;
      while (p < text.size() && IsNanChar(text[p])) ++p;
      if (p < text.size() && text[p] == ')') k = p + 1;
    }
    return k == text.size();
  }
  if (text[k] == '0' && k + 1 < text.size() && Lower(text[k + 1]) == 'x') {
    std::size_t h = k + 2;
    if (ReadMantissa(text, h, IsHexDigit)) {
      ReadExponent(text, h, 'p');
      return h == text.size();
    }
    // "0x" without hexadecimal digits: only the "0" is a number.
    return false;
  }
  if (!ReadMantissa(text, k, IsDigit)) return false;
  ReadExponent(text, k, 'e');
  return k == text.size();
}

}  // namespace brackwen
