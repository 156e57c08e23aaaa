#include "platform/platform.h"

#include <system_error>

namespace brackwen {

std::string SystemErrorText(int error) { return std::generic_category().message(error); }

void WipeSecret(std::string& secret) {
  // Growing to the capacity zeroes the unused tail; the volatile writes zero the rest.
  secret.resize(secret.capacity());
  volatile char* bytes = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = '\0';
  secret.clear();
}

}  // namespace brackwen
