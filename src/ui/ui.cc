/*
 * Builds one list from the known data sources and two manual entries, and shows it again until an
 * answer yields a source or the list itself is cancelled.
 */
#include "ui/ui.h"

namespace brackwen {

std::string DataSourceLine(const DataSourceEntry& entry) {
  if (!entry.description.empty()) return entry.name + ": " + entry.description;
  return entry.name + " (" + entry.driver + ")";
}

std::optional<DataSourceChoice> Ui::ChooseDataSource(const std::vector<DataSourceEntry>& known) {
  std::vector<std::string> lines;
  for (const DataSourceEntry& entry : known) lines.push_back(DataSourceLine(entry));
  // Lines keep the order of `known`, so an index below this one also indexes `known`: with three
  // entries, 0 to 2 are DSNs, 3 is the connection string and 4 the SQLite file.
  const std::size_t typed = lines.size();
  lines.push_back("Type an ODBC connection string...");
  lines.push_back("Open an SQLite database file...");
  Subject subject{.topic = Topic::kDataSource};
  for (;;) {
    Choice choice = ChooseItem(subject, "Select Data Source", lines);
    if (choice.kind == Choice::kCancelled) return std::nullopt;
    if (choice.kind == Choice::kNoSelection) continue;
    if (choice.index < typed) {
      return DataSourceChoice{.kind = DataSourceChoice::kDsn, .text = known[choice.index].name};
    }
    if (choice.index == typed) {
      std::optional<std::string> text = EditText(subject, "ODBC Connection String", "", 4096);
      if (text && !text->empty()) {
        return DataSourceChoice{.kind = DataSourceChoice::kConnectionString,
                                .text = std::move(*text)};
      }
      // A cancelled or empty edit leads back to the list, not out of the question; giving up the
      // file choice below does the same.
      continue;
    }
    std::optional<std::string> file =
        ChooseFile(subject, "SQLite Databases (*.db, *.sqlite)", "*", "db");
    if (file) return DataSourceChoice{.kind = DataSourceChoice::kSqliteFile, .text = *file};
  }
}

}  // namespace brackwen
