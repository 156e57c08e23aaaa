// The test file, the sample and the class balance, through the terminal executable on every
// driver: 10,000 rows of a known class mix, some of them repeated.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "db_fixture.h"
#include "test_system.h"

namespace brackwen {
namespace {

using testing::ProcessResult;
using testing::SortedLines;

const char* const kNames = "class.\na: continuous.\nclass: good, bad, rare.\n";

long Count(const std::vector<std::string>& lines, const std::string& ending) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.ends_with(ending); });
}

class SplitImportTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped()) return;
    // a: 0..9999, but 0..9 for the first thousand rows, so that ten records come 100 times
    // each; a quarter "bad", one "rare".
    ASSERT_TRUE(Execute({"CREATE TABLE digits (d INTEGER)",
                         "INSERT INTO digits VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), "
                         "(9)",
                         "CREATE TABLE mix (a INTEGER, class VARCHAR(10))",
                         "INSERT INTO mix (a) SELECT CASE WHEN n < 1000 THEN n % 10 ELSE n END "
                         "FROM (SELECT w.d * 1000 + x.d * 100 + y.d * 10 + z.d AS n "
                         "FROM digits w, digits x, digits y, digits z) numbers",
                         "UPDATE mix SET class = CASE WHEN a = 5000 THEN 'rare' WHEN a % 4 = 0 "
                         "THEN 'bad' ELSE 'good' END"}));
    Write("mix.names", kNames);
  }

  std::string Path(const std::string& name) const { return (WorkDirectory() / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const { return testing::ReadFile(Path(name)); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

  ProcessResult Import(std::vector<std::string> args, const std::string& sql) {
    args.insert(args.begin(), {"--batch", "--connect", ConnectionString(), "--sql", "-"});
    args.push_back(Path("mix.names"));
    return testing::RunProcess(testing::BrackwenPath(), args, {.cwd = "/tmp", .input = sql});
  }
};

TEST_P(SplitImportTest, SplitsEveryRecordOnceTheSameWayInEveryOrder) {
  ProcessResult whole = Import({}, "SELECT a, class FROM mix");
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::vector<std::string> all = SortedLines(Read("mix.data"));
  ASSERT_EQ(all.size(), 10000u);
  // Without a split the balance is that of the one file.
  EXPECT_NE(whole.err.find("Finished!\n10000 records/cases written to mix.data\n\n"
                           "Classes of `class':\nmix.data, 10000 records:\n"
                           "  good   7450   74.5%\n  bad    2549   25.5%\n"
                           "  rare      1    0.0%\n"),
            std::string::npos)
      << whole.err;

  ProcessResult split =
      Import({"--overwrite", "--test-fraction", "0.2"}, "SELECT a, class FROM mix ORDER BY a");
  ASSERT_EQ(split.status, 0) << split.err;
  const std::vector<std::string> data = SortedLines(Read("mix.data"));
  const std::vector<std::string> test = SortedLines(Read("mix.test"));
  std::vector<std::string> both;
  std::merge(data.begin(), data.end(), test.begin(), test.end(), std::back_inserter(both));
  EXPECT_EQ(both, all);
  EXPECT_NEAR(static_cast<double>(test.size()) / all.size(), 0.2, 0.03);
  // Repeated records land together.
  std::vector<std::string> straddling;
  std::set_intersection(data.begin(), data.end(), test.begin(), test.end(),
                        std::back_inserter(straddling));
  EXPECT_EQ(straddling, std::vector<std::string>{});

  // The messages count what the files hold.
  const std::string data_count = std::to_string(data.size());
  const std::string test_count = std::to_string(test.size());
  EXPECT_NE(split.err.find("Finished!\n" + data_count + " records/cases written to mix.data\n" +
                           test_count + " records/cases written to mix.test\n\n"),
            std::string::npos)
      << split.err;
  for (const auto& [file, lines] : {std::pair{"mix.data", data}, std::pair{"mix.test", test}}) {
    const std::string heading =
        std::string(file) + ", " + std::to_string(lines.size()) + " records:\n  good  ";
    const std::size_t at = split.err.find(heading);
    ASSERT_NE(at, std::string::npos) << heading << " in\n" << split.err;
    const std::size_t good = std::stol(split.err.substr(at + heading.size()));
    EXPECT_EQ(good, Count(lines, ",good.")) << file;
    const std::size_t bad = split.err.find("  bad ", at);
    ASSERT_NE(bad, std::string::npos);
    EXPECT_EQ(std::stol(split.err.substr(bad + 6)), Count(lines, ",bad.")) << file;
  }
  const bool rare_in_test = Count(test, ",rare.") == 1;
  EXPECT_NE(
      split.err.find(rare_in_test ? "Warning: class `rare' has 1 record in mix.test and none in "
                                    "mix.data.\n"
                                  : "Warning: class `rare' has 1 record in mix.data and none in "
                                    "mix.test.\n"),
      std::string::npos)
      << split.err;

  // The rows the other way round: the same two files.
  ProcessResult reversed =
      Import({"--overwrite", "--test-fraction", "0.2"}, "SELECT a, class FROM mix ORDER BY a DESC");
  ASSERT_EQ(reversed.status, 0) << reversed.err;
  EXPECT_EQ(SortedLines(Read("mix.data")), data);
  EXPECT_EQ(SortedLines(Read("mix.test")), test);

  // Another seed, another split of the same records.
  ProcessResult reseeded =
      Import({"--overwrite", "--test-fraction", "0.2", "--seed", "2"}, "SELECT a, class FROM mix");
  ASSERT_EQ(reseeded.status, 0) << reseeded.err;
  const std::vector<std::string> other_test = SortedLines(Read("mix.test"));
  EXPECT_NE(other_test, test);
  EXPECT_NEAR(static_cast<double>(other_test.size()) / all.size(), 0.2, 0.03);

  // A sample, split: a tenth of the records, a fifth of them held out, none of them new.
  ProcessResult sampled = Import({"--overwrite", "--test-fraction", "0.2", "--sample", "0.1"},
                                 "SELECT a, class FROM mix");
  ASSERT_EQ(sampled.status, 0) << sampled.err;
  const std::vector<std::string> sample_data = SortedLines(Read("mix.data"));
  const std::vector<std::string> sample_test = SortedLines(Read("mix.test"));
  const double kept = static_cast<double>(sample_data.size() + sample_test.size());
  EXPECT_NEAR(kept / all.size(), 0.1, 0.03);
  EXPECT_NEAR(sample_test.size() / kept, 0.2, 0.06);
  EXPECT_TRUE(std::includes(all.begin(), all.end(), sample_data.begin(), sample_data.end()));
  EXPECT_NE(sampled.err.find("A sample of " + std::to_string(static_cast<long>(kept)) +
                             " of the 10000 records read\n"),
            std::string::npos)
      << sampled.err;

  // A preview of the same sample reads the same records and tells their balance.
  ProcessResult preview = Import({"--preview", "0", "--sample", "0.1"}, "SELECT a, class FROM mix");
  ASSERT_EQ(preview.status, 0) << preview.err;
  EXPECT_NE(preview.err.find("Preview\n10000 records/cases read, " +
                             std::to_string(static_cast<long>(kept)) +
                             " of them in the sample.\nNo data file was written.\n\n"
                             "Classes of `class':\nPreview, " +
                             std::to_string(static_cast<long>(kept)) + " records:\n"),
            std::string::npos)
      << preview.err;
}

// Both files are replaced together or not at all: a run that stops half way (here at the error
// limit, which --batch does not pass) leaves both old files and keeps what it wrote of each.
TEST_P(SplitImportTest, StoppedImportLeavesBothOldFiles) {
  Write("mix.test", "old test\n");
  ProcessResult refused = Import({"--test-fraction", "0.2"}, "SELECT a, class FROM mix");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("  --overwrite\n      the consent to replace the test file that "
                             "exists"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(Exists("mix.data"));

  Write("mix.data", "old data\n");
  ProcessResult stopped =
      Import({"--overwrite", "--test-fraction", "0.2"},
             "SELECT a, CASE WHEN a > 5000 THEN 'ugly' ELSE class END FROM mix ORDER BY a");
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(Read("mix.data"), "old data\n");
  EXPECT_EQ(Read("mix.test"), "old test\n");
  EXPECT_NE(stopped.err.find("The data file mix.data was left as it was.\n"), std::string::npos)
      << stopped.err;
  EXPECT_NE(stopped.err.find("The test file mix.test was left as it was.\n"), std::string::npos)
      << stopped.err;
  // The records before the stop, every one in one of the two partial files.
  const std::vector<std::string> data = SortedLines(Read("mix.data.partial"));
  const std::vector<std::string> test = SortedLines(Read("mix.test.partial"));
  EXPECT_GT(data.size(), test.size());
  EXPECT_GT(test.size(), 0u);
  for (const std::vector<std::string>* lines : {&data, &test}) {
    for (const std::string& line : *lines) EXPECT_LE(std::stol(line), 5010) << line;
  }
}

BRACKWEN_ALL_DATABASES(SplitImportTest);

}  // namespace
}  // namespace brackwen
