// Names that an attacker who controls a database's tables and columns (or a folder's name) would
// choose against the commands that Brackwen prints: one table for every test of them.
#ifndef BRACKWEN_TESTS_HOSTILE_NAMES_H_
#define BRACKWEN_TESTS_HOSTILE_NAMES_H_

#include <string>
#include <vector>

namespace brackwen::testing {

// The file that a name's command would create, in the folder where the command runs.
inline constexpr const char* CANARY = "CANARY";

struct HostileName {
  const char* what;
  std::string name;
};

inline const std::vector<HostileName>& HostileNames() {
  static const std::vector<HostileName> names = {
      {"quote", "it's"},
      {"double quote", "say \"hi\" \\\""},
      {"command substitution", "$(touch CANARY)"},
      {"backticks", "`touch CANARY`"},
      {"semicolon", "a;touch CANARY;"},
      {"and", "a&&touch CANARY"},
      {"pipe", "a|touch CANARY"},
      {"redirection", "a>CANARY<b"},
      {"line feed", "a\ntouch CANARY"},
      {"carriage return", "a\rtouch CANARY"},
      {"tab", "a\tb"},
      {"escape", "q'\x1b;touch CANARY;"},
      {"escape sequence", "\x1b[8mhidden\x1b]0;title\x07"},
      {"C1 control", "t\xc2\x85"},
      {"C1 CSI",
       "a\xc2\x9b"
       "31m"},
      {"right-to-left override",
       "a\xe2\x80\xae"
       "b"},
      {"invalid UTF-8",
       "a\xff\xfe"
       "b"},
      {"percent", "%OS%"},
      {"lone percent", "100%"},
      {"bang", "!OS!"},
      {"caret", "a^b^"},
      {"cmd operators", "a & b | c > d < e (f)"},
      {"equals", "a=b"},
      {"point", "a.b"},
      {"backslashes", "a\\=b\\.\\"},
      {"leading dash", "-x"},
      {"blank", "a b"},
      {"accents", "caf\xc3\xa9"},
  };
  return names;
}

}  // namespace brackwen::testing

#endif  // BRACKWEN_TESTS_HOSTILE_NAMES_H_
