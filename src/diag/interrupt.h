// The end of a run that the user interrupted: Ctrl-C, a request to terminate, the terminal
// closed (see InterruptGuard).
#ifndef BRACKWEN_DIAG_INTERRUPT_H_
#define BRACKWEN_DIAG_INTERRUPT_H_

#include "ui/ui.h"

namespace brackwen {

// When an interrupt has come that was not acted on: acknowledges it, tells the user "Import
// interrupted" (or what an InterruptMessage says) and throws FatalExit(1), so that the run ends
// as a cancellation and cleans up on the way out. Otherwise returns at once; cheap enough for
// every row.
void CheckInterrupt(Ui& ui);

// Ends the run as the user's cancel of a choice that it cannot go on without (the data source):
// tells "Import cancelled" (a word that no front end waits on) and throws FatalExit(1).
[[noreturn]] void EndCancelled(Ui& ui);

// While it lives, CheckInterrupt tells `message` instead of "Import interrupted": for a run that
// imports nothing (a draft). `message` must outlive it. The interrupt is the process's, so is
// this: one run at a time, whichever thread checks.
class InterruptMessage {
 public:
  explicit InterruptMessage(const char* message);
  ~InterruptMessage();
  InterruptMessage(const InterruptMessage&) = delete;
  InterruptMessage& operator=(const InterruptMessage&) = delete;

 private:
  const char* previous_;
};

}  // namespace brackwen

#endif  // BRACKWEN_DIAG_INTERRUPT_H_
