// The command line: `brackwen [OPTIONS] [NAMES_FILE]`, shared by every front end.
#ifndef BRACKWEN_APP_OPTIONS_H_
#define BRACKWEN_APP_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "query/given_names.h"
#include "ui/ui.h"

namespace brackwen {

// What an unattended run says when no option names the names file, or the data source.
inline constexpr const char* NO_NAMES_FILE_TEXT =
    "No names file given.\nName it on the command line.";
inline constexpr const char* NO_DATA_SOURCE_TEXT =
    "No data source given.\nAdd --sqlite FILE, --dsn NAME or --connect STRING.";
// What an unattended --draft-names says when neither a table nor --sql names the columns.
inline constexpr const char* NO_TABLE_TEXT =
    "No table given.\nName it (or several, apart by commas) before the names file, or give "
    "--sql FILE.";
// What an unattended --draft-names says when its only operand, `names_file`, has no ".names":
// perhaps a table, and the names file left out.
std::string NoTableText(const std::string& names_file);
// The records that --preview shows when it is given no number, and that an interactive run
// offers to show before the import.
inline constexpr long PREVIEW_RECORDS = 10;

// The sizes of the desktop window can be multiplied by a factor in this range (--scale).
inline constexpr double MIN_SCALE = 0.5;
inline constexpr double MAX_SCALE = 4;

struct Options {
  bool help = false;
  bool version = false;
  bool check = false;                  // read the names file only
  bool batch = false;                  // never ask
  bool overwrite = false;              // Yes to "Data file already exists"
  bool continue_after_errors = false;  // Yes to "Error message limit reached"
  bool dry_run = false;                // print the final statement instead of running it
  std::optional<std::string> connect;  // an ODBC connection string
  std::optional<std::string> dsn;
  std::optional<std::string> sqlite;  // an SQLite database file
  std::vector<ColumnAnswer> maps;
  std::vector<JoinAnswer> joins;
  std::optional<std::string> sql_file;  // "-" for standard input
  std::optional<std::string> names_file;
  // --preview [N]: the first N records to standard output instead of the data file.
  std::optional<long> preview;
  // --draft-names: write names_file from the columns of `tables` (or of the --sql statement);
  // --target names the column of the target attribute.
  bool draft_names = false;
  std::vector<std::string> tables;
  std::optional<std::string> target;
  // --test-fraction F, --sample F, --seed N: the share of records held out for the test file,
  // the share of records kept at all, and the seed of the hash that decides both (SplitRule).
  std::optional<double> test_fraction;
  std::optional<double> sample;
  std::optional<std::uint64_t> seed;
  // The size of the desktop window and its dialogs, as a factor (brackwen-gui only).
  std::optional<double> scale;

  // The data source that --connect, --dsn or --sqlite names, if any.
  std::optional<DataSourceChoice> DataSource() const;
};

// Parses argv[1..argc-1]. On a usage error returns nothing and sets `error` to a one-line
// reason; the caller prints it with the usage text and exits with status 2.
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error);

// The usage text of --help: a line for each option of the table that ParseOptions reads.
std::string UsageText(const char* program);

}  // namespace brackwen

#endif  // BRACKWEN_APP_OPTIONS_H_
