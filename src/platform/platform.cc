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

void AppendSecret(std::string& secret, char c) {
  if (secret.size() == secret.capacity()) {
    std::string larger;
    larger.reserve(2 * secret.capacity() + 64);
    larger = secret;
    WipeSecret(secret);
    secret.swap(larger);
  }
  secret.push_back(c);
}

}  // namespace brackwen
