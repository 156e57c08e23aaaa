/*
 * Answers the questions of a run from the options in answers_ and passes those that no option
 * covers on to another front end, front_. The topic and names in a question's Subject decide which
 * option fits. With batch_ set, front_ is asked nothing and only shows messages; a choice, text or
 * file that no option supplies then ends the run. What the user answers is collected in given_, in
 * the same form as the options. The prompt of a list waits in pending_prompt_ until the list is
 * really shown, so other questions and messages bring it out first.
 */
#include "ui/answering_ui.h"

#include "diag/fatal.h"
#include "ui/visible_text.h"

namespace brackwen {
namespace {

std::string CandidateText(const std::vector<ColumnRef>& candidates) {
  if (candidates.empty()) return "There are no candidates.";
  std::string text = "The candidates are:";
  for (const ColumnRef& c : candidates) text += "\n  " + c.table + "." + c.column;
  return text;
}

// The line of `candidates` that `column_text` names: TABLE.COLUMN when such a column exists,
// else the whole text as a column name, which must then be unique.
std::optional<std::size_t> FindCandidate(const std::vector<ColumnRef>& candidates,
                                         const std::string& column_text) {
  // Splits at the first point, so `Visits.Ward` means column Ward of Visits. If no candidate fits,
  // the search goes on below, which lets a column whose own name holds a point be given by that
  // name alone.
  std::size_t point = column_text.find('.');
  if (point != std::string::npos) {
    std::string table = column_text.substr(0, point);
    std::string column = column_text.substr(point + 1);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (candidates[i].table == table && candidates[i].column == column) return i;
    }
  }
  // With Id in both Cases and Visits, `Id` gives nullopt and `Cases.Id` is needed. A name that is
  // not there gives nullopt too, so the caller's message covers both cases.
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].column == column_text) {
      if (found) return std::nullopt;  // the same name in several tables: ambiguous
      found = i;
    }
  }
  return found;
}

std::optional<std::size_t> FindColumn(const std::vector<ColumnRef>& candidates,
                                      const std::string& table, const std::string& column) {
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].table == table && candidates[i].column == column) return i;
  }
  return std::nullopt;
}

}  // namespace

// The first join for the table wins. The pointer leads into answers_.joins and is null when the
// table has none, which callers take to mean that the question is still open.
const JoinAnswer* AnsweringUi::JoinFor(const std::string& table) const {
  for (const JoinAnswer& join : answers_.joins) {
    if (join.table == table) return &join;
  }
  return nullptr;
}

// Does not return: it shows the message and then throws, so callers need no return after it. The
// candidates are added only when the question has some.
void AnsweringUi::Refuse(std::string text, const Subject& subject) {
  if (!subject.candidates.empty()) text += "\n" + CandidateText(subject.candidates);
  // The names in it come from the names file and the database.
  front_.Tell("Unattended Run", VisibleLines(text), Icon::kError);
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
      // Only a set option answers here; an unset one leaves the question to the code after the
      // switch.
      if (answers_.overwrite) return true;
      break;
    case Topic::kErrorLimit:
      if (answers_.continue_after_errors) return true;
      break;
    case Topic::kKeyProposal:
      // A given join settles each proposal for its table, also when the user is present. With
      // --join O.Id=M.Id, a proposal of Code gets No and the later one of Id gets Yes. The size is
      // tested first because the other tests index both candidates.
      if (const JoinAnswer* join = JoinFor(subject.table)) {
        // candidates: the main table's column, then the proposed key of this table.
        return subject.candidates.size() == 2 && subject.candidates[1].column == join->key &&
               subject.candidates[0].table == join->other_table &&
               subject.candidates[0].column == join->other_column;
      }
      break;
    case Topic::kSeeStatement:
      // Yes is needed for the given statement to be used at all: it makes the caller open the
      // editor, and EditText then hands the text back.
      if (answers_.sql_text) return true;
      break;
    default:
      break;
  }
  if (batch_) {
    // Unattended, a question without an answer is answered No, and the user is shown both.
    bool stops = subject.topic == Topic::kDataFileExists || subject.topic == Topic::kErrorLimit;
    std::string note = "Answered No (unattended run).";
    if (subject.topic == Topic::kDataFileExists)
      note = "Answered No: add --overwrite to replace it.";
    if (subject.topic == Topic::kErrorLimit) {
      note = "Answered No: add --continue-after-errors to go on.";
    }
    if (stops || subject.topic == Topic::kStopSelecting) {
      front_.Tell(caption, std::string(text) + "\n" + note, icon);
    }
    return subject.topic == Topic::kStopSelecting;
  }
  bool yes = front_.AskYesNo(subject, caption, text, icon);
  if (subject.topic == Topic::kDataFileExists) given_.overwrite = yes;
  if (subject.topic == Topic::kErrorLimit) given_.continue_after_errors = yes;
  // Only an accepted proposal is a join. After a No, the key is settled by later questions, which
  // are recorded on their own.
  if (subject.topic == Topic::kKeyProposal && yes && subject.candidates.size() == 2) {
    given_.joins.push_back({subject.table, subject.candidates[1].column,
                            subject.candidates[0].table, subject.candidates[0].column});
  }
  return yes;
}

