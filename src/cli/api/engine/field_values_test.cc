#include "cli/api/engine/field_values.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/api/engine/builder.h"
#include "cli/api/engine/engine_testing.h"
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

// Integer flags read the same syntax as every other integer flag, a leading
// 0 being octal, each within its own field's range.
TEST(FieldValues, IntegerFlagsShareTheFlagSyntax) {
  struct Case {
    bool link;  // the link command (its int32 list), else create
    std::vector<std::string> args;
    std::string want;  // the flag's value, or the parse error
  };
  const std::string size = "--disk-managed-size-bytes";
  const Case cases[] = {
      {false, {size, "10"}, "10"},
      {false, {size, "010"}, "8"},
      {false, {size, "-010"}, "-8"},
      {false, {size, "0o10"}, "8"},
      {false, {size, "0x1f"}, "31"},
      {false, {size, "0b101"}, "5"},
      {false, {size, "1_000"}, "1000"},
      {false, {size, "08"}, "invalid argument \"08\" for \"--disk-managed-size-bytes\" flag: invalid syntax"},
      {false, {size, "1__0"}, "invalid argument \"1__0\" for \"--disk-managed-size-bytes\" flag: invalid syntax"},
      {false, {size, "_1"}, "invalid argument \"_1\" for \"--disk-managed-size-bytes\" flag: invalid syntax"},
      {false, {size, "9223372036854775808"},
       "invalid argument \"9223372036854775808\" for \"--disk-managed-size-bytes\" flag: value out of range"},
      {false, {"--priority", "017"}, "15"},
      {false, {"--priority", "0x8000_0000"},
       "invalid argument \"0x8000_0000\" for \"--priority\" flag: value out of range"},
      {true, {"--ports", "010,0x10,22"}, "[8,16,22]"},
      {true, {"--ports", "22,09"}, "invalid argument \"22,09\" for \"--ports\" flag: invalid syntax"},
  };
  for (const Case& c : cases) {
    auto cmd = c.link ? BuildMethodCommand(testing::GadgetLinkTable(),
                                           *schemadocs::FindServiceShape(testing::kGadgetLinkService)->Method("Link"))
                      : createCommand();
    Error err = cmd->ParseFlags(c.args);
    const std::string got = err ? err.Message() : cmd->Flags().Lookup(c.args[0].substr(2))->value->String();
    EXPECT_EQ(got, c.want) << c.args[0] << " " << c.args[1];
  }
}

// A bytes flag takes standard base64 with its padding, blanks around it
// trimmed: anything else is refused while the flags are read, naming the
// first byte where the text goes wrong.
TEST(FieldValues, BytesFlagsTakeStandardBase64) {
  auto table = std::make_shared<ServiceTable>();
  table->service = "tarvix.kms.v1.SymmetricCryptoService";
  table->use = "symmetric-crypto";
  const auto& encrypt = *schemadocs::FindServiceShape(table->service)->Method("Encrypt");
  struct Case {
    std::string name, text;
    std::string want;  // the flag's value again in base64, or the parse error
  };
  // The plaintext is a secret: the refusal hides it and keeps the offset.
  auto refused = [](int at) {
    return "invalid argument \"**HIDDEN**\" for \"--plaintext\" flag: illegal base64 data at input byte " +
           std::to_string(at);
  };
  const Case cases[] = {
      {"one byte of padding", "SGVsbG8=", "SGVsbG8="},
      {"two bytes of padding", "SGVsbA==", "SGVsbA=="},
      {"no padding needed", "SGVsbG8gd29y", "SGVsbG8gd29y"},
      {"empty", "", ""},
      {"blanks only", " \t ", ""},
      {"blanks around", " \tSGVsbG8=\n ", "SGVsbG8="},
      // Bits a short last group leaves over are not looked at.
      {"leftover bits set", "SGVsbB==", "SGVsbA=="},
      {"padding left out", "SGVsbG8", refused(7)},
      {"two bytes of padding left out", "SGVsbA", refused(6)},
      {"half the padding", "SGVsbA=", refused(7)},
      {"more padding than needed", "SGVsbG8==", refused(8)},
      {"padding as a whole group", "SGVsbG8g====", refused(8)},
      {"padding too early in the group", "SGVsb===", refused(5)},
      {"text after the padding", "SGVsbA==SGVs", refused(8)},
      {"a blank inside", "SGVs bG8=", refused(4)},
      {"a line break inside", "SGVs\nbG8=", refused(4)},
      {"the URL-safe alphabet", "SGV-_G8=", refused(3)},
      {"a position counted in the text as given", "  SGVsbG8", refused(9)},
  };
  for (const Case& c : cases) {
    auto cmd = BuildMethodCommand(table, encrypt);
    Error err = cmd->ParseFlags({"--plaintext", c.text});
    const std::string got = err ? err.Message() : cmd->Flags().Lookup("plaintext")->value->String();
    EXPECT_EQ(got, c.want) << c.name;
  }
}

