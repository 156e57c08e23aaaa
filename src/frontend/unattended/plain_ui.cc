#include "frontend/unattended/plain_ui.h"

#include <string>

#include "ui/steps.h"

namespace brackwen {

bool PlainUi::AskYesNo(const Subject& subject, std::string_view caption, std::string_view text,
                       Icon icon) {
  Tell(subject, caption, text, icon);
  return false;
}

void PlainUi::Tell(const Subject&, std::string_view caption, std::string_view text, Icon) {
  std::string out(caption);
  out += '\n';
  out += text;
  if (out.back() != '\n') out += '\n';
  std::fwrite(out.data(), 1, out.size(), out_);
  std::fflush(out_);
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
  for (int s = shown_step_ + 1; s <= step && s < STEP_COUNT; ++s) {
    std::fprintf(out_, "%s\n", StepTexts[s]);
  }
  if (step >= STEP_COUNT && shown_step_ < STEP_COUNT) std::fprintf(out_, "%ld records\n", records);
  if (step > shown_step_) shown_step_ = step;
  std::fflush(out_);
}

void PlainUi::Close() {}

}  // namespace brackwen
