#include "datasource/result_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "db_fixture.h"

namespace brackwen {
namespace {

class ResultReaderTest : public DatabaseTest {};

// Every way of reading gives every value as one read of FIELD_READ_LENGTH bytes would: the
// driver's own way (blocks and the fetch thread for the three drivers), and that of a driver the
// reader does not know (row by row). 2100 rows cross blocks of 256 and batches of 2048; values
// longer than their buffers fall at the start, inside and at the ends of both, and some rows
// leave a column unread.
TEST_P(ResultReaderTest, ReadsEveryRowAsOneReadOfEachValueWould) {
  const int rows = 2100;
  auto v_value = [](int k) -> std::optional<std::string> {
    if (k % 11 == 0) return std::nullopt;
    if (k % 13 == 0) return "";
    const int longer[] = {1, 255, 256, 257, 2047, 2048, 2049, 2100};
    for (int l : longer) {
      if (k == l) return std::string(20000 + k, static_cast<char>('a' + k % 26));
    }
    if (k == 600) return std::string(FIELD_READ_LENGTH, 'x');
    if (k == 601) return std::string(FIELD_READ_LENGTH + 1, 'y');
    return "v" + std::to_string(k);
  };
  ASSERT_TRUE(Execute("CREATE TABLE t (id INTEGER, v TEXT, w VARCHAR(20))"));
  for (int first = 1; first <= rows; first += 100) {
    std::string insert = "INSERT INTO t VALUES ";
    for (int k = first; k < first + 100; ++k) {
      const std::optional<std::string> v = v_value(k);
      insert += (k > first ? ", (" : "(") + std::to_string(k) + ", " +
                (v ? "'" + *v + "'" : std::string("NULL")) + ", 'w" + std::to_string(k) + "')";
    }
    ASSERT_TRUE(Execute(insert));
  }
  ASSERT_TRUE(Connect());

  DriverFacts unknown = odbc.Driver;
  unknown.name = "unknown.so";
  for (const DriverFacts& driver : {odbc.Driver, unknown}) {
    SCOPED_TRACE(driver.name);
    OdbcStatement query(run, odbc);
    ResultReader reader(run, query, driver);
    query.Execute("SELECT id, v, w FROM t ORDER BY id", "executing query");
    reader.Start(3);
    std::vector<char> buffer(FIELD_READ_LENGTH + 1);
    auto read = [&](int column) -> std::optional<std::string> {
      const TextValue value = reader.Value(column, buffer.data());
      EXPECT_EQ(buffer[value.null ? 0 : value.length], '\0');
      if (value.null) return std::nullopt;
      return std::string(buffer.data(), value.length) + (value.cut ? "<cut>" : "");
    };
    int k = 0;
    while (reader.Next()) {
      ++k;
      ASSERT_LE(k, rows);
      EXPECT_EQ(read(1), std::to_string(k));
      std::optional<std::string> v = v_value(k);
      if (v && v->size() > FIELD_READ_LENGTH) *v = v->substr(0, FIELD_READ_LENGTH) + "<cut>";
      if (k % 3 != 0) {
        EXPECT_EQ(read(2), v) << "row " << k;
      }
      EXPECT_EQ(read(3), "w" + std::to_string(k));
    }
    EXPECT_EQ(k, rows);
    EXPECT_FALSE(reader.Next());
  }
  EXPECT_TRUE(ui.Messages().empty());
}

BRACKWEN_ALL_DATABASES(ResultReaderTest);

}  // namespace
}  // namespace brackwen
