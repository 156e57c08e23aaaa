#include "diag/shell_quote.h"

#include <gtest/gtest.h>

#include "test_system.h"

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
      {"a\xe2\x80\xae"
       "b\xff",
       "\"a\\u202eb\\xff\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(CmdQuote(c.word), c.quoted) << c.word;
}

// Every word as bash reads it back, and shown without a character that a terminal would act
// on or hide.
TEST(PosixShellQuote, WordsThatBashGivesBack) {
  const struct {
    std::string word;
    std::string quoted;
  } cases[] = {
      {"plain.names", "plain.names"},
      {"", "''"},
      {"my shop.db", "'my shop.db'"},
      {"it's", "'it'\\''s'"},
      {"caf\xc3\xa9", "'caf\xc3\xa9'"},
      {"am\x1b[2Jount=orders.amount", "$'am\\x1b[2Jount=orders.amount'"},
      {"two\nlines\tand 'tab' \\", "$'two\\x0alines\\x09and \\'tab\\' \\\\'"},
      {"a\xe2\x80\xae"
       "b\xff\xfe",
       "$'a\\xe2\\x80\\xaeb\\xff\\xfe'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(PosixShellQuote(c.word), c.quoted);
    if (testing::HasPosixPrograms()) {
      EXPECT_EQ(testing::RunProcess("bash", {"-c", "printf %s " + c.quoted}).out, c.word);
    }
  }
}

}  // namespace
}  // namespace brackwen
