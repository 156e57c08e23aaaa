#include "frontend/desktop/desktop_ui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "datasource/connection_string.h"
#include "diag/fatal.h"
#include "diag/interrupt.h"
#include "platform/platform.h"

namespace brackwen {
namespace {

using desktop::BoxAnswer;
using desktop::BoxButtons;
using desktop::BoxSpec;
using namespace std::chrono_literals;

// A toolkit that the test plays the user of. Boxes take their answers from `answers`, where
// nothing stands for the user closing the main window while the box is open; the column list
// takes its presses from `presses`. Every box shown is noted as "caption: text", with " [No]"
// when No is its default button.
class FakeToolkit : public desktop::Toolkit {
 public:
  struct Press {
    bool cancel = false;
    std::optional<std::size_t> line;  // for OK
  };

  explicit FakeToolkit(desktop::ToolkitEvents& events) : events_(events) {}

  std::deque<std::optional<BoxAnswer>> answers;
  std::deque<Press> presses;
  std::deque<DataSourceChoice> typed_sources;
  // Files chosen with the SQLite button before OK, and what the field then showed.
  std::deque<std::string> sqlite_files;
  std::vector<std::optional<std::string>> sqlite_fields;
  std::deque<bool> editor_cancels;
  std::string status;  // the word on the query beside the count
  std::vector<std::string> boxes;
  int list_dialogs = 0;
  std::vector<std::optional<desktop::WindowSize>> list_sizes;  // what each list opened at
  bool hidden = false;
  // Called on every turn of the window's loop with the records last shown.
  std::function<void(FakeToolkit&, long records)> on_turn;

  void Open() override {}
  void SetProgress(int, long records, bool) override { records_ = records; }
  void SetStatus(std::string_view text) override { status = text; }
  void HideMainWindow() override { hidden = true; }
  void Wait(double seconds) override {
    {
      std::unique_lock lock(mutex_);
      woken_.wait_for(lock, std::chrono::duration<double>(std::min(seconds, 0.01)),
                      [this] { return wake_; });
      wake_ = false;
    }
    if (on_turn) on_turn(*this, records_);
    events_.OnTurn();
  }
  void Wake() override {
    std::lock_guard lock(mutex_);
    wake_ = true;
    woken_.notify_one();
  }
  bool TakeHelpRequest() override { return false; }
  bool TakeCloseRequest() override { return std::exchange(close_requested_, false); }
  void EndDialogs() override { ++generation_; }

  // The user closes the main window, as the toolkit reports it from any of its loops.
  void CloseMainWindow() {
    close_requested_ = true;
    events_.OnTurn();
  }

  long records() const { return records_; }

  BoxAnswer Box(const BoxSpec& box) override {
    boxes.push_back(std::string(box.caption) + ": " + std::string(box.text) +
                    (box.default_no ? " [No]" : ""));
    if (box.caption == "Brackwen") HoldCheck();
    if (answers.empty()) {
      ADD_FAILURE() << "no answer for the box " << boxes.back();
      return BoxAnswer::kDismissed;
    }
    std::optional<BoxAnswer> answer = answers.front();
    answers.pop_front();
    if (answer) return *answer;
    const unsigned generation = generation_;
    CloseMainWindow();
    EXPECT_NE(generation_, generation) << "the box was not ended: " << boxes.back();
    return BoxAnswer::kDismissed;
  }

  Choice ListDialog(std::string_view, const std::vector<std::string>&,
                    const desktop::ListRules& rules,
                    std::optional<desktop::WindowSize>& size) override {
    ++list_dialogs;
    list_sizes.push_back(size);
    // The user leaves each list a little larger than it opened.
    const desktop::WindowSize opened = size.value_or(desktop::WindowSize{300, 400});
    size = desktop::WindowSize{opened.width + 10, opened.height + 20};
    while (!presses.empty()) {
      const Press press = presses.front();
      presses.pop_front();
      if (press.cancel ? rules.cancel() : rules.confirm(press.line)) {
        if (press.cancel || !press.line) return {Choice::kCancelled, 0};
        return {Choice::kChosen, *press.line};
      }
    }
    ADD_FAILURE() << "the list stayed open after the last press";
    return {Choice::kCancelled, 0};
  }

