#include "app/replay.h"

#include <cerrno>
#include <charconv>
#include <vector>

#include "app/run_import.h"
#include "datasource/connection_string.h"
#include "diag/shell_quote.h"
#include "platform/files.h"

namespace brackwen {
namespace {

// The name that --dsn NAME would turn into exactly `connection`.
std::optional<std::string> DsnOf(const std::string& connection) {
  constexpr std::string_view PREFIX = "DSN=";
  if (!connection.starts_with(PREFIX)) return std::nullopt;
  std::string name = connection.substr(PREFIX.size());
  if (DsnConnectionString(name) != connection) return std::nullopt;
  return name;
}

// The file that --sqlite FILE would turn into exactly `connection`.
std::optional<std::string> SqliteFileOf(const std::string& connection) {
  const std::string probe = SqliteConnectionString("\x01");
  const std::size_t at = probe.find('\x01');
  const std::string_view prefix = std::string_view(probe).substr(0, at);
  const std::string_view suffix = std::string_view(probe).substr(at + 1);
  if (connection.size() < prefix.size() + suffix.size() || !connection.starts_with(prefix) ||
      !connection.ends_with(suffix)) {
    return std::nullopt;
  }
  std::string file =
      connection.substr(prefix.size(), connection.size() - prefix.size() - suffix.size());
  if (file.empty() || SqliteConnectionString(file) != connection) return std::nullopt;
  return file;
}

// Writes the statement `text` as `stem` + ".sql", or where a file of that name holds another
// text (the user's, perhaps corrected), as the first free or same of `stem` + "-2.sql",
// "-3.sql" ...: a file is never replaced. 0 with its name in `file`, or the error number.
int KeepStatement(const std::string& stem, const std::string& text, std::string& file) {
  int error = EEXIST;
  for (int n = 1; n <= 100 && error == EEXIST; ++n) {
    file = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".sql";
    std::string there;
    if (PathExists(file)) {
      if (ReadWholeFile(file, there) == 0 && there == text) return 0;
      continue;
    }
    error = WriteNewFile(file, text);
  }
  return error;
}

// `value` as the shortest decimal text that reads back as the same number.
std::string Decimal(double value) {
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

std::string AbsoluteFrom(const std::string& path, const std::string& base) {
  return NormalPath(IsRelativePath(path) ? JoinPath(base, path) : path);
}

}  // namespace

ReplayCommand BuildReplayCommand(const ReplaySource& source) {
  return BuildReplayCommand(source, CommandShell());
}

ReplayCommand BuildReplayCommand(const ReplaySource& source, UserShell shell) {
  ReplayCommand command;
  std::vector<std::string> words{source.program};
  if (source.unattended) words.push_back("--batch");
  if (source.overwrite) words.push_back("--overwrite");
  if (source.answers.continue_after_errors) words.push_back("--continue-after-errors");
  if (source.test_fraction)
    words.insert(words.end(), {"--test-fraction", Decimal(*source.test_fraction)});
  if (source.sample) words.insert(words.end(), {"--sample", Decimal(*source.sample)});
  if (source.test_fraction || source.sample) {
    // Said even where it is the default, so that the line does not hang on a default.
    words.insert(words.end(), {"--seed", std::to_string(source.seed.value_or(1))});
  }

  // A password never goes on a command line, where others can read it.
  const std::string connection = RemovePasswords(source.connection);
  command.password_left_out = source.answers.password || HasPassword(source.connection);
  if (std::optional<std::string> dsn = DsnOf(connection)) {
    words.insert(words.end(), {"--dsn", *dsn});
  } else if (std::optional<std::string> file = SqliteFileOf(connection)) {
    words.insert(words.end(), {"--sqlite", *file});
  } else {
    words.insert(words.end(), {"--connect", connection});
  }

  if (source.sql_file) {
    // The statement runs as it stands: the answers that built it have no use beside it.
    words.insert(words.end(), {"--sql", *source.sql_file});
  } else {
    for (const ColumnAnswer& map : source.answers.maps) {
      words.insert(words.end(), {"--map", OptionName(map.attribute) + "=" + map.column_text});
    }
    for (const JoinAnswer& join : source.answers.joins) {
      words.insert(words.end(),
                   {"--join", ColumnOptionText(join.table, join.key) + "=" +
                                  ColumnOptionText(join.other_table, join.other_column)});
    }
  }
  words.push_back(source.names_file);

  PrintedCommand printed = QuoteCommand(words, shell);
  command.line = std::move(printed.line);
  command.problem = std::move(printed.problem);
  return command;
}

std::string ShownCommand(const ReplayCommand& command, std::string_view what) {
  if (command.problem.empty()) return command.line;
  return std::string(what) + " cannot be printed: " + command.problem + ".";
}

void ShowReplay(Ui& ui, const Options& options, const Answers& in_advance, const Answers& given,
                const std::string& program, const std::string& start_directory,
                bool after_failure) {
  std::optional<std::string> names = given.names_file ? given.names_file : options.names_file;
  std::optional<std::string> connection = given.connection;
  if (std::optional<DataSourceChoice> source = options.DataSource()) {
    connection = ConnectionStringOf(*source);
  }
  if (!names || !connection) return;  // no import could have run without them

  ReplaySource source{.program = program,
                      .names_file = AbsoluteFrom(*names, start_directory),
                      .connection = *connection,
                      .test_fraction = options.test_fraction,
                      .sample = options.sample,
                      .seed = options.seed};
  if (after_failure) {
    // The names file alone is not worth a command. That also leaves out a refusal to replace
    // the data file: the question comes right after the names file, and the run ends there.
    const bool answered = given.connection || !given.maps.empty() || !given.joins.empty() ||
                          given.sql_text || given.overwrite || given.continue_after_errors ||
                          given.stopped_at_error_limit;
    if (!answered) return;
    // What was not answered before the failure is asked again.
    source.unattended = false;
    source.overwrite = in_advance.overwrite || given.overwrite;
  }
  Answers& all = source.answers;
  all.continue_after_errors = in_advance.continue_after_errors || given.continue_after_errors;
  all.password = given.password;
  all.maps = in_advance.maps;
  all.maps.insert(all.maps.end(), given.maps.begin(), given.maps.end());
  all.joins = in_advance.joins;
  for (const JoinAnswer& join : given.joins) {
    if (!join.other_table.empty()) all.joins.push_back(join);
  }

  std::string note;
  const bool from_input = options.sql_file && *options.sql_file == "-";
  if (given.sql_text || (from_input && in_advance.sql_text)) {
    const std::string& text = given.sql_text ? *given.sql_text : *in_advance.sql_text;
    const std::string stem =
        JoinPath(FolderOf(source.names_file), NamesFileStem(source.names_file) + ".edited");
    std::string file;
    if (KeepStatement(stem, text, file) == 0) {
      source.sql_file = file;
      note = "The statement is kept in " + file +
             (after_failure ? ", where you can correct it.\n" : ".\n");
    } else {
      note = "The statement could not be saved in " + file +
             ", so this command runs the statement as it is built.\n";
    }
  } else if (options.sql_file) {
    source.sql_file = AbsoluteFrom(*options.sql_file, start_directory);
  }

  ReplayCommand command = BuildReplayCommand(source);
  std::string text;
  if (command.problem.empty()) {
    text = (after_failure ? "To run it again with the same answers:\n"
                          : "To repeat this import without a single question, run:\n") +
           command.line + "\n";
  } else {
    // A look-alike would run something else: better none, and why.
    text = ShownCommand(command, after_failure ? "The command that runs it again"
                                               : "The command that repeats this import") +
           "\n";
  }
  text += note;
  if (command.password_left_out && command.problem.empty()) text += PASSWORD_LEFT_OUT;
  if (after_failure && given.stopped_at_error_limit) {
    text += "Add --continue-after-errors to go on past the error limit.\n";
  }
  ui.Tell(Subject{.topic = Topic::kReplay}, after_failure ? "Run It Again" : "Repeat This Import",
          text, Icon::kInformation);
}

}  // namespace brackwen
