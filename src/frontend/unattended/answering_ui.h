// Stands between the import and the front end: hands every question to the front end (the
// options answered theirs before they were asked, ImportRequest), notes what the user answered
// for the line that repeats the run (given), and shows every text made visible. In batch mode
// there is no one to hand questions to: a column or join question that no
// option answers is noted and given a provisional answer, so that the questions after it come to
// light too, and the run ends before anything is written with one message that names every
// option to add (QuestionsDone). Any other question that no option answers ends the run at once.
#ifndef BRACKWEN_FRONTEND_UNATTENDED_ANSWERING_UI_H_
#define BRACKWEN_FRONTEND_UNATTENDED_ANSWERING_UI_H_

#include <optional>
#include <string>
#include <vector>

#include "app/answers.h"
#include "query/given_names.h"
#include "ui/ui.h"

namespace brackwen {

class AnsweringUi : public Ui {
 public:
  // `front` shows messages and asks the questions; it must outlive this object. With `batch`,
  // `front` is only used to show things.
  AnsweringUi(Ui& front, bool batch) : front_(front), batch_(batch) {}

  // What the user answered at the front end during this run (not what was given in advance).
  const Answers& given() const { return given_; }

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
  // Unattended, nobody is asked: a note says where the password comes from instead.
  std::optional<std::string> AskPassword(const Subject& subject, std::string_view caption,
                                         std::string_view text) override;
  bool OpenDocument(const std::string& path) override;
  void ShowProgress(int step, long records, bool immediate) override;
  void ShowQueryPhase(QueryPhase phase) override;
  std::optional<DataSourceChoice> ChooseDataSource(
      const std::vector<DataSourceEntry>& known) override;
  // Ends the run when an unattended run lacked answers (status 1).
  void QuestionsDone() override;
  void Close() override;

 private:
  // An answer that an unattended run lacks.
  struct Missing {
    std::string option;                 // the option to add, quoted for the shell
    std::string purpose;                // what it gives: "the key of table visits"
    std::vector<ColumnRef> candidates;  // what the question offered
    bool offers_columns = true;         // false for a plain consent such as --overwrite
  };

  // Unattended: the line to go on with in place of an answer, one of `preferred_table` where the
  // list has one. A list without lines leaves no way on: the run ends naming what is missing.
  Choice Provisional(const Subject& subject, const std::string& preferred_table);
  // Shows every missing answer and throws FatalExit(1).
  [[noreturn]] void RefuseMissing(bool stopped_early);
  // Shows `text` and the candidates of `subject`, and throws FatalExit.
  [[noreturn]] void Refuse(std::string text, const Subject& subject);
  // Shows why the run cannot go on unattended and throws FatalExit.
  [[noreturn]] void Unanswered(const std::string& what, const std::string& option,
                               const Subject& subject);
  void Record(const Subject& subject, const std::vector<std::string>& lines, const Choice& choice);

  // Shows the held-back prompt of a list question, if any.
  void ShowPendingPrompt();
  // The front end's Tell, with every character that the texts could hide made visible
  // (VisibleLines): whatever came from outside and was not made visible where it was put in.
  void TellFront(const Subject& subject, std::string_view caption, std::string_view text,
                 Icon icon);

  // The prompt of a list question, held back until the list is known to need the user.
  struct Prompt {
    Subject subject;
    std::string caption;
    std::string text;
    Icon icon;
  };
  std::optional<Prompt> pending_prompt_;
  std::vector<Missing> missing_;
  // Attributes whose column is provisional; the target's, if it is among them.
  std::vector<std::string> guessed_attributes_;
  std::optional<std::string> guessed_target_;
  std::string main_table_;  // the main table as the questions named it
  Answers given_;
  Ui& front_;
  bool batch_;
};

}  // namespace brackwen

#endif  // BRACKWEN_FRONTEND_UNATTENDED_ANSWERING_UI_H_
