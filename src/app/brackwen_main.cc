// The terminal executable.
#include "app/command_line.h"
#include "ui/plain_ui.h"

int main(int argc, char** argv) {
  // Until the interactive terminal front end exists every run is unattended: messages go to
  // standard error and every question must be answered by an option.
  brackwen::PlainUi front(stderr);
  return brackwen::CommandLineMain(argc, argv, front, /*batch=*/true);
}
