/*
 * Runs lookupEnumValueName over a table of spellings against two generated enums, comparing the
 * name of the value found, or an empty string for a miss.
 */
#include "cli/input/decode/enum_names.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <string>

#include "marshaltest/marshal_test.pb.h"

namespace tarvix::inputdecode {
namespace {

TEST(EnumNamesTest, CaseFolding) {
  const auto* state = marshaltest::InstanceStatus::InstanceState_descriptor();
  const auto* color = marshaltest::Color_descriptor();
  struct Case {
    std::string name;
    const google::protobuf::EnumDescriptor* type;
    std::string text;
    std::string want;  // empty: not found
  };
  // "runnin" fails because the text ends with the name's G unmatched; "RUNNING " matches all seven
  // letters but leaves index 7 short of size 8. A hex escape takes every hex digit after it, so
  // the character following one here must not be 0-9 or a-f.
  const Case cases[] = {
      {"exact", state, "RUNNING", "RUNNING"},
      {"lower case", state, "running", "RUNNING"},
      {"mixed case", state, "rUnNiNg", "RUNNING"},
      {"underscore and digits kept", color, "dark_Blue", "DARK_BLUE"},
      {"long s folds onto s", state, "\xC5\xBFtopped", "STOPPED"},
      {"Kelvin sign folds onto k", color, "DAR\xE2\x84\xAA_BLUE", "DARK_BLUE"},
      {"dotless i does not fold onto i", state, "runn\xC4\xB1ng", ""},
      {"prefix", state, "runnin", ""},
      {"trailing blank", state, "RUNNING ", ""},
      {"number is not a name", state, "3", ""},
      {"empty", state, "", ""},
  };
  for (const Case& c : cases) {
    const auto* v = lookupEnumValueName(c.type, c.text);
    // A miss is a null pointer, so it is tested before name() is called.
    EXPECT_EQ(v == nullptr ? "" : v->name(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::inputdecode
