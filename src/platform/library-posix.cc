#include "platform/library.h"

#include <dlfcn.h>

namespace brackwen {

void* LibraryFunction(const std::string& path, const char* name) {
  // Never closed: the library stays, with its settings, as long as the process.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  // A handle's lookup searches the library and then the libraries it links, in load order.
  return dlsym(library, name);
}

}  // namespace brackwen
