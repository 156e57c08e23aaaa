/*
 * Writes messages and progress to a stream as plain text and declines whatever is asked, so a
 * caller gets a refusal or an empty result instead of waiting.
 */
#include "frontend/unattended/plain_ui.h"

#include <string>

#include "platform/console.h"
#include "ui/steps.h"

namespace brackwen {

bool PlainUi::AskYesNo(const Subject& subject, std::string_view caption, std::string_view text,
                       Icon icon) {
  // The question is still printed, so that the reader sees what was refused.
  Tell(subject, caption, text, icon);
  return false;
}

void PlainUi::Tell(const Subject&, std::string_view caption, std::string_view text, Icon) {
  std::string out(caption);
  out += '\n';
  out += text;
  // The caption's line break guarantees that `out' is not empty here, so back() is valid even for
  // an empty text.
  if (out.back() != '\n') out += '\n';
  WriteText(out_, out);
}

Choice PlainUi::ChooseItem(const Subject&, std::string_view, const std::vector<std::string>&) {
  return {Choice::kCancelled, 0};
}

std::optional<std::string> PlainUi::EditText(const Subject&, std::string_view, std::string_view,
                                             std::size_t) {
  return std::nullopt;
}

std::optional<std::string> PlainUi::ChooseFile(const Subject&, std::string_view, std::string_view,
                                               std::string_view) {
  return std::nullopt;
}

std::optional<std::string> PlainUi::AskPassword(const Subject&, std::string_view,
                                                std::string_view) {
  return std::nullopt;
}

bool PlainUi::OpenDocument(const std::string&) { return false; }

void PlainUi::ShowProgress(int step, long records, bool) {
  std::string out;
  // Catches up on skipped steps: after step 0, a call with step 2 prints the texts of 1 and 2. A
  // repeated or earlier step prints none.
  for (int s = shown_step_ + 1; s <= step && s < STEP_COUNT; ++s) {
    out += StepTexts[s];
    out += '\n';
  }
  if (step >= STEP_COUNT && shown_step_ < STEP_COUNT) out += std::to_string(records) + " records\n";
  if (step > shown_step_) shown_step_ = step;
  WriteText(out_, out);
}

void PlainUi::Close() {}

}  // namespace brackwen
