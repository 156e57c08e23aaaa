/*
 * Checks the conversion of one small document against its exact text, line ends included.
 */
#include "frontend/terminal/html_text.h"

#include <gtest/gtest.h>

namespace brackwen {
namespace {

TEST(HtmlToText, BecomesReadableText) {
  const char* html =
      "<!DOCTYPE html><html><head><title>T</title><style>p{x:1}</style></head><body>\n"
      "<h1>Brackwen</h1>\n<p>Reads   a <b>names</b>\nfile &amp; writes &lt;data&gt;.</p>\n"
      "<!-- not shown -->"
      "<ul><li>one</li><li>two words that wrap</li></ul>\n"
      "<pre>\na:  b.\n  c.\n</pre>\n"
      "<dl><dt>--batch</dt><dd>never ask</dd></dl>"
      "<ol><li>first</li><li>second</li></ol></body></html>";
  // Width 16 forces breaks inside indented blocks: "never" ends at column 13 behind its eight
  // blanks and "ask" would need 17, so it wraps. The title and style text must be absent, since
  // both stand in the head.
  EXPECT_EQ(HtmlToText(html, 16),
            "Brackwen\n"
            "========\n"
            "\n"
            "Reads a names\n"
            "file & writes\n"
            "<data>.\n"
            "\n"
            "  - one\n"
            "  - two words\n"
            "    that wrap\n"
            "\n"
            "a:  b.\n"
            "  c.\n"
            "\n"
            "  --batch\n"
            "        never\n"
            "        ask\n"
            "\n"
            "  1. first\n"
            "  2. second\n");
}

}  // namespace
}  // namespace brackwen
