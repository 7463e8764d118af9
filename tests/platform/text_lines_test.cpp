#include "platform/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::ParseTextLines;
using platform::TextLinesBytes;

// An editor's lines over a file of mixed ends: what is left as it was
// keeps its end, a line typed over another takes that one's end, and new
// lines end as the file's lines do (here CR LF, as the file has some).
TEST(TextLinesTest, AssignedLinesKeepTheEndsOfTheLinesTheyStandFor) {
  const std::string file = "a\rb\r\nc\nd";
  const struct {
    const char* what;
    std::vector<std::string> now;
    std::string bytes;
  } cases[] = {
      {"unchanged", {"a", "b", "c", "d"}, file},
      {"one typed over", {"a", "B", "c", "d"}, "a\rB\r\nc\nd"},
      {"two typed over one", {"a", "B", "B2", "c", "d"}, "a\rB\r\nB2\r\nc\nd"},
      {"one deleted", {"a", "c", "d"}, "a\rc\nd"},
      {"the first deleted", {"b", "c", "d"}, "b\r\nc\nd"},
      {"one put last", {"a", "b", "c", "d", "e"}, "a\rb\r\nc\nd\r\ne\r\n"},
      {"the last deleted", {"a", "b", "c"}, "a\rb\r\nc\n"},
      {"all typed anew", {"x", "y"}, "x\ry\r\n"},
      {"none left", {}, ""},
  };
  for (const auto& c : cases) {
    platform::TextLines t = ParseTextLines(file);
    t.Assign(c.now);
    EXPECT_EQ(TextLinesBytes(t), c.bytes) << c.what;
  }
}

TEST(TextLinesTest, InsertedAndErasedLinesTakeTheirEndsAlong) {
  platform::TextLines t = ParseTextLines("\xEF\xBB\xBF" "a\rb");
  EXPECT_TRUE(t.bom);
  t.Insert(1, "x");
  EXPECT_EQ(TextLinesBytes(t), "\xEF\xBB\xBF" "a\rx\rb");
  t.Append("y");  // b had no end: it gets one before y
  EXPECT_EQ(TextLinesBytes(t), "\xEF\xBB\xBF" "a\rx\rb\ry\r");
  t.Erase(0);
  t.Erase(9);  // past the end: nothing
  EXPECT_EQ(TextLinesBytes(t), "\xEF\xBB\xBF" "x\rb\ry\r");

  platform::TextLines empty = ParseTextLines("");
  empty.Append("first");
  EXPECT_EQ(TextLinesBytes(empty), "first\n");
}

}  // namespace
