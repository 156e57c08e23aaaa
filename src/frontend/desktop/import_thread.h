// The import on a thread of its own, its questions carried out on the thread of the window.
//
// A desktop window belongs to the thread that made it, and that thread must go on handling the
// window's events however long the import works without asking anything: a query that takes
// minutes before its first row, millions of rows. So the import runs on a second thread, against
// a Ui that hands every call over to the window's thread and waits for it to be carried out
// there (Serve), with its answer or with the exception that ended it. Only the progress is not
// waited for: the import leaves it behind (ShowProgress) and the window's thread takes it when it
// repaints (TakeProgress), so a row costs the import no more than without a window.
//
// Nothing here knows a toolkit: a front end gives the function that wakes its event loop.
#ifndef BRACKWEN_FRONTEND_DESKTOP_IMPORT_THREAD_H_
#define BRACKWEN_FRONTEND_DESKTOP_IMPORT_THREAD_H_

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "ui/ui.h"

namespace brackwen {

class ImportThread {
 public:
  // Calls are carried out on `target`, on the thread that calls Serve. `wake` is called, on the
  // import's thread, whenever there is something for that thread to do: a call to serve, a new
  // step, the end of the run; it must be safe to call from any thread. Both must outlive this
  // object.
  ImportThread(Ui& target, std::function<void()> wake);
  // Waits for the import to end.
  ~ImportThread();
  ImportThread(const ImportThread&) = delete;
  ImportThread& operator=(const ImportThread&) = delete;

  // Starts `run` on the import's thread with the Ui that forwards to `target`; what it returns
  // is the exit status. A FatalExit that leaves `run` gives its status; any other exception
  // status 1, its text on standard error. Once only.
  void Start(std::function<int(Ui&)> run);

  // On the window's thread: carries out the call that the import waits for, if there is one,
  // and returns whether there was. Not while a call is being carried out.
  bool Serve();

  // Whether the import has ended; then Join returns at once.
  bool Ended() const;
  // Waits for the import to end and returns its exit status.
  int Join();

  struct Progress {
    int step = 0;
    long records = 0;
    QueryPhase phase = QueryPhase::kNone;
  };
  // The progress the import last reported.
  Progress TakeProgress() const;

  // Holds the import at its next report of progress, until Release: for a question whose
  // answer may stop it. Rows go on until then (at most until the next repaint of the count).
  void Hold();
  void Release();

 private:
  class Forwarder;

  // On the import's thread: has `call` carried out on the window's thread and waits for it;
  // rethrows what it threw.
  void Call(const std::function<void()>& call);
  // On the import's thread, from ShowProgress.
  void Report(int step, long records);
  // On the import's thread, from ShowQueryPhase.
  void ReportPhase(QueryPhase phase);

  Ui& target_;
  std::function<void()> wake_;
  std::unique_ptr<Forwarder> forwarder_;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void()>* pending_ = nullptr;  // the call waiting to be served
  bool serving_ = false;
  bool served_ = false;  // the pending call has been carried out
  std::exception_ptr thrown_;
  bool ended_ = false;
  int status_ = 1;

  std::atomic<int> step_{0};
  std::atomic<long> records_{0};
  std::atomic<bool> held_{false};
  std::atomic<QueryPhase> phase_{QueryPhase::kNone};
};

}  // namespace brackwen

#endif  // BRACKWEN_FRONTEND_DESKTOP_IMPORT_THREAD_H_
