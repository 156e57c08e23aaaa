#include "frontend/unattended/answering_ui.h"

#include <algorithm>

#include "app/options.h"
#include "datasource/connection_string.h"
#include "diag/fatal.h"
#include "diag/shell_quote.h"
#include "diag/visible_text.h"
#include "platform/platform.h"

namespace brackwen {
namespace {

// A column as TABLE.COLUMN in a message, each name made visible.
std::string ColumnText(const ColumnRef& column) {
  return VisibleText(column.table) + "." + VisibleText(column.column);
}

std::string CandidateText(const std::vector<ColumnRef>& candidates) {
  if (candidates.empty()) return "There are no candidates.";
  std::string text = "The candidates are:";
  for (const ColumnRef& c : candidates) text += "\n  " + ColumnText(c);
  return text;
}

// The candidates on one line, each table named once before its run of columns:
// "customers: name, city; orders: note".
std::string CompactCandidates(const std::vector<ColumnRef>& candidates) {
  std::string text;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i == 0 || candidates[i].table != candidates[i - 1].table) {
      text += (i == 0 ? "" : "; ") + VisibleText(candidates[i].table) + ": ";
    } else {
      text += ", ";
    }
    text += VisibleText(candidates[i].column);
  }
  return text;
}

// The questions whose prompt comes first, in a box of its own.
bool IsListQuestion(Topic topic) {
  return topic == Topic::kColumnChoice || topic == Topic::kKeyColumn ||
         topic == Topic::kEqualColumn;
}

}  // namespace

Choice AnsweringUi::Provisional(const Subject& subject, const std::string& preferred_table) {
  if (subject.candidates.empty()) RefuseMissing(true);
  for (std::size_t i = 0; i < subject.candidates.size(); ++i) {
    if (subject.candidates[i].table == preferred_table) return {Choice::kChosen, i};
  }
  return {Choice::kChosen, 0};
}

void AnsweringUi::RefuseMissing(bool stopped_early) {
  std::string text = "The import needs answers that no option gives. Add:";
  for (std::size_t i = 0; i < missing_.size(); ++i) {
    const Missing& m = missing_[i];
    text += "\n  " + m.option + "\n      " + m.purpose;
    if (!m.offers_columns) {
      // nothing to choose from
    } else if (m.candidates.empty()) {
      text += ", but none is offered";
    } else if (i > 0 && m.candidates == missing_[i - 1].candidates) {
      text += ", one of the same";  // attributes that match nothing are offered every column
    } else {
      text += ", one of " + CompactCandidates(m.candidates);
    }
  }
  text += "\n";
  if (stopped_early) {
    text += "The run could not go on past the last question, so more may be needed.\n";
  } else if (guessed_target_) {
    text += "Which tables need a --join depends on the column of the target attribute `" +
            VisibleText(*guessed_target_) + "': run again with its --map to find out.\n";
  } else if (!guessed_attributes_.empty()) {
    text += "A column chosen outside table " + VisibleText(main_table_) +
            " may need a --join for its table as well.\n";
  }
  text.pop_back();
  TellFront(Subject{}, "Unattended Run", text, Icon::kError);
  throw FatalExit(1);
}

void AnsweringUi::QuestionsDone() {
  ShowPendingPrompt();
  if (!missing_.empty()) RefuseMissing(false);
}

void AnsweringUi::Refuse(std::string text, const Subject& subject) {
  if (!subject.candidates.empty()) text += "\n" + CandidateText(subject.candidates);
  TellFront(Subject{}, "Unattended Run", text, Icon::kError);
  throw FatalExit(1);
}

void AnsweringUi::Unanswered(const std::string& what, const std::string& option,
                             const Subject& subject) {
  Refuse(what + "\nAdd " + option + " to answer it.", subject);
}

