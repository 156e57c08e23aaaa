// Connection strings: how the options name a data source, and how one is shown to a user.
#ifndef BRACKWEN_DATASOURCE_CONNECTION_STRING_H_
#define BRACKWEN_DATASOURCE_CONNECTION_STRING_H_

#include <string>
#include <string_view>

namespace brackwen {

// An attribute value as it may stand in a connection string: in braces when it holds a
// character that would end or open the value.
std::string ConnectionValue(std::string_view value);

// "DSN=name".
std::string DsnConnectionString(std::string_view dsn);

// An SQLite database file through Debian's SQLite3 driver: a missing file is an error rather
// than a new empty database, and rows are stepped instead of loaded whole. That driver cannot be
// given a path holding ';'; such a path yields a string that fails to connect.
std::string SqliteConnectionString(std::string_view path);

// The connection string with the value of every PWD= and Password= attribute replaced by
// "***", for messages, summaries and replayable command lines.
std::string HidePasswords(std::string_view connection);

}  // namespace brackwen

#endif  // BRACKWEN_DATASOURCE_CONNECTION_STRING_H_
