/*
 * Hands rows from a fetching thread to one reader through a ring of BATCHES batches. The thread
 * fills a free batch and raises filled_; the reader gets it with Next and lowers filled_ with
 * Release. Both count through the ring from 0, so batches arrive in the order they were made. The
 * mutex guards only the counters and stop_: a batch's contents belong to the thread until it is
 * handed over, and to the reader until it is released.
 */
#include "datasource/fetch_thread.h"

#include "diag/interrupt.h"
#include "platform/platform.h"

namespace brackwen {

FetchThread::FetchThread(OdbcStatement& query, int columns) : query_(query), columns_(columns) {
  thread_ = std::thread([this] { Run(); });
}

FetchThread::~FetchThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

// Call Release before the next call, or the same batch comes again; after a batch with `end` set,
// no other follows.
const FetchThread::Batch& FetchThread::Next() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return filled_ > 0; });
  return batches_[taken_ % BATCHES];
}

void FetchThread::Release() {
  {
    std::lock_guard lock(mutex_);
    ++taken_;
    --filled_;
  }
  changed_.notify_all();
}

void FetchThread::Run() {
  KeepInterruptsFromThisThread();
  std::size_t block_rows = 0;  // rows of the block just fetched
  std::size_t next = 0;        // the first of them not yet copied
  for (std::size_t made = 0;; ++made) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stop_ || filled_ < BATCHES; });
      if (stop_) return;
    }
    Batch& batch = batches_[made % BATCHES];
    try {
      Fill(batch, block_rows, next);
    } catch (...) {
      // An exception leaving the thread's function would end the program, so it travels to the
      // reader in the batch.
      batch.error = std::current_exception();
      batch.end = true;
    }
    {
      std::lock_guard lock(mutex_);
      ++filled_;
    }
    changed_.notify_all();
    if (batch.end) return;
    if (batch.live_row) {
      // The caller reads the live row from the cursor: fetch on once it has given every batch
      // back, so that the statement is its alone meanwhile.
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stop_ || filled_ == 0; });
      if (stop_) return;
    }
  }
}

void FetchThread::Fill(Batch& batch, std::size_t& block_rows, std::size_t& next) {
  batch.bytes.clear();
  batch.values.clear();
  batch.rows = 0;
  batch.live_row.reset();
  const auto due = std::chrono::steady_clock::now() + BATCH_TIME;
  while (batch.rows < BATCH_ROWS && batch.bytes.size() < BATCH_BYTES &&
         batch.values.size() < BATCH_VALUES) {
    const bool hand_over =
        InterruptRequested() || (batch.rows > 0 && std::chrono::steady_clock::now() >= due);
    if (hand_over) [[unlikely]]
      return;
    if (next >= block_rows) {
      batch.outcome = query_.TryFetchBlock();
      if (batch.outcome.rows == 0) {
        batch.end = true;
        return;
      }
      block_rows = batch.outcome.rows;
      next = 0;
    }
    const std::size_t bytes = batch.bytes.size();
    for (int j = 1; j <= columns_; ++j) {
      const OdbcStatement::BlockText value = query_.BlockValue(j, next);
      if (value.cut) [[unlikely]] {
        // Takes back the columns of this row copied before the cut one, so that `values` holds
        // exactly rows * columns_ entries.
        batch.bytes.resize(bytes);
        batch.values.resize(batch.rows * columns_);
        batch.live_row = next++;
        return;
      }
      if (value.null) {
        batch.values.push_back(0);
        continue;
      }
      // The + 1 keeps an empty text apart from NULL's 0: offset 5 and length 3 give 5 << 20 | 4,
      // and length 0 leaves 1 in the low bits. A length may be at most 1048574 to fit the 20 bits.
      batch.values.push_back(static_cast<std::int64_t>(batch.bytes.size()) << 20 |
                             static_cast<std::int64_t>(value.length + 1));
      batch.bytes.insert(batch.bytes.end(), value.text, value.text + value.length);
    }
    ++batch.rows;
    ++next;
  }
}

}  // namespace brackwen
