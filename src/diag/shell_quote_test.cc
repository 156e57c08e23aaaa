#include "diag/shell_quote.h"

#include <gtest/gtest.h>

namespace brackwen {
namespace {

TEST(CmdQuote, WordsAsTheCRuntimeAndCmdExeReadThem) {
  const struct {
    std::string word;
    std::string quoted;
  } cases[] = {
      {"plain", "plain"},
      {"C:\\data\\iris.names", "C:\\data\\iris.names"},
      {"--map", "--map"},
      {"", "\"\""},
      {"my shop.db", "\"my shop.db\""},
      {"sepal length=flowers.sepal_len", "\"sepal length=flowers.sepal_len\""},
      // Inside the quotes cmd.exe leaves these alone.
      {"a&b|c<d>e^f", "\"a&b|c<d>e^f\""},
      // Backslashes stand for themselves, but before the closing quote they are doubled.
      {"C:\\my data\\", "\"C:\\my data\\\\\""},
      // A quote inside: \" for the runtime, and carets so that cmd.exe does not end the quotes.
      {"say \"hi\" & go", "^\"say \\^\"hi\\^\" ^& go^\""},
      {"a\\\"b", "^\"a\\\\\\^\"b^\""},
      // %NAME% would be expanded even between quotes.
      {"100%PATH%", "^\"100^%PATH^%^\""},
      // No way to type them at cmd.exe: shown, not given back.
      {"tab\there", "\"tab\\x09here\""},
      {"\x1b[31mred", "\"\\x1b[31mred\""},
  };
  for (const auto& c : cases) EXPECT_EQ(CmdQuote(c.word), c.quoted) << c.word;
}

}  // namespace
}  // namespace brackwen
