// The state that the stages of one import share. Each test builds its own.
#ifndef BRACKWEN_DIAG_RUN_STATE_H_
#define BRACKWEN_DIAG_RUN_STATE_H_

#include <string>

#include "ui/ui.h"

namespace brackwen {

// Made by whoever runs the import (RunCommandLine, or a test) and passed by reference to every
// stage, none of which keeps it beyond its call but the NamesLexer and the DataFileWriter, which
// live within the import. It holds `ui` by reference: the front end must outlive it.
struct RunState {
  explicit RunState(Ui& ui) : ui(ui) {}

  Ui& ui;                // every question and message goes through it
  std::string FileStem;  // the names file's name without directory and ".names"
  // The folder of the names file, where the data file, the test file and the lock go beside it:
  // joined to their names (JoinPath), never made the working directory. Empty for the working
  // directory. Messages name those files without it.
  std::string NamesFolder;
  // ".names" as the chosen names file's name spells it: where file names ignore case (Windows),
  // SHOP.NAMES is the names file of the stem SHOP, and messages name it so.
  std::string NamesExtension = ".names";
  std::string CurrentFilePath;  // FileStem plus the extension of the file opened last, as
                                // messages name it: without NamesFolder
  int CurrentStep = 0;          // 0 to 3 while the import runs, 4 when all rows are written
  long PositionCount = 1;       // line of the names file, or record of the data file
  int ErrorCount = 0;           // non-fatal errors reported so far
  // A run that writes nothing (a preview) goes on past ERROR_LIMIT without asking: the further
  // errors are only counted, for the summary.
  bool ReadOnPastErrorLimit = false;
  // The user said in advance to go on at ERROR_LIMIT (--continue-after-errors): nobody is asked.
  bool ContinueAfterErrors = false;
};

}  // namespace brackwen

#endif  // BRACKWEN_DIAG_RUN_STATE_H_
