#include "extract/preview_sink.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "scripted_ui.h"
#include "test_system.h"

namespace brackwen {
namespace {

// On a terminal a value's control characters are shown, not obeyed; elsewhere the lines go as
// the data file would hold them. Past the limit nothing is written.
TEST(PreviewSink, ShowsControlCharactersOnlyToATerminal) {
  const std::string line =
      "a\x1b]0;title\x07,b\tc\xc2\x9b,\xe2\x80\xae"
      "d\n";
  for (bool terminal : {true, false}) {
    testing::TempDir dir;
    std::FILE* out = OpenFile(dir / "out", "wb");
    ASSERT_NE(out, nullptr);
    ScriptedUi ui;
    RunState run(ui);
    {
      PreviewSink sink(run, out, 1, terminal);
      sink.Write(line);
      sink.Write("second\n");
      EXPECT_EQ(sink.shown(), 1);
    }
    std::fclose(out);
    EXPECT_EQ(testing::ReadFile(dir / "out"),
              terminal ? "a\\x1b]0;title\\x07,b\\x09c\\xc2\\x9b,\\u202ed\n" : line);
  }
}

}  // namespace
}  // namespace brackwen
