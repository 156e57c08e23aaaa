// The held-out test file and the sample: which records of an import go where, decided by each
// record's own text, so that the same rows give the same files in whatever order they come.
//
// The rule, as --help and the help document state it:
//   h     = FNV-1a (64 bits) of the record's line as written, without its line feed
//           (so it ends in the record's final ".");
//   state = h XOR Mix(seed), where Mix is the SplitMix64 finaliser;
//   draw k = Mix(state + k * 0x9e3779b97f4a7c15): stream 1 decides the sample, stream 2 the
//           test file; a draw's fraction is its top 53 bits over 2^53, in [0, 1).
// A record is in the sample when its fraction of stream 1 is below --sample, and goes to the
// test file when its fraction of stream 2 is below --test-fraction. Identical records have the
// same hash, so they always land together.
#ifndef BRACKWEN_EXTRACT_RECORD_SPLIT_H_
#define BRACKWEN_EXTRACT_RECORD_SPLIT_H_

#include <cstdint>
#include <string_view>

#include "extract/class_balance.h"
#include "extract/record_sink.h"

namespace brackwen {

struct SplitRule {
  double test_fraction = 0;  // 0: no test file; else 0 < F < 1
  double sample = 1;         // 1: every record; else 0 < F < 1
  std::uint64_t seed = 1;

  bool splits() const { return test_fraction > 0; }
  bool samples() const { return sample < 1; }
};

inline constexpr int SAMPLE_STREAM = 1;
inline constexpr int TEST_STREAM = 2;

// FNV-1a, 64 bits, of `text`.
std::uint64_t RecordHash(std::string_view text);

// The fraction in [0, 1) that stream `stream` draws for a record of hash `hash` under `seed`.
double RecordFraction(std::uint64_t hash, std::uint64_t seed, int stream);

enum class Destination { kLeftOut, kData, kTest };

// Where the record whose line (its line feed included or not) is `line` goes under `rule`.
Destination RouteRecord(const SplitRule& rule, std::string_view line);

// Passes each record to the data file or the test file as the rule decides, leaving out those
// outside the sample, and counts the target's values of each file. `data` and `test` (null
// without a test file) must outlive this object.
class SplitSink : public RecordSink {
 public:
  SplitSink(const SplitRule& rule, bool continuous_target, RecordSink& data, RecordSink* test);

  void Write(std::string_view line) override { WriteRecord(line, {}); }
  void WriteRecord(std::string_view line, std::string_view target) override;

  const ClassBalance& data_balance() const { return data_balance_; }
  const ClassBalance& test_balance() const { return test_balance_; }
  long records_read() const { return read_; }

 private:
  SplitRule rule_;
  RecordSink& data_;
  RecordSink* test_;
  ClassBalance data_balance_;
  ClassBalance test_balance_;
  long read_ = 0;
};

}  // namespace brackwen

#endif  // BRACKWEN_EXTRACT_RECORD_SPLIT_H_
