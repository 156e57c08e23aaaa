#include "app/help_command.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "scripted_ui.h"

namespace brackwen {
namespace {

TEST(ProgramDirectoryOf, CutsAtTheLastSeparator) {
  const struct {
    const char* path;
    const char* directory;
  } cases[] = {
      {"/usr/local/bin/brackwen", "/usr/local/bin"},
      {"C:\\Tools\\brackwen.exe", "C:\\Tools"},
      {"brackwen", "."},
      {"/brackwen", "."},  // the first character is never looked at
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramDirectoryOf(c.path), c.directory) << c.path;
}

TEST(HelpCommand, TheDocumentBesideTheProgram) {
  const std::string separator(1, PathSeparator());
  const struct {
    const char* directory;
    std::string path;
  } cases[] = {
      {"/usr/local/bin", "/usr/local/bin" + separator + "Brackwen.html"},
      {"/usr/local/bin/", "/usr/local/bin/Brackwen.html"},
      {".", "." + separator + "Brackwen.html"},
      {"", "Brackwen.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(HelpDocumentPath(c.directory), c.path) << c.directory;
  ScriptedUi ui;
  RunHelpCommand(ui, "/usr/local/bin/Brackwen.html");
  ASSERT_EQ(ui.events.size(), 1u);
  EXPECT_EQ(ui.events[0].kind, "open");
  EXPECT_EQ(ui.events[0].text, "/usr/local/bin/Brackwen.html");
}

TEST(HelpCommand, ToldWhenTheDocumentCannotBeOpened) {
  ScriptedUi ui;
  ui.open_document_result = false;
  RunHelpCommand(ui, "/nowhere/Brackwen.html");
  ASSERT_EQ(ui.events.size(), 2u);
  EXPECT_EQ(ui.events[0].text, "/nowhere/Brackwen.html");
  EXPECT_EQ(ui.events[1].kind, "tell");
  EXPECT_EQ(ui.events[1].caption, "Problem Opening Help");
  EXPECT_EQ(ui.events[1].text, "Cannot find help file.\nPlease search for file Brackwen.html");
  EXPECT_EQ(ui.events[1].icon, Icon::kNone);
  TellHelpProblem(ui, "The opener xdg-open ended with exit status 4.");
  EXPECT_EQ(ui.events.back().text,
            "Cannot find help file.\nPlease search for file Brackwen.html\n"
            "The opener xdg-open ended with exit status 4.");
}

}  // namespace
}  // namespace brackwen