  std::optional<DataSourceChoice> DataSourceDialog(const std::vector<DataSourceEntry>&,
                                                   const desktop::DataSourceRules& rules) override {
    for (const std::string& file : sqlite_files) sqlite_fields.push_back(rules.sqlite_file(file));
    while (!typed_sources.empty()) {
      DataSourceChoice typed = typed_sources.front();
      typed_sources.pop_front();
      if (rules.accept(typed)) return typed;
    }
    return std::nullopt;
  }

  // Each entry of `editor_cancels` is Cancel pressed with the text changed or not; once they
  // are used up, OK.
  std::optional<std::string> EditorDialog(std::string_view, std::string_view text, std::size_t,
                                          const desktop::EditorRules& rules) override {
    while (!editor_cancels.empty()) {
      const bool changed = editor_cancels.front();
      editor_cancels.pop_front();
      if (rules.cancel(changed)) return std::nullopt;
    }
    return std::string(text) + " edited";
  }
  std::optional<std::string> PasswordBox(std::string_view, std::string_view) override {
    return std::nullopt;
  }
  std::optional<std::string> ChooseFile(std::string_view, std::string_view,
                                        std::string_view) override {
    return std::nullopt;
  }
  bool OpenDocument(const std::string&, std::string&) override { return true; }
  std::optional<std::string> TakeOpenerFailure() override { return std::nullopt; }

 private:
  // While "Stop the import?" is open, the import stands still.
  void HoldCheck() {
    std::this_thread::sleep_for(10ms);  // the import comes to its next report
    events_.OnTurn();
    const long before = records_;
    std::this_thread::sleep_for(30ms);
    events_.OnTurn();
    EXPECT_EQ(records_, before) << "the import went on while it was asked to stop";
  }

