// The terminal executable: the interactive front end when standard input is a terminal,
// an unattended run (every question answered by an option) when it is not.
#include <cstdio>

#include "app/help_command.h"
#include "frontend/terminal/terminal_ui.h"
#include "main/command_line_main.h"
#include "platform/console.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  std::string help =
      brackwen::HelpDocumentPath(brackwen::ProgramDirectoryOf(brackwen::ExecutablePath(argv[0])));
  brackwen::TerminalUi front(stdin, stderr,
                             brackwen::TerminalSettingsFromEnvironment(stderr, std::move(help)));
  return brackwen::CommandLineMain(argc, argv, front, !brackwen::IsTerminal(stdin),
                                   /*show_replay=*/true, /*offer_preview=*/true);
}
