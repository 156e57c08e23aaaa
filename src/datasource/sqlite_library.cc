#include "datasource/sqlite_library.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <optional>

#include "datasource/connection_string.h"
#include "datasource/odbc_calls.h"
#include "platform/library.h"
#include "platform/platform.h"

// Why one reader per connection is safe here: in SQLITE_CONFIG_MULTITHREAD mode SQLite protects
// its own global state but not a connection's, so no connection may be used by two threads at
// the same time. Every SQLite connection of the process is an import's (OdbcHandles), and:
// - The import runs on one thread: the terminal's and the unattended program's main thread, or
//   the desktop's import thread (frontend/desktop/import_thread.h), whose window thread never
//   calls the data source while the import runs.
// - The result reader's fetch thread (FetchThread) calls the statement only while the reader's
//   thread does not: the hand-over of each batch, and of the row that the reader reads from the
//   cursor, goes through the fetch thread's mutex, and the reader stops the thread before the
//   statement goes.
// - The draft reads its passes and counts one after the other, each statement freed (and its
//   reader's thread stopped) before the next one starts.
// - The watcher of interrupts (OdbcStatement) cancels running statements from its own thread,
//   and the SQLite driver's SQLCancel resets the statement (sqlite3_reset) while another thread
//   may be stepping it: so an SQLite statement is not cancelled from outside once the library is
//   configured (OdbcHandles::stops_on_interrupt). A progress handler that every connection gets
//   stops the statement at an interrupt instead, from within the thread that runs it.

namespace brackwen {
namespace {

// SQLite's interface, as sqlite3.h numbers it (stable across SQLite 3 versions).
constexpr int SQLITE_OK = 0;
constexpr int SQLITE_CONFIG_MULTITHREAD = 2;
constexpr int SQLITE_CONFIG_MEMSTATUS = 9;
// How many virtual machine steps of a statement pass between two looks for an interrupt.
constexpr int INTERRUPT_STEPS = 1000;

using ConfigFunction = int (*)(int, ...);
using AutoExtensionFunction = int (*)(void (*)());
using ProgressHandlerFunction = void (*)(void*, int, int (*)(void*), void*);

// The soname of SQLite 3, where the driver's own library cannot be loaded by its name (unixODBC
// looks for a driver in a folder of its own).
constexpr const char* SQLITE_SONAME = "libsqlite3.so.0";

ProgressHandlerFunction g_progress_handler = nullptr;
std::atomic<bool> g_configured{false};  // tried, whatever came of it
std::atomic<bool> g_unwatched{false};   // one reader per connection, but no handler
thread_local long t_watched = 0;        // connections that this thread opened with the handler

int StopOnInterrupt(void*) { return InterruptRequested() ? 1 : 0; }

// Called by SQLite, on the thread that opens it, for every connection that it opens from the
// time it is registered.
int WatchConnection(void* db, const char**, const void*) {
  g_progress_handler(db, INTERRUPT_STEPS, StopOnInterrupt, nullptr);
  ++t_watched;
  return SQLITE_OK;
}

void* SqliteFunction(const std::string& driver, const char* name) {
  if (void* function = LibraryFunction(driver, name)) return function;
  return LibraryFunction(SQLITE_SONAME, name);
}

void Trace(const char* what, int rc) {
  if (!OdbcTracing) return;
  std::fprintf(stderr, "sqlite: %s = %d\n", what, rc);
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Unbraced(std::string text) {
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

std::string ProfileValue(const std::string& section, const char* key, const char* file) {
  char value[1024];
  if (sql::GetPrivateProfileString(section, key, value, sizeof value, file) <= 0) return {};
  return value;
}

// The library of driver `name`: its odbcinst.ini section's Driver, or the name itself.
std::string LibraryOfDriver(const std::string& name) {
  std::string library = ProfileValue(name, "Driver", "ODBCINST.INI");
  return library.empty() ? name : library;
}

}  // namespace

std::string DriverLibraryOf(std::string_view connection) {
  if (std::optional<std::string> driver = AttributeValue(connection, "DRIVER")) {
    return LibraryOfDriver(Unbraced(*driver));
  }
  if (std::optional<std::string> dsn = AttributeValue(connection, "DSN")) {
    const std::string driver = ProfileValue(Unbraced(*dsn), "Driver", "ODBC.INI");
    if (!driver.empty()) return LibraryOfDriver(driver);
  }
  return {};
}

void ConfigureSqliteLibrary(std::string_view connection) {
#ifndef BRACKWEN_NO_SQLITE_ONE_READER
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (g_configured) return;
  const std::string library = DriverLibraryOf(connection);
  if (Lowered(library).find("sqlite") == std::string::npos) return;
  g_configured = true;
  // Through the driver's library, the libsqlite3 that it links; the driver manager's loading of
  // the driver then finds that one in the process.
  auto config = reinterpret_cast<ConfigFunction>(SqliteFunction(library, "sqlite3_config"));
  auto auto_extension =
      reinterpret_cast<AutoExtensionFunction>(SqliteFunction(library, "sqlite3_auto_extension"));
  g_progress_handler = reinterpret_cast<ProgressHandlerFunction>(
      SqliteFunction(library, "sqlite3_progress_handler"));
  if (!config || !auto_extension || !g_progress_handler) return;
  // Both fail once the library has started (SQLITE_MISUSE): it is left as it is.
  const int multithread = config(SQLITE_CONFIG_MULTITHREAD);
  Trace("sqlite3_config(SQLITE_CONFIG_MULTITHREAD)", multithread);
  Trace("sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0)", config(SQLITE_CONFIG_MEMSTATUS, 0));
  if (multithread != SQLITE_OK) return;
  // This starts the library, so it comes after the configuration.
  const int watched = auto_extension(reinterpret_cast<void (*)()>(WatchConnection));
  Trace("sqlite3_auto_extension", watched);
  // Without the handler no SQLite statement may be cancelled from outside all the same.
  g_unwatched = watched != SQLITE_OK;
#else
  (void)connection;
#endif
}

long SqliteConnectionsWatched() { return t_watched; }

bool SqliteUnwatched() { return g_unwatched; }

}  // namespace brackwen
