/*
 * Turns an interrupt or a cancelled choice into one message followed by FatalExit(1). The words
 * for an interrupt sit in one process-wide atomic, which InterruptMessage swaps and later puts
 * back.
 */
#include "diag/interrupt.h"

#include <atomic>

#include "diag/fatal.h"
#include "platform/platform.h"

namespace brackwen {
namespace {

std::atomic<const char*> interrupted_message{"Import interrupted"};

}  // namespace

void CheckInterrupt(Ui& ui) {
  if (!InterruptRequested()) return;
  AcknowledgeInterrupt();
  ui.Tell(Subject{.topic = Topic::kInterrupted}, "Interrupted", interrupted_message.load(),
          Icon::kWarning);
  throw FatalExit(1);
}

void EndCancelled(Ui& ui) {
  ui.Tell(Subject{.topic = Topic::kCancelled}, "Cancelled", "Import cancelled", Icon::kNone);
  throw FatalExit(1);
}

InterruptMessage::InterruptMessage(const char* message)
    : previous_(interrupted_message.exchange(message)) {}

// Nested messages come back correctly only when destroyed in reverse order.
InterruptMessage::~InterruptMessage() { interrupted_message.store(previous_); }

}  // namespace brackwen
