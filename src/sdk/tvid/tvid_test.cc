#include "sdk/tvid/tvid.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/yaml/document.h"
#include "base/yaml/node_writer.h"

namespace tarvix::tvid {
namespace {

constexpr const char* kPattern =
    "^([a-z][a-z0-9]{2,49})-([a-z][a-z0-9]{2})(.+?)(?:--([a-z-][a-z0-9-]{0,9}))?$";

Tvid Make(std::string type, std::string rc, std::string weak, std::string reserved = "") {
  return Tvid{tvid::Type(std::move(type)), tvid::RoutingCode(std::move(rc)), tvid::WeakID(std::move(weak)),
              tvid::Reserved(std::move(reserved))};
}

TEST(TvidParse, Table) {
  struct Case {
    std::string name;
    std::string text;
    // Expected parts when the parse succeeds.
    std::string type, routingCode, weakID, reserved;
    std::string error;  // non-empty when the parse fails
  };
  const std::string longWeak(72, 'a');
  const std::string tooLongWeak(73, 'a');
  const std::vector<Case> cases = {
      {"plain", "project-e00abc123", "project", "e00", "abc123", "", ""},
      {"reserved part", "project-e00abc--x", "project", "e00", "abc", "x", ""},
      {"reserved part beginning with a dash", "project-e00abc---x", "project", "e00", "abc", "-x", ""},
      {"weak id beginning with a dash", "tenant-e00-ab", "tenant", "e00", "-ab", "", ""},
      {"longest weak id", "project-e00" + longWeak, "project", "e00", longWeak, "", ""},
      {"longest reserved", "project-e00ab--abcdefghij", "project", "e00", "ab", "abcdefghij", ""},
      // An eleven-character tail is no reserved part, so "--" stays in the weak ID.
      {"reserved too long", "project-e00ab--abcdefghijk", "", "", "", "",
       "weak id \"ab--abcdefghijk\" is invalid"},
      // A reserved part cannot begin with a digit.
      {"reserved beginning with a digit", "project-e00ab--1x", "", "", "", "", "weak id \"ab--1x\" is invalid"},
      {"trailing double dash", "project-e00abc--", "", "", "", "", "weak id \"abc--\" is invalid"},
      {"one-character weak id", "project-e00a", "", "", "", "", "weak id \"a\" is invalid"},
      {"upper-case weak id", "project-e00ABC", "", "", "", "", "weak id \"ABC\" is invalid"},
      {"weak id ending in a dash", "project-e00abc-", "", "", "", "", "weak id \"abc-\" is invalid"},
      {"weak id too long", "project-e00" + tooLongWeak, "", "", "", "",
       "weak id \"" + tooLongWeak + "\" is invalid"},
      {"weak id not UTF-8", "project-e00ab\xff", "", "", "", "", "weak id \"ab\\xff\" is invalid"},
      {"upper-case type", "Project-e00abc", "", "", "", "",
       std::string("tvid \"Project-e00abc\" does not match to ") + kPattern},
      {"two-letter type", "pr-e00abc", "", "", "", "", std::string("tvid \"pr-e00abc\" does not match to ") + kPattern},
      {"routing code beginning with a digit", "project-0e0abc", "", "", "", "",
       std::string("tvid \"project-0e0abc\" does not match to ") + kPattern},
      {"line feed", "project-e00ab\ncd", "", "", "", "",
       std::string("tvid \"project-e00ab\\ncd\" does not match to ") + kPattern},
      {"empty", "", "", "", "", "", "empty string"},
      {"over the length limit", "project-e00" + std::string(1014, 'a'), "", "", "", "", "maximum TVID length exceeded"},
      // Longer than the patterns allow, but within the limit: the pattern decides.
      {"at the length limit", "project-e00" + std::string(1013, 'a'), "", "", "", "",
       "weak id \"" + std::string(1013, 'a') + "\" is invalid"},
      {"over the limit and malformed", std::string(1025, 'X'), "", "", "", "", "maximum TVID length exceeded"},
  };
  for (const Case& c : cases) {
    Result<Tvid> got = Parse(c.text);
    if (!c.error.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*got, Make(c.type, c.routingCode, c.weakID, c.reserved)) << c.name;
    EXPECT_EQ(got->Serialize(), c.text) << c.name;
    EXPECT_EQ(got->String(), c.text) << c.name;
    EXPECT_FALSE(got->Validate()) << c.name;
  }
}


// The checks read texts as the patterns they stand for do: Parse splits a
// text where the whole-ID pattern does and fails where it or a part's
// pattern fails, Valid answers as Parse does, and each part's check
// answers as its pattern. On the edges of each part, and on texts made at
// random from the pieces IDs are made of.
TEST(TvidParse, ReadsAsThePatterns) {
  RE2::Options latin1;
  latin1.set_encoding(RE2::Options::EncodingLatin1);
  const RE2 whole(kPattern, latin1);
  const RE2 type("[a-z][a-z0-9]{2,49}", latin1);
  const RE2 routingCode("[a-z][a-z0-9]{2}", latin1);
  const RE2 weakID("[a-z0-9-]{1,71}[a-z0-9]", latin1);
  const RE2 reserved("([a-z-][a-z0-9-]{0,9})?", latin1);
  std::vector<std::string> texts = {
      "project-e00abc123", "project-e00abc--x", "project-e00abc---x", "tenant-e00-ab", "project-e00ab--abcdefghij",
      "project-e00ab--abcdefghijk", "project-e00ab--1x", "project-e00abc--", "project-e00a", "project-e00ABC",
      "project-e00abc-", "project-e00ab\xff", "Project-e00abc", "pr-e00abc", "project-0e0abc", "project-e00ab\ncd",
      "project-e00ab--x\n", "project-e00" + std::string(72, 'a'), "project-e00" + std::string(73, 'a'),
      "project-e00" + std::string(1013, 'a'), std::string(50, 'a') + "-e00ab", std::string(51, 'a') + "-e00ab",
      "key-correcthorsebatterystaple", "user-secret-old99", "abc-e00", "abc-e0", "abc-e00a--b--c", "abc-e00a----b",
      "abc-e00ab--b-", "abc--e00ab", "abc-e00ab--", "a1b-e00ab", "1ab-e00ab", "operation-e00vyw42", "abc-e00ab-----",
      "abc-e00a--", "abc-e00--ab", "abc-e00---",
  };
  const char* const pieces[] = {"a", "z", "0", "9", "-", "--", "e00", "abc", "A", "_", "\n", "\xff"};
  std::mt19937 random(82);
  for (int i = 0; i < 20000; ++i) {
    std::string text = random() % 2 ? "abc-e00" : "";
    for (int n = static_cast<int>(random() % 16); n > 0; --n) text += pieces[random() % std::size(pieces)];
    texts.push_back(std::move(text));
  }
  for (const std::string& text : texts) {
    const std::string name = "\"" + text + "\"";
    std::string t, rc, weak, res;
    const bool matches = RE2::FullMatch(text, whole, &t, &rc, &weak, &res);
    const bool want = matches && RE2::FullMatch(weak, weakID) && weak.find("--") == std::string::npos;
    const Result<Tvid> parsed = Parse(text);
    EXPECT_EQ(parsed.ok(), want) << name;
    EXPECT_EQ(Valid(text), want) << name;
    if (parsed.ok()) {
      EXPECT_EQ(*parsed, Make(t, rc, weak, res)) << name;
    } else if (!text.empty()) {
      EXPECT_EQ(parsed.error().Message().find("does not match") != std::string::npos, !matches) << name;
    }
    EXPECT_EQ(tvid::Type(text).IsValid(), RE2::FullMatch(text, type)) << name;
    EXPECT_EQ(tvid::RoutingCode(text).IsValid(), RE2::FullMatch(text, routingCode)) << name;
    EXPECT_EQ(tvid::WeakID(text).IsValid(), RE2::FullMatch(text, weakID) && text.find("--") == std::string::npos)
        << name;
    EXPECT_EQ(tvid::Reserved(text).IsValid(), RE2::FullMatch(text, reserved)) << name;
  }
}

TEST(TvidParts, NewAndIsValid) {
  struct Case {
    std::string name;
    std::string part;  // type, routing code, weak id or reserved
    std::string text;
    std::string error;  // empty when valid
  };
  const std::vector<Case> cases = {
      {"type", "type", "project", ""},
      {"type of 50", "type", "a" + std::string(49, '1'), ""},
      {"type of 51", "type", "a" + std::string(50, '1'), "type \"a" + std::string(50, '1') + "\" is invalid"},
      {"type with dash", "type", "pro-ject", "type \"pro-ject\" is invalid"},
      {"routing code", "routing code", "e00", ""},
      {"routing code of 4", "routing code", "e000", "routing code \"e000\" is invalid"},
      {"routing code quoted", "routing code", "e\t0", "routing code \"e\\t0\" is invalid"},
      {"weak id", "weak id", "a-b", ""},
      {"weak id with double dash", "weak id", "a--b", "weak id \"a--b\" is invalid"},
      {"reserved empty", "reserved", "", ""},
      {"reserved dash first", "reserved", "-x", ""},
      {"reserved digit first", "reserved", "1x", "reserved \"1x\" is invalid"},
  };
  for (const Case& c : cases) {
    Error err;
    bool valid = false;
    if (c.part == "type") {
      err = NewType(c.text).error();
      valid = Type(c.text).IsValid();
    } else if (c.part == "routing code") {
      err = NewRoutingCode(c.text).error();
      valid = RoutingCode(c.text).IsValid();
    } else if (c.part == "weak id") {
      err = NewWeakID(c.text).error();
      valid = WeakID(c.text).IsValid();
    } else {
      err = NewReserved(c.text).error();
      valid = Reserved(c.text).IsValid();
    }
    EXPECT_EQ(err.Message(), c.error) << c.name;
    EXPECT_EQ(valid, c.error.empty()) << c.name;
  }
}

TEST(Tvid, ValidateAndValue) {
  struct Case {
    std::string name;
    Tvid id;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"valid", Make("project", "e00", "abc123"), ""},
      {"type and weak id bad: type first", Make("P", "e00", "A"), "type is invalid"},
      {"routing code", Make("project", "E00", "abc"), "routingCode is invalid"},
      {"weak id", Make("project", "e00", "a"), "weak id is invalid"},
      {"reserved", Make("project", "e00", "abc", "1"), "reserved is invalid"},
      {"empty", Tvid{}, "type is invalid"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.id.Validate().Message(), c.error) << c.name;
    Result<std::string> value = c.id.Value();
    if (c.error.empty()) {
      ASSERT_TRUE(value.ok()) << c.name;
      EXPECT_EQ(*value, c.id.Serialize()) << c.name;
    } else {
      ASSERT_FALSE(value.ok()) << c.name;
      EXPECT_EQ(value.error().Message(), "invalid TVID") << c.name;
    }
  }
}

TEST(Tvid, Scan) {
  const Tvid before = Make("tenant", "e00", "old");
  struct Case {
    std::string name;
    DriverValue source;
    std::string error;
    std::string after;  // the ID's text afterwards
  };
  const std::vector<Case> cases = {
      {"text", std::string("project-e00abc"), "", "project-e00abc"},
      {"bytes", std::vector<std::uint8_t>{'p', 'r', 'o', 'j', 'e', 'c', 't', '-', 'e', '0', '0', 'a', 'b'}, "",
       "project-e00ab"},
      {"bad text", std::string("x"), "parsing TVID string: tvid \"x\" does not match to " + std::string(kPattern),
       "tenant-e00old"},
      {"bad bytes", std::vector<std::uint8_t>{}, "parsing TVID []byte: empty string", "tenant-e00old"},
      {"null", nullptr, "invalid TVID source type: <nil>", "tenant-e00old"},
      {"number", std::int64_t{7}, "invalid TVID source type: int64", "tenant-e00old"},
      {"float", 1.5, "invalid TVID source type: float64", "tenant-e00old"},
  };
  for (const Case& c : cases) {
    Tvid id = before;
    EXPECT_EQ(id.Scan(c.source).Message(), c.error) << c.name;
    EXPECT_EQ(id.Serialize(), c.after) << c.name;
  }
}

TEST(Tvid, YAML) {
  struct Case {
    std::string name;
    std::string document;
    std::string error;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"scalar", "project-e00abc--r", "", "project-e00abc--r"},
      {"quoted scalar", "'project-e00abc'", "", "project-e00abc"},
      {"bad scalar", "project-e00a", "parsing TVID from YAML: weak id \"a\" is invalid", "tenant-e00old"},
      {"null", "~", "parsing TVID from YAML: empty string", "tenant-e00old"},
      {"mapping", "a: b", "decoding YAML node: cannot decode a mapping as a text", "tenant-e00old"},
      {"sequence", "[a]", "decoding YAML node: cannot decode a sequence as a text", "tenant-e00old"},
  };
  for (const Case& c : cases) {
    Tvid id = Make("tenant", "e00", "old");
    auto node = yamldoc::LoadDocument(c.document);
    ASSERT_TRUE(node.ok()) << c.name << ": " << node.error().Message();
    EXPECT_EQ(id.UnmarshalYAML(*node).Message(), c.error) << c.name;
    EXPECT_EQ(id.Serialize(), c.after) << c.name;
  }

  const yamldoc::Node node = Make("project", "e00", "abc", "r").MarshalYAML();
  ASSERT_TRUE(node.IsScalar());
  EXPECT_EQ(node.Text(), "project-e00abc--r");
  EXPECT_EQ(*yamldoc::WriteDocument(node), "project-e00abc--r\n");
}

}  // namespace
}  // namespace tarvix::tvid
