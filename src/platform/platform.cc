/*
 * Picks free names for new files, finds temporaries of dead processes and clears secrets from
 * memory. Create and LeftTemporaries share one name format, so a change to either must be made in
 * both. The naming loops leave the test for a taken name to CreateNew and MoveTo, and go on only
 * at EEXIST.
 */
#include "platform/platform.h"

#include <cerrno>
#include <system_error>

#include "platform/files.h"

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
    // A copy into the reserved buffer, so that the old one stays with `secret` and can be wiped. A
    // full capacity of 15 grows to at least 94.
    larger = secret;
    WipeSecret(secret);
    secret.swap(larger);
  }
  secret.push_back(c);
}

int ReplacementFile::Create(const std::string& target) {
  Remove();
  const std::string base =
      target + std::string(TEMPORARY_INFIX) + std::to_string(CurrentProcessId());
  for (int attempt = 0;; ++attempt) {
    const std::string candidate = attempt == 0 ? base : base + "-" + std::to_string(attempt);
    // A name that is taken was left by an earlier run, killed.
    const int error = CreateNew(candidate, target);
    if (error != EEXIST || attempt >= 100) return error;
  }
}

int ReplacementFile::MoveToFreeName(const std::string& stem, const std::string& extension,
                                    bool durable, std::string& chosen) {
  for (int n = 1; n <= 100; ++n) {
    // Overwritten at each try: after a failure it holds the last name tried, not a result.
    chosen = stem + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
    const int error = MoveTo(chosen, durable, /*replace=*/false);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

std::vector<LeftTemporary> LeftTemporaries(const std::string& target) {
  std::vector<LeftTemporary> left;
  const std::string folder = FolderOf(target);
  const std::string prefix = FileNameOf(target) + std::string(TEMPORARY_INFIX);
  std::vector<std::string> names;
  ListFolder(folder.empty() ? "." : folder, names);  // a folder that cannot be read has none
  for (const std::string& name : names) {
    if (!name.starts_with(prefix)) continue;
    // The process id, and perhaps "-N" after it.
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    const std::size_t digits = rest.find_first_not_of("0123456789");
    const std::string_view pid_text = rest.substr(0, digits);
    // Nine digits at most keep std::stol in range even where long has 32 bits. For "1234-1",
    // `digits` is 4 and the id 1234; "12x" fails the test below.
    if (pid_text.empty() || pid_text.size() > 9) continue;
    if (digits != std::string_view::npos &&
        (rest[digits] != '-' || rest.size() == digits + 1 ||
         rest.find_first_not_of("0123456789", digits + 1) != std::string_view::npos)) {
      continue;
    }
    const long pid = std::stol(std::string(pid_text));
    // A process that still runs may be writing its file, so it is not reported.
    if (pid == CurrentProcessId() || ProcessRunning(pid)) continue;
    left.push_back({JoinPath(folder, name), pid});
  }
  return left;
}

}  // namespace brackwen
