#include "datasource/statement_count.h"

#include <cstddef>

namespace brackwen {
namespace {

// How one database system reads quotes and comments, beyond standard SQL.
struct Dialect {
  bool brackets = false;             // [name] (SQLite)
  bool dollar_quotes = false;        // $$text$$, $tag$text$tag$ (PostgreSQL)
  bool escape_strings = false;       // E'text' with backslash escapes (PostgreSQL)
  bool nested_comments = false;      // /* /* */ */ (PostgreSQL)
  bool backslash = false;            // backslash escapes in '' and "" (MySQL, MariaDB)
  bool hash_comments = false;        // # to the end of the line (MySQL, MariaDB)
  bool dash_needs_blank = false;     // "--" is a comment only before a blank (MySQL, MariaDB)
  bool executable_comments = false;  // the text of /*! */ and /*M! */ runs (MySQL, MariaDB)
};

constexpr Dialect DIALECTS[] = {
    {},
    {.brackets = true},
    {.dollar_quotes = true, .escape_strings = true, .nested_comments = true},
    {.backslash = true,
     .hash_comments = true,
     .dash_needs_blank = true,
     .executable_comments = true},
};

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool IsWordChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x80 || u == '_' || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') ||
         (u >= 'A' && u <= 'Z');
}

// The position after the quoted text that starts with the quote `quote` at `at`: a doubled
// quote stands for itself, and with `backslash` a backslash takes the character after it.
std::size_t SkipQuoted(std::string_view sql, std::size_t at, char quote, bool backslash) {
  for (std::size_t i = at + 1; i < sql.size(); ++i) {
    if (backslash && sql[i] == '\\') {
      ++i;
    } else if (sql[i] == quote) {
      if (i + 1 < sql.size() && sql[i + 1] == quote) {
        ++i;
      } else {
        return i + 1;
      }
    }
  }
  return sql.size();
}

// The position after the comment "/*" at `at`.
std::size_t SkipBlockComment(std::string_view sql, std::size_t at, bool nested) {
  int depth = 1;
  std::size_t i = at + 2;
  while (i < sql.size() && depth > 0) {
    if (sql[i] == '*' && i + 1 < sql.size() && sql[i + 1] == '/') {
      --depth;
      i += 2;
    } else if (nested && sql[i] == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      ++depth;
      i += 2;
    } else {
      ++i;
    }
  }
  return i;
}

// The position after the dollar quote that starts at `at`, or `at` when no tag starts there.
std::size_t SkipDollarQuoted(std::string_view sql, std::size_t at) {
  std::size_t end = at + 1;
  while (end < sql.size() && IsWordChar(sql[end])) ++end;
  if (end >= sql.size() || sql[end] != '$') return at;
  if (end > at + 1 && sql[at + 1] >= '0' && sql[at + 1] <= '9') return at;  // $1 is a parameter
  const std::string_view tag = sql.substr(at, end + 1 - at);
  const std::size_t close = sql.find(tag, end + 1);
  return close == std::string_view::npos ? sql.size() : close + tag.size();
}

bool SeveralIn(std::string_view sql, const Dialect& d) {
  bool ended = false;  // a semicolon ended a statement
  std::size_t i = 0;
  const std::size_t n = sql.size();
  auto next_is = [&](std::size_t at, char c) { return at < n && sql[at] == c; };
  while (i < n) {
    const char c = sql[i];
    const bool word_start = i == 0 || !IsWordChar(sql[i - 1]);
    if ((c == '-' && next_is(i + 1, '-') &&
         (!d.dash_needs_blank || i + 2 >= n || IsBlank(sql[i + 2]))) ||
        (c == '#' && d.hash_comments)) {
      while (i < n && sql[i] != '\n') ++i;
    } else if (c == '/' && next_is(i + 1, '*')) {
      const bool runs = d.executable_comments &&
                        (next_is(i + 2, '!') || (next_is(i + 2, 'M') && next_is(i + 3, '!')));
      i = runs ? i + 2 : SkipBlockComment(sql, i, d.nested_comments);
    } else if (IsBlank(c)) {
      ++i;
    } else if (c == ';') {
      ended = true;
      ++i;
    } else if (ended) {
      return true;
    } else if (c == '\'' || c == '"') {
      i = SkipQuoted(sql, i, c, d.backslash);
    } else if (c == '`') {
      i = SkipQuoted(sql, i, c, false);
    } else if (c == '[' && d.brackets) {
      const std::size_t close = sql.find(']', i + 1);
      i = close == std::string_view::npos ? n : close + 1;
    } else if ((c == 'E' || c == 'e') && d.escape_strings && word_start && next_is(i + 1, '\'')) {
      i = SkipQuoted(sql, i + 1, '\'', true);
    } else if (c == '$' && d.dollar_quotes && word_start) {
      const std::size_t after = SkipDollarQuoted(sql, i);
      i = after == i ? i + 1 : after;
    } else {
      ++i;
    }
  }
  return false;
}

}  // namespace

bool MayHoldSeveralStatements(std::string_view sql) {
  for (const Dialect& dialect : DIALECTS) {
    if (SeveralIn(sql, dialect)) return true;
  }
  return false;
}

}  // namespace brackwen
