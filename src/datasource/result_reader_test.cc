#include "datasource/result_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "db_fixture.h"

namespace brackwen {
namespace {

// Column `column` of the reader's current row as text, with "<cut>" after a value that went on;
// nothing for NULL.
std::optional<std::string> ReadColumn(ResultReader& reader, int column, std::vector<char>& buffer) {
  const TextValue value = reader.Value(column, buffer.data());
  EXPECT_EQ(buffer[value.null ? 0 : value.length], '\0');
  if (value.null) return std::nullopt;
  return std::string(buffer.data(), value.length) + (value.cut ? "<cut>" : "");
}

// A driver that the reader does not know, which it reads row by row, each value as text.
DriverFacts Unknown(const DriverFacts& driver) {
  DriverFacts unknown = driver;
  unknown.name = "unknown.so";
  return unknown;
}

class ResultReaderTest : public DatabaseTest {
 protected:
  // Reads the `rows` rows of `select` (`columns` columns) the driver's own way, then as a
  // driver that the reader does not know; gives `row` each row's number (from 0) and a
  // function that reads a column of it (ReadColumn).
  template <typename Row>
  void ReadBothWays(const std::string& select, int columns, std::size_t rows, Row row) {
    for (const DriverFacts& driver : {odbc.Driver, Unknown(odbc.Driver)}) {
      SCOPED_TRACE(driver.name);
      OdbcStatement query(run, odbc);
      ResultReader reader(run, query, driver);
      query.Execute(select, "executing query");
      reader.Start(columns);
      std::vector<char> buffer(FIELD_READ_LENGTH + 1);
      auto read = [&](int column) { return ReadColumn(reader, column, buffer); };
      std::size_t k = 0;
      while (reader.Next()) {
        ASSERT_LT(k, rows);
        row(k++, read);
      }
      EXPECT_EQ(k, rows);
      EXPECT_FALSE(reader.Next());
    }
    EXPECT_TRUE(ui.Messages().empty());
  }
};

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

  ReadBothWays("SELECT id, v, w FROM t ORDER BY id", 3, rows, [&](std::size_t row, auto& read) {
    const int k = static_cast<int>(row) + 1;
    EXPECT_EQ(read(1), std::to_string(k));
    std::optional<std::string> v = v_value(k);
    if (v && v->size() > FIELD_READ_LENGTH) *v = v->substr(0, FIELD_READ_LENGTH) + "<cut>";
    if (k % 3 != 0) {
      EXPECT_EQ(read(2), v) << "row " << k;
    }
    EXPECT_EQ(read(3), "w" + std::to_string(k));
  });
}

// A date comes as the driver's own text, whatever the reader binds it as: MariaDB's dates are
// bound as date structures, in which a zero date looks like NULL, and invalid dates are kept.
// The text is that of a read as text and of the tests' own connection, row after row, with the
// zero dates and NULLs between dates that the structure gives.
TEST_P(ResultReaderTest, ReadsDatesAsTheDriversText) {
  std::vector<std::string> dates = {"'2000-01-02'", "'0001-01-01'", "'9999-12-31'", "NULL"};
  if (Driver() == "mariadb") {
    ASSERT_TRUE(Execute("SET SESSION sql_mode = 'ALLOW_INVALID_DATES'"));
    dates.insert(dates.end(), {"'0000-00-00'", "'2000-00-00'", "'2000-02-30'"});
  } else if (Driver() == "postgresql") {
    dates.insert(dates.end(), {"'infinity'", "'10000-01-01'", "'0044-03-15 BC'"});
  }
  ASSERT_TRUE(Execute("CREATE TABLE t (id INTEGER, d DATE)"));
  const std::size_t rows = 30 * dates.size();
  std::string insert = "INSERT INTO t VALUES ";
  for (std::size_t k = 0; k < rows; ++k) {
    insert += (k > 0 ? ", (" : "(") + std::to_string(k) + ", " + dates[k % dates.size()] + ")";
  }
  ASSERT_TRUE(Execute(insert));
  std::vector<std::vector<std::string>> expected;
  ASSERT_TRUE(Query("SELECT id, d FROM t ORDER BY id", expected));
  ASSERT_EQ(expected.size(), rows);
  if (Driver() == "mariadb") {
    EXPECT_EQ(expected[4][1], "0000-00-00");
  }
  ASSERT_TRUE(Connect());

  ReadBothWays("SELECT id, d FROM t ORDER BY id", 2, rows, [&](std::size_t k, auto& read) {
    EXPECT_EQ(read(1), std::to_string(k));
    EXPECT_EQ(read(2).value_or("<NULL>"), expected[k][1]) << "row " << k;
  });
}

BRACKWEN_ALL_DATABASES(ResultReaderTest);

}  // namespace
}  // namespace brackwen
