/*
 * Hashes a record's line, draws a fraction per stream from hash and seed, and compares these with
 * the rule's thresholds. SplitSink writes each record to the sink so chosen and counts its target
 * there.
 */
#include "extract/record_split.h"

namespace brackwen {
namespace {

constexpr std::uint64_t FNV_OFFSET = 14695981039346656037ull;
constexpr std::uint64_t FNV_PRIME = 1099511628211ull;
constexpr std::uint64_t GOLDEN_GAMMA = 0x9e3779b97f4a7c15ull;

// The SplitMix64 finaliser.
std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

}  // namespace

std::uint64_t RecordHash(std::string_view text) {
  std::uint64_t h = FNV_OFFSET;
  // Unsigned, because a negative char would sign-extend into the hash's upper bits.
  for (unsigned char c : text) {
    h ^= c;
    h *= FNV_PRIME;
  }
  return h;
}

double RecordFraction(std::uint64_t hash, std::uint64_t seed, int stream) {
  const std::uint64_t state = hash ^ Mix(seed);
  const std::uint64_t draw = Mix(state + static_cast<std::uint64_t>(stream) * GOLDEN_GAMMA);
  // The 53 bits kept fit a double exactly, so the result cannot round up to 1.
  return static_cast<double>(draw >> 11) * 0x1.0p-53;
}

Destination RouteRecord(const SplitRule& rule, std::string_view line) {
  if (!rule.samples() && !rule.splits()) return Destination::kData;  // nothing to hash for
  if (line.ends_with('\n')) line.remove_suffix(1);
  const std::uint64_t hash = RecordHash(line);
  if (rule.samples() && !(RecordFraction(hash, rule.seed, SAMPLE_STREAM) < rule.sample)) {
    return Destination::kLeftOut;
  }
  // A separate draw: reusing the sample's, with sample 0.5 and test_fraction 0.25, would hold out
  // half of the sample, not a quarter.
  if (rule.splits() && RecordFraction(hash, rule.seed, TEST_STREAM) < rule.test_fraction) {
    return Destination::kTest;
  }
  return Destination::kData;
}

SplitSink::SplitSink(const SplitRule& rule, bool continuous_target, RecordSink& data,
                     RecordSink* test)
    : rule_(rule),
      data_(data),
      test_(test),
      data_balance_(continuous_target),
      test_balance_(continuous_target) {
  // Makes splits() false, so kTest is never returned and the null test_ never dereferenced.
  if (test_ == nullptr) rule_.test_fraction = 0;
}

void SplitSink::WriteRecord(std::string_view line, std::string_view target) {
  // Counts left-out records too.
  ++read_;
  switch (RouteRecord(rule_, line)) {
    case Destination::kLeftOut:
      return;
    case Destination::kData:
      data_.Write(line);
      data_balance_.Add(target);
      return;
    case Destination::kTest:
      test_->Write(line);
      test_balance_.Add(target);
      return;
  }
}

}  // namespace brackwen
