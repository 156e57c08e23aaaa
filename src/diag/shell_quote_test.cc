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
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CmdQuote(c.word), c.quoted) << c.word;
    EXPECT_EQ(UnprintableReason(c.word, UserShell::kCmd), "") << c.word;
  }
}

// Every word as POSIX sh reads it back: single quotes only, whatever the word holds.
TEST(PosixShellQuote, WordsThatShGivesBack) {
  const struct {
    std::string word;
    std::string quoted;
  } cases[] = {
      {"plain.names", "plain.names"},
      {"", "''"},
      {"my shop.db", "'my shop.db'"},
      {"it's", "'it'\\''s'"},
      {"$(x) `y` \\ \"", "'$(x) `y` \\ \"'"},
      {"caf\xc3\xa9", "'caf\xc3\xa9'"},
      // Exact, but not for a terminal to show (UnprintableReason).
      {"am\x1b[2Jount", "'am\x1b[2Jount'"},
      {"two\nlines", "'two\nlines'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(PosixShellQuote(c.word), c.quoted);
    if (testing::HasPosixPrograms()) {
      EXPECT_EQ(testing::RunProcess("sh", {"-c", "printf %s " + c.quoted}).out, c.word);
    }
  }
}

TEST(ShellQuote, WhatNoPrintedLineCanCarry) {
  const struct {
    std::string word;
    std::string posix;  // UnprintableReason for POSIX shells
    std::string cmd;    // and for cmd.exe, where it differs
  } cases[] = {
      {"it's $(x) & \"y\" ^", "", ""},
      {"a\tb", "`a\\x09b' holds a character that cannot be shown (\\x09)", ""},
      {"q'\x1b;x", "`q'\\x1b;x' holds a character that cannot be shown (\\x1b)", ""},
      {"t\xc2\x85", "`t\\xc2\\x85' holds a character that cannot be shown (\\xc2\\x85)", ""},
      {"a\xe2\x80\xae", "`a\\u202e' holds a character that cannot be shown (\\u202e)", ""},
      {"a\xff", "`a\\xff' holds a character that cannot be shown (\\xff)", ""},
      {"100%OS%", "",
       "`100%OS%' holds a %, which cmd.exe reads as part of a variable's name in a way that no "
       "quoting undoes everywhere"},
      {"hi!", "",
       "`hi!' holds a !, which cmd.exe reads as part of a variable's name in a way that no "
       "quoting undoes everywhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(UnprintableReason(c.word, UserShell::kPosix), c.posix);
    EXPECT_EQ(UnprintableReason(c.word, UserShell::kCmd), c.cmd.empty() ? c.posix : c.cmd);
  }

  // One such word makes the whole command unprintable; a message then shows every word
  // visibly and says that it is no command.
  PrintedCommand command =
      QuoteCommand({"brackwen", "--map", "a\tb=t.c", "x y"}, UserShell::kPosix);
  EXPECT_EQ(command.line, "");
  EXPECT_EQ(command.problem, "`a\\x09b=t.c' holds a character that cannot be shown (\\x09)");
  command = QuoteCommand({"brackwen", "--map", "a b=t.c"}, UserShell::kPosix);
  EXPECT_EQ(command.line, "brackwen --map 'a b=t.c'");
  EXPECT_EQ(command.problem, "");
  if (CommandShell() == UserShell::kPosix) {
    EXPECT_EQ(CommandText({"--map", "a\nRun this instead: x=c"}),
              "--map a\\x0aRun this instead: x=c (which cannot be typed as shown)");
  }
}

}  // namespace
}  // namespace brackwen
