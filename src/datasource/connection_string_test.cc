#include "datasource/connection_string.h"

#include <gtest/gtest.h>

namespace brackwen {
namespace {

TEST(HidePasswords, HidesEveryPasswordValueAndKeepsTheRest) {
  static const struct {
    const char* connection;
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

TEST(ConnectionStrings, NameTheDataSource) {
  EXPECT_EQ(DsnConnectionString("sales"), "DSN=sales");
  EXPECT_EQ(DsnConnectionString("a;b"), "DSN={a;b}");
  EXPECT_EQ(SqliteConnectionString("/data/my db{1}.sqlite"),
            "Driver=SQLite3;Database=/data/my db{1}.sqlite;NoCreat=1;StepAPI=1");
  EXPECT_EQ(SqliteConnectionString("/data/a;b.db"),
            "Driver=SQLite3;Database={/data/a;b.db};NoCreat=1;StepAPI=1");
}

}  // namespace
}  // namespace brackwen