// The value of a field marked secret, or of a field inside one, is hidden
// wherever a refusal of its flag quotes it, whatever the flag's kind and
// the fault; the flag, the reason and any offset stay. An unmarked field's
// value is quoted as it was given.
TEST(FieldValues, SecretFlagsAreRefusedWithTheirValueHidden) {
  const auto& store = *schemadocs::FindServiceShape(testing::kSafeService)->Method("Store");
  auto refused = [](const std::string& flag, const std::string& why, const std::string& shown = "**HIDDEN**") {
    return "invalid argument \"" + shown + "\" for \"" + flag + "\" flag: " + why;
  };
  // Bytes that are no UTF-8 cannot be shown hidden inside a quote of the
  // value: the refusal gives their place instead.
  auto notUTF8 = [](const std::string& flag, size_t offset) {
    return "invalid value for \"" + flag + "\" flag: invalid UTF-8 at byte offset " + std::to_string(offset);
  };
  struct Case {
    std::string flag, text, want;
  };
  const Case cases[] = {
      {"--key", "hunter2 PIN", refused("--key", "illegal base64 data at input byte 7")},
      {"--key", "aHVudGVy\xff", notUTF8("--key", 8)},
      {"--token", "tv1.hunter2\xff", notUTF8("--token", 11)},
      {"--codes", "hunter2,\xff", notUTF8("--codes", 8)},
      {"--codes", "hunter2,a\"b", refused("--codes", "parse error on line 1, column 10: bare \" in non-quoted-field")},
      {"--env", "hunter2", refused("--env", "**HIDDEN** must be formatted as key=value")},
      {"--env", "k=hunter2,j=2,pin", refused("--env", "**HIDDEN** must be formatted as key=value")},
      {"--env", "k=hunter2\xff", notUTF8("--env", 9)},
      {"--armed", "hunter2", refused("--armed", "a boolean flag takes true or false")},
      {"--pin", "hunter2", refused("--pin", "invalid syntax")},
      {"--pin", "99999999999999999999", refused("--pin", "value out of range")},
      {"--mode", "hunter2", refused("--mode", "unexpected flag value \"**HIDDEN**\". Possible values: "
                                              "mode_unspecified|fast|slow")},
      // Inside a marked message every field is secret.
      {"--lock-combination", "hunter2\xff", notUTF8("--lock-combination", 7)},
      {"--lock-tries", "hunter2", refused("--lock-tries", "invalid syntax")},
      // A JSON list whose elements carry a secret.
      {"--grants", "[{\"password\": \"hunter2\xff\"}]", notUTF8("--grants", 22)},
      // The field without a mark.
      {"--note", "plain\xff", refused("--note", "invalid UTF-8", "plain\\xff")},
  };
  for (const Case& c : cases) {
    auto cmd = BuildMethodCommand(testing::SafeTable(), store);
    Error err = cmd->ParseFlags({c.flag + "=" + c.text});
    EXPECT_EQ(err.Message(), c.want) << c.flag << " " << c.text;
    EXPECT_EQ(err.Message().find("hunter2"), std::string::npos) << c.flag << " " << c.text;
  }
}

}  // namespace
}  // namespace tarvix::engine
