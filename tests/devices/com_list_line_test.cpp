/*
 * Checks ParseComListLine one line at a time. A "port,model" line yields kPort with both numbers,
 * and any text after the model is ignored. An empty line or one starting with // yields kSkip. A
 * line whose port or model is missing or not a number yields kBad, with the offending text in
 * badText.
 */
#include "devices/com_list_line.h"

#include <gtest/gtest.h>

namespace {

TEST(ComListLine, PortModelCommentsAndBadNumbers) {
  struct Case {
    const char* line;
    ComListLine::Kind kind;
    int port, model;
    const char* bad;
  };
  const Case cases[] = {
      {"", ComListLine::kSkip, 0, 0, ""},
      {"//00,120,VXA120激光传感器", ComListLine::kSkip, 0, 0, ""},
      {"00,120,VXA120激光传感器", ComListLine::kPort, 0, 120, ""},
      {"07,240,VXL240激光检测仪", ComListLine::kPort, 7, 240, ""},
      {"12,187", ComListLine::kPort, 12, 187, ""},
      {"09,2198,风扇", ComListLine::kPort, 9, 2198, ""},  // the fan relay's four digits
      {"03,", ComListLine::kBad, 3, 0, ""},        // no model: its empty text is named
      {"x3,120,VXA120", ComListLine::kBad, 0, 0, "x3"},
      {"3", ComListLine::kBad, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ComListLine got = ParseComListLine(c.line);
    EXPECT_EQ(got.kind, c.kind);
    // Port and model are compared only on kPort rows, so the 3 given for the "03," row is never
    // checked.
    if (c.kind == ComListLine::kPort) {
      EXPECT_EQ(got.port, c.port);
      EXPECT_EQ(got.model, c.model);
    }
    // badText is compared only on kBad rows; for "3" it is expected empty, as there is no model
    // field at all.
    if (c.kind == ComListLine::kBad) {
      EXPECT_EQ(got.badText, c.bad);
    }
  }
}

}  // namespace
