// The commands that Brackwen prints, run by the shells they are printed for, from another
// folder, against every hostile name: a stand-in program (argv_record) records the arguments,
// which must be the very words meant and must mean the same options; no name may run a command.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/options.h"
#include "app/replay.h"
#include "datasource/connection_string.h"
#include "diag/shell_quote.h"
#include "diag/visible_text.h"
#include "hostile_names.h"
#include "test_system.h"

namespace brackwen {
namespace {

// How the system's user types commands: the shells that run a line, each for the quoting of
// its kind.
struct Shell {
  const char* name;
  UserShell kind;
  std::string program;
  std::vector<std::string> args;  // before the line (POSIX) or with the line as input (cmd)
};

std::vector<Shell> Shells() {
  if (testing::HasPosixPrograms()) {
    return {{"sh", UserShell::kPosix, "sh", {"-c"}},  // dash on Debian, what cron runs
            {"bash", UserShell::kPosix, "bash", {"-c"}}};
  }
  return {{"cmd", UserShell::kCmd, "cmd.exe", {"/d", "/q"}},
          {"cmd /v:on", UserShell::kCmd, "cmd.exe", {"/d", "/q", "/v:on"}}};
}

std::string RecorderPath() {
  std::string path = testing::BrackwenPath();
  const std::size_t name = path.find_last_of("\\/") + 1;
  const bool exe = path.ends_with(".exe");
  return path.substr(0, name) + "argv_record" + (exe ? ".exe" : "");
}

class PrintedCommands : public ::testing::Test {
 protected:
  // The arguments that each of `lines` gives the program when `shell` runs them, one after
  // another, in another folder; fails the test when a line creates the canary file there.
  std::vector<std::vector<std::string>> Run(const Shell& shell,
                                            const std::vector<std::string>& lines) {
    const std::string record = temp_ / "argv";
    std::filesystem::remove(record);
    testing::ProcessOptions options{.cwd = elsewhere_, .env = {"ARGV_RECORD_FILE=" + record}};
    std::vector<std::string> args = shell.args;
    std::string script;
    for (const std::string& line : lines) {
      script += line + (shell.kind == UserShell::kCmd ? "\r\n" : "\n");
    }
    if (shell.kind == UserShell::kCmd) {
      options.input = script;
    } else {
      args.push_back(script);
    }
    const testing::ProcessResult result = testing::RunProcess(shell.program, args, options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(std::filesystem::exists(elsewhere_ + "/" + testing::CANARY));
    std::filesystem::remove(elsewhere_ + "/" + testing::CANARY);
    const std::string out = testing::ReadFile(record);
    std::vector<std::string> fields;
    for (std::size_t start = 0, end; (end = out.find('\0', start)) != std::string::npos;
         start = end + 1) {
      fields.push_back(out.substr(start, end - start));
    }
    std::vector<std::vector<std::string>> runs;
    for (std::size_t i = 0; i < fields.size();) {
      const std::size_t count = std::stoul(fields[i++]);
      if (fields.size() - i < count) break;
      runs.emplace_back(fields.begin() + i, fields.begin() + i + count);
      i += count;
    }
    EXPECT_EQ(runs.size(), lines.size()) << script;
    runs.resize(lines.size());
    return runs;
  }

  // What brackwen would make of the arguments.
  static Options Parse(const std::vector<std::string>& words) {
    std::vector<const char*> argv{"brackwen"};
    for (const std::string& word : words) argv.push_back(word.c_str());
    std::string error;
    std::optional<Options> options =
        ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
    EXPECT_TRUE(options) << error;
    return options ? *options : Options{};
  }

  testing::TempDir temp_;
  testing::TempDir other_;
  std::string elsewhere_ = other_.path();
};

// Whether the line can be given to cmd.exe on its standard input as a console would give it:
// piped input is read in the console's code page (Wine's cmd.exe heeds no chcp 65001 there),
// while a console hands over what was typed or pasted as UTF-16.
bool CmdCanRead(const Shell& shell, const std::string& name) {
  if (shell.kind != UserShell::kCmd) return true;
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool SameMaps(const std::vector<ColumnAnswer>& a, const std::vector<ColumnAnswer>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].attribute != b[i].attribute || a[i].column_text != b[i].column_text) return false;
  }
  return true;
}

bool SameJoins(const std::vector<JoinAnswer>& a, const std::vector<JoinAnswer>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].table != b[i].table || a[i].key != b[i].key || a[i].other_table != b[i].other_table ||
        a[i].other_column != b[i].other_column) {
      return false;
    }
  }
  return true;
}

