// Connection strings: how the options name a data source, and how one is shown to a user.
#ifndef BRACKWEN_DATASOURCE_CONNECTION_STRING_H_
#define BRACKWEN_DATASOURCE_CONNECTION_STRING_H_

#include <optional>
#include <string>
#include <string_view>

#include "ui/ui.h"

namespace brackwen {

// An attribute value as it may stand in a connection string: in braces when it holds a
// character that would end or open the value.
std::string ConnectionValue(std::string_view value);

// "DSN=name".
std::string DsnConnectionString(std::string_view dsn);

// "Driver=" with the name of the system's SQLite driver (SqliteDriverName), braced where it
// holds a blank.
std::string SqliteDriverAttribute();

// Why the SQLite ODBC driver cannot be given `path` as its database file, as a sentence without
// its full stop; empty when it can. The driver splits its connection string at every ';' and
// knows no braces, and the driver managers read '{' and '}' as braces: a path holding any of
// them would turn into settings of the driver (LoadExt= loads a library) or name another file.
std::string SqlitePathProblem(std::string_view path);

// An SQLite database file through the SQLite3 driver: a missing file is an error rather than a
// new empty database, and rows are stepped instead of loaded whole. `path` must be one that
// SqlitePathProblem accepts; for any other the string is empty, which names no file at all.
std::string SqliteConnectionString(std::string_view path);

// The connection string of the data source that the user chose: "DSN=..." for a DSN, the
// SQLite driver's string for a database file, a connection string as it stands, and an empty
// one for the driver manager's dialog; a password typed apart takes the place of any in the
// string (WithPassword).
std::string ConnectionStringOf(const DataSourceChoice& choice);

// The connection string with the value of every PWD= and Password= attribute replaced by
// "***", for messages, summaries and replayable command lines.
std::string HidePasswords(std::string_view connection);

// Whether the connection string has a PWD= or Password= attribute (an empty one counts).
bool HasPassword(std::string_view connection);

// The connection string without its PWD= and Password= attributes.
std::string RemovePasswords(std::string_view connection);

// The value of the last PWD= or Password= attribute, its braces undone; nothing when there is
// none.
std::optional<std::string> PasswordOf(std::string_view connection);

// The value of the last attribute named `key` (in any case), blanks around it trimmed and
// braces left as they stand; nothing when there is none.
std::optional<std::string> AttributeValue(std::string_view connection, std::string_view key);

// The connection string with `password` as its only password: every PWD= and Password=
// attribute removed, and PWD= with `password` (braced where it must be) added at the end.
std::string WithPassword(std::string_view connection, std::string_view password);

}  // namespace brackwen

#endif  // BRACKWEN_DATASOURCE_CONNECTION_STRING_H_
