// The prompts of the terminal front end, fed from a string and writing to a file; the window
// in place on a real terminal is tested through a pseudo-terminal (tests/scripts).
#include "frontend/terminal/terminal_ui.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "test_system.h"

namespace brackwen {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, which is also the working directory while it runs.
class TerminalUiTest : public ::testing::Test {
 protected:
  // The old working directory is saved before the move so that TearDown can go back to it.
  // Relative names typed in a test, such as `shop.db`, are then found in the test's folder.
  void SetUp() override {
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    // The screen file stays open for the whole test and each write goes to its end, so the output
    // of several front ends made by Ui() collects in one text.
    out_ = std::fopen((dir_ / "screen").string().c_str(), "a+");
    settings_.help_path = (dir_ / "Brackwen.html").string();
    // `cat` prints the help and ends by itself, where an interactive pager would wait for a key.
    settings_.pager = "cat";
  }
  void TearDown() override {
    // The front end holds the two streams, so it is destroyed before they are closed. The working
    // directory is moved back before the members, temp_ among them, are destroyed.
    ui_.reset();
    if (in_) std::fclose(in_);
    std::fclose(out_);
    fs::current_path(old_cwd_);
  }

  // The front end, reading `input`.
  TerminalUi& Ui(const std::string& input) {
    // The old front end goes before the stream it reads is closed, which also ends the life of a
    // reference returned by an earlier call. Settings are handed over when the front end is built,
    // so a test changes settings_ before it calls Ui(). The screen file is not emptied here.
    ui_.reset();
    if (in_) std::fclose(in_);
    WriteFile("input", input);
    in_ = std::fopen((dir_ / "input").string().c_str(), "r");
    ui_ = std::make_unique<TerminalUi>(in_, out_, settings_);
    return *ui_;
  }

  // What the front end wrote, with the line ends of any platform as "\n".
  std::string Screen() {
    // The file is read again by its name, not through out_, so text still in the buffer of out_
    // would be missed without the flush.
    std::fflush(out_);
    std::string screen = testing::ReadFile((dir_ / "screen").string());
    std::erase(screen, '\r');
    return screen;
  }

  // Binary mode keeps line ends as given. The stream is a temporary that closes at the end of the
  // statement, so the file is complete when the next line opens it. Folders in `name` must exist
  // already.
  void WriteFile(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }

  // Members are initialised in the order of declaration, and dir_ takes its path from temp_, so
  // temp_ has to stay above it.
  testing::TempDir temp_;
  fs::path dir_{temp_.path()};
  fs::path old_cwd_;
  TerminalSettings settings_;
  // Null until the first Ui() call; a test need not call it, hence the checks before closing.
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  std::unique_ptr<TerminalUi> ui_;
};

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const std::vector<std::string> COLUMN_LINES = {"id [orders]", "price [orders]", "price [items]",
                                               "weight [items]"};

TEST_F(TerminalUiTest, ChooseItemByNumberTextAndWholeLine) {
  // `PRICE` matches two lines whatever the case of the letters, so the question is asked again;
  // `3` then gives index 2. The second call reads `weight [items]`, which is a whole line and so
  // is chosen at once, as index 3.
  TerminalUi& ui = Ui("PRICE\n3\nweight [items]\n");
  Choice first = ui.ChooseItem({}, "price = ?", COLUMN_LINES);
  EXPECT_EQ(first.kind, Choice::kChosen);
  EXPECT_EQ(first.index, 2u);
  Choice second = ui.ChooseItem({}, "price = ?", COLUMN_LINES);
  EXPECT_EQ(second.kind, Choice::kChosen);
  EXPECT_EQ(second.index, 3u);
  // The list is shown once, then the lines whose names hold "price", by their own numbers.
  EXPECT_EQ(Screen(),
            "price = ?\n"
            "  1  id [orders]\n  2  price [orders]\n  3  price [items]\n  4  weight [items]\n"
            "Number (1-4), part of a name, q to cancel, ? for help: "
            "  2  price [orders]\n  3  price [items]\n"
            "Number (1-4), part of a name, q to cancel, ? for help: "
            "Number (1-4), part of a name, q to cancel, ? for help: ");
}

TEST_F(TerminalUiTest, ChooseItemWithoutAChoice) {
  // The first call takes the empty line as no selection. The second refuses 9 and 0 and is
  // cancelled by `q`. The third finds no line with `nothing`, asks again and meets the end of the
  // input, which cancels as well.
  TerminalUi& ui = Ui("\n9\n0\nq\nnothing\n");
  // A number outside the list is told the range and asked again, not taken as no selection.
  for (Choice::Kind kind : {Choice::kNoSelection, Choice::kCancelled, Choice::kCancelled}) {
    EXPECT_EQ(ui.ChooseItem({}, "price = ?", COLUMN_LINES).kind, kind);
  }
  EXPECT_NE(Screen().find("There is no line 9: choose a number from 1 to 4.\n"), std::string::npos);
  EXPECT_NE(Screen().find("There is no line 0: choose a number from 1 to 4.\n"), std::string::npos);
  EXPECT_NE(Screen().find("No line holds \"nothing\".\n"), std::string::npos);
  EXPECT_EQ(Count(Screen(), "price = ?\n"), 1) << "asked again, the list is not repeated";
}

TEST_F(TerminalUiTest, LongListShowsAPageAndNarrows) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 300; ++i) lines.push_back("col" + std::to_string(i) + " [wide]");
  TerminalUi& ui = Ui("l150\n*\n");
  EXPECT_EQ(ui.ChooseItem({}, "x = ?", lines).kind, Choice::kCancelled);  // input ends
  std::string screen = Screen();
  EXPECT_NE(screen.find("  ... and 280 more: type part of a name to narrow the list, or * to "
                        "see all.\n"),
            std::string::npos);
  EXPECT_NE(screen.find("help:   150  col150 [wide]\nNumber"), std::string::npos);
  EXPECT_NE(screen.find("300  col300 [wide]\n"), std::string::npos);  // after "*"
}

