#include "app/help_command.h"

#include <gtest/gtest.h>

#include "scripted_ui.h"

namespace brackwen {
namespace {

TEST(HelpCommand, OpensTheDocumentBesideTheProgram) {
  const struct {
    const char* directory;
    const char* path;
  } cases[] = {
      {"/usr/local/bin", "/usr/local/bin/Brackwen.html"},
      {".", "./Brackwen.html"},
      {"", "Brackwen.html"},
  };
  for (const auto& c : cases) {
    ScriptedUi ui;
    RunHelpCommand(ui, c.directory);
    ASSERT_EQ(ui.events.size(), 1u) << c.directory;
    EXPECT_EQ(ui.events[0].kind, "open");
    EXPECT_EQ(ui.events[0].text, c.path);
  }
}

TEST(HelpCommand, ToldWhenTheDocumentCannotBeOpened) {
  ScriptedUi ui;
  ui.open_document_result = false;
  RunHelpCommand(ui, "/nowhere");
  ASSERT_EQ(ui.events.size(), 2u);
  EXPECT_EQ(ui.events[0].text, "/nowhere/Brackwen.html");
  EXPECT_EQ(ui.events[1].kind, "tell");
  EXPECT_EQ(ui.events[1].caption, "Problem Opening Help");
  EXPECT_EQ(ui.events[1].text, "Cannot find help file.\nPlease search for file Brackwen.html");
  EXPECT_EQ(ui.events[1].icon, Icon::kNone);
}

}  // namespace
}  // namespace brackwen
