/*
 * Feeds small names files to ReadNamesFile through the helper Read, which keeps the attribute
 * table, the messages shown and whether FatalExit ended the reading. Dump then turns the table
 * into text, so that one string comparison covers its entries, slots and limits. Attributes and
 * values both count from 1, and each value list starts with N/A in slot 1, so the first listed
 * value sits in slot 2. The later tests call the searches directly, with FindString as the
 * yardstick for the indexed FindValue, and end with the summary text.
 */
#include "namesfile/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag/fatal.h"
#include "namesfile/datetime.h"
#include "scripted_ui.h"

namespace brackwen {
namespace {

// Every entry of the table, one line each: index, name, flags, then the list slots 1..ValueCount
// and, for "discrete N", the limit. Checks on the way that a list holds ValueCount + 1 slots.
std::string Dump(const AttributeTable& table) {
  std::string out = "target " + std::to_string(table.TargetAttribute) + "\n";
  for (int i = 1; i <= table.AttributeCount(); ++i) {
    const Attribute& a = table[i];
    out += std::to_string(i) + " " + a.AttributeName + " flags " + std::to_string(a.AttributeFlags);
    // Slot 0 is skipped. For `play: yes, no.` ValueCount is 3, not 2, because N/A counts, and the
    // text becomes ` [N/A|yes|no]`.
    for (int v = 1; v <= a.ValueCount; ++v) out += (v == 1 ? " [" : "|") + a.ValueList[v];
    if (a.ValueCount > 0) out += "]";
    // The limit is one more than the number in the file: `discrete 20` prints 21, with N/A as the
    // one value present so far.
    if (a.DiscreteLimit > 0) out += " limit " + std::to_string(a.DiscreteLimit);
    out += "\n";
    // Three values need four slots because slot 0 is a filler, while an attribute without values
    // has no slots at all, not even the filler. An EXPECT is used because gtest's ASSERT macros
    // return without a value and so can't stand in a function that returns a string.
    EXPECT_EQ(a.ValueList.size(), a.ValueCount > 0 ? a.ValueCount + 1u : 0u) << a.AttributeName;
  }
  return out;
}

// The table is filled in place, so the entries made before a FatalExit can still be examined
// afterwards.
struct Outcome {
  bool ended = false;  // FatalExit was thrown
  std::vector<std::string> messages;
  AttributeTable table;
};

// `answers` holds the replies to yes/no questions in the order they are asked; only a file that
// reaches the error limit needs one here.
Outcome Read(std::string_view content, std::deque<bool> answers = {}) {
  ScriptedUi ui;
  ui.yes_no = std::move(answers);
  RunState run(ui);
  run.CurrentFilePath = "x.names";
  Outcome outcome;
  try {
    // TimestampBaseIsSetOnce compares against the base of this same year, so the two must change
    // together.
    ReadNamesFile(run, content, outcome.table, 2008);
  } catch (const FatalExit& e) {
    EXPECT_EQ(e.status(), 1);
    outcome.ended = true;
  }
  // Runs after a normal return and after a caught FatalExit alike, so the messages are there for
  // both kinds of test.
  outcome.messages = ui.Messages();
  return outcome;
}

// The flags expected here are 16 for date, 32 for time, 64 for timestamp, 4 for `discrete N`, 1
// for both ignore and label, and 0 for the rest. Dump therefore can't tell ignore from label or
// show that a list is `[ordered]`; the DescribeAttributes test covers those differences.
TEST(ReadNamesFile, GoodFiles) {
  static const struct {
    const char* content;
    const char* table;
  } kCases[] = {
      {"play.\noutlook: sunny, overcast, rain.\nplay: yes, no.\n",
       "target 2\n1 outlook flags 0 [N/A|sunny|overcast|rain]\n2 play flags 0 [N/A|yes|no]\n"},
      {"| a comment\r\nplay.  | the target\r\n\r\nplay: yes,\r\n  no.\r\n",
       "target 1\n1 play flags 0 [N/A|yes|no]\n"},
      {"s.\ns: [ordered] small, medium, large.\n",
       "target 1\n1 s flags 0 [N/A|small|medium|large]\n"},
      {"s.\ns: [ordered]small,large\n", "target 1\n1 s flags 0 [N/A|small|large]\n"},
      {"s.\ns: 1.5, a\\, b, 12\\:30.\n", "target 1\n1 s flags 0 [N/A|1.5|a, b|12:30]\n"},
      {"t.\na: continuous\nb: date.\nc: time.\nd: timestamp.\ne: ignore.\nf: label.\nt: "
       "continuous\n",
       "target 7\n1 a flags 0\n2 b flags 16\n3 c flags 32\n4 d flags 64\n5 e flags 1\n"
       "6 f flags 1\n7 t flags 0\n"},
      {"n.\nn: discrete 20.\nm: discrete20.\nk: discrete  +3x.\nj: discrete 2147483645.\n",
       "target 1\n1 n flags 4 [N/A] limit 21\n2 m flags 4 [N/A] limit 21\n"
       "3 k flags 4 [N/A] limit 4\n4 j flags 4 [N/A] limit 2147483646\n"},
      // An implicit attribute takes no index.
      {"t.\na: continuous.\ntotal := a +\n  | the formula goes on\n b.\nt: date.\n",
       "target 2\n1 a flags 0\n2 t flags 16\n"},
      {"t.\nt: continuous.\nx := a.", "target 1\n1 t flags 0\n"},
      // The clause changes nothing.
      {"t.\na: continuous.\nt: date.\nattributes excluded: a, t.\n",
       "target 2\n1 a flags 0\n2 t flags 16\n"},
      {"t.\nt: date.\nAttributes included: t\n", "target 1\n1 t flags 16\n"},
      {"t.\nt: date.\nAttributes Excluded: t\n", "target 1\n1 t flags 16\n"},
      {"t.\nt: date.\nattributes secluded: t\n", "target 1\n1 t flags 16\n"},
      // Not the clause.
      {"t.\nt: date.\nATTRIBUTES excluded: time.\n",
       "target 1\n1 t flags 16\n2 ATTRIBUTES excluded flags 32\n"},
      {"t.\nt: date.\nattributes: time.\n", "target 1\n1 t flags 16\n2 attributes flags 32\n"},
      // A UTF-8 byte order mark is no part of the target's name; N/A may be listed.
      {"\xef\xbb\xbft.\nt: continuous.\n", "target 1\n1 t flags 0\n"},
      {"t.\nt: a, N/A.\n", "target 1\n1 t flags 0 [N/A|a|N/A]\n"},
  };
  for (const auto& c : kCases) {
    Outcome outcome = Read(c.content);
    EXPECT_FALSE(outcome.ended) << c.content;
    EXPECT_TRUE(outcome.messages.empty()) << c.content;
    EXPECT_EQ(Dump(outcome.table), c.table) << c.content;
  }
}

TEST(ReadNamesFile, Errors) {
  const struct {
    std::string content;
    std::vector<std::string> messages;  // each "Error: " + the box text
  } kCases[] = {
      {"", {"Error: Line 1 of `x.names':\ntarget attribute `' not found\n"}},
      {"t.\nu: continuous.\n", {"Error: Line 3 of `x.names':\ntarget attribute `t' not found\n"}},
      {"t.\nt: continuous.\nx, date.\n",
       {"Error: Line 3 of `x.names':\n`:' or `:=' expected after attribute name `x'\n"}},
      // A forgotten colon reads on as if it were there.
      {"t.\nx continuous.\nt: yes, no.\n",
       {"Error: Line 2 of `x.names':\n`:' or `:=' expected after attribute name `x continuous'\n",
        "Error: Line 3 of `x.names':\nattribute `x continuous' has only one value `t'\n",
        "Error: Line 3 of `x.names':\n`:' or `:=' expected after attribute name `yes'\n",
        "Error: Line 3 of `x.names':\nattribute `yes' has only one value `no'\n",
        "Error: Line 4 of `x.names':\ntarget attribute `t' not found\n"}},
      {"t.\nt: a,\n",
       {"Error: Line 3 of `x.names':\nunexpected eof while reading attribute `t'\n"}},
      {"t.\nt: continuous.\nx:",
       {"Error: Line 3 of `x.names':\nunexpected eof while reading attribute `x'\n",
        "Error: Line 3 of `x.names':\nattribute `x' has only one value `'\n"}},
      {"t.\nt: continuous.\ncolour: red.\n",
       {"Error: Line 3 of `x.names':\nattribute `colour' has only one value `red'\n"}},
      {"t.\nt: Continuous.\n",
       {"Error: Line 2 of `x.names':\nattribute `t' has only one value `Continuous'\n"}},
      {"t.\nt: [ordered] small.\n",
       {"Error: Line 2 of `x.names':\nattribute `t' has only one value `[ordered] small'\n"}},
      {"t.\nt: continuous.\nt: date.\n",
       {"Error: Line 3 of `x.names':\nmultiple attributes with name `t'\n"}},
      {"t.\nt: continuous.\nt := 1.\n",
       {"Error: Line 3 of `x.names':\nmultiple attributes with name `t'\n",
        "Error: Line 3 of `x.names':\ntarget attribute `t' cannot be computed (:=): it needs a "
        "type\n"}},
      {"t.\n\nt: discrete 1.\nu: discrete 1.\n",
       {"Error: Line 3 of `x.names':\nbad number of discrete values for attribute `t'\n"}},
      {"t.\nt: discrete.\n",
       {"Error: Line 2 of `x.names':\nbad number of discrete values for attribute `t'\n"}},
      {"t.\nt: discreteness.\n",
       {"Error: Line 2 of `x.names':\nbad number of discrete values for attribute `t'\n"}},
      {"t.\nt: discrete -20.\n",
       {"Error: Line 2 of `x.names':\nbad number of discrete values for attribute `t'\n"}},
      {"t.\nt: discrete 2147483646.\n",
       {"Error: Line 2 of `x.names':\nbad number of discrete values for attribute `t'\n"}},
      {"t.\nt: discrete 99999999999999999999999.\n",
       {"Error: Line 2 of `x.names':\nbad number of discrete values for attribute `t'\n"}},
      {"t.\nt: continuous.\nattributes excluded: zz.\n",
       {"Error: Line 3 of `x.names':\nunknown attribute name `zz'\n"}},
      // Definitions after the clause are taken as names of the clause.
      {"t.\nt: continuous.\nattributes excluded: t.\nu: date.\n",
       {"Error: Line 4 of `x.names':\nunknown attribute name `u'\n",
        "Error: Line 4 of `x.names':\nunknown attribute name `date'\n"}},
      {"t.\nt := a + b.\n",
       {"Error: Line 2 of `x.names':\ntarget attribute `t' cannot be computed (:=): it needs a "
        "type\n",
        "Error: Line 3 of `x.names':\ntarget attribute `t' not found\n"}},
      // A value listed twice, and a target that nothing could learn.
      {"t.\nt: x, y,\n x.\na: [ordered] b, N/A, b, b.\n",
       {"Error: Line 3 of `x.names':\nvalue `x' is listed twice for attribute `t'\n",
        "Error: Line 4 of `x.names':\nvalue `b' is listed twice for attribute `a'\n",
        "Error: Line 4 of `x.names':\nvalue `b' is listed twice for attribute `a'\n"}},
      {"t.\nt: ignore.\n",
       {"Error: Line 2 of `x.names':\ntarget attribute `t' cannot be of type ignore\n"}},
      {"t.\na: continuous.\nt: label.\nt: ignore.\n",
       {"Error: Line 3 of `x.names':\ntarget attribute `t' cannot be of type label\n",
        "Error: Line 4 of `x.names':\nmultiple attributes with name `t'\n"}},
      {"t.\n: continuous.\nt: date.\n",
       {"Error: Line 2 of `x.names':\nmissing name or value before `:'\n"}},
      {"t.\nt: continuous.\n" + std::string(1000, 'a') + ": date.\n",
       {"Error: Line 3 of `x.names':\noverlength name: check data file formats\n"}},
  };
  for (const auto& c : kCases) {
    Outcome outcome = Read(c.content);
    // Even where reading carried on to the end of the file, a single reported error must still end
    // in FatalExit.
    EXPECT_TRUE(outcome.ended) << c.content;
    EXPECT_EQ(outcome.messages, c.messages) << c.content;
  }
}

// The repeated `t` takes index 3 with its own value list instead of being dropped or merged into
// entry 1. TargetAttribute stays 1, in step with what FindAttribute answers.
TEST(ReadNamesFile, SecondDefinitionIsEnteredButSearchesFindTheFirst) {
  Outcome outcome = Read("t.\nt: continuous.\na: date.\nt: yes, no.\n");
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(Dump(outcome.table), "target 1\n1 t flags 0\n2 a flags 16\n3 t flags 0 [N/A|yes|no]\n");
  EXPECT_EQ(FindAttribute(outcome.table, "t"), 1);
}

TEST(ReadNamesFile, ErrorLimit) {
  std::string content = "t.\nt: continuous.\n";
  for (int i = 0; i < 12; ++i) content += "a" + std::to_string(i) + ": red.\n";

  Outcome yes = Read(content, {true});
  EXPECT_TRUE(yes.ended);
  // Ten errors and the question make 11. After the answer yes, the errors of `a10` and `a11` are
  // no longer shown. The ASSERT also guards the indexing of messages 9 and 10 below.
  ASSERT_EQ(yes.messages.size(), 11u);
  EXPECT_EQ(yes.messages[9],
            "Error: Line 12 of `x.names':\nattribute `a9' has only one value `red'\n");
  EXPECT_EQ(yes.messages[10],
            "Error Limit: Error message limit reached.\nDo you wish to continue?");
  EXPECT_EQ(yes.table.AttributeCount(), 13);  // read to the end all the same

  Outcome no = Read(content, {false});
  EXPECT_TRUE(no.ended);
  EXPECT_EQ(no.messages.size(), 11u);
  // `t` and `a0` to `a9`: an attribute is already in the table when the error about its single
  // value is reported.
  EXPECT_EQ(no.table.AttributeCount(), 11);  // ended at the tenth error
}

TEST(ReadNamesFile, LongTablesAndListsKeepEverything) {
  std::string content = "a249.\n";
  for (int i = 0; i < 250; ++i) {
    content += "a" + std::to_string(i) + ":";
    // Gives `a0: v0, v1, ...` up to `v249.`, so the file holds 62500 values in all.
    for (int v = 0; v < 250; ++v) content += (v ? ", v" : " v") + std::to_string(v);
    content += ".\n";
  }
  Outcome outcome = Read(content);
  ASSERT_FALSE(outcome.ended);
  const AttributeTable& table = outcome.table;
  ASSERT_EQ(table.AttributeCount(), 250);
  // The target named on the first line, `a249`, is defined last, and its index is one above the
  // number in its name.
  EXPECT_EQ(table.TargetAttribute, 250);
  for (int i = 1; i <= 250; ++i) {
    const Attribute& a = table[i];
    ASSERT_EQ(a.AttributeName, "a" + std::to_string(i - 1));
    ASSERT_EQ(a.ValueCount, 251);
    ASSERT_EQ(a.ValueList.size(), 252u);
    // `v0` is in slot 2 and `v249` in slot 251, hence the shift by two; slot 1 is N/A.
    for (int v = 2; v <= 251; ++v) ASSERT_EQ(a.ValueList[v], "v" + std::to_string(v - 2));
  }
}

TEST(ReadNamesFile, TimestampBaseIsSetOnce) {
  Outcome none = Read("t.\nt: date.\n");
  // 0 stands for a base not yet set, and a date alone leaves it so.
  EXPECT_EQ(none.table.TimestampOriginDay, 0);
  Outcome two = Read("t.\nt: timestamp.\nu: timestamp.\n");
  EXPECT_EQ(two.table.TimestampOriginDay, InitTimestampBase(2008));

  // A base already set stays, whatever year the later reading is given.
  ScriptedUi ui;
  // The helper Read starts each time from an empty table, so a base set beforehand needs a reading
  // done by hand.
  RunState run(ui);
  AttributeTable table;
  table.TimestampOriginDay = 12345;
  ReadNamesFile(run, "t.\nt: timestamp.\n", table, 2030);
  EXPECT_EQ(table.TimestampOriginDay, 12345);
}

// A miss gives `first - 1`, not a fixed 0: `c` in 1..5 gives 0, but in 2..5 it gives 1, so a
// caller must compare with its own `first`. An empty range such as 1..0 is a miss as well. Case
// and trailing blanks count, and the empty text in slot 0 lies outside a search from 1.
TEST(FindString, RangesAndMisses) {
  const std::vector<std::string> list = {"", "N/A", "a", "b", "a", "B"};
  static const struct {
    const char* text;
    int first, last, index;
  } kCases[] = {
      {"a", 1, 5, 2}, {"a", 3, 5, 4}, {"b", 1, 5, 3}, {"B", 1, 5, 5}, {"c", 1, 5, 0},
      {"c", 2, 5, 1}, {"a", 1, 1, 0}, {"a", 1, 0, 0}, {"", 1, 5, 0},  {"a ", 1, 5, 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FindString(c.text, list, c.first, c.last), c.index)
        << c.text << " " << c.first << ".." << c.last;
  }
}

// The hash index answers as a search from the front would, while the list grows past several
// sizes of the index, with texts listed twice, and for texts that are not in the list.
TEST(FindValue, AnswersAsFindStringWhileTheListGrows) {
  Attribute attribute;
  attribute.ValueList = {"", "N/A"};
  attribute.ValueCount = 1;
  // Only the list and its count change here; nothing tells the index, so FindValue has to notice
  // the new values by itself.
  auto add = [&](const std::string& value) {
    attribute.ValueList.push_back(value);
    ++attribute.ValueCount;
  };
  std::vector<std::string> probes = {"N/A", "", "v", "v0", "v00", "absent"};
  for (int k = 0; k < 3000; ++k) {
    // At k = 999 this adds `v499` again, in slot 1001, while the first one stays in slot 501.
    add("v" + std::to_string(k % 1000 == 999 ? k / 2 : k));  // every thousandth one a repeat
    // No search happens between these points, so the index has to take in 95 values at once after
    // k = 5 and 2899 after k = 100.
    if (k == 5 || k == 100 || k == 2999) {
      // Goes one past the newest value: at k = 5 `v6` is still a miss, and at k = 100 the same
      // probe must be found, so an earlier miss must not stick.
      for (int p = 0; p <= k + 1; ++p) probes.push_back("v" + std::to_string(p));
      for (const std::string& text : probes) {
        ASSERT_EQ(FindValue(attribute, text),
                  FindString(text, attribute.ValueList, 1, attribute.ValueCount))
            << text << " of " << attribute.ValueCount;
      }
    }
  }
  EXPECT_EQ(FindValue(attribute, "v499"), 2 + 499);  // the first of two
}

// The summary gives back what the file said, not the stored form: N/A is left out of the lists,
// and `discrete 20` shows 20 although the stored limit is 21.
TEST(DescribeAttributes, OneLinePerAttribute) {
  Outcome outcome = Read(
      "play.\noutlook: sunny, overcast, rain.\nn: discrete 20.\nwhen: timestamp.\nnote: label.\n"
      "x: continuous.\nid: ignore.\nsize: [ordered] S, M.\nplay: yes, no.\n");
  ASSERT_FALSE(outcome.ended);
  EXPECT_EQ(DescribeAttributes(outcome.table),
            "8 attributes, target attribute 8 `play'\n"
            "1 outlook: sunny, overcast, rain\n"
            "2 n: discrete 20\n"
            "3 when: timestamp\n"
            "4 note: label\n"
            "5 x: continuous\n"
            "6 id: ignore\n"
            "7 size: [ordered] S, M\n"
            "8 play: yes, no\n");
}

}  // namespace
}  // namespace brackwen