// With nothing to read, each question has to return instead of asking for ever, and to return the
// answer that does no harm.
TEST_F(TerminalUiTest, EndOfInputGivesUp) {
  TerminalUi& ui = Ui("");
  EXPECT_EQ(ui.ChooseItem({}, "price = ?", COLUMN_LINES).kind, Choice::kCancelled);
  // Giving up means Yes here, since Yes stops the selecting; a No would lead back to a question
  // that no one can answer.
  EXPECT_TRUE(ui.AskYesNo({.topic = Topic::kStopSelecting}, "No Selection Made",
                          "Would you like to stop now?", Icon::kNone));
  // Here giving up means No, so an existing data file is not replaced without consent.
  EXPECT_FALSE(ui.AskYesNo({.topic = Topic::kDataFileExists}, "Warning",
                           "Data file already exists\nContinue?", Icon::kWarning));
  EXPECT_FALSE(
      ui.ChooseFile({.topic = Topic::kNamesFile}, "Names Files (*.names)", "*.names", "names"));
  EXPECT_FALSE(ui.ChooseDataSource({}));
  EXPECT_FALSE(ui.AskPassword({.topic = Topic::kPassword}, "Password", "Access denied"));
}

// Echo off is tried in a pseudo-terminal (tests/scripts); here, what the line gives.
TEST_F(TerminalUiTest, PasswordIsTheWholeLineAndEnterAloneGivesUp) {
  const Subject subject{.topic = Topic::kPassword};
  // Spaces at both ends belong to the password. The last line has no line feed and must still be
  // accepted.
  TerminalUi& ui = Ui(" pass word \n\n? q\nlast");
  EXPECT_EQ(ui.AskPassword(subject, "Password", "Access denied"), " pass word ");
  EXPECT_EQ(ui.AskPassword(subject, "Password", "Access denied"), std::nullopt);
  EXPECT_EQ(ui.AskPassword(subject, "Password", "Access denied"), "? q");  // no help, no quit
  EXPECT_EQ(ui.AskPassword(subject, "Password", "Access denied"), "last");
  EXPECT_EQ(ui.AskPassword(subject, "Password", "Access denied"), std::nullopt);
  // Five calls but four prompts: reading `last` without a line feed has already reached the end of
  // the input when the fifth call begins.
  EXPECT_EQ(
      Count(Screen(), "Password\nAccess denied\nPassword (not shown; Enter alone gives up): "), 4);
  EXPECT_EQ(Screen().find("pass word"), std::string::npos);
}

TEST_F(TerminalUiTest, YesNoEnterAloneTakesTheQuestionsDefault) {
  // `sure` is refused and `yes` answers the first question. The empty line gives No to the second,
  // `Y` answers the third, and the last empty line is left for the key proposal below, where it
  // gives Yes.
  TerminalUi& ui = Ui("sure\nyes\n\nY\n\n");
  EXPECT_TRUE(ui.AskYesNo({}, "Warning", "Data file already exists\nContinue?", Icon::kWarning));
  EXPECT_FALSE(ui.AskYesNo({}, "Warning", "Data file already exists\nContinue?", Icon::kWarning));
  EXPECT_TRUE(ui.AskYesNo({}, "SQL Statement", "Would you like to see or\nedit the SQL statement?",
                          Icon::kNone));
  EXPECT_EQ(Screen(),
            "Warning\nData file already exists\nContinue?\n[y/N, ? for help] "
            "Please answer y (yes) or n (no).\n[y/N, ? for help] "
            "Warning\nData file already exists\nContinue?\n[y/N, ? for help] "
            "SQL Statement\nWould you like to see or\nedit the SQL statement?\n[y/N, ? for help] ");
  // A key column that the program proposes is its suggestion: Enter takes it.
  EXPECT_TRUE(ui.AskYesNo({.topic = Topic::kKeyProposal}, "User Input Needed",
                          "Can id be used as\nthe key column for items?", Icon::kNone));
  // The screen still holds the earlier questions, so only its end is compared. The capital letter
  // in the brackets marks the default.
  EXPECT_TRUE(Screen().ends_with("the key column for items?\n[Y/n, ? for help] "));
}

