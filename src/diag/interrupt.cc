#include "diag/interrupt.h"

#include "diag/fatal.h"
#include "platform/platform.h"

namespace brackwen {

void CheckInterrupt(Ui& ui) {
  if (!InterruptRequested()) return;
  AcknowledgeInterrupt();
  ui.Tell(Subject{}, "Interrupted", "Import interrupted", Icon::kWarning);
  throw FatalExit(1);
}

}  // namespace brackwen
