// Fetching the blocks of a result on a thread of its own, while the caller reads the rows
// before them. Only the result reader (datasource/result_reader.h) uses it.
#ifndef BRACKWEN_DATASOURCE_FETCH_THREAD_H_
#define BRACKWEN_DATASOURCE_FETCH_THREAD_H_

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "datasource/statement.h"

namespace brackwen {

// Fetches the blocks of a statement bound with BindBlock on a thread of its own.
//
// The thread copies the values of up to BATCH_ROWS rows (fewer when they hold more than
// BATCH_BYTES of text or BATCH_VALUES values) into a batch and hands it over; rows that come
// slowly go over after BATCH_TIME, so that the count moves on, and at once when an interrupt
// comes (an empty batch, then), so that the caller ends the run without waiting for a full batch.
//
// One statement, one thread at a time: the statement's connection is never used by two threads
// at once. The thread alone calls the statement from construction on, until it hands over a
// batch with a live row or an end; then the caller alone does, until it gives that batch back
// (Release) or destroys the FetchThread:
// - A row with a value longer than its buffer ends its batch as the live row: the thread leaves
//   the cursor on it and waits until the caller has read that row from the statement and given
//   the batch back, and then fetches on.
// - A failed fetch ends the batches; the caller reports it with FailFetch, when the thread no
//   longer touches the statement.
// The thread never talks to the user. The statement must outlive the FetchThread.
class FetchThread {
 public:
  // Every hand-over may wake the other thread: 2048 rows were faster than 256 and 1024, and
  // as fast as 8192 (1,000,000 rows of the benchmark table).
  static constexpr std::size_t BATCH_ROWS = 2048;
  static constexpr std::size_t BATCH_BYTES = std::size_t{1} << 20;
  static constexpr std::size_t BATCH_VALUES = std::size_t{1} << 16;
  static constexpr std::size_t BATCHES = 3;
  static constexpr std::chrono::milliseconds BATCH_TIME{100};

  struct Batch {
    std::vector<char> bytes;
    std::vector<std::int64_t> values;  // by row and column: offset << 20 | length + 1, 0: NULL
    std::size_t rows = 0;
    std::optional<std::size_t> live_row;  // the block row after them, to read from the cursor
    bool end = false;                     // no rows after these (and the live row)
    OdbcStatement::FetchOutcome outcome;  // at the end: a failure to report after the rows
    std::exception_ptr error;             // at the end: what stopped the thread itself

    // Copies the value `v` of `values` into `into`, as BlockValue gave it, and a terminator.
    static TextValue Copy(const char* bytes, std::int64_t v, char* into) {
      if (v == 0) {
        into[0] = '\0';
        return {.null = true};
      }
      const std::size_t length = static_cast<std::size_t>((v & 0xfffff) - 1);
      std::memcpy(into, bytes + (v >> 20), length);
      into[length] = '\0';
      return {.length = length};
    }
  };

  // Starts the thread on `query`, whose `columns` columns BindBlock bound. Throws
  // std::system_error when the system gives no more threads.
  FetchThread(OdbcStatement& query, int columns);
  FetchThread(const FetchThread&) = delete;
  FetchThread& operator=(const FetchThread&) = delete;
  // Stops the thread; waits for a fetch that runs.
  ~FetchThread();

  // The next batch, once it is filled.
  const Batch& Next();
  // Gives the batch that Next returned back, its live row read.
  void Release();

 private:
  void Run();
  void Fill(Batch& batch, std::size_t& block_rows, std::size_t& next);

  OdbcStatement& query_;
  const int columns_;
  std::array<Batch, BATCHES> batches_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t filled_ = 0;  // batches handed over and not yet given back
  std::size_t taken_ = 0;   // batches given back
  bool stop_ = false;
  std::thread thread_;  // last, so that it starts with everything else in place
};

}  // namespace brackwen

#endif  // BRACKWEN_DATASOURCE_FETCH_THREAD_H_
