/*
 * Runs NamesLexer over short texts and checks the names, the delimiters, the line count and the
 * reported messages. Each case gets its own ScriptedUi and RunState, so counts and messages do not
 * carry over from one case to the next. Most name cases go through ScanAll, which flattens a whole
 * scan into one string; the length limit and SkipDefinition are driven directly, because there a
 * single call is what matters.
 */
#include "namesfile/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag/fatal.h"
#include "scripted_ui.h"

namespace brackwen {
namespace {

// Blanks and the end of the file get printable names, so that the expected strings stay readable;
// other delimiters, '=' for ":=" among them, stand for themselves.
std::string DelimiterText(int c) {
  switch (c) {
    case '\n':
      return "LF";
    case '\r':
      return "CR";
    case '\t':
      return "TAB";
    case ' ':
      return "SP";
    case LEX_END_OF_FILE:
      return "EOF";
    default:
      return std::string(1, static_cast<char>(c));
  }
}

// Every name of `content` as "name DELIMITER line", the line being PositionCount right after
// the name was read; joined by " | ".
struct Scan {
  std::string names;
  std::vector<std::string> messages;
};

// Scans to the end even after an empty name, since error 15 does not end the run. For "a:b" the
// result is "a : 1 | b EOF 1".
Scan ScanAll(std::string_view content) {
  ScriptedUi ui;
  RunState run(ui);
  // The messages quote this path, so the expected texts contain it.
  run.CurrentFilePath = "x.names";
  NamesLexer lexer(run, content);
  Scan scan;
  std::string name;
  while (lexer.ScanName(name)) {
    if (!scan.names.empty()) scan.names += " | ";
    scan.names +=
        name + " " + DelimiterText(lexer.LastDelimiter()) + " " + std::to_string(run.PositionCount);
  }
  // The failed call that ends the loop must also record the end of the file, whatever ended the
  // last name.
  EXPECT_EQ(lexer.LastDelimiter(), LEX_END_OF_FILE) << content;
  for (const auto& e : ui.Of("tell")) scan.messages.push_back(e.text);
  return scan;
}

// A line end counts only once the next character is read, so a name ended by a line feed still
// shows the line it stands on. In "1.5, 2.5.\n" a period before a digit is text, and the one
// before the line feed closes the name.
TEST(NamesLexer, Names) {
  static const struct {
    const char* content;
    const char* names;
  } kCases[] = {
      {"1.5, 2.5.\n", "1.5 , 1 | 2.5 LF 1"},
      {"sunny.rainy: continuous.\n", "sunny.rainy : 1 | continuous LF 1"},
      {"low.|comment\nhigh", "low LF 1 | high EOF 2"},
      {"v.|comment to the end", "v EOF 1"},
      {"a|comment\nb", "a LF 1 | b EOF 2"},
      {"12\\:30", "12:30 EOF 1"},
      {"a\\,b", "a,b EOF 1"},
      {"x\\.y", "x.y EOF 1"},
      {"a\\\\b\\|c", "a\\b|c EOF 1"},
      {"big   red\tbox", "big red box EOF 1"},
      // A carriage return is not passed over with the spaces and tabs before it.
      {"big \t \r red", "big  red EOF 1"},
      {"a\\\n   name.", "a name EOF 2"},
      {"a\\\r\n   name.", "a name EOF 2"},
      {"a\\\rb", "a b EOF 1"},
      {"a\\ ", "a EOF 1"},
      {"colour :continuous.", "colour : 1 | continuous EOF 1"},
      {"a:b", "a : 1 | b EOF 1"},
      {"width := a * b.\n", "width = 1 | a * b LF 1"},
      {"a:\ncontinuous.\nb: date.\n", "a : 1 | continuous LF 2 | b : 3 | date LF 3"},
      {"a: b.\r\nc: d.\r\n", "a : 1 | b CR 1 | c : 2 | d CR 2"},
      {"x. y.\tz.", "x SP 1 | y TAB 1 | z EOF 1"},
      {"a..\n", "a. LF 1"},
      {"1.5.2,x", "1.5.2 , 1 | x EOF 1"},
      {"trailing   :", "trailing : 1"},
      {"\xff\x80:\xff", "\xff\x80 : 1 | \xff EOF 1"},
      {" \t\r\n| only a comment\n\n  |and another", ""},
      {"", ""},
      // A backslash at the very end adds nothing.
      {"x\\", "x EOF 1"},
  };
  for (const auto& c : kCases) {
    Scan scan = ScanAll(c.content);
    EXPECT_EQ(scan.names, c.names) << c.content;
    EXPECT_TRUE(scan.messages.empty()) << c.content;
  }
}

// The message shows the character that ended the name, not LastDelimiter(): ":=" is reported as
// ':' although the delimiter is '='. A period closes a name through the blank after it, so a blank
// is shown as '.'.
TEST(NamesLexer, EmptyNameIsError15) {
  static const struct {
    const char* content;
    const char* names;
    const char* message;
  } kCases[] = {
      {": continuous.", " : 1 | continuous EOF 1",
       "Line 1 of `x.names':\nmissing name or value before `:'\n"},
      {":= x", " = 1 | x EOF 1", "Line 1 of `x.names':\nmissing name or value before `:'\n"},
      {". x", " SP 1 | x EOF 1", "Line 1 of `x.names':\nmissing name or value before `.'\n"},
      {"a,\n\n , b", "a , 1 |  , 3 | b EOF 3",
       "Line 3 of `x.names':\nmissing name or value before `,'\n"},
      {"a:\n.\nb", "a : 1 |  LF 2 | b EOF 3",
       "Line 2 of `x.names':\nmissing name or value before `.'\n"},
      // At the end of the file the text is a period, as for a line end.
      {"a:\n.", "a : 1 |  EOF 2", "Line 2 of `x.names':\nmissing name or value before `.'\n"},
      {"\\", " EOF 1", "Line 1 of `x.names':\nmissing name or value before `.'\n"},
  };
  for (const auto& c : kCases) {
    Scan scan = ScanAll(c.content);
    EXPECT_EQ(scan.names, c.names) << c.content;
    // Exactly one message is expected, so a second report for the same name would fail too.
    EXPECT_EQ(scan.messages, std::vector<std::string>{c.message}) << c.content;
  }
}

// The countdown starts at 1000 and the error comes when it reaches 0. Delimiters are tested before
// it is lowered, so 999 letters and a colon pass. With 998 letters, a run of blanks is position
// 999 and the "b" after it position 1000, which is too long. The leading line feed shows that the
// message gives the line of the name.
TEST(NamesLexer, NameLengthLimit) {
  const std::string a999(999, 'a');
  static const char* const kOverlength =
      "Line 2 of `x.names':\noverlength name: check data file formats\n";
  const struct {
    std::string content;
    bool overlength;
  } kCases[] = {
      {"\n" + a999 + ":", false},
      {"\n" + a999 + ",", false},
      {"\n" + a999.substr(1) + "\\:", false},  // an escape is one position
      {"\n" + a999 + ".\n", true},             // the closing period takes the 1000th
      {"\n" + a999 + "a:", true},
      {"\n" + a999.substr(1) + "   b", true},  // a run of blanks is one position
      {"\n" + a999 + a999 + ":", true},
  };
  for (const auto& c : kCases) {
    ScriptedUi ui;
    RunState run(ui);
    run.CurrentFilePath = "x.names";
    NamesLexer lexer(run, c.content);
    std::string name;
    if (c.overlength) {
      EXPECT_THROW(lexer.ScanName(name), FatalExit) << c.content.size();
      // An ASSERT, because the next line indexes the first message.
      ASSERT_EQ(ui.Of("tell").size(), 1u);
      EXPECT_EQ(ui.Of("tell")[0].text, kOverlength);
    } else {
      EXPECT_TRUE(lexer.ScanName(name));
      EXPECT_EQ(name.size(), 999u);
      EXPECT_TRUE(ui.events.empty());
    }
  }
}

// Nothing sets PositionCount here, so the expected 1 relies on the value a new RunState starts
// with. Reading past the end again must not move the count.
TEST(NamesLexer, LineFeedCountsWhenTheNextLineBegins) {
  ScriptedUi ui;
  RunState run(ui);
  NamesLexer lexer(run, "a\nb");
  EXPECT_EQ(lexer.NextChar(), 'a');
  EXPECT_EQ(lexer.NextChar(), '\n');
  EXPECT_EQ(run.PositionCount, 1);
  EXPECT_EQ(lexer.NextChar(), 'b');
  EXPECT_EQ(run.PositionCount, 2);
  EXPECT_EQ(lexer.NextChar(), LEX_END_OF_FILE);
  EXPECT_EQ(lexer.NextChar(), LEX_END_OF_FILE);
  EXPECT_EQ(run.PositionCount, 2);
}

TEST(NamesLexer, SkipDefinition) {
  static const struct {
    const char* content;  // what follows ":="
    const char* next;     // the name after the skip, "" for none
    long line;            // and its line
  } kCases[] = {
      {" a + b.\nnext.", "next", 2},
      {" a + b.  | comment\nnext.", "next", 2},
      {" a + b. \r\nnext.", "next", 2},
      {" a.b\nc.\nnext.", "next", 3},
      {" a | a comment that ends in a period.\n b.\nnext.", "next", 3},
      {" a.\\\nb.\nnext.", "next", 3},
      {" a.\\\r\nb.\r\nnext.", "next", 3},
      {" x.\xff\nmore.\nnext.", "next", 3},
      {" a + b.", "", 1},
      {" a + b | comment", "", 1},
  };
  for (const auto& c : kCases) {
    ScriptedUi ui;
    RunState run(ui);
    NamesLexer lexer(run, c.content);
    lexer.SkipDefinition();
    std::string name;
    EXPECT_EQ(lexer.ScanName(name), *c.next != '\0') << c.content;
    if (*c.next != '\0') {
      EXPECT_EQ(name, c.next) << c.content;
    }
    // The skip leaves its last line feed uncounted, and the scan that follows adds it, so the line
    // is checked only after ScanName.
    EXPECT_EQ(run.PositionCount, c.line) << c.content;
  }
}

}  // namespace
}  // namespace brackwen
