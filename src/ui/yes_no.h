// What a key alone answers to each Yes/No question, written once for every front end: the
// terminal's "[y/N]" prompt, and the default button and Escape of the desktop's boxes on both
// toolkits. The default is the safe answer, No, wherever Yes would replace, discard or go on past
// errors; where the program makes a suggestion of its own (a key column), the suggestion.
#ifndef BRACKWEN_UI_YES_NO_H_
#define BRACKWEN_UI_YES_NO_H_

#include <string_view>

#include "ui/ui.h"

namespace brackwen {

struct YesNoKeys {
  bool enter = false;   // Return or Enter alone: the default button
  bool escape = false;  // Escape, or the box closed without an answer
  // The end of the input, where nobody is left to answer: the answer that gives up.
  bool gives_up = false;
};

constexpr YesNoKeys KeysOf(Topic topic) {
  switch (topic) {
    case Topic::kKeyProposal:  // the program's own suggestion
    case Topic::kEditAgain:    // Yes loses nothing: the statement is shown again
      return {.enter = true, .escape = false, .gives_up = false};
    case Topic::kStopSelecting:  // Escape goes back to the list; the end of the input stops
      return {.enter = false, .escape = false, .gives_up = true};
    default:
      // kDataFileExists (replaces), kErrorLimit (goes on past errors), kDiscardEdits (discards),
      // kSeeStatement and kPreview (open what was not asked for), and the rest.
      return {};
  }
}

// "[Y/n" or "[y/N": the answer that Enter gives in capitals, for a terminal's prompt.
constexpr std::string_view YesNoHint(Topic topic) { return KeysOf(topic).enter ? "[Y/n" : "[y/N"; }

}  // namespace brackwen

#endif  // BRACKWEN_UI_YES_NO_H_
