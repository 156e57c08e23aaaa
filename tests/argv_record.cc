// A stand-in for brackwen in the tests of printed commands: writes the arguments that it was
// given (as UTF-8, each followed by a NUL byte) to the file that ARGV_RECORD_FILE names, so that
// a test can compare them byte for byte with the words it meant.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const char* file = std::getenv("ARGV_RECORD_FILE");
  if (file == nullptr) return 2;
  const std::vector<std::string> arguments = brackwen::CommandLineArguments(argc, argv);
  std::string record;
  for (std::size_t i = 1; i < arguments.size(); ++i) record += arguments[i] + '\0';
  return brackwen::WriteWholeFile(file, record) == 0 ? 0 : 1;
}
