#include "app/options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "datasource/connection_string.h"
#include "diag/visible_text.h"
#include "platform/files.h"

namespace brackwen {
namespace {

// Splits `text` at the first `separator` that no backslash escapes (FindUnescaped); both sides
// stay as written.
bool SplitAt(std::string_view text, char separator, std::string& left, std::string& right) {
  std::size_t at = FindUnescaped(text, separator);
  if (at == std::string_view::npos || at == 0 || at + 1 == text.size()) return false;
  left = text.substr(0, at);
  right = text.substr(at + 1);
  return true;
}

bool IsDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The options so far, how many of them named a data source, and the arguments that are no
// option, in their order.
struct Parsed {
  Options options;
  int sources = 0;
  std::vector<std::string> operands;
  // The argument after a --preview without a number, which is no value of it.
  std::optional<std::string> after_preview;
};

bool TakeMap(Parsed& parsed, const std::string& value, std::string& error) {
  ColumnAnswer answer;
  if (!SplitAt(value, '=', answer.attribute, answer.column_text)) {
    error =
        "--map needs ATTRIBUTE=COLUMN or ATTRIBUTE=TABLE.COLUMN, not `" + VisibleText(value) + "'";
    return false;
  }
  answer.attribute = UnescapeOptionName(answer.attribute);
  parsed.options.maps.push_back(answer);
  return true;
}

// --preview [N]: N from 0 on; no number (an empty value) means PREVIEW_RECORDS.
bool TakePreview(Parsed& parsed, const std::string& value, std::string& error) {
  long records = PREVIEW_RECORDS;
  if (!value.empty()) {
    errno = 0;
    char* end = nullptr;
    records = std::strtol(value.c_str(), &end, 10);
    if (!IsDigits(value) || *end != '\0' || errno == ERANGE) {
      error = "--preview takes the number of records to show, not `" + VisibleText(value) + "'";
      return false;
    }
  }
  parsed.options.preview = records;
  return true;
}

bool TakeJoin(Parsed& parsed, const std::string& value, std::string& error) {
  JoinAnswer answer;
  std::string left, right;
  if (!SplitAt(value, '=', left, right) || !SplitAt(left, '.', answer.table, answer.key) ||
      !SplitAt(right, '.', answer.other_table, answer.other_column)) {
    error = "--join needs TABLE.KEY=OTHER.COLUMN, not `" + VisibleText(value) + "'";
    return false;
  }
  for (std::string* name : {&answer.table, &answer.key, &answer.other_table, &answer.other_column})
    *name = UnescapeOptionName(*name);
  parsed.options.joins.push_back(answer);
  return true;
}

bool TakeScale(Parsed& parsed, const std::string& value, std::string& error) {
  char* end = nullptr;
  const double scale = std::strtod(value.c_str(), &end);
  if (value.empty() || *end != '\0' || !(scale >= MIN_SCALE && scale <= MAX_SCALE)) {
    error = "--scale needs a number from 0.5 to 4, not `" + VisibleText(value) + "'";
    return false;
  }
  parsed.options.scale = scale;
  return true;
}

// A fraction as the split options take it: a decimal number (read as in any locale), in
// (0, 1), or in (0, 1] where `one_allowed`.
std::optional<double> Fraction(const std::string& value, bool one_allowed) {
  if (value.empty() || value.find_first_not_of("0123456789.eE+-") != std::string::npos) {
    return std::nullopt;
  }
  double f = 0;
  const char* end = value.data() + value.size();
  const std::from_chars_result read = std::from_chars(value.data(), end, f);
  if (read.ec != std::errc() || read.ptr != end) return std::nullopt;
  if (!(f > 0 && (f < 1 || (one_allowed && f == 1)))) return std::nullopt;
  return f;
}

bool TakeTestFraction(Parsed& parsed, const std::string& value, std::string& error) {
  parsed.options.test_fraction = Fraction(value, /*one_allowed=*/false);
  if (!parsed.options.test_fraction) {
    error = "--test-fraction needs a number above 0 and below 1 (such as 0.2), not `" +
            VisibleText(value) + "'";
  }
  return error.empty();
}

bool TakeSample(Parsed& parsed, const std::string& value, std::string& error) {
  parsed.options.sample = Fraction(value, /*one_allowed=*/true);
  if (!parsed.options.sample) {
    error = "--sample needs a number above 0 and at most 1 (such as 0.1), not `" +
            VisibleText(value) + "'";
  }
  return error.empty();
}

bool TakeSeed(Parsed& parsed, const std::string& value, std::string& error) {
  std::uint64_t seed = 0;
  const char* end = value.data() + value.size();
  const std::from_chars_result read = std::from_chars(value.data(), end, seed);
  if (!IsDigits(value) || read.ec != std::errc() || read.ptr != end) {
    error = "--seed needs a whole number from 0 to 18446744073709551615, not `" +
            VisibleText(value) + "'";
    return false;
  }
  parsed.options.seed = seed;
  return true;
}

// An option of the command line: how it is spelled, and what it does to the options.
struct OptionSpec {
  std::string_view name;   // "--sqlite"
  std::string_view alias;  // another spelling ("-h"), or empty
  std::string_view value;  // what follows it ("FILE"), as --help names it; empty for a flag
  // The usage text's lines about it, apart by "\n"; null for an option listed with another.
  const char* help;
  // Takes the option, with its value if it has one. False with a reason in `error` when the
  // value is not what the option needs.
  bool (*take)(Parsed& parsed, const std::string& value, std::string& error);
  // The left side of its usage line, when not the name and the value.
  std::string_view label = {};
  // The value may be left out: it is then given as "--opt=VALUE", or is the next argument when
  // that is a number (--preview [N]).
  bool optional_value = false;
};

// Every option, in the order --help lists them.
const OptionSpec OPTIONS[] = {
    {"--sqlite", "", "FILE", "read from an SQLite database file",
     [](Parsed& p, const std::string& v, std::string& error) {
       error = SqlitePathProblem(v);
       if (!error.empty()) return false;
       p.options.sqlite = v;
       ++p.sources;
       return true;
     }},
    {"--dsn", "", "NAME", "read from the ODBC data source NAME",
     [](Parsed& p, const std::string& v, std::string&) {
       p.options.dsn = v;
       ++p.sources;
       return true;
     }},
    {"--connect", "", "STRING", "read from the data source that an ODBC connection string names",
     [](Parsed& p, const std::string& v, std::string&) {
       p.options.connect = v;
       ++p.sources;
       return true;
     }},
    {"--check", "", "", "only read the names file and summarise it",
     [](Parsed& p, const std::string&, std::string&) { return p.options.check = true; }},
    {"--dry-run", "", "", "print the final SELECT statement instead of running it",
     [](Parsed& p, const std::string&, std::string&) { return p.options.dry_run = true; }},
    {"--batch", "", "", "never ask; a question no option answers ends the run",
     [](Parsed& p, const std::string&, std::string&) { return p.options.batch = true; }},
    {"--overwrite", "", "", "replace an existing data file (and test file)",
     [](Parsed& p, const std::string&, std::string&) { return p.options.overwrite = true; }},
    {"--continue-after-errors", "", "", "go on after ten errors in the data",
     [](Parsed& p, const std::string&, std::string&) {
       return p.options.continue_after_errors = true;
     }},
    {"--map", "", "ATTR=COLUMN", "take ATTR from COLUMN (or TABLE.COLUMN)", TakeMap},
    {"--join", "", "TABLE.KEY=OTHER.COLUMN", "join TABLE where its KEY equals OTHER.COLUMN",
     TakeJoin},
    {"--sql", "", "FILE",
     "run the statement in FILE (\"-\": standard input) as it\n"
     "stands, instead of mapping columns and building one",
     [](Parsed& p, const std::string& v, std::string&) {
       p.options.sql_file = v;
       return true;
     }},
    {"--preview", "", "N",
     "write the first N records (10 without N) to standard\n"
     "output instead of the data file, and check every row",
     TakePreview, "--preview [N]", /*optional_value=*/true},
    {"--test-fraction", "", "F",
     "also write STEM.test: a record goes there instead of\n"
     "STEM.data when its hash falls below F (0 < F < 1)",
     TakeTestFraction},
    {"--sample", "", "F",
     "keep only the records whose hash (another stream of it)\n"
     "falls below F (0 < F <= 1); with --test-fraction the\n"
     "sample is split",
     TakeSample},
    {"--seed", "", "N",
     "seed of the hash of --test-fraction and --sample\n"
     "(default 1): another N, another split",
     TakeSeed},
    {"--draft-names", "", "",
     "write NAMES_FILE from the columns of the TABLEs named\n"
     "before it (apart by commas), or of the --sql statement",
     [](Parsed& p, const std::string&, std::string&) { return p.options.draft_names = true; }},
    {"--target", "", "COLUMN",
     "with --draft-names: the column (or TABLE.COLUMN) of the\n"
     "target attribute, instead of the last column",
     [](Parsed& p, const std::string& v, std::string&) {
       p.options.target = v;
       return true;
     }},
    {"--scale", "", "FACTOR",
     "draw the window of brackwen-gui FACTOR times as large\n"
     "(0.5 to 4; default: the desktop's Xft.dpi over 96)",
     TakeScale},
    {"--help", "-h", "", "",
     [](Parsed& p, const std::string&, std::string&) { return p.options.help = true; },
     "--help, --version"},
    {"--version", "", "", nullptr,
     [](Parsed& p, const std::string&, std::string&) { return p.options.version = true; }},
};

// The column where the usage text's descriptions start.
constexpr std::size_t HELP_COLUMN = 27;

// The usage line of `option`: its name and value, then its description from HELP_COLUMN on (on
// a line of its own when the name is too long for that).
std::string UsageLine(const OptionSpec& option) {
  std::string line = "  ";
  if (!option.label.empty()) {
    line += option.label;
  } else {
    line += option.name;
    if (!option.value.empty()) line += " " + std::string(option.value);
  }
  std::string_view help = option.help;
  if (help.empty()) return line + "\n";
  const std::string indent(HELP_COLUMN, ' ');
  line +=
      line.size() + 2 <= HELP_COLUMN ? std::string(HELP_COLUMN - line.size(), ' ') : "\n" + indent;
  for (std::size_t end; (end = help.find('\n')) != std::string_view::npos;) {
    line += std::string(help.substr(0, end)) + "\n" + indent;
    help.remove_prefix(end + 1);
  }
  return line + std::string(help) + "\n";
}

// The option that `arg` spells, with its value: from `arg` itself ("--opt=VALUE") or from the
// argument after it, which `next` then passes. Null when `arg` is no option; `error` says why
// when it is one without its value.
const OptionSpec* FindOption(std::string_view arg, int argc, const char* const* argv, int& next,
                             std::string& value, std::string& error) {
  for (const OptionSpec& option : OPTIONS) {
    if (arg == option.name || (!option.alias.empty() && arg == option.alias)) {
      if (option.value.empty()) return &option;
      if (option.optional_value) {
        if (next + 1 < argc && IsDigits(argv[next + 1])) value = argv[++next];
        return &option;
      }
      if (next + 1 >= argc) {
        error = std::string(option.name) + " needs a value";
        return nullptr;
      }
      value = argv[++next];
      return &option;
    }
    if (!option.value.empty() && arg.size() > option.name.size() && arg.starts_with(option.name) &&
        arg[option.name.size()] == '=') {
      value = arg.substr(option.name.size() + 1);
      return &option;
    }
  }
  return nullptr;
}

// The operands of an import: at most the names file. Options that only a draft takes are
// refused, and so are the kinds of run that --preview cannot go with.
bool TakeImportOperands(Parsed& parsed, std::string& error) {
  Options& options = parsed.options;
  if (parsed.operands.size() > 1) {
    error = "only one names file can be given";
    const std::vector<std::string>& operands = parsed.operands;
    if (parsed.after_preview &&
        std::find(operands.begin(), operands.end(), *parsed.after_preview) != operands.end()) {
      error += ": `" + VisibleText(*parsed.after_preview) +
               "' is taken as a names file, since --preview takes only a number (--preview N)";
    } else {
      error += ", not `" + VisibleText(operands[0]) + "' and `" + VisibleText(operands[1]) + "'";
    }
    return false;
  }
  if (!parsed.operands.empty()) options.names_file = parsed.operands[0];
  if (options.target) {
    error = "--target goes only with --draft-names";
  } else if (options.test_fraction && (options.check || options.dry_run || options.preview)) {
    error = std::string("--test-fraction writes a test file beside the data file, which ") +
            (options.check     ? "--check"
             : options.dry_run ? "--dry-run"
                               : "--preview") +
            " does not write";
  } else if (options.sample && (options.check || options.dry_run)) {
    error = std::string("--sample chooses among the records read, which ") +
            (options.check ? "--check" : "--dry-run") + " does not read";
  } else if (options.seed && !options.test_fraction && !options.sample) {
    error = "--seed goes only with --test-fraction or --sample";
  } else if (options.preview && (options.check || options.dry_run)) {
    error = std::string("--preview runs the statement, which ") +
            (options.check ? "--check" : "--dry-run") + " does not";
  }
  return error.empty();
}

// The operands of --draft-names: [TABLE[,TABLE...]] NAMES_FILE. The options of an import that
// have no use in a draft are refused rather than left unheeded.
bool TakeDraftOperands(Parsed& parsed, std::string& error) {
  Options& options = parsed.options;
  const std::vector<std::string>& operands = parsed.operands;
  if (operands.empty()) {
    error = "--draft-names needs the names file to write";
  } else if (operands.size() > 2) {
    error = "--draft-names takes the tables (apart by commas) and the names file, no more";
  } else if (options.check || options.dry_run || options.preview || !options.maps.empty() ||
             options.continue_after_errors || options.test_fraction || options.sample ||
             options.seed) {
    error =
        "--draft-names writes a names file and imports nothing, so --check, --dry-run, "
        "--preview, --map, --continue-after-errors, --test-fraction, --sample and --seed "
        "cannot go with it";
  }
  if (!error.empty()) return false;
  options.names_file = operands.back();
  if (operands.size() == 2) {
    std::string_view list = operands[0];
    for (std::size_t start = 0;;) {
      std::size_t end = std::min(list.find(',', start), list.size());
      options.tables.emplace_back(list.substr(start, end - start));
      if (options.tables.back().empty()) {
        error =
            "--draft-names needs TABLE or TABLE,TABLE,..., not `" + VisibleText(operands[0]) + "'";
        return false;
      }
      if (end == list.size()) break;
      start = end + 1;
    }
  }
  if (options.sql_file && !options.tables.empty()) {
    error = "--draft-names takes its columns from the tables or from --sql, not from both";
  } else if (!options.joins.empty() && options.tables.size() < 2) {
    error = "--join joins one table to another: --draft-names needs two tables or more for it";
  }
  return error.empty();
}

}  // namespace

std::string NoTableText(const std::string& names_file) {
  if (EndsWithExtension(names_file, ".names")) return NO_TABLE_TEXT;
  return "No names file given after the tables: `" + VisibleText(names_file) +
         "' would be the names file, and no table is given.\n"
         "Name the tables (apart by commas) and then the names file, or give --sql FILE.";
}

std::optional<DataSourceChoice> Options::DataSource() const {
  if (connect)
    return DataSourceChoice{.kind = DataSourceChoice::kConnectionString, .text = *connect};
  if (dsn) return DataSourceChoice{.kind = DataSourceChoice::kDsn, .text = *dsn};
  if (sqlite) return DataSourceChoice{.kind = DataSourceChoice::kSqliteFile, .text = *sqlite};
  return std::nullopt;
}

std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error) {
  Parsed parsed;
  Options& options = parsed.options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string value;
    if (const OptionSpec* option = FindOption(arg, argc, argv, i, value, error)) {
      if (!option->take(parsed, value, error)) return std::nullopt;
      if (option->optional_value && value.empty() && arg == option->name && i + 1 < argc) {
        parsed.after_preview = argv[i + 1];
      }
    } else if (!error.empty()) {
      return std::nullopt;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + VisibleText(arg);
      return std::nullopt;
    } else {
      parsed.operands.emplace_back(arg);
    }
  }
  if (parsed.sources > 1) {
    error = "give only one of --connect, --dsn and --sqlite";
    return std::nullopt;
  }
  if (options.sql_file && (!options.maps.empty() || !options.joins.empty())) {
    error = "--sql runs its statement as it stands, so --map and --join cannot go with it";
    return std::nullopt;
  }
  if (!(options.draft_names ? TakeDraftOperands(parsed, error) : TakeImportOperands(parsed, error)))
    return std::nullopt;
  return options;
}

