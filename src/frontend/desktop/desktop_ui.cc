#include "frontend/desktop/desktop_ui.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/help_command.h"
#include "datasource/connection_string.h"
#include "diag/fatal.h"
#include "diag/interrupt.h"
#include "frontend/desktop/import_thread.h"
#include "frontend/unattended/plain_ui.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "ui/query_status.h"
#include "ui/selection.h"
#include "ui/yes_no.h"

namespace brackwen {
namespace {

using desktop::BoxAnswer;
using desktop::BoxButtons;
using desktop::BoxSpec;

constexpr std::string_view STOP_CAPTION = "Brackwen";
constexpr std::string_view STOP_TEXT = "Stop the import?";
constexpr std::string_view DISCARD_CAPTION = "Discard Changes";
constexpr std::string_view DISCARD_TEXT = "Discard your changes?";
constexpr std::string_view DATA_SOURCE_CAPTION = "Select Data Source";
constexpr std::string_view NOTHING_CHOSEN_TEXT =
    "No data source is chosen.\nChoose one in the list, type a connection string, or choose an "
    "SQLite file.";

// The main window was closed after the run had reached "Finished!": the question or box ends
// without an answer, and the run stays a success.
struct ClosedAfterFinish {};

}  // namespace

class DesktopUi::Impl : public desktop::ToolkitEvents {
 public:
  Impl(DesktopUi& owner, DesktopSettings settings, desktop::ToolkitFactory make_toolkit)
      : owner_(owner), settings_(std::move(settings)), toolkit_(make_toolkit(settings_, *this)) {}

  void OnTurn() noexcept override {
    try {
      TakeProgress();
      if (toolkit_->TakeHelpRequest()) Help();
      if (std::optional<std::string> failure = toolkit_->TakeOpenerFailure()) {
        ShowHelpProblem(HelpDocumentUnopened(settings_.help_path, *failure));
      }
      if (toolkit_->TakeCloseRequest()) OnClose();
      // An interrupt from outside ends whatever is open: a question of the import then ends the
      // run (Ask), a box of the window's own just goes.
      if (open_boxes_ > 0 && InterruptRequested()) toolkit_->EndDialogs();
    } catch (...) {
      // A box opened here that a close or an interrupt cut short: the question under it, if
      // any, acts on that itself.
    }
  }

  // What the import last reported, on the window.
  void TakeProgress() {
    if (thread_ == nullptr) return;
    ImportThread::Progress progress = thread_->TakeProgress();
    if (progress.step >= 4) finished_ = true;
    toolkit_->SetProgress(progress.step, progress.records, false);
    const auto now = std::chrono::steady_clock::now();
    if (progress.phase != phase_) {
      phase_ = progress.phase;
      if (phase_ == QueryPhase::kSent) sent_at_ = now;
    }
    // The time ticks while the query gives no row, and a stop asked for shows at once.
    toolkit_->SetStatus(QueryStatusText(phase_,
                                        std::chrono::duration<double>(now - sent_at_).count(),
                                        stopping_ || InterruptRequested()));
  }

  // The close box. While a question is open it cancels the import (Ask sees closed_); once the
  // import has finished, or while it is being stopped, the window just goes; while the import
  // works, the user is asked.
  void OnClose() {
    if (closed_) return;
    if (thread_ == nullptr || finished_ || serving_ || asking_stop_ || stopping_) {
      CloseMainWindow();
      return;
    }
    AskToStop();
  }

  // The main window goes from the screen for good, with every box and dialog over it; the
  // messages that follow go to standard error.
  void CloseMainWindow() {
    closed_ = true;
    toolkit_->HideMainWindow();
    toolkit_->EndDialogs();
  }

  // "Stop the import?" while the import works; it waits for the answer at its next report of
  // progress. Yes stops it as an interrupt does.
  void AskToStop() {
    asking_stop_ = true;
    thread_->Hold();
    struct Release {
      Impl& ui;
      ~Release() {
        ui.asking_stop_ = false;
        ui.thread_->Release();
      }
    } release{*this};
    const BoxAnswer answer = Box({.caption = STOP_CAPTION,
                                  .text = STOP_TEXT,
                                  .icon = Icon::kWarning,
                                  .buttons = BoxButtons::kYesNo,
                                  .default_no = !KeysOf(Topic::kStopImport).enter});
    TakeProgress();
    if (finished_) {
      // The import reached "Finished!" meanwhile: there is nothing left to stop.
      if (answer == BoxAnswer::kYes) CloseMainWindow();
      return;
    }
    // Closed again while asked: the user wants out all the more. (An interrupt from outside
    // that ended the question stops the import by itself.)
    if (answer != BoxAnswer::kYes && !closed_) return;
    stopping_ = true;
    RequestInterrupt();
  }

