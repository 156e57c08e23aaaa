// The desktop front end: the main window with the steps of the import and the record count, the
// message boxes, the column list, the statement editor, the data source dialog and the file
// chooser. Built only into brackwen-gui; this header names no toolkit type.
#ifndef BRACKWEN_FRONTEND_DESKTOP_DESKTOP_UI_H_
#define BRACKWEN_FRONTEND_DESKTOP_DESKTOP_UI_H_

#include <functional>
#include <memory>
#include <string>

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
  // setting (Xft.dpi), or 1 when it has none.
  double scale = 0;
};

// One per process, made and used on the thread that shows the window. The import runs on a
// thread of its own (Run) while this one handles the window's events, so the window repaints,
// shows the count and answers its Help button however long the import works. The questions of
// the import are carried out here, each in a nested event loop. Closing the main window while a
// question is open cancels the import (the question throws FatalExit(1)); while the import
// works it asks "Stop the import?", and Yes ends the run as an interrupt does (CheckInterrupt).
// Once the import has reached "Finished!" it is a success however the window is closed.
class DesktopUi : public Ui {
 public:
  explicit DesktopUi(DesktopSettings settings);
  ~DesktopUi() override;
  DesktopUi(const DesktopUi&) = delete;
  DesktopUi& operator=(const DesktopUi&) = delete;

  // Whether there is a desktop to show the window on; false, with the reason for the user in
  // `why`, when there is none (on X11: DISPLAY is not set).
  static bool Reachable(std::string& why);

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
  // Opens `path` with xdg-open, without waiting for it. False when the file is missing or the
  // opener cannot be started; when it fails later, the user is told then.
  bool OpenDocument(const std::string& path) override;
  void ShowProgress(int step, long records, bool immediate) override;
  std::optional<DataSourceChoice> ChooseDataSource(
      const std::vector<DataSourceEntry>& known) override;
  void Close() override;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brackwen

#endif  // BRACKWEN_FRONTEND_DESKTOP_DESKTOP_UI_H_