std::string UsageText(const char* program) {
  std::string text = std::string("Usage: ") + program + " [OPTIONS] [NAMES_FILE]\n" +
                     "   or: " + program +
                     " --draft-names [OPTIONS] [TABLE[,TABLE...]] NAMES_FILE\n"
                     "Imports the rows of an ODBC data source into the data file beside "
                     "NAMES_FILE,\nor drafts NAMES_FILE from the columns of tables.\n\n";
  for (const OptionSpec& option : OPTIONS) {
    if (option.help) text += UsageLine(option);
  }
  return text +
         "\nIn --map, --join and --target, a name that holds \"=\", \".\" or \"\\\" has a "
         "backslash\nbefore each of them: the --map value a\\=b=t.c takes attribute a=b from "
         "column c.\n"
         "\nKeep the password out of --connect: give it in BRACKWEN_PASSWORD, or type it when "
         "asked.\n\n"
         "--test-fraction and --sample decide by the record alone: h = 64-bit FNV-1a of its\n"
         "line as written (without the line feed); stream k = SplitMix64 finaliser of\n"
         "(h XOR finaliser(seed)) + k * 0x9e3779b97f4a7c15; its top 53 bits over 2^53 are\n"
         "compared with F. Stream 1 decides the sample, stream 2 the test file.\n\n"
         "Exit status: 0 after a complete import, 1 after a failure, refusal or cancellation,\n"
         "2 for a usage error.\n";
}

}  // namespace brackwen
