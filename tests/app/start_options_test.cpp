// The program's command line.
#include "app/start_options.h"

#include <gtest/gtest.h>

namespace {

TEST(StartOptions, OnlyTheEngineeringOptionIsUnderstood) {
  struct Case {
    std::vector<std::string> args;
    bool engineering;
    const char* error;  // "" when understood
  };
  // Each case lists the arguments after the program name. A repeated --engineering is accepted,
  // but any misspelled, short or extra argument, even one after a valid option, clears engineering
  // and gives an error that names that argument after the program-name prefix.
  const Case cases[] = {
      {{}, false, ""},
      {{"--engineering"}, true, ""},
      {{"--engineering", "--engineering"}, true, ""},
      {{"--engineerng"}, false, "DravoCalibrate: unknown option: --engineerng"},
      {{"--engineering", "x.str"}, false, "DravoCalibrate: unknown option: x.str"},
      {{"-e"}, false, "DravoCalibrate: unknown option: -e"},
  };
  for (const Case& c : cases) {
    const app::StartOptions o = app::ParseStartOptions(c.args);
    EXPECT_EQ(o.engineering, c.engineering) << c.error;
    EXPECT_EQ(o.error, c.error);
  }
  EXPECT_STREQ(app::kStartUsage, "usage: DravoCalibrate [--engineering]");
}

}  // namespace
