// The end of a run that the user interrupted: Ctrl-C, a request to terminate, the terminal
// closed (see InterruptGuard).
#ifndef BRACKWEN_DIAG_INTERRUPT_H_
#define BRACKWEN_DIAG_INTERRUPT_H_

#include "ui/ui.h"

namespace brackwen {

// When an interrupt has come that was not acted on: acknowledges it, tells the user "Import
// interrupted" and throws FatalExit(1), so that the run ends as a cancellation and cleans up on
// the way out. Otherwise returns at once; cheap enough for every row.
void CheckInterrupt(Ui& ui);

}  // namespace brackwen

#endif  // BRACKWEN_DIAG_INTERRUPT_H_