  desktop::ToolkitEvents& events_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool wake_ = false;
  bool close_requested_ = false;
  unsigned generation_ = 0;
  std::atomic<long> records_{0};
};

FakeToolkit* g_toolkit = nullptr;

std::unique_ptr<desktop::Toolkit> MakeFake(const DesktopSettings&, desktop::ToolkitEvents& events) {
  auto toolkit = std::make_unique<FakeToolkit>(events);
  g_toolkit = toolkit.get();
  return toolkit;
}

// A desktop front end over a fake toolkit, as brackwen-gui makes one. Interrupts of earlier
// tests are forgotten.
struct Desktop {
  Desktop() : ui({}, MakeFake), toolkit(*g_toolkit) { ui.Open(); }
  InterruptGuard interrupts;
  DesktopUi ui;
  FakeToolkit& toolkit;
};

TEST(DesktopUi, YesOrNoOnReturnAndABoxClosedWithoutAnAnswer) {
  const struct {
    Topic topic;
    bool default_no;
    bool dismissed;  // what a box closed without an answer counts as
  } cases[] = {
      // The error limit never goes on by Return or Escape; a key column that the program
      // proposes is taken by Return.
      {Topic::kDataFileExists, true, false}, {Topic::kSeeStatement, true, false},
      {Topic::kStopSelecting, true, false},  {Topic::kErrorLimit, true, false},
      {Topic::kKeyProposal, false, false},   {Topic::kPreview, true, false},
      {Topic::kEditAgain, false, false},     {Topic::kDiscardEdits, true, false},
  };
  for (const auto& c : cases) {
    Desktop desktop;
    desktop.toolkit.answers = {BoxAnswer::kDismissed, BoxAnswer::kYes};
    const Subject subject{.topic = c.topic};
    EXPECT_EQ(desktop.ui.AskYesNo(subject, "Q", "text", Icon::kWarning), c.dismissed)
        << static_cast<int>(c.topic);
    EXPECT_TRUE(desktop.ui.AskYesNo(subject, "Q", "text", Icon::kWarning));
    const std::string shown = c.default_no ? "Q: text [No]" : "Q: text";
    EXPECT_EQ(desktop.toolkit.boxes, (std::vector<std::string>{shown, shown}));
  }
}

TEST(DesktopUi, CancelInTheEditorAsksBeforeChangesAreThrownAway) {
  const Subject statement{.topic = Topic::kEditStatement};
  {
    // Unchanged: Cancel leaves at once.
    Desktop desktop;
    desktop.toolkit.editor_cancels = {false};
    EXPECT_EQ(desktop.ui.EditText(statement, "SQL", "SELECT 1", 100), std::nullopt);
    EXPECT_TRUE(desktop.toolkit.boxes.empty());
  }
  {
    // Changed: Return (No) and Escape keep the editor open; Yes throws the changes away.
    Desktop desktop;
    desktop.toolkit.editor_cancels = {true, true, true};
    desktop.toolkit.answers = {BoxAnswer::kNo, BoxAnswer::kDismissed, BoxAnswer::kYes};
    EXPECT_EQ(desktop.ui.EditText(statement, "SQL", "SELECT 1", 100), std::nullopt);
    EXPECT_EQ(desktop.toolkit.boxes,
              std::vector<std::string>(3, "Discard Changes: Discard your changes? [No]"));
  }
  {
    Desktop desktop;
    desktop.toolkit.editor_cancels = {true};
    desktop.toolkit.answers = {BoxAnswer::kNo};
    EXPECT_EQ(desktop.ui.EditText(statement, "SQL", "SELECT 1", 100), "SELECT 1 edited");
  }
}

TEST(DesktopUi, TheColumnListStaysOpenUntilALineIsChosenOrStoppingIsConfirmed) {
  const Subject column{.topic = Topic::kColumnChoice, .attribute = "mass"};
  const std::vector<std::string> lines = {"item_id", "colour", "weight"};
  {
    Desktop desktop;
    desktop.toolkit.presses = {{}, {.cancel = true}, {.line = 2}};
    desktop.toolkit.answers = {BoxAnswer::kOk, BoxAnswer::kNo, BoxAnswer::kOk};
    Choice choice = desktop.ui.ChooseItem(column, "mass = ?", lines);
    EXPECT_EQ(choice.kind, Choice::kChosen);
    EXPECT_EQ(choice.index, 2u);
    EXPECT_EQ(desktop.toolkit.list_dialogs, 1);
    EXPECT_EQ(
        desktop.toolkit.boxes,
        (std::vector<std::string>{"Selection Problem: No selection made -- please try again",
                                  "No Selection Made: Would you like to stop now? [No]",
                                  "Selection Problem: No selection made -- please try again"}));
  }
  {
    Desktop desktop;
    desktop.toolkit.presses = {{.cancel = true}};
    desktop.toolkit.answers = {BoxAnswer::kYes};
    try {
      desktop.ui.ChooseItem(column, "mass = ?", lines);
      ADD_FAILURE() << "the run went on after Yes";
    } catch (const FatalExit& exit) {
      EXPECT_EQ(exit.status(), 1);
    }
  }
  {
    // The table of a drafted names file: Cancel is answered by the run, without a question.
    Desktop desktop;
    desktop.toolkit.presses = {{.cancel = true}};
    EXPECT_EQ(desktop.ui.ChooseItem({.topic = Topic::kTable}, "Table?", lines).kind,
              Choice::kCancelled);
    EXPECT_TRUE(desktop.toolkit.boxes.empty());
  }
}

TEST(DesktopUi, EachColumnListOpensAtTheSizeTheUserLeftTheLastAt) {
  Desktop desktop;
  desktop.toolkit.presses = {{.line = 0}, {.line = 1}, {.cancel = true}};
  const std::vector<std::string> lines = {"item_id", "colour"};
  desktop.ui.ChooseItem({.topic = Topic::kColumnChoice}, "mass = ?", lines);
  desktop.ui.ChooseItem({.topic = Topic::kKeyColumn}, "Key for items?", lines);
  desktop.ui.ChooseItem({.topic = Topic::kTable}, "Table?", lines);
  EXPECT_EQ(desktop.toolkit.list_sizes,
            (std::vector<std::optional<desktop::WindowSize>>{
                std::nullopt, desktop::WindowSize{310, 420}, desktop::WindowSize{320, 440}}));
}

TEST(DesktopUi, OkInTheDataSourceDialogWithNothingChosenSaysWhatIsMissing) {
  Desktop desktop;
  desktop.toolkit.typed_sources = {{.text = ""}, {.text = "DSN=shop"}};
  desktop.toolkit.answers = {BoxAnswer::kOk};
  std::optional<DataSourceChoice> chosen = desktop.ui.ChooseDataSource({});
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->text, "DSN=shop");
  EXPECT_EQ(desktop.toolkit.boxes,
            std::vector<std::string>{"Select Data Source: No data source is chosen.\nChoose one "
                                     "in the list, type a connection string, or choose an SQLite "
                                     "file."});
}

// The SQLite button fills in the connection string of the file chosen, unless the driver would
// read the path as settings of its own: that is refused with the reason, and the field kept.
TEST(DesktopUi, SqliteFileThatWouldBecomeSettingsIsRefused) {
  Desktop desktop;
  desktop.toolkit.sqlite_files = {"/data/x;LoadExt=/data/evil.so;/t.db", "/data/shop.db"};
  desktop.toolkit.typed_sources = {{.text = "DSN=shop"}};
  desktop.toolkit.answers = {BoxAnswer::kOk};
  ASSERT_TRUE(desktop.ui.ChooseDataSource({}));
  EXPECT_EQ(desktop.toolkit.sqlite_fields,
            (std::vector<std::optional<std::string>>{std::nullopt,
                                                     SqliteConnectionString("/data/shop.db")}));
  EXPECT_EQ(desktop.toolkit.boxes,
            std::vector<std::string>{
                "Select Data Source: Refused: the SQLite ODBC driver cannot open "
                "/data/x;LoadExt=/data/evil.so;/t.db: it would read the ';' in it as part of its "
                "settings (move the file, or link it, to a path without ';', '{' and '}')."});
}

// Closing the main window: while a question is open the import is cancelled; once it has
// reached "Finished!" it is a success; a message after the window has gone is no box.
TEST(DesktopUi, ClosingTheWindowCancelsTheImportUnlessItHasFinished) {
  const struct {
    const char* name;
    int step;  // where the import is when the box is open
    const char* caption;
    int status;
  } cases[] = {
      {"a question", 0, "Warning", 1},
      {"an error", 3, "Error", 1},
      {"Finished!", 4, "Finished!", 0},
  };
  for (const auto& c : cases) {
    Desktop desktop;
    desktop.toolkit.answers = {std::nullopt};
    const int status = desktop.ui.Run([&](Ui& ui) {
      ui.ShowProgress(c.step, 3, true);
      if (c.step == 0) {
        ui.AskYesNo({.topic = Topic::kDataFileExists}, c.caption, "text", Icon::kWarning);
      } else {
        ui.Tell({}, c.caption, "text", Icon::kNone);
      }
      ui.Tell({}, "After", "no box", Icon::kNone);
      ui.Close();
      return 0;
    });
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_TRUE(desktop.toolkit.hidden) << c.name;
    EXPECT_EQ(desktop.toolkit.boxes, std::vector<std::string>{std::string(c.caption) + ": text" +
                                                              (c.step == 0 ? " [No]" : "")})
        << c.name;
  }
}

// Closing the window while the import works asks whether to stop, and the import waits for
// the answer (FakeToolkit::HoldCheck). No goes on; Yes stops it as an interrupt does, and what
// it says then is shown, but for the word of the interrupt itself.
TEST(DesktopUi, ClosingTheWindowWhileTheImportWorksAsksWhetherToStop) {
  Desktop desktop;
  desktop.toolkit.answers = {BoxAnswer::kNo, BoxAnswer::kYes, BoxAnswer::kOk};
  long asked_at = 0;
  desktop.toolkit.on_turn = [&](FakeToolkit& toolkit, long records) {
    if (records > 0 && asked_at == 0) {
      asked_at = records;
      toolkit.CloseMainWindow();
    } else if (asked_at > 0 && records > asked_at + 100 && toolkit.answers.size() == 2) {
      toolkit.CloseMainWindow();
    }
  };
  long written = 0;
  const int status = desktop.ui.Run([&](Ui& ui) -> int {
    try {
      for (written = 1;; ++written) {
        ui.ShowProgress(3, written, false);
        CheckInterrupt(ui);
      }
    } catch (const FatalExit&) {
      ui.Tell({}, "Import Stopped", "kept", Icon::kWarning);
      throw;
    }
  });
  EXPECT_EQ(status, 1);
  EXPECT_GT(written, asked_at + 100);
  EXPECT_EQ(desktop.toolkit.boxes,
            (std::vector<std::string>{"Brackwen: Stop the import? [No]",
                                      "Brackwen: Stop the import? [No]", "Import Stopped: kept"}));
  EXPECT_FALSE(desktop.toolkit.hidden);
}

}  // namespace
}  // namespace brackwen
