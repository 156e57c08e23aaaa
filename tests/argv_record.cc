// A stand-in for brackwen in the tests of printed commands: appends the arguments that it was
// given to the file that ARGV_RECORD_FILE names, as UTF-8: their count in decimal and then each
// argument, every one followed by a NUL byte. A test runs several lines in one shell and compares
// the arguments of each, byte for byte, with the words it meant.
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
  std::string record = std::to_string(arguments.size() - 1) + '\0';
  for (std::size_t i = 1; i < arguments.size(); ++i) record += arguments[i] + '\0';
  std::FILE* out = brackwen::OpenFile(file, "ab");
  if (out == nullptr) return 1;
  const bool written = std::fwrite(record.data(), 1, record.size(), out) == record.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
