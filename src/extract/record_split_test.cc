#include "extract/record_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/class_balance.h"

namespace brackwen {
namespace {

// The rule is published: a split that users made must come out the same from every later
// version. The expected values were computed apart from this code, from the documented rule.
TEST(RecordSplit, HashAndFractionsAreThoseOfTheDocumentedRule) {
  EXPECT_EQ(RecordHash(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(RecordHash("a"), 0xaf63dc4c8601ec8cull);
  const std::string record = "5.1,3.5,1.4,0.2,Iris-setosa.";
  EXPECT_EQ(RecordHash(record), 0x71ef3d4d18426aafull);
  EXPECT_DOUBLE_EQ(RecordFraction(RecordHash(record), 1, SAMPLE_STREAM), 0.8910522585457352);
  EXPECT_DOUBLE_EQ(RecordFraction(RecordHash(record), 1, TEST_STREAM), 0.7138939468319399);
  EXPECT_DOUBLE_EQ(RecordFraction(RecordHash(record), 42, TEST_STREAM), 0.5920591956253953);
  EXPECT_DOUBLE_EQ(RecordFraction(RecordHash("a"), 1, TEST_STREAM), 0.08980490408043562);

  // The line feed is not part of the record's text.
  const SplitRule rule{.test_fraction = 0.72};
  EXPECT_EQ(RouteRecord(rule, record), Destination::kTest);
  EXPECT_EQ(RouteRecord(rule, record + "\n"), Destination::kTest);
  EXPECT_EQ(RouteRecord({.test_fraction = 0.71}, record + "\n"), Destination::kData);
  EXPECT_EQ(RouteRecord({.sample = 0.89}, record), Destination::kLeftOut);
  EXPECT_EQ(RouteRecord({.sample = 0.9}, record), Destination::kData);
}

std::vector<std::string> Records(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i)
    lines.push_back(std::to_string(i) + ",x" + std::to_string(i % 7) + ".\n");
  return lines;
}

// The shares come out close to the fractions asked for, the sample and the split are
// independent of each other, and another seed splits otherwise.
TEST(RecordSplit, SharesFollowTheFractionsAndTheSeed) {
  const std::vector<std::string> lines = Records(10000);
  auto count = [&](const SplitRule& rule, Destination where) {
    int n = 0;
    for (const std::string& line : lines) n += RouteRecord(rule, line) == where;
    return n;
  };
  EXPECT_NEAR(count({.test_fraction = 0.2}, Destination::kTest), 2000, 150);
  EXPECT_NEAR(count({.sample = 0.1}, Destination::kData), 1000, 100);
  // Half of the records in the sample, a quarter of them held out.
  const SplitRule both{.test_fraction = 0.25, .sample = 0.5};
  EXPECT_NEAR(count(both, Destination::kTest), 1250, 120);
  EXPECT_NEAR(count(both, Destination::kData), 3750, 150);

  int moved = 0;
  for (const std::string& line : lines) {
    moved += RouteRecord({.test_fraction = 0.2, .seed = 1}, line) !=
             RouteRecord({.test_fraction = 0.2, .seed = 2}, line);
  }
  EXPECT_GT(moved, 2000);  // about 3200 for independent splits
}

// Records in memory, for SplitSink to write to.
struct Lines : RecordSink {
  void Write(std::string_view line) override { text += line; }
  std::string text;
};

TEST(RecordSplit, SinkRoutesDuplicatesTogetherAndCountsEachFile) {
  Lines data, test;
  SplitSink split({.test_fraction = 0.5, .seed = 9}, /*continuous_target=*/false, data, &test);
  for (int i = 0; i < 200; ++i) {
    const std::string line = std::to_string(i % 20) + ",c" + std::to_string(i % 2) + ".\n";
    split.WriteRecord(line, std::string_view(line).substr(line.find(',') + 1, 2));
  }
  EXPECT_EQ(split.records_read(), 200);
  EXPECT_EQ(split.data_balance().records() + split.test_balance().records(), 200);
  // Each of the 20 distinct records is in one file, all ten times.
  for (int k = 0; k < 20; ++k) {
    const std::string line = std::to_string(k) + ",c" + std::to_string(k % 2) + ".\n";
    const bool in_data =
        data.text.find("\n" + line) != std::string::npos || data.text.starts_with(line);
    const bool in_test =
        test.text.find("\n" + line) != std::string::npos || test.text.starts_with(line);
    EXPECT_NE(in_data, in_test) << line;
  }
  long c0 = 0;
  for (const ClassBalance* b : {&split.data_balance(), &split.test_balance()}) {
    auto it = b->classes().find("c0");
    if (it != b->classes().end()) c0 += it->second;
  }
  EXPECT_EQ(c0, 100);
}

Attribute Target(const char* name, unsigned char flags, std::vector<std::string> values) {
  Attribute a;
  a.AttributeName = name;
  a.AttributeFlags = flags;
  if (!values.empty()) {
    a.ValueList = {"", "N/A"};
    a.ValueList.insert(a.ValueList.end(), values.begin(), values.end());
    a.ValueCount = static_cast<int>(a.ValueList.size()) - 1;
  }
  return a;
}

TEST(ClassBalanceText, ListedClassesInTheNamesFilesOrderWithWarnings) {
  ClassBalance data(false), test(false);
  for (const char* f : {"bad", "good", "good", "good", "red\\,dark", "?", "extra"}) data.Add(f);
  for (const char* f : {"good", "bad", "gone"}) test.Add(f);
  const BalanceReport report =
      ClassBalanceText(Target("outcome", 0, {"good", "bad", "red,dark", "gone"}),
                       {{"shop.data", &data}, {"shop.test", &test}});
  EXPECT_EQ(report.text,
            "Classes of `outcome':\n"
            "shop.data, 7 records:\n"
            "  good      3   42.9%\n"
            "  bad       1   14.3%\n"
            "  red,dark  1   14.3%\n"
            "  extra     1   14.3%\n"
            "  ?         1   14.3%\n"
            "shop.test, 3 records:\n"
            "  good      1   33.3%\n"
            "  bad       1   33.3%\n"
            "  gone      1   33.3%\n"
            "Warning: class `red,dark' has 1 record in shop.data and none in shop.test.\n"
            "Warning: class `gone' has 1 record in shop.test and none in shop.data.\n"
            "Warning: class `extra' has 1 record in shop.data and none in shop.test.\n");
  EXPECT_TRUE(report.warns);

  // One file, a "discrete" target: by count, and no warning of anything missing.
  ClassBalance only(false);
  for (const char* f : {"b", "a", "a"}) only.Add(f);
  const BalanceReport one = ClassBalanceText(Target("k", ATT_DISCRETE, {}), {{"Preview", &only}});
  EXPECT_EQ(one.text, "Classes of `k':\nPreview, 3 records:\n  a  2   66.7%\n  b  1   33.3%\n");
  EXPECT_FALSE(one.warns);

  // Names line up by the columns they take on screen, not their bytes.
  ClassBalance accented(false);
  for (const char* f : {"caf\xc3\xa9", "tea"}) accented.Add(f);
  EXPECT_EQ(ClassBalanceText(Target("k", ATT_DISCRETE, {}), {{"Preview", &accented}}).text,
            "Classes of `k':\nPreview, 2 records:\n  caf\xc3\xa9  1   50.0%\n  tea   1   50.0%\n");
}

// A box has to hold the text: past 20 classes, the rest are told together.
TEST(ClassBalanceText, ManyClassesAreToldTogetherPastTwenty) {
  ClassBalance many(false);
  for (int k = 1; k <= 25; ++k) {
    for (int n = 0; n < k; ++n) many.Add("c" + std::to_string(k));
  }
  const std::string text =
      ClassBalanceText(Target("k", ATT_DISCRETE, {}), {{"shop.data", &many}}).text;
  EXPECT_TRUE(text.starts_with("Classes of `k':\nshop.data, 325 records:\n  c25   25    7.7%\n"))
      << text;
  EXPECT_NE(text.find("\n  c6     6    1.8%\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("c5 "), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\n  15 records of further classes (4.6%)\n")) << text;
}

TEST(ClassBalanceText, ContinuousTargetIsSummedUp) {
  ClassBalance data(true), test(true);
  for (const char* f : {"1.5", "-2", "10", "?", "abc"}) data.Add(f);
  EXPECT_EQ(
      ClassBalanceText(Target("price", 0, {}), {{"shop.data", &data}, {"shop.test", &test}}).text,
      "Values of `price':\n"
      "shop.data, 5 records: minimum -2, mean 3.16667, maximum 10\n"
      "  1 unknown, 1 not a number\n"
      "shop.test, 0 records\n");
}

}  // namespace
}  // namespace brackwen