  // A box, counted as open while it is.
  BoxAnswer Box(const BoxSpec& box) {
    return Counted([&] { return toolkit_->Box(box); });
  }

  template <typename Show>
  auto Counted(Show show) -> decltype(show()) {
    ++open_boxes_;
    struct Count {
      int& open;
      ~Count() { --open; }
    } count{open_boxes_};
    return show();
  }

  // Whether the question must end without an answer: the window closed, or an interrupt come.
  bool Gone() const { return closed_ || InterruptRequested(); }

  // Throws when a question of the import cannot be answered: FatalExit(1) once the window has
  // been closed (or ClosedAfterFinish, after "Finished!"), or as CheckInterrupt does.
  void CheckGone() {
    if (closed_) {
      if (finished_) throw ClosedAfterFinish{};
      throw FatalExit(1);
    }
    CheckInterrupt(owner_);
  }

  // Shows a question of the import (whose dialog a close or an interrupt ends) and acts on why
  // it ended; once the window has been closed after "Finished!", the question gives
  // `after_finish`. The progress that the import reported before it asked is taken first:
  // whether it has finished decides what a close means.
  template <typename Show>
  auto Ask(Show show, decltype(show()) after_finish) -> decltype(show()) {
    try {
      TakeProgress();
      CheckGone();
      auto answer = Counted(show);
      CheckGone();
      return answer;
    } catch (const ClosedAfterFinish&) {
      return after_finish;
    }
  }

  void TellNoSelection() { Box({.caption = NO_SELECTION_CAPTION, .text = NO_SELECTION_TEXT}); }

  // Help, at any time: a problem is shown in a box of its own, one at a time.
  void Help() {
    const std::string& path = settings_.help_path;
    std::string reason;
    if (toolkit_->OpenDocument(path, reason)) return;
    // Either the document is missing, or no program could open it: the message says which, and
    // where the document is (or should be).
    ShowHelpProblem(!IsReadableFile(path) ? HelpDocumentMissing(path)
                                          : HelpDocumentUnopened(path, reason));
  }

  void ShowHelpProblem(const std::string& reason) {
    if (showing_help_problem_) return;
    showing_help_problem_ = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{showing_help_problem_};
    TellHelpProblem(window_boxes_, reason);
  }

  // The boxes of the window's own (not of the import): a close or an interrupt only ends them.
  class WindowBoxes : public PlainUi {
   public:
    explicit WindowBoxes(Impl& ui) : PlainUi(stderr), ui_(ui) {}
    void Tell(const Subject& subject, std::string_view caption, std::string_view text,
              Icon icon) override {
      if (ui_.settings_.unattended || ui_.closed_)
        return PlainUi::Tell(subject, caption, text, icon);
      ui_.Box({.caption = caption, .text = text, .icon = icon});
    }

   private:
    Impl& ui_;
  };

  DesktopUi& owner_;
  DesktopSettings settings_;
  std::unique_ptr<desktop::Toolkit> toolkit_;
  PlainUi plain_{stderr};
  WindowBoxes window_boxes_{*this};
  ImportThread* thread_ = nullptr;  // while Run runs
  bool opened_ = false;
  bool serving_ = false;      // a call of the import is being carried out
  bool finished_ = false;     // the import has reached "Finished!"
  bool closed_ = false;       // the main window is gone: messages go to standard error
  bool asking_stop_ = false;  // "Stop the import?" is open
  bool stopping_ = false;     // the user said Yes to it
  int open_boxes_ = 0;
  // The size that the user last gave the column list: the next list opens at it.
  std::optional<desktop::WindowSize> list_size_;
  bool showing_help_problem_ = false;
  bool import_closed_ = false;
  QueryPhase phase_ = QueryPhase::kNone;
  std::chrono::steady_clock::time_point
      sent_at_;  // the import asked for the window to close (Ui::Close)

