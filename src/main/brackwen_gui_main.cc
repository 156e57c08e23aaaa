// The desktop executable: the same command line as brackwen, with a window on screen.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/help_command.h"
#include "app/options.h"
#include "diag/fatal.h"
#include "frontend/desktop/desktop_ui.h"
#include "frontend/unattended/plain_ui.h"
#include "main/command_line_main.h"
#include "platform/console.h"
#include "platform/platform.h"

namespace {

// BRACKWEN_GUI_LINGER=SECONDS keeps the finished window on screen that long (at most an hour).
double LingerSeconds() {
  const char* text = std::getenv("BRACKWEN_GUI_LINGER");
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  double seconds = std::strtod(text, &end);
  if (*end != '\0' || !(seconds > 0)) return 0;
  return seconds < 3600 ? seconds : 3600;
}

}  // namespace

int main(int argc, char** argv) {
  // Usage, version and --batch messages go where the program was started from.
  brackwen::UseParentConsole();
  const brackwen::CommandLine line = brackwen::ReadCommandLine(argc, argv);
  const std::optional<brackwen::Options>& options = line.options;
  if (!options || options->help || options->version) {
    // Usage, version and usage errors need no window.
    brackwen::PlainUi plain(stderr);
    return brackwen::CommandLineMain(line, plain, /*batch=*/true);
  }
  std::string why;
  if (!brackwen::desktop::ToolkitReachable(why)) {
    if (options->check) {
      // Checking a names file needs no window either: as brackwen does without a terminal.
      brackwen::PlainUi plain(stderr);
      return brackwen::CommandLineMain(line, plain, /*batch=*/true);
    }
    std::fprintf(stderr, "%s: %s\n", argv[0], why.c_str());
    return 1;
  }
  brackwen::DesktopUi ui({.unattended = options->batch,
                          .linger_seconds = LingerSeconds(),
                          .help_path = brackwen::HelpDocumentPath(
                              brackwen::ProgramDirectoryOf(brackwen::ExecutablePath(argv[0]))),
                          .scale = options->scale.value_or(0)},
                         brackwen::desktop::MakeToolkit);
  try {
    ui.Open();
  } catch (const brackwen::FatalExit& exit) {
    return exit.status();
  }
  return ui.Run([&](brackwen::Ui& front) {
    return brackwen::CommandLineMain(line, front, /*batch=*/false, /*show_replay=*/true,
                                     /*offer_preview=*/true, /*preview_in_box=*/true);
  });
}
