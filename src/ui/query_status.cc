/*
 * Words the progress of a running statement, with its elapsed time in whole seconds.
 */
#include "ui/query_status.h"

#include <cstdio>

namespace brackwen {

std::string ElapsedText(double seconds) {
  // Fractions are cut off, and negative or NaN input gives 0:00.
  long total = seconds > 0 ? static_cast<long>(seconds) : 0;
  char buffer[32];
  if (total >= 3600) {
    // For example, 3725 seconds gives 1:02:05.
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                  total % 60);
  } else {
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld", total / 60, total % 60);
  }
  return buffer;
}

std::string QueryStatusText(QueryPhase phase, double seconds, bool cancelling) {
  // Tested before `cancelling`, so without a statement the text stays empty.
  if (phase == QueryPhase::kNone) return {};
  if (cancelling) return "cancelling\u2026";
  if (phase == QueryPhase::kSent) return "running query " + ElapsedText(seconds);
  return "reading rows";
}

}  // namespace brackwen
