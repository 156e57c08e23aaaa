// Shared libraries loaded while the program runs.
#ifndef BRACKWEN_PLATFORM_LIBRARY_H_
#define BRACKWEN_PLATFORM_LIBRARY_H_

#include <string>

namespace brackwen {

// Loads the shared library `path` (a file name is looked up as the system's loader looks it up)
// and keeps it loaded for the rest of the process, so that what is set in it stays set; loading
// a library that is loaded already gives the same one. Returns the function `name` that the
// library or the libraries it links define, or null when the library or the function cannot be
// had. On Windows it returns null: there the SQLite ODBC driver carries its own SQLite, of which
// nothing is exported.
void* LibraryFunction(const std::string& path, const char* name);

}  // namespace brackwen

#endif  // BRACKWEN_PLATFORM_LIBRARY_H_
