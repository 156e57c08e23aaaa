/*
 * Runs the import on a second thread and passes its questions, one at a time, to whichever thread
 * calls Serve. A forwarded call parks a pointer in pending_, wakes the other side and sleeps until
 * Serve has run it and set served_; mutex_ guards that handshake, and the end of the run with its
 * status. Progress goes through atomics instead, so reporting it takes no lock unless a Hold is in
 * force.
 */
#include "frontend/desktop/import_thread.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "diag/fatal.h"

namespace brackwen {

// The Ui of the import's thread: every call but ShowProgress is carried out by the target on
// the window's thread.
class ImportThread::Forwarder : public Ui {
 public:
  // Reads thread.target_ while the ImportThread is still being constructed, which works because
  // target_ is declared before forwarder_.
  explicit Forwarder(ImportThread& thread) : thread_(thread), target_(thread.target_) {}

  bool AskYesNo(const Subject& subject, std::string_view caption, std::string_view text,
                Icon icon) override {
    bool answer = false;
    // Capturing locals and arguments by reference is sound here and below, because Call returns
    // only after the lambda has run on the other thread.
    thread_.Call([&] { answer = target_.AskYesNo(subject, caption, text, icon); });
    return answer;
  }
  void Tell(const Subject& subject, std::string_view caption, std::string_view text,
            Icon icon) override {
    thread_.Call([&] { target_.Tell(subject, caption, text, icon); });
  }
  Choice ChooseItem(const Subject& subject, std::string_view title,
                    const std::vector<std::string>& lines) override {
    Choice choice;
    thread_.Call([&] { choice = target_.ChooseItem(subject, title, lines); });
    return choice;
  }
  std::optional<std::string> EditText(const Subject& subject, std::string_view title,
                                      std::string_view text, std::size_t limit) override {
    std::optional<std::string> edited;
    thread_.Call([&] { edited = target_.EditText(subject, title, text, limit); });
    return edited;
  }
  std::optional<std::string> ChooseFile(const Subject& subject, std::string_view filter_name,
                                        std::string_view pattern,
                                        std::string_view default_extension) override {
    std::optional<std::string> file;
    thread_.Call(
        [&] { file = target_.ChooseFile(subject, filter_name, pattern, default_extension); });
    return file;
  }
  bool OpenDocument(const std::string& path) override {
    bool opened = false;
    thread_.Call([&] { opened = target_.OpenDocument(path); });
    return opened;
  }
  void ShowProgress(int step, long records, bool) override { thread_.Report(step, records); }
  // Left behind like the progress, without waiting for the window's thread.
  void ShowQueryPhase(QueryPhase phase) override { thread_.ReportPhase(phase); }
  std::optional<std::string> AskPassword(const Subject& subject, std::string_view caption,
                                         std::string_view text) override {
    std::optional<std::string> password;
    thread_.Call([&] { password = target_.AskPassword(subject, caption, text); });
    return password;
  }
  std::optional<DataSourceChoice> ChooseDataSource(
      const std::vector<DataSourceEntry>& known) override {
    std::optional<DataSourceChoice> choice;
    thread_.Call([&] { choice = target_.ChooseDataSource(known); });
    return choice;
  }
  void QuestionsDone() override {
    thread_.Call([&] { target_.QuestionsDone(); });
  }
  void Close() override {
    thread_.Call([&] { target_.Close(); });
  }

 private:
  ImportThread& thread_;
  Ui& target_;
};

ImportThread::ImportThread(Ui& target, std::function<void()> wake)
    : target_(target), wake_(std::move(wake)), forwarder_(std::make_unique<Forwarder>(*this)) {}

ImportThread::~ImportThread() {
  // Release comes first: an import held in Report would otherwise never finish, and the join would
  // wait forever.
  Release();
  if (thread_.joinable()) thread_.join();
}

void ImportThread::Start(std::function<int(Ui&)> run) {
  thread_ = std::thread([this, run = std::move(run)] {
    // Stays 1 when an exception other than FatalExit ends the run.
    int status = 1;
    try {
      status = run(*forwarder_);
    } catch (const FatalExit& exit) {
      status = exit.status();
    } catch (const std::exception& error) {
      // Not one of the run's own ends: said where the user sees it, not dropped.
      std::fprintf(stderr, "Error: %s\n", error.what());
    } catch (...) {
      std::fputs("Error: the import ended on an unknown error\n", stderr);
    }
    {
      // Set before the wake, so that the woken thread finds Ended true and the status in place.
      std::lock_guard lock(mutex_);
      ended_ = true;
      status_ = status;
    }
    wake_();
  });
}

void ImportThread::Call(const std::function<void()>& call) {
  std::unique_lock lock(mutex_);
  pending_ = &call;
  served_ = false;
  thrown_ = nullptr;
  // The lock is dropped before waking, so that the woken thread can enter Serve at once.
  lock.unlock();
  wake_();
  lock.lock();
  // The predicate covers a Serve that finished before this wait began; its notification alone
  // would have been missed.
  changed_.wait(lock, [this] { return served_; });
  pending_ = nullptr;
  // The exception is rethrown on the import's thread, so the run can catch it as if it had called
  // the target directly.
  if (std::exception_ptr thrown = std::exchange(thrown_, nullptr)) std::rethrow_exception(thrown);
}

bool ImportThread::Serve() {
  const std::function<void()>* call = nullptr;
  {
    std::lock_guard lock(mutex_);
    // Between the end of Serve and the waking of Call, pending_ is still set, and served_ keeps
    // the call from running twice. serving_ turns away a nested Serve, as when a dialog opened by
    // the call runs its own event loop.
    if (pending_ == nullptr || served_ || serving_) return false;
    call = pending_;
    serving_ = true;
  }
  // The call runs without the lock, since it may take as long as the user does, and Ended or
  // Release may be called meanwhile.
  std::exception_ptr thrown;
  try {
    (*call)();
  } catch (...) {
    thrown = std::current_exception();
  }
  {
    std::lock_guard lock(mutex_);
    serving_ = false;
    served_ = true;
    thrown_ = thrown;
  }
  changed_.notify_all();
  return true;
}

bool ImportThread::Ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

int ImportThread::Join() {
  // Nothing is served during this wait, so the window's thread should come here once Ended is
  // true. The joinable check lets a later call just return the status.
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  return status_;
}

ImportThread::Progress ImportThread::TakeProgress() const {
  // The step is read before the count, the reverse of Report's order, so a new step never comes
  // with a count older than the one stored with it.
  return {step_.load(std::memory_order_acquire), records_.load(std::memory_order_acquire),
          phase_.load(std::memory_order_acquire)};
}

void ImportThread::ReportPhase(QueryPhase phase) {
  // Wakes only on a change, so repeating the same phase costs no wake.
  if (phase_.exchange(phase, std::memory_order_acq_rel) != phase) wake_();
}

void ImportThread::Report(int step, long records) {
  // Stored before the step, so that whoever sees the new step also sees its count.
  records_.store(records, std::memory_order_release);
  // The count is picked up at the next repaint; a new step is worth waking for.
  if (step_.exchange(step, std::memory_order_acq_rel) != step) wake_();
  // Only a held import takes the mutex, which keeps the usual report cheap.
  if (held_.load(std::memory_order_acquire)) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !held_.load(); });
  }
}

void ImportThread::Hold() { held_.store(true); }

void ImportThread::Release() {
  {
    // The lock keeps this store from falling between the predicate's check and the sleep in
    // Report, where the notification would be lost.
    std::lock_guard lock(mutex_);
    held_.store(false);
  }
  changed_.notify_all();
}

}  // namespace brackwen
