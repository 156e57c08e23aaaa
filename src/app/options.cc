#include "app/options.h"

#include <string_view>

namespace brackwen {
namespace {

bool SplitAt(std::string_view text, char separator, std::string& left, std::string& right) {
  std::size_t at = text.find(separator);
  if (at == std::string_view::npos || at == 0 || at + 1 == text.size()) return false;
  left = text.substr(0, at);
  right = text.substr(at + 1);
  return true;
}

}  // namespace

std::optional<DataSourceChoice> Options::DataSource() const {
  if (connect)
    return DataSourceChoice{.kind = DataSourceChoice::kConnectionString, .text = *connect};
  if (dsn) return DataSourceChoice{.kind = DataSourceChoice::kDsn, .text = *dsn};
  if (sqlite) return DataSourceChoice{.kind = DataSourceChoice::kSqliteFile, .text = *sqlite};
  return std::nullopt;
}

std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error) {
  Options options;
  int sources = 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string value;
    // Options that take a value accept both "--opt VALUE" and "--opt=VALUE".
    auto takes_value = [&](std::string_view name) {
      if (arg == name) {
        if (i + 1 >= argc) {
          error = std::string(name) + " needs a value";
          return false;
        }
        value = argv[++i];
        return true;
      }
      if (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
          arg[name.size()] == '=') {
        value = arg.substr(name.size() + 1);
        return true;
      }
      return false;
    };
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--check") {
      options.check = true;
    } else if (arg == "--batch") {
      options.batch = true;
    } else if (arg == "--overwrite") {
      options.overwrite = true;
    } else if (arg == "--continue-after-errors") {
      options.continue_after_errors = true;
    } else if (arg == "--dry-run") {
      options.dry_run = true;
    } else if (takes_value("--connect")) {
      options.connect = value;
      ++sources;
    } else if (takes_value("--dsn")) {
      options.dsn = value;
      ++sources;
    } else if (takes_value("--sqlite")) {
      options.sqlite = value;
      ++sources;
    } else if (takes_value("--map")) {
      ColumnAnswer answer;
      if (!SplitAt(value, '=', answer.attribute, answer.column_text)) {
        error = "--map needs ATTRIBUTE=COLUMN or ATTRIBUTE=TABLE.COLUMN, not `" + value + "'";
        return std::nullopt;
      }
      options.maps.push_back(answer);
    } else if (takes_value("--join")) {
      JoinAnswer answer;
      std::string left, right;
      if (!SplitAt(value, '=', left, right) || !SplitAt(left, '.', answer.table, answer.key) ||
          !SplitAt(right, '.', answer.other_table, answer.other_column)) {
        error = "--join needs TABLE.KEY=OTHER.COLUMN, not `" + value + "'";
        return std::nullopt;
      }
      options.joins.push_back(answer);
    } else if (takes_value("--sql")) {
      options.sql_file = value;
    } else if (!error.empty()) {
      return std::nullopt;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + std::string(arg);
      return std::nullopt;
    } else if (options.names_file) {
      error = "only one names file can be given";
      return std::nullopt;
    } else {
      options.names_file = std::string(arg);
    }
    if (!error.empty()) return std::nullopt;
  }
  if (sources > 1) {
    error = "give only one of --connect, --dsn and --sqlite";
    return std::nullopt;
  }
  if (options.sql_file && (!options.maps.empty() || !options.joins.empty())) {
    error = "--sql runs its statement as it stands, so --map and --join cannot go with it";
    return std::nullopt;
  }
  return options;
}

std::string UsageText(const char* program) {
  return std::string("Usage: ") + program + " [OPTIONS] [NAMES_FILE]\n" +
         R"(Imports the rows of an ODBC data source into the data file beside NAMES_FILE.

  --sqlite FILE            read from an SQLite database file
  --dsn NAME               read from the ODBC data source NAME
  --connect STRING         read from the data source that an ODBC connection string names
  --check                  only read the names file and summarise it
  --dry-run                print the final SELECT statement instead of running it
  --batch                  never ask; a question no option answers ends the run
  --overwrite              replace an existing data file
  --continue-after-errors  go on after ten errors in the data
  --map ATTR=COLUMN        take ATTR from COLUMN (or TABLE.COLUMN)
  --join TABLE.KEY=OTHER.COLUMN
                           join TABLE where its KEY equals OTHER.COLUMN
  --sql FILE               run the statement in FILE ("-": standard input) as it
                           stands, instead of mapping columns and building one
  --help, --version

Keep the password out of --connect: give it in BRACKWEN_PASSWORD, or type it when asked.

Exit status: 0 after a complete import, 1 after a failure, refusal or cancellation,
2 for a usage error.
)";
}

}  // namespace brackwen
