/*
 * Runs real import threads against a scripted target, with the test's own thread in the window's
 * place. The tests cover answers and exceptions crossing between the threads, the status each kind
 * of ending gives, and progress that passes without being served. What the run writes is compared
 * after Join, which orders those writes before the reads, or is atomic.
 */
#include "frontend/desktop/import_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "diag/fatal.h"
#include "scripted_ui.h"

namespace brackwen {
namespace {

using namespace std::chrono_literals;

// Notes the thread of every message it is told; "Stop" ends the run as a cancellation does.
class ThreadNotingUi : public ScriptedUi {
 public:
  void Tell(const Subject& subject, std::string_view caption, std::string_view text,
            Icon icon) override {
    threads.push_back(std::this_thread::get_id());
    ScriptedUi::Tell(subject, caption, text, icon);
    // Thrown after the message is noted, so the test still finds "Stop" among the messages.
    if (caption == "Stop") throw FatalExit(1);
  }
  std::vector<std::thread::id> threads;
};

// The window's side: serves the import's calls until it ends.
int Serve(ImportThread& thread) {
  // Polls, because the wake functions here signal nothing to this loop.
  while (!thread.Ended()) {
    if (!thread.Serve()) std::this_thread::sleep_for(1ms);
  }
  return thread.Join();
}

TEST(ImportThread, CallsAreCarriedOutOnTheServingThreadWithTheirAnswersAndExceptions) {
  ThreadNotingUi target;
  // Two answers for three questions: the third has none left and makes the target throw.
  target.yes_no = {true, false};
  target.choices = {{Choice::kChosen, 2}};
  target.edits = {"edited"};
  ImportThread thread(target, [] {});
  std::thread::id import_thread;
  thread.Start([&](Ui& ui) {
    import_thread = std::this_thread::get_id();
    EXPECT_TRUE(ui.AskYesNo({}, "Warning", "first", Icon::kWarning));
    EXPECT_FALSE(ui.AskYesNo({}, "Warning", "second", Icon::kWarning));
    Choice choice = ui.ChooseItem({}, "list", {"a", "b", "c"});
    EXPECT_EQ(choice.kind, Choice::kChosen);
    EXPECT_EQ(choice.index, 2u);
    EXPECT_EQ(ui.EditText({}, "editor", "text", 100), "edited");
    ui.Tell({}, "Note", "told", Icon::kNone);
    // A question that the target cannot answer throws there, and the import sees it here.
    EXPECT_THROW(ui.AskYesNo({}, "Warning", "third", Icon::kWarning), ScriptedUi::Unanswered);
    try {
      ui.Tell({}, "Stop", "", Icon::kNone);
    } catch (const FatalExit& exit) {
      // Adding 40 tells a status caught inside the run from one that Start took from an escaped
      // FatalExit: 40 + 1 gives 41.
      return 40 + exit.status();
    }
    return 0;
  });
  EXPECT_EQ(Serve(thread), 41);
  EXPECT_EQ(target.Messages(),
            (std::vector<std::string>{"Warning: first", "Warning: second", "Note: told",
                                      "Warning: third", "Stop: "}));
  // The two Tell calls, "Note" and "Stop"; the questions do not record their thread.
  ASSERT_EQ(target.threads.size(), 2u);
  for (std::thread::id id : target.threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_NE(import_thread, std::this_thread::get_id());
}

TEST(ImportThread, AnExceptionThatLeavesTheRunIsStatusOne) {
  ScriptedUi target;
  ImportThread thread(target, [] {});
  // The explicit return type is needed, as a lambda that only throws would be deduced to return
  // void.
  thread.Start([](Ui&) -> int { throw std::runtime_error("lost"); });
  EXPECT_EQ(Serve(thread), 1);
}

TEST(ImportThread, AFatalExitThatLeavesTheRunKeepsItsStatus) {
  ScriptedUi target;
  ImportThread thread(target, [] {});
  // Status 2 differs from the default 1, so the test would notice if the exit's own status were
  // lost.
  thread.Start([](Ui&) -> int { throw FatalExit(2); });
  EXPECT_EQ(Serve(thread), 2);
}

TEST(ImportThread, ProgressIsLeftBehindAndAHoldStopsTheRunAtItsNextReport) {
  ScriptedUi target;
  // A plain int is enough: only the import's thread adds to it, and the test reads it after Join.
  int wakes = 0;
  ImportThread thread(target, [&] { ++wakes; });
  std::atomic<bool> past_report{false};
  // Held before the start, so that the very first report is certain to stop.
  thread.Hold();
  thread.Start([&](Ui& ui) {
    ui.ShowProgress(3, 2000, true);
    past_report = true;
    return 0;
  });
  // Waits for the report to arrive, giving up after 500 rounds so that a failure cannot hang the
  // test.
  for (int i = 0; i < 500 && thread.TakeProgress().records != 2000; ++i) {
    std::this_thread::sleep_for(1ms);
  }
  // The values are visible although the import is held, because Report stores them before it
  // waits.
  ImportThread::Progress progress = thread.TakeProgress();
  EXPECT_EQ(progress.step, 3);
  EXPECT_EQ(progress.records, 2000);
  // Gives a run that was not really held the time to get past its report and be caught below.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(past_report);
  EXPECT_FALSE(thread.Ended());
  thread.Release();
  EXPECT_EQ(Serve(thread), 0);
  EXPECT_TRUE(past_report);
  // The new step and the end woke the window's thread; nothing was served through the target.
  EXPECT_EQ(wakes, 2);
  EXPECT_TRUE(target.events.empty());
}

}  // namespace
}  // namespace brackwen
