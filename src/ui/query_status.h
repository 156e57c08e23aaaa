// How the front ends word the state of the extraction's statement while the user waits for it.
#ifndef BRACKWEN_UI_QUERY_STATUS_H_
#define BRACKWEN_UI_QUERY_STATUS_H_

#include <string>

#include "ui/ui.h"

namespace brackwen {

// "M:SS", or "H:MM:SS" from an hour on.
std::string ElapsedText(double seconds);

// "running query 0:05" while a statement sent `seconds` ago has given no row, "reading rows"
// once rows come, "cancelling…" (at once, whatever the phase) once the user has asked to stop,
// and nothing without a statement.
std::string QueryStatusText(QueryPhase phase, double seconds, bool cancelling);

}  // namespace brackwen

#endif  // BRACKWEN_UI_QUERY_STATUS_H_
