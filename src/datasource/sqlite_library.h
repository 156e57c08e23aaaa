// The SQLite library of the SQLite ODBC driver, configured for the way the import reads.
#ifndef BRACKWEN_DATASOURCE_SQLITE_LIBRARY_H_
#define BRACKWEN_DATASOURCE_SQLITE_LIBRARY_H_

#include <string>
#include <string_view>

namespace brackwen {

// The driver library that `connection` (a connection string) leads to: its DRIVER's, which
// wins, or its DSN's driver, looked up in the driver manager's files (a name that no driver
// section holds is taken as the library itself); empty when it names neither.
std::string DriverLibraryOf(std::string_view connection);

// Before a connection to `connection`: when its driver is the SQLite ODBC driver, configures the
// libsqlite3 that the driver links for one reader per connection, if the process has not started
// that library yet (an SQLite connection made before keeps it as it is, and so do later ones):
// - SQLITE_CONFIG_MULTITHREAD: no mutex per connection, which the driver would otherwise pay on
//   every call. Safe only while no connection is used by two threads at once (see the .cc
//   file), so a statement of such a connection is never cancelled from another thread
//   (OdbcHandles::stops_on_interrupt).
// - SQLITE_CONFIG_MEMSTATUS off: no count of memory, which takes a lock per allocation.
// - Every connection that the library opens from then on stops the statement that it runs at an
//   interrupt (InterruptRequested), from within the thread that runs it
//   (SqliteConnectionsWatched counts them).
// Tried once per process. Checks nothing and reports nothing: a library that cannot be
// configured stays as it was.
void ConfigureSqliteLibrary(std::string_view connection);

// How many SQLite connections the calling thread has opened that stop at an interrupt by
// themselves: a connection made by the driver moved it on when the driver's SQLite is the one
// configured.
long SqliteConnectionsWatched();

// Whether the library is configured for one reader per connection but its connections do not
// stop by themselves (the handler could not be registered): SQLite statements must not be
// cancelled from outside all the same.
bool SqliteUnwatched();

}  // namespace brackwen

#endif  // BRACKWEN_DATASOURCE_SQLITE_LIBRARY_H_
