// The help document and the manual page describe every option of the usage text.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "app/options.h"
#include "frontend/terminal/html_text.h"
#include "platform/files.h"
#include "test_system.h"

namespace brackwen {
namespace {

TEST(Docs, EveryOptionIsDocumented) {
  const std::string usage = UsageText("brackwen");
  std::set<std::string> options;
  const std::regex option("--[a-z][a-z-]*");
  for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert(it->str());
  }
  ASSERT_GE(options.size(), 10u) << usage;
  const std::string html = testing::ReadFile(BRACKWEN_SOURCE_DIR "/docs/Brackwen.html");
  // The manual page writes each "-" of an option as "\-".
  const std::string man = std::regex_replace(
      testing::ReadFile(BRACKWEN_SOURCE_DIR "/docs/brackwen.1"), std::regex("\\\\-"), "-");
  for (const std::string& name : options) {
    EXPECT_NE(html.find("<dt>" + name), std::string::npos) << name << " in Brackwen.html";
    // A tag line of the manual page: .B, .BI or .BR after .TP, the option among its words.
    // Without its .TP the option runs into the paragraph before it.
    const std::regex tag("\n\\.TP\n\\.B[IR]? ([^\n]* )?\"?" + name + "([^a-z-]|$)");
    EXPECT_TRUE(std::regex_search(man, tag)) << name << " in brackwen.1";
  }
}

// The help document beside the programs says the things of their system: on Windows the Data
// Source Administrator and Notepad, never odbc.ini, less, man or Xft; on Linux the opposite.
TEST(Docs, HelpSaysTheThingsOfItsSystem) {
  const bool windows = PathSeparator() == '\\';
  const std::string text = HtmlToText(testing::ReadFile(BRACKWEN_BINARY_DIR "/Brackwen.html"));
  ASSERT_NE(text.find("The names file"), std::string::npos);
  // Single words: the text is wrapped.
  const std::vector<std::string> linux_words = {
      "odbc.ini", "Xft.dpi", "brackwen(1)", "ODBCINI", "WAYLAND_DISPLAY", "$VISUAL", "Ctrl-D"};
  const std::vector<std::string> windows_words = {"Administrator", "Notepad", "%VISUAL%",
                                                  "brackwen-gui.exe", "README.txt"};
  for (const std::string& word : linux_words) {
    EXPECT_EQ(text.find(word) != std::string::npos, !windows) << word;
  }
  for (const std::string& word : windows_words) {
    EXPECT_EQ(text.find(word) != std::string::npos, windows) << word;
  }
  if (windows) {
    // README.txt for Windows: plain text in Windows's line ends, marked as UTF-8 for Notepad.
    const std::string readme = testing::ReadFile(BRACKWEN_BINARY_DIR "/README.txt");
    ASSERT_NE(readme.find("ODBC Data Sources (64-bit)"), std::string::npos);
    EXPECT_TRUE(readme.starts_with("\xef\xbb\xbf"));
    for (std::size_t i = readme.find('\n'); i != std::string::npos; i = readme.find('\n', i + 1)) {
      ASSERT_TRUE(i > 0 && readme[i - 1] == '\r') << "a line end without CR at byte " << i;
    }
  }
}

}  // namespace
}  // namespace brackwen
