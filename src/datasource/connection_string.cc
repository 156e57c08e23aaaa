#include "datasource/connection_string.h"

#include <cctype>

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

}  // namespace

std::string ConnectionValue(std::string_view value) {
  bool braces = value.find_first_of(";{}") != std::string_view::npos ||
                (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!braces) return std::string(value);
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

std::string DsnConnectionString(std::string_view dsn) { return "DSN=" + ConnectionValue(dsn); }

std::string SqliteConnectionString(std::string_view path) {
  // The SQLite3 driver reads a value up to the next ';' and knows no braces, so the path goes
  // as it is. A path holding ';' cannot be named to it at all: in braces it fails to open
  // ("{/a" is no file) rather than opening the file whose name ends at the ';'.
  std::string value(path);
  if (path.find(';') != std::string_view::npos) value = "{" + value + "}";
  return "Driver=SQLite3;Database=" + value + ";NoCreat=1;StepAPI=1";
}

std::string HidePasswords(std::string_view connection) {
  std::string out;
  std::size_t i = 0;
  while (i < connection.size()) {
    std::size_t semicolon = connection.find(';', i);
    std::size_t eq = connection.find('=', i);
    if (eq == std::string_view::npos || (semicolon != std::string_view::npos && semicolon < eq)) {
      // An attribute without a value: nothing to hide.
      std::size_t end = semicolon == std::string_view::npos ? connection.size() : semicolon + 1;
      out += connection.substr(i, end - i);
      i = end;
      continue;
    }
    std::string_view key = Trim(connection.substr(i, eq - i));
    out += connection.substr(i, eq + 1 - i);
    // The value runs to the next ';', or is a braced value that may hold ';' and "}}".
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
    end = connection.find(';', end);
    if (end == std::string_view::npos) end = connection.size();
    if (EqualsFolded(key, "PWD") || EqualsFolded(key, "Password")) {
      out += "***";
    } else {
      out += connection.substr(eq + 1, end - eq - 1);
    }
    if (end < connection.size()) out += ';';
    i = end + 1;
  }
  return out;
}

}  // namespace brackwen
