#include "extract/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace brackwen {
namespace {

TEST(IsNumberText, Cases) {
  const struct {
    const char* text;
    bool number;
  } cases[] = {
      {"1.5", true},
      {"-2e3", true},
      {" 7", true},
      {"\t+7", true},
      {"7 ", true},
      {" 7\t ", true},
      {"7 7", false},
      {"1,5", false},
      {"abc", false},
      {"", false},
      {" ", false},
      {"-", false},
      {".", false},
      {".5", true},
      {"5.", true},
      {"1.e5", true},
      {".e5", false},
      {"1e", false},
      {"1e+", false},
      {"1E-07", true},
      {"1e5.", false},
      {"1..2", false},
      {"+-1", false},
      {"- 1", false},
      {"1e 5", false},
      // Not decimal, or not finite: strtod reads these, a learner would not.
      {"0x10", false},
      {"0x1p3", false},
      {"0x1A", false},
      {"inf", false},
      {"-inf", false},
      {"INFINITY", false},
      {"nan", false},
      {"NaN", false},
      {"NaN(1)", false},
      // The range of a double: 1.7976931348623157e308 is the largest, and what lies below
      // half a step above it is read as it; less than the smallest is read as 0 or near it.
      {"1e308", true},
      {"1e309", false},
      {"-1e309", false},
      {"1e99999", false},
      {"1.7976931348623157e308", true},
      {"1.7976931348623159e308", false},
      {"0.001e311", true},
      {"0.01e311", false},
      {"1e-400", true},
      {"0e99999", true},
      {"0.0000000000000000000000000000000000000000000000000000000000001e369", true},
      {"1e-99999999999999999999", true},
      {"1e99999999999999999999", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNumberText(c.text), c.number) << "`" << c.text << "'";
  // The largest double written out in its 309 digits, and ten times it.
  EXPECT_TRUE(IsNumberText("17976931348623157" + std::string(292, '0')));
  EXPECT_FALSE(IsNumberText("17976931348623157" + std::string(293, '0')));
}

// Short texts over the characters that matter to the grammar, compared with what the check
// stands for: strtod reads the whole text but for blanks after it, the text is decimal, and
// the number is finite.
TEST(IsNumberText, AgreesWithStrtodOnDecimalNumbers) {
  const std::string alphabet = "0123456789+-.eE \txin";
  std::mt19937 random(20240601);
  for (int n = 0; n < 200000; ++n) {
    std::string text(random() % 9, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
      trimmed.pop_back();
    char* end = nullptr;
    const double value = std::strtod(trimmed.c_str(), &end);
    const bool expected = end != trimmed.c_str() && *end == '\0' &&
                          trimmed.find_first_of("xin") == std::string::npos && std::isfinite(value);
    ASSERT_EQ(IsNumberText(text), expected) << "`" << text << "'";
  }
}

}  // namespace
}  // namespace brackwen
