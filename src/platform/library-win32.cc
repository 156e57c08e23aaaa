/*
 * Answers null without loading anything, whatever path and name are given.
 */
#include "platform/library.h"

namespace brackwen {

void* LibraryFunction(const std::string&, const char*) { return nullptr; }

}  // namespace brackwen
