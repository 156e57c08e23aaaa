#include "app/replay.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "datasource/connection_string.h"

namespace brackwen {
namespace {

namespace fs = std::filesystem;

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

std::string AbsoluteFrom(const std::string& path, const std::string& base) {
  fs::path p(path);
  if (p.is_relative()) p = fs::path(base) / p;
  return p.lexically_normal().string();
}

// The stem that the import gave the names file: its name without a trailing ".names".
std::string StemOf(const fs::path& names_file) {
  std::string name = names_file.filename().string();
  constexpr std::string_view EXTENSION = ".names";
  if (name.ends_with(EXTENSION)) name.resize(name.size() - EXTENSION.size());
  return name;
}

}  // namespace

ReplayCommand BuildReplayCommand(const ReplaySource& source) {
  ReplayCommand command;
  std::vector<std::string> words{source.program, "--batch", "--overwrite"};
  if (source.answers.continue_after_errors) words.push_back("--continue-after-errors");

  const std::string shown = HidePasswords(source.connection);
  command.password_left_out = shown != source.connection;
  if (std::optional<std::string> dsn = DsnOf(source.connection)) {
    words.insert(words.end(), {"--dsn", *dsn});
  } else if (std::optional<std::string> file = SqliteFileOf(source.connection)) {
    words.insert(words.end(), {"--sqlite", *file});
  } else {
    words.insert(words.end(), {"--connect", shown});
  }

  if (source.sql_file) {
    // The statement runs as it stands: the answers that built it have no use beside it.
    words.insert(words.end(), {"--sql", *source.sql_file});
  } else {
    for (const ColumnAnswer& map : source.answers.maps) {
      words.insert(words.end(), {"--map", map.attribute + "=" + map.column_text});
    }
    for (const JoinAnswer& join : source.answers.joins) {
      words.insert(words.end(), {"--join", join.table + "." + join.key + "=" + join.other_table +
                                               "." + join.other_column});
    }
  }
  words.push_back(source.names_file);

  for (const std::string& word : words) {
    if (!command.line.empty()) command.line += ' ';
    command.line += ShellQuote(word);
  }
  return command;
}

void ShowReplay(Ui& ui, const Options& options, const Answers& in_advance, const Answers& given,
                const std::string& program, const std::string& start_directory) {
  std::optional<std::string> names = given.names_file ? given.names_file : options.names_file;
  std::optional<std::string> connection = options.Connection();
  if (!connection) connection = given.connection;
  if (!names || !connection) return;  // no import could have run without them

  ReplaySource source{.program = program,
                      .names_file = AbsoluteFrom(*names, start_directory),
                      .connection = *connection};
  Answers& all = source.answers;
  all.continue_after_errors = in_advance.continue_after_errors || given.continue_after_errors;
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
    fs::path names_path(source.names_file);
    fs::path file = names_path.parent_path() / (StemOf(names_path) + ".edited.sql");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) {
      source.sql_file = file.string();
      note = "The statement is kept in " + file.string() + ".\n";
    } else {
      note = "The statement could not be saved in " + file.string() +
             ", so this command runs the statement as it is built.\n";
    }
  } else if (options.sql_file) {
    source.sql_file = AbsoluteFrom(*options.sql_file, start_directory);
  }

  ReplayCommand command = BuildReplayCommand(source);
  std::string text =
      "To repeat this import without a single question, run:\n" + command.line + "\n" + note;
  if (command.password_left_out) {
    text +=
        "The password was left out and stands as ***: put it in its place, or keep it in the "
        "data source's entry in odbc.ini and name the data source with --dsn.\n";
  }
  ui.Tell("Repeat This Import", text, Icon::kInformation);
}

}  // namespace brackwen
