// The user-interface layer: every operation through which the import talks to its user.
//
// The logic never prints and never reads a terminal; it calls these operations, and a front end
// (terminal, unattended, desktop, or the scripted one of the tests) decides how they look.
// Every question and every message carries a Subject that says what it is about, so a front
// end can answer it from command-line options without reading its text. The layer is only the
// interface: the front ends that implement it live in src/frontend, and the test's scripted one
// in tests/.
#ifndef BRACKWEN_UI_UI_H_
#define BRACKWEN_UI_UI_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brackwen {

enum class Icon { kNone, kError, kWarning, kInformation };

// What a question is about.
enum class Topic {
  kOther,
  kDataFileExists,  // "Data file already exists\nContinue?"
  kErrorLimit,      // "Error message limit reached.\nDo you wish to continue?"
  kNamesFile,       // choosing the names file
  kDataSource,      // choosing the data source
  kColumnChoice,    // the column for `attribute`
  kStopSelecting,   // "Would you like to stop now?" after a cancelled column choice
  kKeyProposal,     // may `column` of `table` be its key, equal to the same-named main column
  kKeyColumn,       // the key column of `table`; `column` is the column that leads into it
  kEqualColumn,     // the column that key `column` of `table` must equal
  kSeeStatement,    // "Would you like to see or\nedit the SQL statement?"
  kEditStatement,   // the statement editor
  kPassword,        // the password, after a connection refused for want of the right one
  kPreview,         // "Preview the first 10 records?" before an interactive import, and
                    // whether to go on with the import after the preview
  kTable,           // the table whose columns a drafted names file describes
  kNumberedError,   // a numbered error of the names file or of a value (the "Error" box)
  kInterrupted,     // "Import interrupted": the run ends on an interrupt that the user gave
  kReplay,          // the command line that repeats the import (kept beside the window's box)
  kCancelled,       // "Import cancelled": the user gave up a choice the run cannot go without
  kEditAgain,       // the edited statement failed: show it in the editor again?
  kDiscardEdits,    // the editor is left with changes: throw them away?
  kStopImport,      // "Stop the import?" while it works (the desktop's close box)
};

// How far the statement of the extraction has got.
enum class QueryPhase {
  kNone,     // no statement is running
  kSent,     // the statement is with the data source, and no row has come yet
  kReading,  // rows are coming: the count, its rate and the time run from the first of them
};

// One column offered in a list, as the catalog names it.
struct ColumnRef {
  std::string table;
  std::string column;
  std::string type;  // its type as the data source names it, to show beside it; may be empty
  // The same column: the type only describes it.
  bool operator==(const ColumnRef& other) const {
    return table == other.table && column == other.column;
  }
};

struct Subject {
  Topic topic = Topic::kOther;
  // kColumnChoice, kStopSelecting; for kKeyProposal, kKeyColumn and kEqualColumn the attribute
  // whose column brought `table` into the statement.
  std::string attribute;
  std::string table;   // kKeyProposal, kKeyColumn, kEqualColumn
  std::string column;  // see Topic
  // kColumnChoice and the key questions: the table that holds the target attribute's column,
  // which the statement starts from; empty while the target attribute is mapped.
  std::string main_table;
  // For list questions: the columns behind the lines, in the same order as the lines.
  std::vector<ColumnRef> candidates;
};

// Outcome of a list question.
struct Choice {
  enum Kind { kChosen, kNoSelection, kCancelled };
  Kind kind = kCancelled;
  std::size_t index = 0;  // position of the chosen line when kind is kChosen
};

// A data source known to the driver manager.
struct DataSourceEntry {
  std::string name;         // the DSN
  std::string driver;       // its driver, as the driver manager names it (a name or a file)
  std::string description;  // what its settings say it is; empty when they say nothing
};

// The line that offers `entry` in a list: "name: description", or "name (driver)" without a
// description.
std::string DataSourceLine(const DataSourceEntry& entry);

// The data source as the user chose it. Only the data source layer turns it into a connection
// string (ConnectionStringOf); it may hold a password, which its holder wipes (WipeSecret) once
// the connection is made.
struct DataSourceChoice {
  enum Kind {
    kDsn,               // `text` is the name of a data source the driver manager knows
    kConnectionString,  // `text` is an ODBC connection string
    kSqliteFile,        // `text` is the path of an SQLite database file
    // The driver manager's own dialog chooses the data source and logs on, owned by the
    // platform's window `dialog_owner` (where the driver manager has one: Windows).
    kDriverDialog,
  };
  Kind kind = kConnectionString;
  std::string text;
  std::string password;  // typed apart from `text` (a password field); empty for none
  void* dialog_owner = nullptr;
  bool operator==(const DataSourceChoice&) const = default;
};

class Ui {
 public:
  virtual ~Ui() = default;

  // A Yes/No box. True only for an explicit Yes.
  virtual bool AskYesNo(const Subject& subject, std::string_view caption, std::string_view text,
                        Icon icon) = 0;

  // A box with an OK button; returns when the user has seen it.
  virtual void Tell(const Subject& subject, std::string_view caption, std::string_view text,
                    Icon icon) = 0;

  // One item of `lines` (not sorted, single selection) under `title`. The caller shows any
  // prompt first with Tell, under the same subject, and owns the loop around kNoSelection and
  // kCancelled.
  virtual Choice ChooseItem(const Subject& subject, std::string_view title,
                            const std::vector<std::string>& lines) = 0;

  // An editor on `text` holding at most `limit` characters. Nothing on Cancel.
  virtual std::optional<std::string> EditText(const Subject& subject, std::string_view title,
                                              std::string_view text, std::size_t limit) = 0;

  // The path of an existing file, or nothing when the user gives up. `filter_name` is shown,
  // `pattern` limits the list, and a name typed without an extension gets `default_extension`.
  virtual std::optional<std::string> ChooseFile(const Subject& subject,
                                                std::string_view filter_name,
                                                std::string_view pattern,
                                                std::string_view default_extension) = 0;

  // Opens a document with the desktop's opener (or shows it). False when it cannot be opened.
  virtual bool OpenDocument(const std::string& path) = 0;

  // The run's progress: the current step (0 to 4) and, from step 3 on, the records written.
  // `immediate` asks for the repaint at once rather than at the next chance.
  virtual void ShowProgress(int step, long records, bool immediate) = 0;

  // The statement of the extraction has reached `phase`. A front end shows a query that has
  // been sent as running, with the time since then ticking while it waits, and counts the rate
  // and the time of the rows from the first row (kReading). Any thread of the import may call
  // it; it returns at once.
  virtual void ShowQueryPhase(QueryPhase) {}

  // A password, read without showing it, after `text` (why it is needed) under `caption`.
  // Nothing when the user gives up or no one can be asked. The caller wipes the answer
  // (WipeSecret) once it has used it.
  virtual std::optional<std::string> AskPassword(const Subject& subject, std::string_view caption,
                                                 std::string_view text) = 0;

  // The data source, or nothing when the user cancels. The default offers `known` and a typed
  // connection string or an SQLite file through the operations above.
  virtual std::optional<DataSourceChoice> ChooseDataSource(
      const std::vector<DataSourceEntry>& known);

  // Every question that decides the statement has been asked, and nothing is written yet. A
  // front end that went on with provisional answers, because nobody could give them, ends the
  // run here (FatalExit) and names what is missing.
  virtual void QuestionsDone() {}

  // The import is over; the front end closes its window.
  virtual void Close() = 0;
};

}  // namespace brackwen

#endif  // BRACKWEN_UI_UI_H_