void AnsweringUi::Tell(std::string_view caption, std::string_view text, Icon icon) {
  // Also keeps an earlier held prompt from being overwritten when a second one arrives.
  ShowPendingPrompt();
  // The prompt of a list question is held back until the list is known to need the user.
  if (caption == "User Input Needed" && icon == Icon::kWarning) {
    pending_prompt_ = std::string(text);
    return;
  }
  front_.Tell(caption, text, icon);
}

Choice AnsweringUi::ChooseItem(const Subject& subject, std::string_view title,
                               const std::vector<std::string>& lines) {
  // An answer given in advance needs no prompt; nor does a refusal, which says what is asked.
  std::optional<std::string> prompt = std::move(pending_prompt_);
  // Moving from an optional leaves it engaged, so without this reset ShowPendingPrompt would later
  // show a leftover prompt.
  pending_prompt_.reset();
  switch (subject.topic) {
    case Topic::kColumnChoice:
      for (const ColumnAnswer& map : answers_.maps) {
        if (map.attribute != subject.attribute) continue;
        // The first --map for the attribute decides. If it fits no single candidate the run ends,
        // even with a user present, instead of falling back to the list.
        if (auto at = FindCandidate(subject.candidates, map.column_text)) {
          return {Choice::kChosen, *at};
        }
        Refuse("--map " + map.attribute + "=" + map.column_text +
                   " names no single column that attribute `" + subject.attribute + "' can take.",
               subject);
      }
      if (batch_) {
        Unanswered("No column chosen for attribute `" + subject.attribute + "'.",
                   "--map " + subject.attribute + "=COLUMN", subject);
      }
      break;
    case Topic::kKeyColumn:
    case Topic::kEqualColumn:
      // One join answers two questions in turn. For --join Visits.CaseId=Cases.Id, the key list
      // VisitId, CaseId gives index 1, and the equality list Id, Outcome gives index 0. A side
      // that is not offered ends the run.
      if (const JoinAnswer* join = JoinFor(subject.table)) {
        std::optional<std::size_t> at =
            subject.topic == Topic::kKeyColumn
                ? FindColumn(subject.candidates, subject.table, join->key)
                : FindColumn(subject.candidates, join->other_table, join->other_column);
        if (at) return {Choice::kChosen, *at};
        const bool key = subject.topic == Topic::kKeyColumn;
        Refuse("--join " + join->table + "." + join->key + "=" + join->other_table + "." +
                   join->other_column + ": " +
                   (key ? join->table + "." + join->key +
                              " is not among the columns offered as "
                              "the key of " +
                              subject.table
                        : join->other_table + "." + join->other_column +
                              " is not among the columns offered to equal " + subject.table + "." +
                              subject.column) +
                   ".",
               subject);
      }
      if (batch_) {
        Unanswered("No key column given to join table " + subject.table + ".",
                   "--join " + subject.table + ".KEY=OTHER.COLUMN", subject);
      }
      break;
    default:
      if (batch_) Unanswered(std::string(title) + ": a choice is needed.", "an answer", subject);
      break;
  }
  // From here on the user is needed, so the held prompt goes out just before its list.
  if (prompt) front_.Tell("User Input Needed", *prompt, Icon::kWarning);
  Choice choice = front_.ChooseItem(subject, title, lines);
  Record(subject, lines, choice);
  return choice;
}

