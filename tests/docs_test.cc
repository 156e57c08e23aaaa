// The help document and the manual page describe every option of the usage text.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "app/options.h"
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

}  // namespace
}  // namespace brackwen
