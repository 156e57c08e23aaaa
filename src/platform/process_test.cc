/*
 * Runs real POSIX programs through ChildProcess and follows each from Start to its exit status: a
 * shell fed through a pipe, a sleep ended by a request, and a program that does not exist.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "test_system.h"

namespace brackwen {
namespace {

// Waits at most a few seconds for `child` to end; its status, or nothing while it runs on.
std::optional<int> PollFor(ChildProcess& child) {
  for (int i = 0; i < 500; ++i) {
    if (std::optional<int> status = child.Poll()) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

TEST(ChildProcess, InputOutputAndTheEnd) {
  SKIP_WITHOUT_POSIX_PROGRAMS();
  testing::TempDir dir;
  ChildProcess child;
  ChildSpec spec{.program = "/bin/sh", .args = {"-c", "cat; exit 3"}};
  spec.input.kind = ChildStream::kPipe;
  spec.output = {.kind = ChildStream::kFile, .path = dir / "out"};
  ASSERT_EQ(child.Start(spec), 0);
  EXPECT_TRUE(child.WriteInput("through the pipe\n"));
  EXPECT_EQ(child.Poll(), std::nullopt) << "the child reads on until its input ends";
  child.CloseInput();
  EXPECT_EQ(PollFor(child), 3);
  // Poll has already seen the end, yet Wait still gives the status and not the -1 of a missing
  // child.
  EXPECT_EQ(child.Wait(), 3);
  EXPECT_EQ(dir.Read("out"), "through the pipe\n");

  ChildProcess stopped;
  ASSERT_EQ(stopped.Start({.program = "sleep", .args = {"60"}, .default_interrupts = true}), 0);
  stopped.Stop(ChildProcess::Request::kTerminate);
  // A child ended by signal 15 gives 128 + 15 = 143 on POSIX; the test asks just for a failure.
  EXPECT_NE(stopped.Wait(), 0);

  ChildProcess missing;
  EXPECT_NE(missing.Start({.program = dir / "no-such-program"}), 0);
  EXPECT_EQ(missing.Wait(), -1);
}

}  // namespace
}  // namespace brackwen
