#include "ui/ui.h"

#include "datasource/connection_string.h"

namespace brackwen {

std::optional<std::string> Ui::ChooseDataSource(const std::vector<DataSourceEntry>& known) {
  std::vector<std::string> lines;
  for (const DataSourceEntry& entry : known) lines.push_back(entry.name + " (" + entry.driver + ")");
  const std::size_t typed = lines.size();
  lines.push_back("Type an ODBC connection string...");
  lines.push_back("Open an SQLite database file...");
  Subject subject{.topic = Topic::kDataSource};
  for (;;) {
    Choice choice = ChooseItem(subject, "Select Data Source", lines);
    if (choice.kind == Choice::kCancelled) return std::nullopt;
    if (choice.kind == Choice::kNoSelection) continue;
    if (choice.index < typed) return DsnConnectionString(known[choice.index].name);
    if (choice.index == typed) {
      std::optional<std::string> text = EditText(subject, "ODBC Connection String", "", 4096);
      if (text && !text->empty()) return text;
      continue;
    }
    std::optional<std::string> file =
        ChooseFile(subject, "SQLite Databases (*.db, *.sqlite)", "*", "db");
    if (file) return SqliteConnectionString(*file);
  }
}

}  // namespace brackwen
