#include "extract/number_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace brackwen {
namespace {

// What the check stands for: strtod reads the whole text, and something of it.
bool StrtodReadsWhole(const std::string& text) {
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0';
}

TEST(IsNumberText, Cases) {
  const struct {
    const char* text;
    bool number;
  } cases[] = {
      {"1.5", true},       {"-2e3", true},      {" 7", true},     {"\t+7", true},
      {"7 ", false},       {"1,5", false},      {"abc", false},   {"", false},
      {" ", false},        {"-", false},        {".", false},     {".5", true},
      {"5.", true},        {"1.e5", true},      {".e5", false},   {"1e", false},
      {"1e+", false},      {"1E-07", true},     {"1e5.", false},  {"1..2", false},
      {"0x1A", true},      {"0x1.8p3", true},   {"0x.8", true},   {"0x", false},
      {"0x.", false},      {"0xg", false},      {"0x1p", false},  {"0x1e3", true},
      {"inf", true},       {"-INFINITY", true}, {"infin", false}, {"infinityx", false},
      {"nan", true},       {"NaN(1_a)", true},  {"nan()", true},  {"nan(", false},
      {"nan(x y)", false}, {"1e99999", true},   {"+-1", false},   {"1\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsNumberText(c.text), c.number) << "`" << c.text << "'";
#ifdef _WIN32
    // mingw-w64's strtod takes anything between the parentheses of "nan(...)".
    if (std::string_view(c.text) == "nan(x y)") continue;
#endif
    EXPECT_EQ(StrtodReadsWhole(c.text), c.number) << "strtod on `" << c.text << "'";
  }
}

// Short texts over the characters that matter to the grammar, compared with strtod itself.
TEST(IsNumberText, AgreesWithStrtod) {
  const std::string alphabet = "0123456789+-.eExXpPaAfFinNtTy()_ \tg";
  std::mt19937 random(20240601);
  for (int n = 0; n < 200000; ++n) {
    std::string text(random() % 9, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    ASSERT_EQ(IsNumberText(text), StrtodReadsWhole(text)) << "`" << text << "'";
  }
}

}  // namespace
}  // namespace brackwen
