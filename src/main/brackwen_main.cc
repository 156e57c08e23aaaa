// The terminal executable: the interactive front end when standard input is a terminal,
// an unattended run (every question answered by an option) when it is not.
#include <cstdio>
#include <vector>

#include "app/help_command.h"
#include "app/options.h"
#include "frontend/terminal/terminal_ui.h"
#include "main/command_line_main.h"
#include "platform/console.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  brackwen::UseUtf8Console();
  const brackwen::CommandLine line = brackwen::ReadCommandLine(argc, argv);
  const std::optional<brackwen::Options>& options = line.options;
  if (options && options->scale && !options->help && !options->version) {
    // An option is obeyed or refused: this program has no window to scale.
    const std::string program =
        brackwen::ProgramName(line.arguments.empty() ? "" : line.arguments[0]);
    const std::string refusal =
        program + ": --scale sizes the window of brackwen-gui; brackwen has none\n\n";
    brackwen::WriteText(stderr, refusal + brackwen::UsageText(program.c_str()));
    return 2;
  }
  std::string help =
      brackwen::HelpDocumentPath(brackwen::ProgramDirectoryOf(brackwen::ExecutablePath(argv[0])));
  brackwen::TerminalUi front(stdin, stderr,
                             brackwen::TerminalSettingsFromEnvironment(stderr, std::move(help)));
  return brackwen::CommandLineMain(line, front, !brackwen::IsTerminal(stdin),
                                   /*show_replay=*/true, /*offer_preview=*/true);
}