bool AnsweringUi::AskYesNo(const Subject& subject, std::string_view caption, std::string_view text,
                           Icon icon) {
  ShowPendingPrompt();
  switch (subject.topic) {
    case Topic::kDataFileExists:
      // --overwrite is never asked; unattended, a missing one is named with the rest.
      if (batch_) {
        // Nothing is written before the extraction, so the run goes on to find what else it
        // lacks, and names this with the rest.
        // The data file and the test file are asked about one after the other: one
        // --overwrite answers both.
        const bool test_file = text.starts_with("Test file");
        if (!missing_.empty() && missing_.back().option == "--overwrite") {
          missing_.back().purpose = "the consent to replace the data file and the test file";
        } else {
          missing_.push_back({"--overwrite",
                              test_file ? "the consent to replace the test file that exists"
                                        : "the consent to replace the data file that exists",
                              {},
                              /*offers_columns=*/false});
        }
        return true;
      }
      break;
    default:
      break;
  }
  if (batch_) {
    // Unattended, a question without an answer is answered No, and the user is shown both.
    bool stops = subject.topic == Topic::kErrorLimit;
    std::string note = "Answered No (unattended run).";
    if (subject.topic == Topic::kErrorLimit) {
      note = "Answered No: add --continue-after-errors to go on.";
    }
    if (stops || subject.topic == Topic::kStopSelecting) {
      TellFront(subject, caption, std::string(text) + "\n" + note, icon);
    }
    return subject.topic == Topic::kStopSelecting;
  }
  bool yes = front_.AskYesNo(subject, VisibleLines(caption), VisibleLines(text), icon);
  if (subject.topic == Topic::kDataFileExists) given_.overwrite = yes;
  if (subject.topic == Topic::kErrorLimit) {
    given_.continue_after_errors = yes;
    given_.stopped_at_error_limit = !yes;
  }
  if (subject.topic == Topic::kKeyProposal && yes && subject.candidates.size() == 2) {
    given_.joins.push_back({subject.table, subject.candidates[1].column,
                            subject.candidates[0].table, subject.candidates[0].column});
  }
  return yes;
}

void AnsweringUi::Tell(const Subject& subject, std::string_view caption, std::string_view text,
                       Icon icon) {
  ShowPendingPrompt();
  // The prompt of a list question is held back until the list is known to need the user.
  if (IsListQuestion(subject.topic)) {
    pending_prompt_ = Prompt{subject, std::string(caption), std::string(text), icon};
    return;
  }
  TellFront(subject, caption, text, icon);
}

Choice AnsweringUi::ChooseItem(const Subject& subject, std::string_view title,
                               const std::vector<std::string>& lines) {
  // An answer given in advance needs no prompt; nor does a refusal, which says what is asked.
  std::optional<Prompt> prompt = std::move(pending_prompt_);
  pending_prompt_.reset();
  switch (subject.topic) {
    case Topic::kColumnChoice:
      // A --map never comes here: the mapping takes it before it would ask.
      if (batch_) {
        missing_.push_back({MapOption({subject.attribute, "COLUMN"}),
                            "the column of attribute `" + VisibleText(subject.attribute) + "'",
                            subject.candidates});
        guessed_attributes_.push_back(subject.attribute);
        if (subject.main_table.empty()) {
          guessed_target_ = subject.attribute;
        } else {
          main_table_ = subject.main_table;
        }
        return Provisional(subject, subject.main_table);
      }
      break;
    case Topic::kKeyColumn:
    case Topic::kEqualColumn:
      if (batch_) {
        // The equality question belongs to the same --join as the key question before it. A
        // join that a provisional column brought in may not be needed at all, so it is left out.
        const bool guessed =
            guessed_target_ || std::find(guessed_attributes_.begin(), guessed_attributes_.end(),
                                         subject.attribute) != guessed_attributes_.end();
        if (subject.topic == Topic::kKeyColumn && !guessed) {
          missing_.push_back(
              {CommandText({"--join", OptionName(subject.table) + ".KEY=OTHER.COLUMN"}),
               "the key of table " + VisibleText(subject.table), subject.candidates});
        }
        return Provisional(subject, subject.main_table);
      }
      break;
    default:
      if (batch_) Unanswered(std::string(title) + ": a choice is needed.", "an answer", subject);
      break;
  }
  if (prompt) TellFront(prompt->subject, prompt->caption, prompt->text, prompt->icon);
  std::vector<std::string> shown;
  shown.reserve(lines.size());
  for (const std::string& line : lines) shown.push_back(VisibleText(line));
  Choice choice = front_.ChooseItem(subject, VisibleLines(title), shown);
  Record(subject, lines, choice);
  return choice;
}

