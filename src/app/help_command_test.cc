#include "app/help_command.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "scripted_ui.h"
#include "test_system.h"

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

TEST(HelpDocumentPlaces, BesideTheProgramThenWhereAnInstalledOneKeepsIt) {
  // What JoinPath adds between a folder and a name.
  const std::string s(1, PathSeparator());
  const std::string docs = "share" + s + "doc" + s + "brackwen" + s + "Brackwen.html";
  const struct {
    const char* directory;
    std::vector<std::string> places;
  } cases[] = {
      {"/usr/bin", {"/usr/bin" + s + "Brackwen.html", "/usr/" + docs}},
      {"/opt/brackwen/bin/", {"/opt/brackwen/bin/Brackwen.html", "/opt/brackwen/" + docs}},
      {"/bin", {"/bin" + s + "Brackwen.html", "/" + docs}},
      {"bin", {"bin" + s + "Brackwen.html", docs}},
      // Only a folder named exactly "bin" is an installed program's.
      {"/home/ann/build", {"/home/ann/build" + s + "Brackwen.html"}},
      {"/home/ann/cabin", {"/home/ann/cabin" + s + "Brackwen.html"}},
      {"/usr/bin/x", {"/usr/bin/x" + s + "Brackwen.html"}},
      {".", {"." + s + "Brackwen.html"}},
      {"", {"Brackwen.html"}},
  };
  for (const auto& c : cases) EXPECT_EQ(HelpDocumentPlaces(c.directory), c.places) << c.directory;
}

TEST(HelpDocumentPath, TheFirstPlaceThatHoldsTheDocument) {
  testing::TempDir dir;
  const std::string bin = JoinPath(dir.path(), "bin");
  const std::string installed = HelpDocumentPlaces(bin).back();
  const std::string beside = HelpDocumentPlaces(bin).front();
  std::filesystem::create_directories(std::filesystem::path(installed).parent_path());
  std::filesystem::create_directory(bin);
  // Nowhere: the place where an installed program's document belongs.
  EXPECT_EQ(HelpDocumentPath(bin), installed);
  // A folder of the document's name is no document.
  std::filesystem::create_directory(installed);
  EXPECT_EQ(HelpDocumentPath(bin), installed);
  std::filesystem::remove(installed);
  dir.Write("share/doc/brackwen/Brackwen.html", "<html></html>");
  EXPECT_EQ(HelpDocumentPath(bin), installed);
  // A document beside the program comes first, as in a build tree.
  dir.Write("bin/Brackwen.html", "<html></html>");
  EXPECT_EQ(HelpDocumentPath(bin), beside);
  // Outside a "bin" folder only the place beside the program is looked at.
  EXPECT_EQ(HelpDocumentPath(JoinPath(dir.path(), "share")),
            JoinPath(JoinPath(dir.path(), "share"), "Brackwen.html"));
}

TEST(HelpCommand, OpensTheDocument) {
  ScriptedUi ui;
  RunHelpCommand(ui, "/usr/local/bin/Brackwen.html");
  ASSERT_EQ(ui.events.size(), 1u);
  EXPECT_EQ(ui.events[0].kind, "open");
  EXPECT_EQ(ui.events[0].text, "/usr/local/bin/Brackwen.html");
}

TEST(HelpCommand, ToldWhenTheDocumentCannotBeOpened) {
  ScriptedUi ui;
  ui.open_document_result = false;
  // Not there: the message says where it should be.
  RunHelpCommand(ui, "/nowhere/Brackwen.html");
  ASSERT_EQ(ui.events.size(), 2u);
  EXPECT_EQ(ui.events[0].text, "/nowhere/Brackwen.html");
  EXPECT_EQ(ui.events[1].kind, "tell");
  EXPECT_EQ(ui.events[1].caption, "Problem Opening Help");
  EXPECT_EQ(ui.events[1].text,
            "Cannot find help file.\nPlease search for file Brackwen.html\n"
            "It should be at /nowhere/Brackwen.html.");
  EXPECT_EQ(ui.events[1].icon, Icon::kNone);
  // There, and the front end failed to show it: where it is, and that nothing opened it.
  testing::TempDir dir;
  dir.Write("Brackwen.html", "<html></html>");
  RunHelpCommand(ui, dir / "Brackwen.html");
  EXPECT_EQ(ui.events.back().text,
            "Cannot find help file.\nPlease search for file Brackwen.html\n"
            "It is at " +
                (dir / "Brackwen.html") + ", but no program opened it.");
  TellHelpProblem(ui, HelpDocumentUnopened("/d/Brackwen.html",
                                           "The opener xdg-open ended with exit status 4."));
  EXPECT_EQ(ui.events.back().text,
            "Cannot find help file.\nPlease search for file Brackwen.html\n"
            "It is at /d/Brackwen.html, but no program opened it.\n"
            "The opener xdg-open ended with exit status 4.");
}

}  // namespace
}  // namespace brackwen