  // The window after a successful run: on screen for the time settings_ ask, then gone.
  void Linger();
};

DesktopUi::DesktopUi(DesktopSettings settings, desktop::ToolkitFactory make_toolkit)
    : impl_(std::make_unique<Impl>(*this, std::move(settings), make_toolkit)) {}

DesktopUi::~DesktopUi() = default;

void DesktopUi::Open() {
  impl_->toolkit_->Open();
  impl_->opened_ = true;
}

int DesktopUi::Run(std::function<int(Ui&)> run) {
  Impl& ui = *impl_;
  desktop::Toolkit& toolkit = *ui.toolkit_;
  ImportThread thread(*this, [&toolkit] { toolkit.Wake(); });
  ui.thread_ = &thread;
  thread.Start(std::move(run));
  while (!thread.Ended()) {
    toolkit.Wait(desktop::TURN_SECONDS);
    ui.serving_ = true;
    thread.Serve();
    ui.serving_ = false;
  }
  ui.TakeProgress();
  ui.thread_ = nullptr;
  const int status = thread.Join();
  if (ui.import_closed_) ui.Linger();
  return status;
}

bool DesktopUi::AskYesNo(const Subject& subject, std::string_view caption, std::string_view text,
                         Icon icon) {
  Impl& ui = *impl_;
  BoxAnswer answer = BoxAnswer::kDismissed;
  if (ui.settings_.unattended) {
    ui.plain_.Tell(subject, caption, text, icon);
  } else {
    answer = ui.Ask(
        [&] {
          return ui.toolkit_->Box({.caption = caption,
                                   .text = text,
                                   .icon = icon,
                                   .buttons = BoxButtons::kYesNo,
                                   .default_no = !KeysOf(subject.topic).enter,
                                   .owned_by_main = subject.topic == Topic::kNumberedError});
        },
        BoxAnswer::kDismissed);
  }
  // A box closed without an answer (Escape) answers as KeysOf says, as at the terminal.
  if (answer == BoxAnswer::kDismissed) return KeysOf(subject.topic).escape;
  return answer == BoxAnswer::kYes;
}

void DesktopUi::Tell(const Subject& subject, std::string_view caption, std::string_view text,
                     Icon icon) {
  Impl& ui = *impl_;
  // Nobody waits for a box unattended, with the window gone, or after an interrupt from
  // outside (the run ends without waiting for anyone to close one); nor for the word of an
  // interrupt that the user gave at the window.
  if (ui.settings_.unattended || ui.closed_ || (WasInterrupted() && !ui.stopping_) ||
      subject.topic == Topic::kInterrupted || subject.topic == Topic::kCancelled) {
    ui.plain_.Tell(subject, caption, text, icon);
    return;
  }
  // The command that repeats the import stays where it can be copied once the box is gone.
  if (subject.topic == Topic::kReplay) ui.plain_.Tell(subject, caption, text, icon);
  ui.Ask(
      [&] {
        return ui.toolkit_->Box({.caption = caption,
                                 .text = text,
                                 .icon = icon,
                                 .owned_by_main = subject.topic == Topic::kNumberedError});
      },
      BoxAnswer::kDismissed);
}

Choice DesktopUi::ChooseItem(const Subject& subject, std::string_view title,
                             const std::vector<std::string>& lines) {
  Impl& ui = *impl_;
  bool stop = false;
  desktop::ListRules rules{
      .confirm =
          [&](std::optional<std::size_t> line) {
            if (line || ui.Gone()) return true;
            ui.TellNoSelection();
            return ui.Gone();
          },
      .cancel =
          [&] {
            if (!CancelNeedsConfirming(subject.topic) || ui.Gone()) return true;
            const BoxAnswer answer = ui.Box({.caption = STOP_SELECTING_CAPTION,
                                             .text = STOP_SELECTING_TEXT,
                                             .buttons = BoxButtons::kYesNo,
                                             .default_no = !KeysOf(Topic::kStopSelecting).enter});
            if (ui.Gone()) return true;
            if (answer == BoxAnswer::kYes) {
              stop = true;
              return true;
            }
            ui.TellNoSelection();
            return ui.Gone();
          },
  };
  Choice choice =
      ui.Ask([&] { return ui.toolkit_->ListDialog(title, lines, rules, ui.list_size_); },
             {Choice::kCancelled, 0});
  // As the import would after Yes to the same question: the run ends without a word.
  if (stop) throw FatalExit(1);
  return choice;
}

std::optional<std::string> DesktopUi::EditText(const Subject&, std::string_view title,
                                               std::string_view text, std::size_t limit) {
  Impl& ui = *impl_;
  // Leaving the editor with changes asks first: a stray Escape must not throw them away.
  desktop::EditorRules rules{.cancel = [&](bool changed) {
    if (!changed || ui.Gone()) return true;
    const BoxAnswer answer = ui.Box({.caption = DISCARD_CAPTION,
                                     .text = DISCARD_TEXT,
                                     .icon = Icon::kWarning,
                                     .buttons = BoxButtons::kYesNo,
                                     .default_no = !KeysOf(Topic::kDiscardEdits).enter});
    if (ui.Gone()) return true;
    return answer == BoxAnswer::kYes ||
           (answer == BoxAnswer::kDismissed && KeysOf(Topic::kDiscardEdits).escape);
  }};
  return ui.Ask([&] { return ui.toolkit_->EditorDialog(title, text, limit, rules); }, std::nullopt);
}

std::optional<std::string> DesktopUi::ChooseFile(const Subject&, std::string_view filter_name,
                                                 std::string_view pattern,
                                                 std::string_view default_extension) {
  Impl& ui = *impl_;
  return ui.Ask([&] { return ui.toolkit_->ChooseFile(filter_name, pattern, default_extension); },
                std::nullopt);
}

std::optional<std::string> DesktopUi::AskPassword(const Subject&, std::string_view caption,
                                                  std::string_view text) {
  Impl& ui = *impl_;
  if (ui.settings_.unattended) return std::nullopt;
  return ui.Ask([&] { return ui.toolkit_->PasswordBox(caption, text); }, std::nullopt);
}

bool DesktopUi::OpenDocument(const std::string& path) {
  std::string reason;
  return impl_->toolkit_->OpenDocument(path, reason);
}

void DesktopUi::ShowProgress(int step, long records, bool immediate) {
  impl_->toolkit_->SetProgress(step, records, immediate);
}

std::optional<DataSourceChoice> DesktopUi::ChooseDataSource(
    const std::vector<DataSourceEntry>& known) {
  Impl& ui = *impl_;
  desktop::DataSourceRules rules{.accept = [&](const DataSourceChoice& choice) {
    if (!choice.text.empty() || choice.kind == DataSourceChoice::kDriverDialog || ui.Gone()) {
      return true;
    }
    ui.Box({.caption = DATA_SOURCE_CAPTION, .text = NOTHING_CHOSEN_TEXT, .icon = Icon::kWarning});
    return ui.Gone();
  }};
  rules.sqlite_file = [&](const std::string& file) -> std::optional<std::string> {
    const std::string problem = SqlitePathProblem(file);
    if (problem.empty()) return SqliteConnectionString(file);
    ui.Box({.caption = DATA_SOURCE_CAPTION,
            .text = "Refused: " + problem + ".",
            .icon = Icon::kError});
    return std::nullopt;
  };
  return ui.Ask([&] { return ui.toolkit_->DataSourceDialog(known, rules); }, std::nullopt);
}

void DesktopUi::Close() {
  // What follows the import (the command that repeats it) is still shown in the window: it
  // closes once the run has returned (Run).
  impl_->import_closed_ = true;
}

void DesktopUi::Impl::Linger() {
  Impl& ui = *this;
  if (!ui.opened_) return;
  // The import has succeeded: nothing during the lingering may turn it into a failure, and
  // closing the window ends it.
  const auto start = std::chrono::steady_clock::now();
  const double linger = ui.settings_.linger_seconds;
  for (;;) {
    const double left =
        linger - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (left <= 0 || ui.closed_) break;
    ui.toolkit_->Wait(std::min(left, desktop::TURN_SECONDS));
  }
  ui.closed_ = true;
  ui.toolkit_->HideMainWindow();
}

}  // namespace brackwen