TEST_F(TerminalUiTest, HelpAtAPromptThenThePromptAgain) {
  SKIP_WITHOUT_POSIX_PROGRAMS();  // the pager, cat
  // This is the path that SetUp put in help_path; a test that does not write the file has no help
  // to show.
  WriteFile("Brackwen.html", "<html><body><h1>Brackwen</h1><p>Help text.</p></body></html>");
  TerminalUi& ui = Ui("?\ny\n");
  EXPECT_TRUE(ui.AskYesNo({}, "Warning", "Continue?", Icon::kWarning));
  std::string screen = Screen();
  EXPECT_NE(screen.find("Help: " + settings_.help_path +
                        "\nBrackwen\n========\n\nHelp text.\n"
                        "Warning\nContinue?\n[y/N, ? for help] "),
            std::string::npos)
      << screen;
}

TEST_F(TerminalUiTest, HelpFileMissing) {
  // No help file is written in this test, so `?` reports the problem and the question starts again
  // from its title. `2` then gives index 1, which shows that the failure did not end the question.
  TerminalUi& ui = Ui("?\n2\n");
  Choice choice = ui.ChooseItem({}, "price = ?", COLUMN_LINES);
  EXPECT_EQ(choice.kind, Choice::kChosen);
  EXPECT_EQ(choice.index, 1u);
  EXPECT_NE(Screen().find("Problem Opening Help\nCannot find help file.\n"
                          "Please search for file Brackwen.html\nIt should be at " +
                          settings_.help_path + ".\nprice = ?\n"),
            std::string::npos)
      << Screen();
}

TEST_F(TerminalUiTest, ChooseNamesFile) {
  WriteFile("iris.names", "class.\n");
  WriteFile("plain", "x");
  WriteFile("notes.txt", "x");
  fs::create_directory(dir_ / "sub");
  WriteFile("sub/shop.names", "x");
  const struct {
    const char* input;
    const char* chosen;  // below the test's folder
  } cases[] = {
      {"1\n", "iris.names"},     // by number in the list of *.names files
      {"iris\n", "iris.names"},  // ".names" added
      {"plain\n", "plain"},      // no plain.names: the name as typed
      {"notes.txt\n", "notes.txt"},
      {"sub/shop\n", "sub/shop.names"},
      {"missing\n\nsub\n./iris.names\n", "iris.names"},  // a folder is no file
  };
  // Each case gets a new front end in the same folder. In the last one `missing` is tried as
  // missing.names and not found, the empty line only asks again, `sub` is reported as sub.names,
  // and `./iris.names` comes back without its `./`.
  for (const auto& c : cases) {
    TerminalUi& ui = Ui(c.input);
    std::optional<std::string> path =
        ui.ChooseFile({.topic = Topic::kNamesFile}, "Names Files (*.names)", "*.names", "names");
    // The expected path uses the platform's own separator, which matters for `sub/shop.names`. An
    // empty result fails the comparison, and the input names the case.
    EXPECT_EQ(path, (dir_ / c.chosen).make_preferred().string()) << c.input;
  }
  std::string screen = Screen();
  EXPECT_NE(screen.find("Names Files (*.names) in " + dir_.string() + "\n  1  iris.names\n"),
            std::string::npos);
  EXPECT_NE(screen.find("Open\nmissing.names\nFile not found.\nCheck the file name and try "
                        "again.\n"),
            std::string::npos);
  EXPECT_NE(screen.find("Open\nsub.names\nFile not found."), std::string::npos);
}

