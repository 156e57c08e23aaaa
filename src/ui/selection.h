// A list question left without a choice: what the user is told, and when a cancel must be
// confirmed before the run ends. Shared by the questions of the import and by the front ends
// whose list dialogs answer these cases themselves.
#ifndef BRACKWEN_UI_SELECTION_H_
#define BRACKWEN_UI_SELECTION_H_

#include <string_view>

#include "ui/ui.h"

namespace brackwen {

inline constexpr std::string_view NO_SELECTION_CAPTION = "Selection Problem";
inline constexpr std::string_view NO_SELECTION_TEXT = "No selection made -- please try again";
inline constexpr std::string_view STOP_SELECTING_CAPTION = "No Selection Made";
inline constexpr std::string_view STOP_SELECTING_TEXT = "Would you like to stop now?";

// Whether a cancelled list question of `topic` ends the run only after the user has answered
// Yes to STOP_SELECTING_TEXT (the column questions); the others end or go on at once.
constexpr bool CancelNeedsConfirming(Topic topic) {
  return topic == Topic::kColumnChoice || topic == Topic::kKeyColumn ||
         topic == Topic::kEqualColumn;
}

}  // namespace brackwen

#endif  // BRACKWEN_UI_SELECTION_H_
