#include "cli/generated/engine/field_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/generated/engine/builder.h"
#include "cli/generated/engine/engine_testing.h"
#include "sdk/schemadocs/service_shape.h"

namespace tarvix::engine {
namespace {

command::CommandPtr createCommand() {
  return BuildMethodCommand(testing::GadgetTable(),
                            *schemadocs::FindServiceShape(testing::kGadgetService)->Method("Create"));
}

// Text fields travel as UTF-8: a flag value that is not is refused while the
// flags are read, naming the flag, before any request is made.
TEST(FieldValues, TextFlagsTakeOnlyUTF8) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {{"--name", "bad\xffname"}, "invalid argument \"bad\\xffname\" for \"--name\" flag: invalid UTF-8"},
      {{"--zone", "\xc3("}, "invalid argument \"\\xc3(\" for \"--zone\" flag: invalid UTF-8"},
      {{"--aliases", "a,\xe2\x82"}, "invalid argument \"a,\\xe2\\x82\" for \"--aliases\" flag: invalid UTF-8"},
      {{"--tags", "k=\xff"}, "invalid argument \"k=\\xff\" for \"--tags\" flag: invalid UTF-8"},
      {{"--labels", "\xfe=v"}, "invalid argument \"\\xfe=v\" for \"--labels\" flag: invalid UTF-8"},
      {{"--name", "n\xc3\xa9", "--zone", "\xe6\x97\xa5", "--aliases", "a,\xf0\x9f\x98\x80", "--tags", "k=\xc3\xa9"},
       ""},
  };
  for (const Case& c : cases) {
    auto cmd = createCommand();
    Error err = cmd->ParseFlags(c.args);
    EXPECT_EQ(err.Message(), c.error) << c.args[0];
  }
}

}  // namespace
}  // namespace tarvix::engine
