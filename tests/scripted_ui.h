// A front end for tests: it answers from queues filled by the test and records every call.
#ifndef BRACKWEN_TESTS_SCRIPTED_UI_H_
#define BRACKWEN_TESTS_SCRIPTED_UI_H_

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace brackwen {

class ScriptedUi : public Ui {
 public:
  // One recorded call.
  struct Event {
    // "ask", "tell", "choose", "edit", "file", "password", "open", "progress", "close"
    std::string kind;
    std::string caption;  // caption or title
    std::string text;     // the text shown (for "edit": the text given to the editor)
    Icon icon = Icon::kNone;
    Subject subject;
    std::vector<std::string> lines;  // for "choose"
    int step = 0;                    // for "progress"
    long records = 0;                // for "progress"
  };

  // Thrown when a question comes for which the test queued no answer.
  struct Unanswered : std::logic_error {
    using std::logic_error::logic_error;
  };

  // Answers, taken from the front in the order the questions come.
  std::deque<bool> yes_no;
  std::deque<Choice> choices;
  std::deque<std::optional<std::string>> edits;
  std::deque<std::optional<std::string>> files;
  std::deque<std::optional<std::string>> passwords;
  bool open_document_result = true;

  std::vector<Event> events;

  // The events of one kind, in order.
  std::vector<Event> Of(const std::string& kind) const;
  // Every "tell" and "ask" as "caption: text", in order; handy for exact comparisons.
  std::vector<std::string> Messages() const;

  bool AskYesNo(const Subject& subject, std::string_view caption, std::string_view text,
                Icon icon) override;
  void Tell(const Subject& subject, std::string_view caption, std::string_view text,
            Icon icon) override;
  Choice ChooseItem(const Subject& subject, std::string_view title,
                    const std::vector<std::string>& lines) override;
  std::optional<std::string> EditText(const Subject& subject, std::string_view title,
                                      std::string_view text, std::size_t limit) override;
  std::optional<std::string> ChooseFile(const Subject& subject, std::string_view filter_name,
                                        std::string_view pattern,
                                        std::string_view default_extension) override;
  std::optional<std::string> AskPassword(const Subject& subject, std::string_view caption,
                                         std::string_view text) override;
  bool OpenDocument(const std::string& path) override;
  void ShowProgress(int step, long records, bool immediate) override;
  void Close() override;
};

}  // namespace brackwen

#endif  // BRACKWEN_TESTS_SCRIPTED_UI_H_
