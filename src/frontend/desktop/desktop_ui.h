// The desktop front end: the main window with the steps of the import and the record count, the
// message boxes, the column list, the statement editor, the data source dialog and the file
// chooser. The rules live here once; a toolkit (toolkit.h: FLTK on X11, Win32 on Windows) only
// shows what they decide. This header names no toolkit type.
#ifndef BRACKWEN_FRONTEND_DESKTOP_DESKTOP_UI_H_
#define BRACKWEN_FRONTEND_DESKTOP_DESKTOP_UI_H_

#include <functional>
#include <memory>
#include <string>

#include "frontend/desktop/toolkit.h"
#include "ui/ui.h"

namespace brackwen {

struct DesktopSettings {
  // Unattended (--batch): messages go to standard error instead of boxes that wait for OK.
  bool unattended = false;
  // How long the finished window stays on screen after Close (for screenshots); 0: not at all.
  double linger_seconds = 0;
  // The help document that the Help button opens (HelpDocumentPath).
  std::string help_path;
  // The factor for every size of the window and its dialogs (--scale); 0 for the desktop's own
  // setting. A toolkit whose system sizes windows itself refuses any other.
  double scale = 0;
};

// One per process, made and used on the thread that shows the window. The import runs on a
// thread of its own (Run) while this one handles the window's events, so the window repaints,
// shows the count and answers its Help button however long the import works; its questions
// are carried out here.
//
// Closing the main window while a question or box of the import is open cancels the import (it
// ends with status 1). While the import works it asks "Stop the import?": the import waits for
// the answer; Yes stops it as an interrupt does, and the window stays until the user has read
// what became of the data file. Once the import has reached "Finished!" it is a success however
// the window is closed. An interrupt from outside (Ctrl-C, a request to terminate) ends any
// question at once, and the messages that follow go to standard error.
class DesktopUi : public Ui {
 public:
  DesktopUi(DesktopSettings settings, desktop::ToolkitFactory make_toolkit);
  ~DesktopUi() override;
  DesktopUi(const DesktopUi&) = delete;
  DesktopUi& operator=(const DesktopUi&) = delete;

  // Shows the main window and returns once it is on screen and painted.
  void Open();

  // Runs `run` (the import, given the Ui to ask) on a thread of its own and handles the window's
  // events and the import's questions until it returns; gives what it returned. Once only,
  // after Open.
  int Run(std::function<int(Ui&)> run);

  bool AskYesNo(const Subject& subject, std::string_view caption, std::string_view text,
                Icon icon) override;
  void Tell(const Subject& subject, std::string_view caption, std::string_view text,
            Icon icon) override;
  // The dialog stays open until a line is chosen: OK without one says so, and Cancel asks
  // whether to stop where the import would ask it next (CancelNeedsConfirming); Yes then ends
  // the run at once (FatalExit(1)).
  Choice ChooseItem(const Subject& subject, std::string_view title,
                    const std::vector<std::string>& lines) override;
  std::optional<std::string> EditText(const Subject& subject, std::string_view title,
                                      std::string_view text, std::size_t limit) override;
  std::optional<std::string> ChooseFile(const Subject& subject, std::string_view filter_name,
                                        std::string_view pattern,
                                        std::string_view default_extension) override;
  // A box with a password field. Unattended, nothing is asked.
  std::optional<std::string> AskPassword(const Subject& subject, std::string_view caption,
                                         std::string_view text) override;
  bool OpenDocument(const std::string& path) override;
  void ShowProgress(int step, long records, bool immediate) override;
  // OK with nothing chosen says what is missing, and the dialog stays.
  std::optional<DataSourceChoice> ChooseDataSource(
      const std::vector<DataSourceEntry>& known) override;
  // The window closes once Run has returned, after what the run shows last (the command that
  // repeats it).
  void Close() override;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brackwen

#endif  // BRACKWEN_FRONTEND_DESKTOP_DESKTOP_UI_H_