TEST_F(TerminalUiTest, ChooseDataSource) {
  WriteFile("shop.db", "");
  const std::vector<DataSourceEntry> known = {{"sales", "PostgreSQL Unicode"},
                                              {"stock", "MariaDB Unicode"}};
  // The file is typed as a relative name but comes back with its full path.
  const DataSourceChoice shop{DataSourceChoice::kSqliteFile, (dir_ / "shop.db").string()};
  const struct {
    const char* input;
    std::optional<DataSourceChoice> chosen;
  } cases[] = {
      {"2\n", DataSourceChoice{DataSourceChoice::kDsn, "stock"}},
      {"DSN=sales;UID=me\n",
       DataSourceChoice{DataSourceChoice::kConnectionString, "DSN=sales;UID=me"}},
      {"shop.db\n", shop},
      {"3\nq\n", std::nullopt},  // no third source and no file "3"
  };
  // With two known sources, `3` is no valid number, so it is tried as a file name, reported, and
  // asked again until `q` gives no choice.
  for (const auto& c : cases) {
    EXPECT_EQ(Ui(c.input).ChooseDataSource(known), c.chosen) << c.input;
  }

  std::string screen = Screen();
  EXPECT_NE(screen.find("Select Data Source\n  1  sales (PostgreSQL Unicode)\n"
                        "  2  stock (MariaDB Unicode)\n"),
            std::string::npos);
  EXPECT_NE(screen.find("3\nNo such file, and no data source of that number or connection "
                        "string.\n"),
            std::string::npos);
}

class EditTextTest : public TerminalUiTest {
 protected:
  // An editor that runs `script` on its file and notes the file's name.
  void Editor(const std::string& script) {
    // The name is noted before the script runs, so a test can still read it after the temporary
    // file is gone. The script's last command, or its `exit`, sets the status that the front end
    // sees.
    WriteFile("editor.sh",
              "#!/bin/sh\necho \"$1\" > " + (dir_ / "edited-file").string() + "\n" + script + "\n");
    // The script must be executable to be started as the editor.
    fs::permissions(dir_ / "editor.sh", fs::perms::owner_all);
    settings_.editor = (dir_ / "editor.sh").string();
  }
  std::string EditedFile() {
    std::ifstream in(dir_ / "edited-file");
    std::string line;
    std::getline(in, line);
    return line;
  }
};

TEST_F(EditTextTest, SavedWithStatusZeroIsOk) {
  SKIP_WITHOUT_POSIX_PROGRAMS();
  Editor("sed -i 's/1/2/' \"$1\"");
  // The text goes in with CR LF and comes back with a plain line feed.
  std::optional<std::string> edited = Ui("").EditText(
      {.topic = Topic::kEditStatement}, "SQL SELECT Statement", "SELECT\r\n        1;", 32767);
  EXPECT_EQ(edited, "SELECT\n        2;");  // sed ends the last line; that line feed goes
  EXPECT_TRUE(EditedFile().ends_with(".sql")) << EditedFile();
  EXPECT_FALSE(fs::exists(EditedFile())) << "the temporary file is removed";
}

TEST_F(EditTextTest, NonZeroStatusIsCancel) {
  SKIP_WITHOUT_POSIX_PROGRAMS();
  // The file is really changed before the exit, so the result shows that the status decides, not
  // the content.
  Editor("echo changed > \"$1\"; exit 3");
  EXPECT_EQ(
      Ui("").EditText({.topic = Topic::kEditStatement}, "SQL SELECT Statement", "SELECT 1;", 32767),
      std::nullopt);
  EXPECT_NE(Screen().find("The editor ended with status 3: nothing was changed.\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(EditedFile()));
}

TEST_F(EditTextTest, TooLongIsNotTaken) {
  SKIP_WITHOUT_POSIX_PROGRAMS();
  // Each line end counts as two characters, so 4 letters and 3 line ends make 10: a limit of 10
  // takes the text and 9 does not. Unlike echo, printf adds no line feed at the end.
  Editor("printf 'a\\nb\\nc\\nd' > \"$1\"");  // 7 characters and 3 line ends: 10
  EXPECT_EQ(Ui("").EditText({}, "T", "x", 10), "a\nb\nc\nd");
  EXPECT_EQ(Ui("n\n").EditText({}, "T", "x", 9), std::nullopt);
  EXPECT_NE(Screen().find("T\nThe text is 10 characters long; at most 9 fit.\nEdit it again?\n"),
            std::string::npos);
  // Asked again, the user edits again: the same editor gives the same text, then the input ends.
  EXPECT_EQ(Ui("y\n").EditText({}, "T", "x", 9), std::nullopt);
  // One edit under the limit of 10, one before the `n`, and two around the `y` make four.
  EXPECT_EQ(Count(Screen(), "T: editing with"), 4);
}

TEST_F(EditTextTest, NoEditor) {
  // Cleared before Ui() builds the front end, so that no default editor is started.
  settings_.editor.clear();
  EXPECT_EQ(Ui("").EditText({}, "SQL SELECT Statement", "SELECT 1;", 32767), std::nullopt);
  EXPECT_NE(Screen().find("No editor was found."), std::string::npos);
}

}  // namespace
}  // namespace brackwen