// The replay line and the draft's commands, with each hostile name as a table, a column, an
// attribute and a folder: run exactly as meant, or not printed (and only then) for a name that
// no line can carry.
TEST_F(PrintedCommands, ReplayAndDraftCommandsRunExactlyOrAreNotPrinted) {
  const std::string program = RecorderPath();
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  for (const Shell& shell : Shells()) {
    for (const testing::HostileName& hostile : testing::HostileNames()) {
      const std::string& name = hostile.name;
      SCOPED_TRACE(std::string(shell.name) + ", " + hostile.what + ": " + VisibleText(name));
      const bool printable = UnprintableReason(name, shell.kind).empty();
      if (printable && !CmdCanRead(shell, name)) continue;
      const std::string folder = temp_ / name;
      const struct {
        const char* role;
        std::vector<ColumnAnswer> maps;
        std::vector<JoinAnswer> joins;
        std::string names_file;
      } roles[] = {
          {"attribute", {{name, "t.c"}}, {}, temp_ / "x.names"},
          {"table",
           {{"a", ColumnOptionText(name, "c")}},
           {{name, "k", "t", "id"}},
           temp_ / "x.names"},
          {"column",
           {{"a", ColumnOptionText("t", name)}},
           {{"t", "id", "u", name}},
           temp_ / "x.names"},
          {"folder", {{"a", "t.c"}}, {}, folder + "/x.names"},
      };
      std::vector<std::string> lines;
      for (const auto& role : roles) {
        ReplaySource source{.program = program,
                            .names_file = role.names_file,
                            .connection = SqliteConnectionString("/data/shop.db")};
        source.answers.maps = role.maps;
        source.answers.joins = role.joins;
        const ReplayCommand replay = BuildReplayCommand(source, shell.kind);
        if (printable) {
          EXPECT_EQ(replay.problem, "") << role.role;
          lines.push_back(replay.line);
        } else {
          EXPECT_EQ(replay.line, "") << role.role;
          EXPECT_NE(replay.problem.find(VisibleText(name)), std::string::npos) << replay.problem;
          EXPECT_EQ(VisibleLines(replay.problem), replay.problem);
        }
      }
      // The draft's command that checks the names file names only the file.
      const std::string names_file = roles[3].names_file;
      const PrintedCommand check = QuoteCommand({program, "--check", names_file}, shell.kind);
      EXPECT_EQ(check.problem.empty(), printable);
      if (!printable) continue;
      lines.push_back(check.line);

      const std::vector<std::vector<std::string>> runs = Run(shell, lines);
      for (std::size_t i = 0; i < std::size(roles); ++i) {
        const auto& role = roles[i];
        SCOPED_TRACE(std::string(role.role) + ": " + lines[i]);
        const Options options = Parse(runs[i]);
        EXPECT_TRUE(options.batch && options.overwrite);
        EXPECT_EQ(options.sqlite, "/data/shop.db");
        EXPECT_TRUE(SameMaps(options.maps, role.maps));
        EXPECT_TRUE(SameJoins(options.joins, role.joins));
        EXPECT_EQ(options.names_file, role.names_file);
      }
      EXPECT_EQ(runs.back(), (std::vector<std::string>{"--check", names_file})) << check.line;
    }
  }
}

// The options that an unattended run lists as missing, each after the program as a user would
// add it: the attribute or table that it names comes back as it is.
TEST_F(PrintedCommands, MissingOptionsOfAnUnattendedRunRunExactly) {
  const std::string program = RecorderPath();
  for (const Shell& shell : Shells()) {
    if (shell.kind != CommandShell()) continue;  // the messages quote for the system's shell
    for (const testing::HostileName& hostile : testing::HostileNames()) {
      const std::string& name = hostile.name;
      SCOPED_TRACE(std::string(shell.name) + ", " + hostile.what + ": " + VisibleText(name));
      const std::string map = MapOption({name, "COLUMN"});
      const std::string join = JoinOption({name, "KEY", "OTHER", "COLUMN"});
      const bool printable = UnprintableReason(name, shell.kind).empty();
      if (printable && !CmdCanRead(shell, name)) continue;
      if (!printable) {
        // Shown for what it is, and said to be no command.
        for (const std::string& text : {map, join}) {
          EXPECT_EQ(VisibleLines(text), text);
          EXPECT_NE(text.find("cannot be typed as shown"), std::string::npos) << text;
        }
        continue;
      }
      const Options options =
          Parse(Run(shell, {QuoteCommand({program}, shell.kind).line + " " + map + " " + join})[0]);
      ASSERT_EQ(options.maps.size(), 1u);
      EXPECT_EQ(options.maps[0].attribute, name);
      EXPECT_EQ(options.maps[0].column_text, "COLUMN");
      ASSERT_EQ(options.joins.size(), 1u);
      EXPECT_EQ(options.joins[0].table, name);
    }
  }
}

}  // namespace
}  // namespace brackwen
