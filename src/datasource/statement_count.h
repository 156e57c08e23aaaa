// Whether a statement text holds one statement or more, as the database systems would read it.
#ifndef BRACKWEN_DATASOURCE_STATEMENT_COUNT_H_
#define BRACKWEN_DATASOURCE_STATEMENT_COUNT_H_

#include <string_view>

namespace brackwen {

// Whether `sql` may hold more than one statement: anything but blanks, comments and semicolons
// after a semicolon that ends a statement. A driver may run every statement of such a text, and
// one after a query could change the data source, or undo what keeps the session read-only.
//
// The text is read as each of the systems that the import knows would read it: standard SQL
// quotes and comments; SQLite's [names]; PostgreSQL's $tag$ quotes, E'' strings and nested
// comments; MySQL's and MariaDB's backslash escapes, # comments, "-- " comments and the /*! */
// comments whose text runs. It counts as more than one when any of those readings finds a
// semicolon followed by more, so a semicolon that only one system would hide in a quote is
// still found by the others: the answer errs towards "more than one".
bool MayHoldSeveralStatements(std::string_view sql);

// What the import says when it refuses to run a statement: one that MayHoldSeveralStatements,
// and one that the driver describes as giving no result columns (no query).
inline constexpr const char* SEVERAL_STATEMENTS_TEXT =
    "The statement goes on after a semicolon, so it may be more than one statement.\n"
    "It was not run: an import runs one query, and nothing that could change its data source.";
inline constexpr const char* NO_QUERY_TEXT =
    "The statement is no query: it gives no columns to import.\n"
    "It was not run: an import never changes its data source.";

}  // namespace brackwen

#endif  // BRACKWEN_DATASOURCE_STATEMENT_COUNT_H_
