/*
 * Checks the command-line parser from the outside: a small helper turns a list of words into an
 * argv, and the tests compare either the fields of the resulting Options or the exact error text.
 * Accepted command lines come first, covering both ways to give a value, escaped names, numeric
 * ranges and the optional number of --preview. Refused ones follow as a table of arguments and
 * messages. The tests share no state, so they can run in any order.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace brackwen {
namespace {

// Takes the vector by value, so the insertion below changes a private copy and callers can pass a
// braced list.
std::optional<Options> Parse(std::vector<const char*> args, std::string& error) {
  // ParseOptions starts reading at argv[1]. Without a word in slot 0, the first argument of a test
  // would be skipped and {"--sqlite"} would look like an empty command line.
  args.insert(args.begin(), "brackwen");
  // data() is read after the insertion, which may have moved the elements. No null pointer ends
  // this array, so argc is the parser's only bound.
  return ParseOptions(static_cast<int>(args.size()), args.data(), error);
}

// One long line holds the options that go together. Those that exclude each other, such as --dsn
// beside --sqlite or --sql beside --map, are parsed in lines of their own further down.
TEST(ParseOptions, ReadsEveryOption) {
  std::string error;
  auto options =
      Parse({"--batch", "--overwrite", "--continue-after-errors", "--dry-run", "--sqlite=shop.db",
             "--map", "price=items.price.net", "--join", "orders.item_id=items.id", "shop.names"},
            error);
  // An assertion rather than an expectation, because the lines below dereference the result; on
  // failure it prints the parser's reason.
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->batch && options->overwrite && options->continue_after_errors &&
              options->dry_run);
  EXPECT_EQ(options->DataSource(), (DataSourceChoice{DataSourceChoice::kSqliteFile, "shop.db"}));
  ASSERT_EQ(options->maps.size(), 1u);
  EXPECT_EQ(options->maps[0].attribute, "price");
  // Just the "=" divides a --map value here: the dots of the column text stay, since it may name a
  // table as well as a column.
  EXPECT_EQ(options->maps[0].column_text, "items.price.net");
  ASSERT_EQ(options->joins.size(), 1u);
  EXPECT_EQ(options->joins[0].table, "orders");
  EXPECT_EQ(options->joins[0].key, "item_id");
  EXPECT_EQ(options->joins[0].other_table, "items");
  EXPECT_EQ(options->joins[0].other_column, "id");
  EXPECT_EQ(options->names_file, "shop.names");
  // A lone "-" is accepted as a value, not refused as an unknown option.
  EXPECT_EQ(Parse({"--sql", "-"}, error)->sql_file, "-");
  EXPECT_EQ(Parse({"--dsn", "sales"}, error)->DataSource(),
            (DataSourceChoice{DataSourceChoice::kDsn, "sales"}));
  // The value is a word of its own, so the "=" signs inside it divide nothing.
  EXPECT_EQ(Parse({"--connect", "DSN=x;UID=u"}, error)->DataSource(),
            (DataSourceChoice{DataSourceChoice::kConnectionString, "DSN=x;UID=u"}));
  // An empty command line is no usage error; it gives Options with neither a source nor a names
  // file.
  EXPECT_FALSE(Parse({}, error)->DataSource());
  EXPECT_EQ(Parse({"--scale", "2"}, error)->scale, 2.0);
  // 0.5 is MIN_SCALE itself, so the lower bound belongs to the range.
  EXPECT_EQ(Parse({"--scale=0.5"}, error)->scale, 0.5);
  EXPECT_FALSE(Parse({}, error)->scale);
}

// A backslash makes "=", "." or itself part of a name; before anything else it is itself.
TEST(ParseOptions, EscapedSeparatorsInNames) {
  std::string error;
  // After C++ unescaping the first value is a\=b=t\.x.c=d. Its first "=" is escaped, the second
  // one divides, and the third belongs to the column text.
  auto options = Parse({"--map", "a\\=b=t\\.x.c=d", "--map", "c:\\dir=x\\y", "--join",
                        "t\\.x.k\\\\=u.id\\.2", "n.names"},
                       error);
  ASSERT_TRUE(options) << error;
  ASSERT_EQ(options->maps.size(), 2u);
  EXPECT_EQ(options->maps[0].attribute, "a=b");
  // The attribute loses its backslash but the column text keeps it, so an escaped dot can still be
  // told from a dividing one.
  EXPECT_EQ(options->maps[0].column_text, "t\\.x.c=d");  // read against the catalog later
  EXPECT_EQ(options->maps[1].attribute, "c:\\dir");
  EXPECT_EQ(options->maps[1].column_text, "x\\y");
  ASSERT_EQ(options->joins.size(), 1u);
  EXPECT_EQ(options->joins[0].table, "t.x");
  EXPECT_EQ(options->joins[0].key, "k\\");
  EXPECT_EQ(options->joins[0].other_table, "u");
  EXPECT_EQ(options->joins[0].other_column, "id.2");
  // The only "=" is escaped, so nothing divides the value; the message quotes it as typed,
  // backslash included.
  EXPECT_FALSE(Parse({"--map", "a\\=b"}, error));
  EXPECT_EQ(error, "--map needs ATTRIBUTE=COLUMN or ATTRIBUTE=TABLE.COLUMN, not `a\\=b'");
}

TEST(ParseOptions, SplitOptions) {
  std::string error;
  // Two limits are tried here: --sample accepts 1, which --test-fraction refuses, and the seed is
  // the largest 64-bit unsigned value.
  auto options = Parse(
      {"--test-fraction", "0.25", "--sample=1", "--seed", "18446744073709551615", "shop.names"},
      error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->test_fraction, 0.25);
  EXPECT_EQ(options->sample, 1.0);
  EXPECT_EQ(options->seed, 18446744073709551615ull);
  EXPECT_EQ(Parse({"--test-fraction=2e-1", "a.names"}, error)->test_fraction, 0.2);
  // A sample can be looked at before it is imported.
  options = Parse({"--preview", "--sample", "0.1", "a.names"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->sample, 0.1);
  // An omitted seed stays empty instead of taking a default, so a given one can be told apart;
  // BuildReplayCommand fills in 1 itself.
  EXPECT_FALSE(Parse({"a.names"}, error)->seed);
}

TEST(ParseOptions, PreviewAndDraft) {
  std::string error;
  // The number is optional: a following argument that is not one is the names file.
  EXPECT_EQ(Parse({"--preview", "shop.names"}, error)->preview, PREVIEW_RECORDS);
  EXPECT_EQ(Parse({"--preview", "shop.names"}, error)->names_file, "shop.names");
  EXPECT_EQ(Parse({"--preview", "3", "shop.names"}, error)->preview, 3);
  // Zero is a valid count, distinct from no preview at all, and options may follow the names file.
  EXPECT_EQ(Parse({"shop.names", "--preview=0"}, error)->preview, 0);
  EXPECT_FALSE(Parse({"shop.names"}, error)->preview);

  // With two operands the last is the names file and the one before it the comma-separated tables.
  // The names file needs no ".names" ending here.
  auto draft =
      Parse({"--draft-names", "--target", "orders.status", "orders,customers", "shop"}, error);
  ASSERT_TRUE(draft) << error;
  EXPECT_TRUE(draft->draft_names);
  EXPECT_EQ(draft->tables, (std::vector<std::string>{"orders", "customers"}));
  EXPECT_EQ(draft->target, "orders.status");
  EXPECT_EQ(draft->names_file, "shop");
  // Without tables: the --sql statement, or the table the user chooses.
  draft = Parse({"--draft-names", "--sql", "q.sql", "shop.names"}, error);
  ASSERT_TRUE(draft) << error;
  // A single operand is the names file, never a table.
  EXPECT_TRUE(draft->tables.empty());
  EXPECT_EQ(draft->sql_file, "q.sql");
}

// Several rows sit on the edge of a range: 18446744073709551616 is one past the largest seed.
// "nan" has its own rows because comparisons with it are false, so a check that only rejects
// values too low or too high would let it through. A leading dash depends on the option: --sample
// takes -0.1 as its value and refuses the range, while --preview leaves -3 to be read as an
// unknown option.
TEST(ParseOptions, UsageErrors) {
  const struct {
    std::vector<const char*> args;
    const char* error;
  } cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--sqlite"}, "--sqlite needs a value"},
      {{"--map", "price"}, "--map needs ATTRIBUTE=COLUMN or ATTRIBUTE=TABLE.COLUMN, not `price'"},
      {{"--join", "orders=items.id"}, "--join needs TABLE.KEY=OTHER.COLUMN, not `orders=items.id'"},
      {{"--join", "orders.id=items"}, "--join needs TABLE.KEY=OTHER.COLUMN, not `orders.id=items'"},
      {{"a.names", "b.names"}, "only one names file can be given, not `a.names' and `b.names'"},
      {{"--preview", "abc", "x.names"},
       "only one names file can be given: `abc' is taken as a names file, since --preview takes "
       "only a number (--preview N)"},
      {{"--sqlite", "a.db", "--dsn", "b"}, "give only one of --connect, --dsn and --sqlite"},
      {{"--sql", "q.sql", "--map", "a=b"},
       "--sql runs its statement as it stands, so --map and --join cannot go with it"},
      {{"--join", "a.b=c.d", "--sql", "q.sql"},
       "--sql runs its statement as it stands, so --map and --join cannot go with it"},
      {{"--preview", "-3", "a.names"}, "unknown option -3"},
      {{"--preview=x", "a.names"}, "--preview takes the number of records to show, not `x'"},
      {{"--preview", "--check", "a.names"}, "--preview runs the statement, which --check does not"},
      {{"--dry-run", "--preview", "a.names"},
       "--preview runs the statement, which --dry-run does not"},
      {{"--target", "x", "a.names"}, "--target goes only with --draft-names"},
      {{"--test-fraction", "0", "a.names"},
       "--test-fraction needs a number above 0 and below 1 (such as 0.2), not `0'"},
      {{"--test-fraction", "1", "a.names"},
       "--test-fraction needs a number above 0 and below 1 (such as 0.2), not `1'"},
      {{"--test-fraction=0,2", "a.names"},
       "--test-fraction needs a number above 0 and below 1 (such as 0.2), not `0,2'"},
      {{"--test-fraction", "nan", "a.names"},
       "--test-fraction needs a number above 0 and below 1 (such as 0.2), not `nan'"},
      {{"--test-fraction", "0.2x", "a.names"},
       "--test-fraction needs a number above 0 and below 1 (such as 0.2), not `0.2x'"},
      {{"--test-fraction"}, "--test-fraction needs a value"},
      {{"--sample", "1.5", "a.names"},
       "--sample needs a number above 0 and at most 1 (such as 0.1), not `1.5'"},
      {{"--sample", "-0.1", "a.names"},
       "--sample needs a number above 0 and at most 1 (such as 0.1), not `-0.1'"},
      {{"--seed", "-1", "--sample", "0.5", "a.names"},
       "--seed needs a whole number from 0 to 18446744073709551615, not `-1'"},
      {{"--seed", "18446744073709551616", "--sample", "0.5", "a.names"},
       "--seed needs a whole number from 0 to 18446744073709551615, not "
       "`18446744073709551616'"},
      {{"--seed", "7", "a.names"}, "--seed goes only with --test-fraction or --sample"},
      {{"--test-fraction", "0.2", "--preview", "a.names"},
       "--test-fraction writes a test file beside the data file, which --preview does not "
       "write"},
      {{"--dry-run", "--test-fraction", "0.2", "a.names"},
       "--test-fraction writes a test file beside the data file, which --dry-run does not "
       "write"},
      {{"--check", "--test-fraction", "0.2", "a.names"},
       "--test-fraction writes a test file beside the data file, which --check does not write"},
      {{"--dry-run", "--sample", "0.2", "a.names"},
       "--sample chooses among the records read, which --dry-run does not read"},
      {{"--draft-names"}, "--draft-names needs the names file to write"},
      {{"--draft-names", "a", "b", "c.names"},
       "--draft-names takes the tables (apart by commas) and the names file, no more"},
      {{"--draft-names", "--preview", "t", "c.names"},
       "--draft-names writes a names file and imports nothing, so --check, --dry-run, "
       "--preview, --map, --continue-after-errors, --test-fraction, --sample and --seed "
       "cannot go with it"},
      {{"--draft-names", "--seed", "3", "t", "c.names"},
       "--draft-names writes a names file and imports nothing, so --check, --dry-run, "
       "--preview, --map, --continue-after-errors, --test-fraction, --sample and --seed "
       "cannot go with it"},
      {{"--draft-names", "a,,b", "c.names"},
       "--draft-names needs TABLE or TABLE,TABLE,..., not `a,,b'"},
      {{"--draft-names", "--sql", "q.sql", "t", "c.names"},
       "--draft-names takes its columns from the tables or from --sql, not from both"},
      {{"--draft-names", "--join", "a.k=b.k", "a", "c.names"},
       "--join joins one table to another: --draft-names needs two tables or more for it"},
      {{"--scale", "4.5"}, "--scale needs a number from 0.5 to 4, not `4.5'"},
      {{"--scale", "0.4"}, "--scale needs a number from 0.5 to 4, not `0.4'"},
      {{"--scale", "2x"}, "--scale needs a number from 0.5 to 4, not `2x'"},
      {{"--scale="}, "--scale needs a number from 0.5 to 4, not `'"},
      {{"--scale", "nan"}, "--scale needs a number from 0.5 to 4, not `nan'"},
      // A path that the SQLite driver would read as its own settings.
      {{"--sqlite", "/data/x;LoadExt=/data/evil.so;/t.db"},
       "the SQLite ODBC driver cannot open /data/x;LoadExt=/data/evil.so;/t.db: it would read the "
       "';' in it as part of its settings (move the file, or link it, to a path without ';', '{' "
       "and '}')"},
      {{"--sqlite={x}.db"},
       "the SQLite ODBC driver cannot open {x}.db: it would read the '{' in it as part of its "
       "settings (move the file, or link it, to a path without ';', '{' and '}')"},
  };
  for (const auto& c : cases) {
    // Fresh for each row, so a message left by the previous one cannot satisfy the comparison.
    std::string error;
    // The expected message is printed to identify the row, since all rows fail at the same source
    // line.
    EXPECT_FALSE(Parse(c.args, error)) << c.error;
    // The whole text must match, so rewording a message or changing a limit quoted in it means
    // changing its rows too.
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace brackwen