void AnsweringUi::Record(const Subject& subject, const std::vector<std::string>&,
                         const Choice& choice) {
  if (choice.kind != Choice::kChosen || choice.index >= subject.candidates.size()) return;
  const ColumnRef& chosen = subject.candidates[choice.index];
  if (subject.topic == Topic::kColumnChoice) {
    // Stored with its table, so that FindCandidate can resolve it even when several tables have a
    // column of that name.
    given_.maps.push_back({subject.attribute, chosen.table + "." + chosen.column});
  } else if (subject.topic == Topic::kKeyColumn) {
    // Only half a join is known yet. Picking CaseId stores {Visits, CaseId, "", ""}; picking Id of
    // Cases next completes it to {Visits, CaseId, Cases, Id}. The empty other_table marks the
    // entry still to be filled, so finished joins are left alone.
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
  // The given text takes the place of the composed statement in `text`, and front_ never opens its
  // editor.
  if (subject.topic == Topic::kEditStatement && answers_.sql_text) return answers_.sql_text;
  if (batch_) Unanswered(std::string(title) + ": an edited text is needed.", "--sql FILE", subject);
  std::optional<std::string> edited = front_.EditText(subject, title, text, limit);
  // Leaving the editor without a text records nothing.
  if (subject.topic == Topic::kEditStatement && edited) given_.sql_text = edited;
  return edited;
}

std::optional<std::string> AnsweringUi::ChooseFile(const Subject& subject,
                                                   std::string_view filter_name,
                                                   std::string_view pattern,
                                                   std::string_view default_extension) {
  ShowPendingPrompt();
  if (subject.topic == Topic::kNamesFile && answers_.names_file) return answers_.names_file;
  if (batch_) {
    // The names file has its own message because it is named directly on the command line, not
    // through an option that Unanswered could suggest.
    if (subject.topic == Topic::kNamesFile) {
      front_.Tell("Unattended Run", "No names file given.\nName it on the command line.",
                  Icon::kError);
      throw FatalExit(1);
    }
    Unanswered(std::string(filter_name) + ": a file is needed.", "an answer", subject);
  }
  std::optional<std::string> file =
      front_.ChooseFile(subject, filter_name, pattern, default_extension);
  if (subject.topic == Topic::kNamesFile) given_.names_file = file;
  return file;
}

bool AnsweringUi::OpenDocument(const std::string& path) { return front_.OpenDocument(path); }

void AnsweringUi::ShowProgress(int step, long records, bool immediate) {
  ShowPendingPrompt();
  front_.ShowProgress(step, records, immediate);
}

std::optional<std::string> AnsweringUi::ChooseDataSource(
    const std::vector<DataSourceEntry>& known) {
  ShowPendingPrompt();
  // No option is looked up here, so an unattended run that gets this far always ends.
  if (batch_) {
    front_.Tell("Unattended Run",
                "No data source given.\nAdd --sqlite FILE, --dsn NAME or --connect STRING.",
                Icon::kError);
    throw FatalExit(1);
  }
  given_.connection = front_.ChooseDataSource(known);
  return given_.connection;
}

void AnsweringUi::Close() {
  // A prompt still held would otherwise be lost with the front end.
  ShowPendingPrompt();
  front_.Close();
}

void AnsweringUi::ShowPendingPrompt() {
  if (!pending_prompt_) return;
  std::string prompt = std::move(*pending_prompt_);
  // Cleared before the call, so the prompt cannot appear twice. It goes to front_ directly, since
  // this class's own Tell would only hold it back again.
  pending_prompt_.reset();
  front_.Tell("User Input Needed", prompt, Icon::kWarning);
}

}  // namespace brackwen
