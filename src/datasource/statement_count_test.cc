#include "datasource/statement_count.h"

#include <gtest/gtest.h>

namespace brackwen {
namespace {

TEST(MayHoldSeveralStatements, AsEverySystemReadsQuotesAndComments) {
  struct Case {
    const char* sql;
    bool several;
  };
  const Case cases[] = {
      {"SELECT a FROM t", false},
      {"SELECT\n\t\"a\"\nFROM\n\t\"t\";", false},  // as the import builds it
      {"SELECT a FROM t; \n-- done\n/* end */ ;;", false},
      {"SELECT 'a;b', \"c;d\", `e;f` FROM t", false},
      {"SELECT 'it''s; fine' FROM t", false},
      {"SELECT a FROM t -- ; DELETE FROM t", false},
      {"SELECT a /* ; DELETE FROM t */ FROM t", false},
      {"SELECT a FROM t; DELETE FROM t", true},
      {"SELECT a FROM t;DELETE FROM t;", true},
      {"SELECT 1; SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE", true},
      // A semicolon that one system takes for code is found, whatever another hides.
      {"SELECT 'a\\'' ; DELETE FROM t; SELECT '", true},  // MySQL: 'a\'' is one string
      {"SELECT [a'] ; DELETE FROM t; SELECT '", true},    // SQLite: [a'] is a name
      {"SELECT 1 --1; DELETE FROM t", true},              // MySQL: "--1" is no comment
      {"SELECT 1 /*! ; DELETE FROM t */", true},          // MySQL runs /*! */
      {"SELECT E'\\'' ; DELETE FROM t; SELECT '", true},  // PostgreSQL: E'\'' one string
      {"SELECT /* /* */ ; DELETE FROM t */ 1", true},     // read as one nesting level
      {"SELECT $$a;b$$ FROM t", true},                    // others see the semicolon
      {"SELECT 1 # ; \nFROM t", true},                    // only MySQL hides it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayHoldSeveralStatements(c.sql), c.several) << c.sql;
  }
}

}  // namespace
}  // namespace brackwen
