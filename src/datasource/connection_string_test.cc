/*
 * Table-driven checks of the functions that build connection strings and hide, read, remove or
 * replace the passwords in them. Each table row pairs an input with the exact text expected, and a
 * loop runs it through the functions and prints the input when a row fails. The expectations do
 * not stop a test, so one bad row leaves the others to be checked. The SQLite expectations are
 * built on the driver attribute that the system gives, not on a fixed name.
 */
#include "datasource/connection_string.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brackwen {
namespace {

// Comparing whole strings also holds that everything but the value comes through unchanged: in
// "UID=ann; PWD =secret;" the blanks around the key are dropped only to recognise it, and the last
// ';' stays.
TEST(HidePasswords, HidesEveryPasswordValueAndKeepsTheRest) {
  static const struct {
    // A key ends at the first '=' of its attribute and is compared whole, so "PWD=x.db" inside the
    // Database value, PWDX and XPWD all stay visible.
    const char* connection;
    // An empty password shows as "***" too, so the output does not tell whether one was set.
    const char* shown;
  } kCases[] = {
      {"DSN=sales;UID=ann;PWD=secret", "DSN=sales;UID=ann;PWD=***"},
      {"Driver={PostgreSQL ANSI};Password=secret;Port=5432",
       "Driver={PostgreSQL ANSI};Password=***;Port=5432"},
      {"pwd=a;PASSWORD=b;Pwd=c", "pwd=***;PASSWORD=***;Pwd=***"},
      {"UID=ann; PWD =secret;", "UID=ann; PWD =***;"},
      // A braced password may hold ';' and doubled '}'.
      {"PWD={se;cr}}et};UID=ann", "PWD=***;UID=ann"},
      {"PWD= {se;cret};UID=ann", "PWD=***;UID=ann"},
      // An unterminated brace hides everything after it rather than risk showing a part.
      {"UID=ann;PWD={se;cret", "UID=ann;PWD=***"},
      // An attribute without '=' does not swallow the next key.
      {"junk;PWD=secret", "junk;PWD=***"},
      {"PWD=", "PWD=***"},
      {"Driver=SQLite3;Database=/tmp/PWD=x.db", "Driver=SQLite3;Database=/tmp/PWD=x.db"},
      {"DSN=x;PWDX=visible;XPWD=visible", "DSN=x;PWDX=visible;XPWD=visible"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(HidePasswords(c.connection), c.shown) << c.connection;
  }
}

// One input goes through all four functions, which must agree on what a password attribute is.
TEST(Passwords, TakenOutAndPutIn) {
  static const struct {
    const char* connection;
    bool has;
    // The last password counts: "pwd=a;PASSWORD= {b;}}c}" gives "b;}c", the blank before the brace
    // skipped and the doubled '}' made single. An empty value gives "", while nullopt means that
    // there is no such attribute.
    std::optional<std::string> password;  // PasswordOf
    // A ';' at the end stays only while an attribute is left before it.
    const char* without;                  // RemovePasswords
    // A ';' is added only where the kept text does not end in one, so "DSN=sales" and "DSN=sales;"
    // give the same result.
    const char* with_x;                   // WithPassword(connection, "x")
  } kCases[] = {
      {"DSN=sales;UID=ann", false, std::nullopt, "DSN=sales;UID=ann", "DSN=sales;UID=ann;PWD=x"},
      {"DSN=sales;UID=ann;", false, std::nullopt, "DSN=sales;UID=ann;", "DSN=sales;UID=ann;PWD=x"},
      {"DSN=sales;PWD=old;UID=ann", true, "old", "DSN=sales;UID=ann", "DSN=sales;UID=ann;PWD=x"},
      {"Password=old;DSN=sales;", true, "old", "DSN=sales;", "DSN=sales;PWD=x"},
      {"DSN=sales;pwd=a;PASSWORD= {b;}}c};UID=ann", true, "b;}c", "DSN=sales;UID=ann",
       "DSN=sales;UID=ann;PWD=x"},
      {"DSN=sales;PWD=", true, "", "DSN=sales", "DSN=sales;PWD=x"},
      {"DSN=sales;PWDX=1", false, std::nullopt, "DSN=sales;PWDX=1", "DSN=sales;PWDX=1;PWD=x"},
      {"PWD=only", true, "only", "", "PWD=x"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.connection);
    EXPECT_EQ(HasPassword(c.connection), c.has);
    EXPECT_EQ(PasswordOf(c.connection), c.password);
    EXPECT_EQ(RemovePasswords(c.connection), c.without);
    EXPECT_EQ(WithPassword(c.connection, "x"), c.with_x);
  }
  // A password that would end or open a value goes in braces, and comes back out whole.
  static const char* const kPasswords[] = {"se;cret", "a}b", "{x} y ", " lead", "plain"};
  // Without braces " lead" would lose its blank, since PasswordOf skips blanks before a value.
  // "{x} y " is written as "{{x}} y }": only '}' is doubled.
  for (const char* password : kPasswords) {
    const std::string with = WithPassword("DSN=sales", password);
    EXPECT_EQ(PasswordOf(with), password) << with;
    // If the ';' in "se;cret" ended the value, "cret" would show up after the stars.
    EXPECT_EQ(HidePasswords(with), "DSN=sales;PWD=***") << with;
  }
  // Pins the written text itself, since matching mistakes in writing and reading would cancel out
  // in the loop above.
  EXPECT_EQ(WithPassword("DSN=sales", "a;b}c"), "DSN=sales;PWD={a;b}}c}");
}

TEST(ConnectionStrings, AttributeValueIsTheLastOfItsKeyOutsideBraces) {
  const struct {
    const char* connection;
    // Nothing is found for a name inside a braced password, for a key without '=', or for a longer
    // key that ends in the name.
    std::optional<std::string> value;
  } kCases[] = {
      {"DSN=pg;UseDeclareFetch=1;Fetch=1000", "1"},
      {"DSN=pg; usedeclarefetch = 0 ;Fetch=1000", "0"},
      {"UseDeclareFetch=1;UseDeclareFetch=0", "0"},
      {"DSN=pg;PWD={a;UseDeclareFetch=0}", std::nullopt},
      {"DSN=pg;UseDeclareFetch", std::nullopt},
      {"DSN=pg;XUseDeclareFetch=0", std::nullopt},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(AttributeValue(c.connection, "UseDeclareFetch"), c.value) << c.connection;
  }
}

TEST(ConnectionStrings, NameTheDataSource) {
  EXPECT_EQ(DsnConnectionString("sales"), "DSN=sales");
  EXPECT_EQ(DsnConnectionString("a;b"), "DSN={a;b}");
  // The driver's name as the system registers it: "SQLite3" on Debian, braced on Windows.
  const std::string sqlite = SqliteDriverAttribute();
  EXPECT_TRUE(sqlite == "Driver=SQLite3" || sqlite == "Driver={SQLite3 ODBC Driver}") << sqlite;
  EXPECT_EQ(SqliteConnectionString("/data/my db=1.sqlite"),
            sqlite + ";Database=/data/my db=1.sqlite;NoCreat=1;StepAPI=1");
  // A path that would become settings of the driver names no file at all.
  for (const char* path : {"/data/a;b.db", "/data/{a}.db", "/x;LoadExt=/e.so;/t.db", "}"}) {
    // The lone "}" shows that a single brace is enough to refuse a path, even without a ';'.
    EXPECT_NE(SqlitePathProblem(path), "") << path;
    EXPECT_EQ(SqliteConnectionString(path), "") << path;
  }
  // What the user chose, as a connection string; a password typed apart wins.
  const struct {
    // Where no password is given apart, the string passes through as it stands, with its old PWD=.
    DataSourceChoice choice;
    std::string connection;
  } chosen[] = {
      {{DataSourceChoice::kDsn, "sales"}, "DSN=sales"},
      {{DataSourceChoice::kSqliteFile, "/data/shop.db"},
       sqlite + ";Database=/data/shop.db;NoCreat=1;StepAPI=1"},
      {{DataSourceChoice::kConnectionString, "DSN=x;UID=ann;PWD=old"}, "DSN=x;UID=ann;PWD=old"},
      {{DataSourceChoice::kConnectionString, "DSN=x;UID=ann;PWD=old", "new"},
       "DSN=x;UID=ann;PWD=new"},
      {{DataSourceChoice::kDsn, "sales", "a;b"}, "DSN=sales;PWD={a;b}"},
  };
  for (const auto& c : chosen)
    EXPECT_EQ(ConnectionStringOf(c.choice), c.connection) << c.connection;
}

}  // namespace
}  // namespace brackwen