void AnsweringUi::Record(const Subject& subject, const std::vector<std::string>&,
                         const Choice& choice) {
  if (choice.kind != Choice::kChosen || choice.index >= subject.candidates.size()) return;
  const ColumnRef& chosen = subject.candidates[choice.index];
  if (subject.topic == Topic::kColumnChoice) {
    given_.maps.push_back({subject.attribute, ColumnOptionText(chosen.table, chosen.column)});
  } else if (subject.topic == Topic::kKeyColumn) {
    given_.joins.push_back({subject.table, chosen.column, "", ""});
  } else if (subject.topic == Topic::kEqualColumn) {
    for (JoinAnswer& join : given_.joins) {
      if (join.table == subject.table && join.other_table.empty()) {
        join.other_table = chosen.table;
        join.other_column = chosen.column;
      }
    }
  }
}

std::optional<std::string> AnsweringUi::EditText(const Subject& subject, std::string_view title,
                                                 std::string_view text, std::size_t limit) {
  ShowPendingPrompt();
  if (batch_) Unanswered(std::string(title) + ": an edited text is needed.", "--sql FILE", subject);
  std::optional<std::string> edited = front_.EditText(subject, title, text, limit);
  // A statement opened only to be looked at is still the one the answers build.
  if (subject.topic == Topic::kEditStatement && edited && *edited != text) given_.sql_text = edited;
  return edited;
}

std::optional<std::string> AnsweringUi::ChooseFile(const Subject& subject,
                                                   std::string_view filter_name,
                                                   std::string_view pattern,
                                                   std::string_view default_extension) {
  ShowPendingPrompt();
  if (batch_) {
    if (subject.topic == Topic::kNamesFile) {
      TellFront(Subject{}, "Unattended Run", NO_NAMES_FILE_TEXT, Icon::kError);
      throw FatalExit(1);
    }
    Unanswered(std::string(filter_name) + ": a file is needed.", "an answer", subject);
  }
  std::optional<std::string> file =
      front_.ChooseFile(subject, filter_name, pattern, default_extension);
  if (subject.topic == Topic::kNamesFile) given_.names_file = file;
  return file;
}

std::optional<std::string> AnsweringUi::AskPassword(const Subject& subject,
                                                    std::string_view caption,
                                                    std::string_view text) {
  ShowPendingPrompt();
  if (batch_) {
    TellFront(Subject{}, "Unattended Run",
              "An unattended run asks for no password: it takes one from BRACKWEN_PASSWORD.",
              Icon::kInformation);
    return std::nullopt;
  }
  std::optional<std::string> password = front_.AskPassword(subject, caption, text);
  if (password) given_.password = true;
  return password;
}

bool AnsweringUi::OpenDocument(const std::string& path) { return front_.OpenDocument(path); }

void AnsweringUi::ShowProgress(int step, long records, bool immediate) {
  ShowPendingPrompt();
  front_.ShowProgress(step, records, immediate);
}

void AnsweringUi::ShowQueryPhase(QueryPhase phase) { front_.ShowQueryPhase(phase); }

std::optional<DataSourceChoice> AnsweringUi::ChooseDataSource(
    const std::vector<DataSourceEntry>& known) {
  ShowPendingPrompt();
  if (batch_) {
    TellFront(Subject{}, "Unattended Run", NO_DATA_SOURCE_TEXT, Icon::kError);
    throw FatalExit(1);
  }
  std::optional<DataSourceChoice> chosen = front_.ChooseDataSource(known);
  // The driver manager's dialog tells nobody what it chose.
  if (!chosen || chosen->kind == DataSourceChoice::kDriverDialog) {
    given_.connection.reset();
    return chosen;
  }
  // A password typed with the connection string is passed on but not kept.
  std::string connection = ConnectionStringOf(*chosen);
  if (HasPassword(connection)) {
    given_.connection = RemovePasswords(connection);
    given_.password = true;
  } else {
    given_.connection = connection;
  }
  WipeSecret(connection);
  return chosen;
}

void AnsweringUi::Close() {
  ShowPendingPrompt();
  front_.Close();
}

void AnsweringUi::TellFront(const Subject& subject, std::string_view caption, std::string_view text,
                            Icon icon) {
  front_.Tell(subject, VisibleLines(caption), VisibleLines(text), icon);
}

void AnsweringUi::ShowPendingPrompt() {
  if (!pending_prompt_) return;
  Prompt prompt = std::move(*pending_prompt_);
  pending_prompt_.reset();
  TellFront(prompt.subject, prompt.caption, prompt.text, prompt.icon);
}

}  // namespace brackwen
