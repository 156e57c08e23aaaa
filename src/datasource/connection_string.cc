#include "datasource/connection_string.h"

#include <cctype>
#include <vector>

#include "diag/visible_text.h"
#include "platform/platform.h"

namespace brackwen {
namespace {

bool EqualsFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// One attribute of a connection string: [start, end) is its text without the ';' that ends it,
// `value` where its value starts (after the '='; `end` for an attribute without one).
struct Attribute {
  std::size_t start = 0;
  std::size_t value = 0;
  std::size_t end = 0;
  bool password = false;  // a PWD= or Password= attribute
};

// The attributes in order. A value runs to the next ';', or is a braced value that may hold ';'
// and "}}"; an unterminated brace takes the rest of the string.
std::vector<Attribute> SplitAttributes(std::string_view connection) {
  std::vector<Attribute> attributes;
  std::size_t i = 0;
  while (i < connection.size()) {
    Attribute a{.start = i};
    std::size_t semicolon = connection.find(';', i);
    std::size_t eq = connection.find('=', i);
    if (eq == std::string_view::npos || (semicolon != std::string_view::npos && semicolon < eq)) {
      // An attribute without a value: nothing to hide, and it does not swallow the next key.
      a.end = a.value = semicolon == std::string_view::npos ? connection.size() : semicolon;
    } else {
      std::string_view key = Trim(connection.substr(i, eq - i));
      a.password = EqualsFolded(key, "PWD") || EqualsFolded(key, "Password");
      a.value = eq + 1;
      std::size_t j = eq + 1;
      while (j < connection.size() && connection[j] == ' ') ++j;
      std::size_t end = j;
      if (j < connection.size() && connection[j] == '{') {
        end = j + 1;
        while (end < connection.size()) {
          if (connection[end] == '}') {
            if (end + 1 < connection.size() && connection[end + 1] == '}') {
              end += 2;
              continue;
            }
            ++end;
            break;
          }
          ++end;
        }
      }
      a.end = connection.find(';', end);
      if (a.end == std::string_view::npos) a.end = connection.size();
    }
    attributes.push_back(a);
    i = a.end + 1;
  }
  return attributes;
}

}  // namespace

std::string ConnectionValue(std::string_view value) {
  bool braces = value.find_first_of(";{}") != std::string_view::npos ||
                (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!braces) return std::string(value);
  std::string out;
  out.reserve(2 * value.size() + 2);  // one buffer: a password leaves no copies behind
  out += '{';
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

std::string DsnConnectionString(std::string_view dsn) { return "DSN=" + ConnectionValue(dsn); }

std::string SqliteDriverAttribute() {
  // Driver managers read a name with blanks in braces as it is; without, some trim it.
  const std::string name = SqliteDriverName();
  return name.find(' ') == std::string::npos ? "Driver=" + name : "Driver={" + name + "}";
}

std::string SqlitePathProblem(std::string_view path) {
  // Braces quote a value for the driver managers (unixODBC, Windows' odbc32) and for psqlODBC and
  // MariaDB, but the SQLite3 driver takes every attribute up to the next ';', braces and all: in
  // "Database={/a;LoadExt=/b.so;/c}" it sees a setting LoadExt. Blanks and '=' are kept as they
  // are (tested), and a path too long for its buffer fails to connect rather than being cut.
  const std::size_t at = path.find_first_of(";{}");
  if (at == std::string_view::npos) return "";
  return "the SQLite ODBC driver cannot open " + VisibleText(path) + ": it would read the '" +
         path[at] +
         "' in it as part of its settings (move the file, or link it, to a path without "
         "';', '{' and '}')";
}

std::string SqliteConnectionString(std::string_view path) {
  if (!SqlitePathProblem(path).empty()) return "";
  return SqliteDriverAttribute() + ";Database=" + std::string(path) + ";NoCreat=1;StepAPI=1";
}

std::string ConnectionStringOf(const DataSourceChoice& choice) {
  std::string connection;
  switch (choice.kind) {
    case DataSourceChoice::kDsn:
      connection = DsnConnectionString(choice.text);
      break;
    case DataSourceChoice::kSqliteFile:
      connection = SqliteConnectionString(choice.text);
      break;
    case DataSourceChoice::kConnectionString:
      connection = choice.text;
      break;
    case DataSourceChoice::kDriverDialog:
      break;  // the dialog names the data source itself
  }
  if (choice.password.empty()) return connection;
  std::string with_password = WithPassword(connection, choice.password);
  WipeSecret(connection);
  return with_password;
}

std::string HidePasswords(std::string_view connection) {
  std::string out;
  for (const Attribute& a : SplitAttributes(connection)) {
    if (a.password) {
      out += connection.substr(a.start, a.value - a.start);
      out += "***";
    } else {
      out += connection.substr(a.start, a.end - a.start);
    }
    if (a.end < connection.size()) out += ';';
  }
  return out;
}

bool HasPassword(std::string_view connection) {
  for (const Attribute& a : SplitAttributes(connection)) {
    if (a.password) return true;
  }
  return false;
}

std::string RemovePasswords(std::string_view connection) {
  std::string out;
  bool first = true;
  for (const Attribute& a : SplitAttributes(connection)) {
    if (a.password) continue;
    if (!first) out += ';';
    out += connection.substr(a.start, a.end - a.start);
    first = false;
  }
  if (!out.empty() && connection.ends_with(';')) out += ';';
  return out;
}

std::optional<std::string> AttributeValue(std::string_view connection, std::string_view key) {
  std::optional<std::string> found;
  for (const Attribute& a : SplitAttributes(connection)) {
    if (a.value == a.start || connection[a.value - 1] != '=') continue;  // no value
    if (!EqualsFolded(Trim(connection.substr(a.start, a.value - 1 - a.start)), key)) continue;
    found = std::string(Trim(connection.substr(a.value, a.end - a.value)));
  }
  return found;
}

std::optional<std::string> PasswordOf(std::string_view connection) {
  std::optional<std::string> password;
  for (const Attribute& a : SplitAttributes(connection)) {
    if (!a.password) continue;
    std::string_view value = connection.substr(a.value, a.end - a.value);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (password) WipeSecret(*password);
    password.emplace();
    password->reserve(value.size());
    if (!value.starts_with('{')) {
      password->append(value);
      continue;
    }
    for (std::size_t i = 1; i < value.size(); ++i) {
      if (value[i] == '}') {
        if (i + 1 < value.size() && value[i + 1] == '}') {
          ++i;
        } else {
          break;
        }
      }
      password->push_back(value[i]);
    }
  }
  return password;
}

std::string WithPassword(std::string_view connection, std::string_view password) {
  std::string kept = RemovePasswords(connection);
  std::string value = ConnectionValue(password);
  std::string out;
  // Reserved whole, so that no shorter copy of the password is left behind in freed memory.
  out.reserve(kept.size() + value.size() + 6);
  out += kept;
  if (!out.empty() && out.back() != ';') out += ';';
  out += "PWD=";
  out += value;
  WipeSecret(value);
  return out;
}

}  // namespace brackwen
