/*
 * Checks how a profiles document is read, looked up and saved, with texts that go through
 * UnmarshalConfig, the Config lookups and MarshalConfig, and often back through UnmarshalConfig. A
 * save compares the model with the document kept from reading, so the saving tests either build a
 * Config from nothing or change one that was read. Several tests also give their texts to PyYAML
 * as a second reader, and skip that part where it is not installed. Each test builds its own
 * Config, so none depends on the order in which they run.
 */
#include "sdk/config/config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/yaml/testing_documents.h"
#include "base/yaml/testing_pyyaml.h"
#include "base/yaml/testing_shapes.h"

namespace tarvix::config {
namespace {

// errors::As looks through the errors that err wraps, so the marker is found below other layers
// too. The tests use it in both directions: GetDefaultProfile adds the marker, GetProfile alone
// does not.
bool isConfigMarked(const Error& err) { return errors::As<configerror::Error>(err) != nullptr; }

// With a default set, only the profile of that name will do, even if another is the only one
// there. Without a default, a single profile is taken, while none or several is an error, since
// picking one of several would be a guess.
TEST(ConfigModel, DefaultProfileRule) {
  struct Case {
    const char* name;
    std::string yaml;
    std::string wantProfile;  // empty: an error is expected
    std::string wantErr;
    std::vector<std::string> wantAvailable;
  };
  const Case cases[] = {
      {"empty file", "", "", "config: get profile: no profile configured", {}},
      {"default without profiles", "default: dev\n", "", "config: get profile: unknown profile \"dev\"", {}},
      {"one profile, no default", "profiles:\n  solo:\n    endpoint: e\n", "solo", "", {}},
      {"two profiles, no default", "profiles:\n  a: {}\n  b: {}\n", "",
       "config: get profile: malformed configuration: default profile is empty", {"a", "b"}},
      {"default names a missing profile", "default: x\nprofiles:\n  a: {}\n", "",
       "config: get profile: unknown profile \"x\"", {"a"}},
      {"default names a profile", "default: b\nprofiles:\n  a: {}\n  b: {}\n", "b", "", {}},
  };
  for (const Case& c : cases) {
    Config cfg;
    ASSERT_FALSE(UnmarshalConfig(c.yaml, cfg)) << c.name;
    auto got = cfg.GetDefaultProfile();
    if (c.wantProfile.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      // The leading "config: " comes from the marker around the GetProfileError; the same failure
      // from GetProfile itself reads "get profile: ..." without it.
      EXPECT_EQ(got.error().Message(), c.wantErr) << c.name;
      EXPECT_TRUE(isConfigMarked(got.error())) << c.name;
      const auto* gp = errors::As<GetProfileError>(got.error());
      ASSERT_NE(gp, nullptr) << c.name;
      auto names = gp->AvailableProfiles();
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, c.wantAvailable) << c.name;
    } else {
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
      EXPECT_EQ((*got)->Name, c.wantProfile) << c.name;
    }
  }
}

// GetDefaultProfile puts the configuration marker around what GetProfile returns. GetProfile has
// to stay unmarked, or an unknown name passed in by a caller would be reported like a broken
// configuration.
TEST(ConfigModel, GetProfileIsNotConfigMarked) {
  Config cfg;
  ASSERT_FALSE(UnmarshalConfig("default: x\nprofiles:\n  a: {}\n", cfg));
  auto got = cfg.GetProfile("x");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "get profile: unknown profile \"x\"");
  EXPECT_FALSE(isConfigMarked(got.error()));
  EXPECT_TRUE(cfg.HasProfile("a"));
  EXPECT_FALSE(cfg.HasProfile("x"));
}

TEST(ConfigModel, Parsing) {
  struct Case {
    const char* name;
    std::string yaml;
    std::string wantErr;  // empty: no error
  };
  // A refusal names the place of the value that does not fit, not of its key: in "    endpoint:
  // {x: 1}" the brace is the 15th character, hence column 15. A key the model does not know is
  // passed over, and so is "name" in a profile, because the table of settings leaves the name out.
  // An entry with nothing after its colon is a profile without settings.
  const Case cases[] = {
      {"profiles as a list", "profiles:\n  - a\n", "line 2, column 3: profiles: expected a mapping"},
      {"field as a mapping", "profiles:\n  a:\n    endpoint: {x: 1}\n",
       "line 3, column 15: profiles: \"a\": endpoint: expected a text value"},
      {"top level scalar", "hello\n", "line 1, column 1: expected a mapping at the top level"},
      {"broken yaml", "profiles: [\n", "line 2, column 1: did not find expected node content"},
      {"unknown keys", "other: 1\nprofiles:\n  a:\n    colour: red\n    name: other\n", ""},
      {"entry without a mapping", "profiles:\n  a:\n", ""},
  };
  for (const Case& c : cases) {
    Config cfg;
    // An Error without a failure has an empty message, so one comparison covers the rows that must
    // fail and those that must not.
    EXPECT_EQ(UnmarshalConfig(c.yaml, cfg).Message(), c.wantErr) << c.name;
  }
  Config cfg;
  ASSERT_FALSE(UnmarshalConfig("profiles:\n  a:\n    name: other\n    parent-id: p\n  b:\n", cfg));
  // parseProfile takes Name from the key before it reads the settings, and no setting is called
  // "name", so "name: other" changes nothing in the model.
  EXPECT_EQ(cfg.Profiles.at("a")->Name, "a");
  EXPECT_EQ(cfg.Profiles.at("a")->ParentID, "p");
  ASSERT_NE(cfg.Profiles.at("b"), nullptr);
  EXPECT_EQ(cfg.Profiles.at("b")->Name, "b");
}

// A key given twice is refused with both places: which value counts would
// be a guess, and a save would keep only one.
TEST(ConfigModel, KeysGivenTwice) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  // UnmarshalConfig looks for repeated keys before it fills the model, so a refused text leaves
  // cfg as it was. The rows repeat a key at each level the model reads, and the message spells the
  // path from the top.
  const Case cases[] = {
      {"a profile", "default: a\nprofiles:\n  a: {endpoint: one}\n  a: {endpoint: two}\n",
       "field profiles.a: given twice (first at line 3, column 3) at line 4, column 3"},
      {"a field of a profile", "profiles:\n  a:\n    endpoint: one\n    endpoint: two\n",
       "field profiles.a.endpoint: given twice (first at line 3, column 5) at line 4, column 5"},
      {"the default", "default: a\ndefault: b\nprofiles: {a: {}, b: {}}\n",
       "field default: given twice (first at line 1, column 1) at line 2, column 1"},
  };
  for (const Case& c : cases) {
    Config cfg;
    const Error err = UnmarshalConfig(c.text, cfg);
    EXPECT_EQ(err ? err.Message() : std::string(), c.want) << c.name;
  }
}

// A profile's settings from a merge key are its own: read, and written out
// by a save, where the save dropped them with the merge key. Of two merge
// keys that bring a setting the later one gives it, as PyYAML reads them.
TEST(ConfigModel, MergeKeys) {
  // Profile c gets api.example:443 and /t from the first merge key, project-1 and other:443 from
  // the second, and has /c of its own. The later merge key wins the endpoint, and the profile's
  // own token-file wins over the merged one. Two "<<" keys in one mapping are not refused as a key
  // given twice.
  const std::string text =
      "default: c\n"
      "profiles:\n"
      "  a: &a\n"
      "    endpoint: api.example:443\n"
      "    token-file: /t\n"
      "  c:\n"
      "    <<: *a\n"
      "    <<: {parent-id: project-1, endpoint: other:443}\n"
      "    token-file: /c\n";
  Config cfg;
  ASSERT_FALSE(UnmarshalConfig(text, cfg));
  const Profile& c = *cfg.Profiles.at("c");
  EXPECT_EQ(c.Endpoint, "other:443");
  EXPECT_EQ(c.TokenFile, "/c");
  EXPECT_EQ(c.ParentID, "project-1");
  Config back;
  ASSERT_FALSE(UnmarshalConfig(*MarshalConfig(cfg), back));
  EXPECT_EQ(back.Profiles.at("c")->Endpoint, "other:443");
  EXPECT_EQ(back.Profiles.at("c")->ParentID, "project-1");

  Config bad;
  // Column 10 is the x inside the list and not the bracket before it: the item is what cannot be
  // merged.
  EXPECT_EQ(UnmarshalConfig("profiles:\n  c:\n    <<: [x]\n", bad).Message(),
            "line 3, column 10: a merge key merges a mapping or a list of mappings");
}

TEST(ConfigModel, RoundTrip) {
  Config cfg;
  // A Config without a Document is written from an empty node. "profiles" appears even with
  // nothing in it, while an empty default is left out.
  EXPECT_EQ(*MarshalConfig(cfg), "profiles: {}\n");
  auto p = std::make_shared<Profile>();
  p->Name = "dev";
  p->Endpoint = "api.example:443";
  p->AuthType = "service account";
  p->PrivateKey = "-----BEGIN KEY-----\nabc\n-----END KEY-----\n";
  p->ParentID = "project-1";
  cfg.Default = "dev";
  cfg.Profiles["dev"] = p;
  // Added after dev, yet written before it, since profiles go out by name. Its Name stays empty,
  // because the map key is what gets written.
  cfg.Profiles["alpha"] = std::make_shared<Profile>();
  const std::string text = *MarshalConfig(cfg);
  EXPECT_EQ(text.find("tenant-id"), std::string::npos);
  // rfind with position 0 can match only at the start of the text, so a result of 0 means that the
  // file begins with these lines. The endpoint comes first under dev because settings follow the
  // order of ProfileFields().
  EXPECT_EQ(text.rfind("default: dev\nprofiles:\n    alpha: {}\n    dev:\n        endpoint: api.example:443\n", 0), 0u)
      << text;
  Config back;
  ASSERT_FALSE(UnmarshalConfig(text, back));
  EXPECT_EQ(back.Default, "dev");
  EXPECT_EQ(back.Profiles.at("dev")->PrivateKey, p->PrivateKey);
  EXPECT_EQ(back.Profiles.at("dev")->AuthType, "service account");
}

// The escapes other YAML writers write for U+0085 and U+00A0.
TEST(ConfigModel, ReadsNextLineAndNoBreakSpaceEscapes) {
  Config read;
  ASSERT_FALSE(UnmarshalConfig("default: \"d\\N\"\nprofiles:\n  \"d\\N\":\n    parent-id: \"a\\Nb\"\n"
                               "    tenant-id: \"\\_c\\_\"\n",
                               read));
  // In double quotes \N stands for U+0085 and \_ for U+00A0, which are C2 85 and C2 A0 in UTF-8.
  // The default and the profile's name carry the same escape, so a key and a value must be decoded
  // alike.
  EXPECT_EQ(read.Default, "d\xC2\x85");
  ASSERT_TRUE(read.HasProfile("d\xC2\x85"));
  // The literal is split because a \x escape takes as many hex digits as follow it: "\x85b" would
  // be read as one escape. The c after \xA0 below needs the same.
  EXPECT_EQ(read.Profiles.at("d\xC2\x85")->ParentID, "a\xC2\x85" "b");
  EXPECT_EQ(read.Profiles.at("d\xC2\x85")->TenantID, "\xC2\xA0" "c\xC2\xA0");
}

// PyYAML reads each of the texts as expected, the case named by its label.
void expectPyYAMLReads(const std::vector<std::string>& texts, const std::vector<nlohmann::json>& expected,
                       const std::vector<std::string>& labels) {
  // GTEST_SKIP in a helper returns from the helper only, and marks the running test as skipped.
  // The tests call this last, so nothing of theirs is left to run after it.
  if (!yamldoc::testing::HavePyYAML()) {
    GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  }
  const auto reads = yamldoc::testing::ReadWithPyYAML(texts);
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_TRUE(reads[i].ok) << labels[i] << ": " << reads[i].error << "\n" << texts[i];
    EXPECT_EQ(reads[i].value, expected[i]) << labels[i];
  }
}

// Every value is written so that another reader (PyYAML) reads the file as
// this one does: quoted where that reader would take the plain text for a
// line break (YAML 1.1 readers also break lines at U+0085, U+2028 and
// U+2029), a boolean, a number, a date or null, or where it refuses a
// character written bare; as before where it reads the text as it is.
TEST(ConfigModel, WritesWhatOtherReadersReadTheSame) {
  struct Case {
    std::string value;
    std::string written;  // as the default; a profile's name and a field read back alike
  };
  // Double quotes go round what needs an escape or would be read as another type, such as yes, 017
  // or 12:30; single quotes go round what YAML syntax would take apart, such as "a: b". "<<" is
  // quoted as well, since a profile of that name would otherwise become a merge key. 1.2.3 is no
  // number and stays plain.
  const Case cases[] = {
      {"a\rb", "\"a\\rb\""},
      {"a\r", "\"a\\r\""},
      {"a\r\nb", "\"a\\r\\nb\""},
      {"a\nb", "|-\n    a\n    b"},
      {"a\xC2\x85", "\"a\\N\""},
      {"a\xC2\x85" "b", "\"a\\Nb\""},
      {"a\xE2\x80\xA8" "b\xC3\xA9", "\"a\\Lb\xC3\xA9\""},
      {"\xE2\x80\xA9", "\"\\P\""},
      {"a\x7F" "b", "\"a\\x7Fb\""},
      {"yes", "\"yes\""},
      {"No", "\"No\""},
      {"on", "\"on\""},
      {"OFF", "\"OFF\""},
      {"y", "\"y\""},
      {"n", "\"n\""},
      {"true", "\"true\""},
      {"null", "\"null\""},
      {"~", "\"~\""},
      {"0x1F", "\"0x1F\""},
      {"0o17", "\"0o17\""},
      {"0x_", "\"0x_\""},
      {"017", "\"017\""},
      {"-42", "\"-42\""},
      {"1e3", "\"1e3\""},
      {"1.5", "\"1.5\""},
      {".inf", "\".inf\""},
      {".nan", "\".nan\""},
      {"1_000", "\"1_000\""},
      {"12:30", "\"12:30\""},
      {"2001-12-14", "\"2001-12-14\""},
      {"2001-12-14T21:59:43.10Z", "\"2001-12-14T21:59:43.10Z\""},
      {"<<", "\"<<\""},
      // Texts every reader reads as they are stay as they were written.
      {"project-e00", "project-e00"},
      {"service account", "service account"},
      {"api.example:443", "api.example:443"},
      {"1.2.3", "1.2.3"},
      {"yes please", "yes please"},
      {"--- x", "'--- x'"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xC2\xA0" "a\xC2\xA0", "\xC2\xA0" "a\xC2\xA0"},
      {"a: b", "'a: b'"},
      {"-", "'-'"},
  };
  std::vector<std::string> texts, labels;
  std::vector<nlohmann::json> expected;
  for (const Case& c : cases) {
    Config cfg;
    auto p = std::make_shared<Profile>();
    p->ParentID = c.value;
    cfg.Default = c.value;
    cfg.Profiles[c.value] = p;
    const std::string text = *MarshalConfig(cfg);
    EXPECT_EQ(text.rfind("default: " + c.written + "\nprofiles:\n    ", 0), 0u) << c.value << ":\n" << text;
    // A value of several lines is written as a block, whose lines are indented by where it stands:
    // four spaces as the default, more inside a profile. The expected text fits the first place
    // only, so such a setting is checked by reading it back.
    if (c.written.find('\n') == std::string::npos) {
      EXPECT_NE(text.find("parent-id: " + c.written + "\n"), std::string::npos) << c.value << ":\n" << text;
    }
    Config back;
    ASSERT_FALSE(UnmarshalConfig(text, back)) << c.value;
    EXPECT_EQ(back.Default, c.value);
    ASSERT_TRUE(back.HasProfile(c.value)) << c.value << ":\n" << text;
    EXPECT_EQ(back.Profiles.at(c.value)->ParentID, c.value);
    texts.push_back(text);
    // In nlohmann::json a brace list whose items are all pairs led by a string becomes an object.
    // The doubled braces round a single pair therefore give an object with one member, where
    // single braces would give an array of two strings.
    expected.push_back(nlohmann::json{{"default", c.value}, {"profiles", {{c.value, {{"parent-id", c.value}}}}}});
    labels.push_back(c.value);
  }
  expectPyYAMLReads(texts, expected, labels);
}

// A profile's name is a key, and a key written as "name:" must end within
// 1024 characters of its start for readers to take it for one. Escaped, a
// byte can take four; a name that could pass the limit so is written as an
// explicit "? name" key, which both readers read at any length.
TEST(ConfigModel, LongNamesStayReadable) {
  struct Case {
    const char* name;
    std::string value;
  };
  std::string lineSeparators;
  std::string faces = "\x7F";
  for (int i = 0; i < 180; ++i) lineSeparators += "\xE2\x80\xA8";
  // U+1F600 takes four bytes, so with the DEL before it the name has 441 bytes but only 111
  // characters. Written as it is, it would fit the limit, yet it gets an explicit key, as four
  // characters for each byte could pass it.
  for (int i = 0; i < 110; ++i) faces += "\xF0\x9F\x98\x80";
  // At four characters for each byte, 300 bytes of \x01 make 1200 and 260 of DEL make 1040, both
  // over the 1024 that a key may span. The plain names need no escapes, but their bytes alone
  // reach or pass the limit.
  const Case cases[] = {
      {"control characters, four each", std::string(300, '\x01')},
      {"DEL, four each", std::string(260, '\x7F')},
      {"line separators, six each", lineSeparators},
      {"characters past U+FFFF after DEL, as they are", faces},
      {"plain, as long as a key on its line may be", std::string(1024, 'a')},
      {"plain, longer", std::string(1100, 'a')},
  };
  std::vector<std::string> texts, labels;
  std::vector<nlohmann::json> expected;
  for (const Case& c : cases) {
    Config cfg;
    auto p = std::make_shared<Profile>();
    p->ParentID = "project-e00";
    // A short second profile shows that reading goes on correctly past the explicit key. It sorts
    // after the names made of a or \x01 and before those that start with DEL or a line separator,
    // so the long name is tried both first and last.
    auto dev = std::make_shared<Profile>();
    dev->Endpoint = "api.example:443";
    cfg.Default = c.value;
    cfg.Profiles[c.value] = p;
    cfg.Profiles["dev"] = dev;
    const std::string text = *MarshalConfig(cfg);
    EXPECT_NE(text.find("\n    ? "), std::string::npos) << c.name << ":\n" << text;
    Config back;
    ASSERT_FALSE(UnmarshalConfig(text, back)) << c.name << ":\n" << text;
    EXPECT_EQ(back.Default, c.value) << c.name;
    ASSERT_TRUE(back.HasProfile(c.value)) << c.name;
    EXPECT_EQ(back.Profiles.at(c.value)->ParentID, "project-e00") << c.name;
    ASSERT_TRUE(back.HasProfile("dev")) << c.name;
    EXPECT_EQ(back.Profiles.at("dev")->Endpoint, "api.example:443") << c.name;
    texts.push_back(text);
    expected.push_back(nlohmann::json{
        {"default", c.value},
        {"profiles", {{c.value, {{"parent-id", "project-e00"}}}, {"dev", {{"endpoint", "api.example:443"}}}}}});
    labels.push_back(c.name);
  }
  expectPyYAMLReads(texts, expected, labels);
}

// Only the name that needs it is written as an explicit key: the profiles
// after it, and their fields, keep the "key: value" lines that a person or
// grep finds, whatever makes the name long.
TEST(ConfigModel, OnlyTheLongNameIsAnExplicitKey) {
  struct Case {
    const char* name;
    std::string value;
  };
  // A plain name of 300 bytes is written as an explicit key although it would fit 1024 characters
  // as it stands. Each name is made of a or \x01 and so sorts before b and c, which puts the
  // profiles under test after it.
  const Case cases[] = {
      {"long plain", std::string(300, 'a')},
      {"past 1024 bytes", std::string(1025, 'a')},
      {"control characters past 1024 bytes", std::string(1100, '\x01')},
      {"control characters written past 1024 characters", std::string(250, '\x01')},
  };
  for (const Case& c : cases) {
    Config cfg;
    for (const auto& [name, parent] : {std::pair<std::string, std::string>{c.value, "p1"}, {"b", "p2"}, {"c", "p3"}}) {
      auto p = std::make_shared<Profile>();
      p->Endpoint = "api.example.test";
      p->ParentID = parent;
      cfg.Profiles[name] = p;
    }
    cfg.Default = "b";
    const std::string text = *MarshalConfig(cfg);
    // The first and the last match are the same place only if there is at most one. With none,
    // both are npos; the check below that wants "? " right after "profiles:" rules that out.
    EXPECT_EQ(text.find("\n    ? "), text.rfind("\n    ? ")) << c.name << ":\n" << text;
    // The value of an explicit key starts on a line of its own. The colon and three spaces put its
    // first setting in column 9, level with the settings below it and with those of the other
    // profiles.
    EXPECT_NE(text.find("\n    :   endpoint: api.example.test\n        parent-id: p1\n    b:\n"
                        "        endpoint: api.example.test\n        parent-id: p2\n    c:\n"
                        "        endpoint: api.example.test\n        parent-id: p3\n"),
              std::string::npos)
        << c.name << ":\n" << text;
    EXPECT_EQ(text.rfind("default: b\nprofiles:\n    ? ", 0), 0u) << c.name << ":\n" << text;
  }
}

// A profiles file in UTF-16 or UTF-32 reads as its UTF-8 does, escapes and
// all, and is written back in UTF-8.
TEST(ConfigModel, ReadsWideTexts) {
  const std::string utf8 = "default: dev\nprofiles:\n  dev:\n    parent-id: \"project-e00\\Nx\"\n"
                           "    tenant-id: \"\\_t\xC3\xA9\"\n";
  // Unit sizes two and four stand for UTF-16 and UTF-32, each in both byte orders. WideText puts a
  // byte order mark in front unless told otherwise, which the reader needs to tell the encoding.
  for (const auto& [unitSize, bigEndian] : {std::pair<size_t, bool>{2, false}, {2, true}, {4, false}, {4, true}}) {
    Config cfg;
    ASSERT_FALSE(UnmarshalConfig(yamldoc::testing::WideText(utf8, unitSize, bigEndian), cfg)) << unitSize << bigEndian;
    ASSERT_TRUE(cfg.HasProfile("dev"));
    EXPECT_EQ(cfg.Profiles.at("dev")->ParentID, "project-e00\xC2\x85x") << unitSize << bigEndian;
    EXPECT_EQ(cfg.Profiles.at("dev")->TenantID, "\xC2\xA0t\xC3\xA9") << unitSize << bigEndian;
    // U+0085 is escaped again, because other readers take it for a line break, while U+00A0 goes
    // out as the character itself. Both values keep the double quotes they had, as a save
    // preserves scalar styles.
    EXPECT_EQ(*MarshalConfig(cfg),
              "default: dev\nprofiles:\n    dev:\n        parent-id: \"project-e00\\Nx\"\n"
              "        tenant-id: \"\xC2\xA0t\xC3\xA9\"\n");
  }
}

TEST(ConfigModel, NULByte) {
  Config cfg;
  // The NUL is added as a char, because a string built from a literal would end at it. "
  // parent-id: p" has 16 characters, so the NUL stands in column 17.
  Error err = UnmarshalConfig(std::string("profiles:\n  a:\n    parent-id: p") + '\0' + "1\n", cfg);
  EXPECT_EQ(err.Message(), "line 3, column 17: unexpected NUL byte");
}

// Text that is no UTF-8, UTF-16 or UTF-32 is refused where it stands: read
// as U+FFFD or as the bytes it is, it would be written back so.
TEST(ConfigModel, TextThatIsNotUnicode) {
  const std::string head = "default: a\nprofiles:\n  a:\n    tenant-id: ";
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"invalid UTF-8", head + "\xff\xfe\n", "line 4, column 16: invalid UTF-8"},
      {"invalid UTF-8 in a name", "profiles:\n  p\xc3:\n    endpoint: e\n", "line 2, column 4: invalid UTF-8"},
      {"lone surrogate in UTF-16", yamldoc::testing::WideText(head + "t", 2, true) + std::string("\xDC\x00", 2),
       "line 4, column 17: invalid UTF-16"},
      {"a code unit cut off", yamldoc::testing::WideText(head + "t\n", 2, false) + "x",
       "line 5, column 1: invalid UTF-16"},
      {"UTF-16 without its byte order mark", yamldoc::testing::WideText(head + "t\n", 2, false, false),
       "the text is neither UTF-8 nor UTF-16 or UTF-32 that starts with a byte order mark (it looks like UTF-16LE "
       "without one): convert it to UTF-8 or add the mark"},
  };
  for (const Case& c : cases) {
    Config cfg;
    Error err = UnmarshalConfig(c.text, cfg);
    EXPECT_EQ(err ? err.Message() : "", c.want) << c.name;
  }
}

// The profiles file is read as YAML reads it: each setting of the table's
// documents holds the text PyYAML reads there (null as no setting), or the
// file is refused where PyYAML refuses it.
TEST(ConfigModel, ReadAsYAMLReadsIt) {
  struct Case {
    const char* name;
    std::string yaml;
    std::string want;         // profile a's parent-id; "line ...": the refusal
    std::string pyyaml = {};  // what PyYAML reads where it reads otherwise
  };
  const std::string p = "profiles:\n  a:\n    endpoint: api.example\n    parent-id: ";
  // Stands for a value that PyYAML reads as something other than text; the helper hands such a
  // value over as a string that begins with a NUL byte.
  const std::string typed = "(typed)";
  // ">+" folds and keeps the line breaks at the end: project with its own break and two empty
  // lines gives "project\n\n\n". A carriage return is a line break by itself, and a single one
  // together with a line feed after it, so "pro\r\r\n" ends two lines. "!!str 017" stays the text
  // 017 instead of a number. A tag of the file's own is where the readers part: the text is taken
  // here and refused by PyYAML.
  const Case cases[] = {
      {"kept folded", p + ">+\n      project\n\n\n", "project\n\n\n"},
      {"kept folded, a profile after it", p + ">+\n      project\n\n  b: {}\n", "project\n\n"},
      {"a word tagged null", p + "!!null yes\n", ""},
      {"a number tagged text", p + "!!str 017\n", "017"},
      {"empty text", p + "!!str\n", ""},
      {"a tag of the file's own", p + "!id project\n", "project", "(refused)"},
      {"a quote glued to a tag", p + "!t'project'\n", "line 4, column 16: a tag without a value"},
      {"binary data", p + "!!binary aGk=\n", "line 4, column 16: profiles: \"a\": parent-id: expected a text value",
       typed},
      {"lines broken by carriage returns", "profiles:\r  a:\r    parent-id: project\r", "project"},
      {"a carriage return before a line feed", p + "|\n      pro\r\r\n      ject\n", "pro\n\nject\n"},
      {"a key without its colon", p + "x\n    tenant-id", "line 6, column 1: could not find expected ':'"},
      {"a quote never closed in a flow", "profiles: {a: {parent-id: 'project}}\n",
       "line 2, column 1: found unexpected end of stream (while scanning a quoted scalar at line 1, column 27)"},
      {"a tab before a key", "profiles:\n  a:\n\tparent-id: project\n",
       "line 3, column 1: found character that cannot start any token"},
      {"a tab before a value", "profiles:\n  a:\n    parent-id:\n\tproject\n",
       "line 4, column 1: found character that cannot start any token"},
  };
  std::vector<std::string> texts;
  for (const Case& c : cases) texts.push_back(c.yaml);
  const bool pyyaml = yamldoc::testing::HavePyYAML();
  const auto reads = pyyaml ? yamldoc::testing::ReadWithPyYAML(texts) : std::vector<yamldoc::testing::PyYAMLRead>();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Config cfg;
    const Error err = UnmarshalConfig(c.yaml, cfg);
    // The field want does two jobs, so no row may expect a value that itself begins with "line ".
    if (c.want.starts_with("line ")) {
      ASSERT_TRUE(err) << c.name;
      EXPECT_EQ(err.Message().substr(0, c.want.size()), c.want) << c.name << ": " << err.Message();
    } else {
      ASSERT_FALSE(err) << c.name << ": " << err.Message();
      ASSERT_TRUE(cfg.HasProfile("a")) << c.name;
      EXPECT_EQ(cfg.Profiles.at("a")->ParentID, c.want) << c.name;
    }
    if (!pyyaml) continue;
    const auto& read = reads[i];
    // An empty pyyaml means that PyYAML must agree with this reader; it is filled only for the
    // file's own tag and the binary value.
    const std::string want = c.pyyaml.empty() ? c.want : c.pyyaml;
    if (want.starts_with("line ") || want == "(refused)") {
      ASSERT_FALSE(read.ok) << c.name << ": PyYAML reads " << read.value.dump();
      int line = 0, column = 0;
      // For "(refused)" sscanf fills nothing and returns 0, so a refusal is enough. Where a place
      // is given, it may be PyYAML's problem mark or its context mark: an unclosed quote has one
      // at the end of the text and one where the quote opened.
      if (std::sscanf(want.c_str(), "line %d, column %d", &line, &column) == 2) {
        EXPECT_TRUE((read.problemLine == line && read.problemColumn == column) ||
                    (read.contextLine == line && read.contextColumn == column))
            << c.name << ": PyYAML: " << read.error;
      }
      continue;
    }
    ASSERT_TRUE(read.ok) << c.name << ": PyYAML: " << read.error;
    const nlohmann::json& value = read.value["profiles"]["a"]["parent-id"];
    // Null arrives either as JSON null or as a NUL followed by "NoneType:None". The length 14
    // counts the NUL, which would otherwise end the literal at once.
    if (value.is_null() || (value.is_string() && value.get<std::string>() == std::string("\0NoneType:None", 14))) {
      EXPECT_EQ(want, "") << c.name << ": PyYAML reads null";
    } else if (want == typed) {
      EXPECT_TRUE(value.is_string() && value.get<std::string>().starts_with('\0')) << c.name << ": " << value.dump();
    } else {
      EXPECT_EQ(value, want) << c.name << ": PyYAML";
    }
  }
  // Skipped only here, after this reader's own expectations have been checked for the rows.
  if (!pyyaml) GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
}

// What the CLI does not know of the file is written back as the file wrote
// it, tags and the values YAML reads included.
TEST(ConfigModel, KeysItDoesNotKnowKeepTheirTagsAndValues) {
  // The unknown keys stand at the top level and inside a profile, and their tags change what the
  // values mean: one is binary data, yes is null and 5 is text. A lost tag would change the data
  // for other readers without an error from this one.
  const std::string text =
      "colour: !!binary aGk=\nsize: !!null yes\nnote: >+\n  kept\n\n\nprofiles:\n  a:\n    shade: !!str 5\n";
  Config cfg;
  ASSERT_FALSE(UnmarshalConfig(text, cfg));
  const std::string written = *MarshalConfig(cfg);
  // The lines of colour, size and shade must come back letter for letter. The folded note is not
  // in this list and is compared by its value further down.
  for (const char* kept : {"colour: !!binary aGk=\n", "size: !!null yes\n", "shade: !!str 5\n"}) {
    EXPECT_NE(written.find(kept), std::string::npos) << kept << "\n" << written;
  }
  if (!yamldoc::testing::HavePyYAML()) {
    GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  }
  const auto reads = yamldoc::testing::ReadWithPyYAML({text, written});
  ASSERT_TRUE(reads[0].ok && reads[1].ok) << reads[0].error << reads[1].error << "\n" << written;
  for (const char* key : {"colour", "size", "note"}) EXPECT_EQ(reads[1].value[key], reads[0].value[key]) << key;
  EXPECT_EQ(reads[1].value["profiles"]["a"]["shade"], "5");
}

// The shapes that readers have read otherwise than YAML, as settings the
// model does not know: read as PyYAML reads them, and written back so that
// PyYAML reads them the same, or refused where PyYAML refuses them.
TEST(ConfigModel, ShapesReadAndWrittenAsPyYAMLReadsThem) {
  // PyYAML supplies the expected answers here, so without it there is nothing to compare with and
  // the test skips before anything else.
  if (!yamldoc::testing::HavePyYAML()) {
    GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  }
  std::vector<std::string> texts;
  for (const auto& shape : yamldoc::testing::ReadingShapes()) {
    // A shape that is only a piece becomes settings of profile p by an indent of four. One that is
    // a whole file goes in as it is and, if it can be read, must have a profile p of its own for
    // the comparison at the end.
    texts.push_back(shape.wholeFile ? shape.text : "profiles:\n  p:\n" + yamldoc::testing::Indented(shape.text, 4));
  }
  const auto reads = yamldoc::testing::ReadWithPyYAML(texts);
  std::vector<std::string> written;
  // For each written text, the index of its shape. Refused shapes have no written text, so the two
  // counts part at the first refusal: if shape 0 is refused and shape 1 is read, written[0]
  // belongs to shape 1 and read[0] is 1.
  std::vector<size_t> read;
  for (size_t i = 0; i < texts.size(); ++i) {
    const char* name = yamldoc::testing::ReadingShapes()[i].name;
    Config cfg;
    const Error err = UnmarshalConfig(texts[i], cfg);
    if (!reads[i].ok) {
      ASSERT_TRUE(err) << name << ": read, where PyYAML refuses: " << reads[i].error;
      // The message must begin with the place PyYAML reports, so both readers have to refuse at
      // the same spot and not merely both refuse.
      EXPECT_EQ(err.Message().rfind(yamldoc::testing::ProblemPlace(reads[i]), 0), 0u)
          << name << ": " << err.Message() << "; PyYAML: " << reads[i].error;
      continue;
    }
    ASSERT_FALSE(err) << name << ": " << err.Message();
    written.push_back(*MarshalConfig(cfg));
    read.push_back(i);
  }
  const auto again = yamldoc::testing::ReadWithPyYAML(written);
  for (size_t k = 0; k < written.size(); ++k) {
    const size_t i = read[k];
    ASSERT_TRUE(again[k].ok) << yamldoc::testing::ReadingShapes()[i].name << ": " << again[k].error << "\n" << written[k];
    EXPECT_EQ(again[k].value["profiles"]["p"], reads[i].value["profiles"]["p"])
        << yamldoc::testing::ReadingShapes()[i].name << "\n" << written[k];
  }
}

// A file with anchors, aliases and merge keys is written back with them, in
// the written order (the profiles by name, each one's settings in the
// table's order): PyYAML reads the written file as it read the file before
// with the change made, but for the empty settings a save leaves out, and
// this reader reads back the settings. Whichever use of a node the file
// uses again changes, the other uses read as before; a node the order puts
// first somewhere else takes its anchor there.
TEST(ConfigModel, SavesAnchorsAliasesAndMergeKeys) {
  // Each change is applied twice, first to the Config that is saved and later to what PyYAML read
  // from the original text, and the two results must agree. A new kind therefore needs a branch in
  // both switches below.
  enum class Op { kSet, kUnset, kDelete, kCreate, kActivate };
  struct Case {
    const char* name;
    std::string text;
    Op op;
    std::string profile;
    std::string key = {};    // of the setting set or unset
    std::string value = {};  // set, or the new profile's endpoint
    std::vector<std::string> kept = {};  // texts the written file holds
    std::string whole = {};              // the written file, where given
  };
  const std::string base = "default: p\nprofiles:\n  base: &b {endpoint: api.example, parent-id: project-b}\n";
  // In the row that unsets endpoint under "<<: [*b, *c]", the first mapping of a merge list wins,
  // so p reads parent-id as project-b. Dropping *b to be rid of the endpoint would let project-c
  // through; p therefore keeps "<<: *c" and gets parent-id: project-b as a key of its own. In the
  // row where base changes while p is an alias of it, p and q go on using the old node and base
  // gets a new one.
  const Case cases[] = {
      // A profile built by a merge key keeps it.
      {"a merged profile given a key", base + "  p: {<<: *b}\n", Op::kSet, "p", "tenant-id", "tenant-p",
       {"    base: &b\n", "        <<: *b\n        tenant-id: tenant-p\n"}},
      {"a merged profile given a key its merge brings", base + "  p: {<<: *b}\n", Op::kSet, "p", "endpoint",
       "other.example", {"        <<: *b\n        endpoint: other.example\n"}},
      {"a merged profile's own key changed", base + "  p: {<<: *b, parent-id: own}\n", Op::kSet, "p", "parent-id",
       "changed", {"        <<: *b\n        parent-id: changed\n"}},
      // Merge keys as the file wrote them: under the non-specific tag, and
      // the merge tag on a key of no text.
      {"a profile merged under the non-specific tag, another activated",
       "default: a\nprofiles:\n  a:\n    ! <<: {endpoint: api.x.test, parent-id: project-e00x}\n  b:\n"
       "    endpoint: api.b.test\n",
       Op::kActivate, "b", "", "", {"    a:\n        <<:\n            endpoint: api.x.test\n"}},
      {"merge keys written verbatim and quoted under the non-specific tag",
       base + "  c: &c {tenant-id: t}\n  p: {!<!> <<: *b, ! \"<<\": *c}\n", Op::kSet, "p", "parent-id", "own",
       {"        <<: *b\n        <<: *c\n        parent-id: own\n"}},
      {"the merge tag on a key of no text", base + "  p:\n    tenant-id: t\n    !!merge : *b\n", Op::kSet, "p",
       "endpoint", "other.example", {"        !!merge '': *b\n        endpoint: other.example\n"}},
      // A key a merge brings cannot go from one user of the merged node
      // alone: the profile stops merging it and holds the rest itself.
      {"unset of a key the merge brings", base + "  p: {<<: *b, tenant-id: t}\n", Op::kUnset, "p", "parent-id", "",
       {"    base: &b\n", "    p:\n        endpoint: api.example\n        tenant-id: t\n"}},
      {"unset of an own key the merge brings too", base + "  p: {<<: *b, parent-id: own}\n", Op::kUnset, "p",
       "parent-id", "", {"    p:\n        endpoint: api.example\n"}},
      {"unset of a key the first of two merges brings",
       base + "  c: &c {tenant-id: t, parent-id: project-c}\n  p: {<<: [*b, *c]}\n", Op::kUnset, "p", "endpoint", "",
       {"        <<: *c\n        parent-id: project-b\n"}},
      {"unset of a key both merges bring",
       base + "  c: &c {endpoint: c.example, tenant-id: t}\n  p: {<<: [*b, *c]}\n", Op::kUnset, "p", "endpoint", "",
       {"    p:\n        parent-id: project-b\n        tenant-id: t\n"}},
      {"unset of a key a merged node merges", "default: p\nprofiles:\n  t: &t {tenant-id: t, endpoint: t.example}\n"
       "  b: &b {<<: *t, parent-id: project-b}\n  p: {<<: *b}\n", Op::kUnset, "p", "tenant-id", "",
       {"    b: &b\n        <<: &t\n            endpoint: t.example\n            tenant-id: t\n",
        "    p:\n        endpoint: t.example\n        parent-id: project-b\n    t: *t\n"}},
      {"unset of a key the merge does not bring", base + "  p: {<<: *b, tenant-id: t}\n", Op::kUnset, "p",
       "tenant-id", "", {"    p:\n        <<: *b\n"}},
      // A profile that is an alias of another.
      {"an aliased profile given a key", base + "  p: *b\n", Op::kSet, "p", "tenant-id", "tenant-p",
       {"    base: &b\n", "    p:\n        <<: *b\n        tenant-id: tenant-p\n"}},
      {"an aliased profile's key unset", base + "  p: *b\n", Op::kUnset, "p", "endpoint", "",
       {"    base: &b\n", "    p:\n        parent-id: project-b\n"}},
      {"the anchored profile changed, its aliases keep theirs",
       "default: base\nprofiles:\n  base: &b {endpoint: api.example, parent-id: project-b}\n  p: *b\n  q: {<<: *b}\n",
       Op::kSet, "base", "parent-id", "project-new", {"    p: *b\n", "    q:\n        <<: *b\n"}},
      // Settings that are aliases.
      {"a setting that was an alias changed", "default: p\nhost: &h api.example\nprofiles:\n  p: {endpoint: *h}\n",
       Op::kSet, "p", "endpoint", "other.example", {"host: &h api.example\n", "        endpoint: other.example\n"}},
      {"a setting that was an alias unset",
       "default: p\nhost: &h api.example\nprofiles:\n  p: {endpoint: *h, tenant-id: t}\n", Op::kUnset, "p",
       "endpoint", "", {"host: &h api.example\n", "    p:\n        tenant-id: t\n"}},
      {"an anchored setting another profile uses changed",
       "default: p\nprofiles:\n  p: {endpoint: &e one.example}\n  q: {endpoint: *e}\n", Op::kSet, "p", "endpoint",
       "two.example", {"        endpoint: two.example\n", "        endpoint: &e one.example\n"}},
      // Profiles that others use.
      {"delete of a profile others merge", "default: p\nprofiles:\n  base: &b {endpoint: api.example}\n  p: {<<: *b}\n",
       Op::kDelete, "base", "", "", {"    p:\n        <<: &b\n            endpoint: api.example\n"}},
      {"delete of a profile others alias", "default: p\nprofiles:\n  base: &b {endpoint: api.example}\n  p: *b\n",
       Op::kDelete, "base", "", "", {"    p: &b\n        endpoint: api.example\n"}},
      {"delete of a profile whose setting others use",
       "default: p\nprofiles:\n  old: {endpoint: &e api.example}\n  p: {endpoint: *e}\n", Op::kDelete, "old", "", "",
       {"    p:\n        endpoint: &e api.example\n"}},
      {"create beside merge keys", base + "  p: {<<: *b}\n", Op::kCreate, "new", "", "new.example",
       {"    base: &b\n", "    new:\n        endpoint: new.example\n    p:\n        <<: *b\n"}},
      // The default and the profiles through aliases and merges.
      {"activate where a name is an alias of the default",
       "default: &d p\nprofiles:\n  *d : {endpoint: p.example}\n  q: {endpoint: q.example}\n", Op::kActivate, "q",
       "", "", {"default: q\n", "    &d p:\n"}},
      {"activate where a top-level merge brings the default",
       "<<: {default: p}\nprofiles:\n  p: {endpoint: p.example}\n  q: {}\n", Op::kActivate, "q", "", "",
       {"<<:\n    default: p\ndefault: q\n"}},
      {"a profile that a merge of the profiles brings given a key",
       "default: p\ncommon: &c {shared: {endpoint: api.example}}\nprofiles:\n  <<: *c\n  p: {}\n", Op::kSet, "shared",
       "tenant-id", "t", {"    <<: &c\n", "common: *c\n"}},
      {"delete of a profile that a merge of the profiles brings",
       "default: p\ncommon: &c {shared: {endpoint: api.example}, other: {}}\nprofiles:\n  <<: *c\n  p: {}\n",
       Op::kDelete, "shared", "", "", {"common: &c\n"}},
      {"create in profiles used elsewhere", "default: p\nprofiles: &all\n  p: {endpoint: p.example}\nbackup: *all\n",
       Op::kCreate, "new", "", "new.example", {"profiles:\n    <<: &all\n", "backup: *all\n"}},
      {"a profile used elsewhere changed", "default: p\nprofiles:\n  p: &p {endpoint: p.example}\nbackup: *p\n",
       Op::kSet, "p", "tenant-id", "t", {"backup: *p\n"}},
      {"a changed profile's anchor that nothing uses", "default: p\nprofiles:\n  p: &p {endpoint: api.example}\n",
       Op::kSet, "p", "tenant-id", "t", {"    p: &p\n        endpoint: api.example\n        tenant-id: t\n"}},
      // What the model does not know, with aliases and anchors of its own.
      {"aliases of lists and mappings the model does not know",
       "default: p\nlist: &l [1, {k: &v v}]\nagain: *l\nmerged: {<<: {m: 1}, n: *v}\nprofiles:\n  p: {x: *l}\n",
       Op::kSet, "p", "endpoint", "api.example", {"        x: &l\n", "list: *l\n", "again: *l\n", "    <<:\n        m: 1\n"}},
      {"tags and anchors on the same nodes",
       "default: p\nm: &m {k: !!binary aGk=}\nt: &t !!str 5\nu: *t\nprofiles:\n  p: !!map {<<: *m, tenant-id: t}\n",
       Op::kSet, "p", "parent-id", "project-p", {"t: &t !!str 5\n", "u: *t\n", "    p: !!map\n"}},
      {"an alias as a key the model does not know", "default: p\nk: &k key\nprofiles:\n  p: {*k : v}\n", Op::kSet,
       "p", "endpoint", "api.example", {"        &k key: v\n", "k: *k\n"}},
      // The written order, anchors where it puts a node first.
      {"an unsorted file sorted",
       "z: 1\nprofiles:\n  b: {x: 1, tenant-id: t, endpoint: b.example}\n"
       "  a: {parent-id: project-a, <<: {token-file: /t}, y: 2}\ndefault: a\n<<: {w: 1}\n",
       Op::kSet, "a", "tenant-id", "ta", {},
       "<<:\n    w: 1\ndefault: a\nprofiles:\n    a:\n        <<:\n            token-file: /t\n"
       "        parent-id: project-a\n        tenant-id: ta\n        y: 2\n    b:\n        endpoint: b.example\n"
       "        tenant-id: t\n        x: 1\nz: 1\n"},
      {"a profile defined later that an earlier one merges",
       "default: a\nprofiles:\n  z: &z {endpoint: z.example}\n  a: {<<: *z, tenant-id: t}\n", Op::kSet, "a",
       "parent-id", "project-a", {},
       "default: a\nprofiles:\n    a:\n        <<: &z\n            endpoint: z.example\n"
       "        parent-id: project-a\n        tenant-id: t\n    z: *z\n"},
      {"a profile defined later that an earlier one aliases",
       "default: a\nprofiles:\n  z: &z {endpoint: z.example}\n  a: *z\n", Op::kSet, "z", "tenant-id", "t", {},
       "default: a\nprofiles:\n    a: &z\n        endpoint: z.example\n    z:\n        <<: *z\n"
       "        tenant-id: t\n"},
      {"a shared setting first written in an earlier profile",
       "default: b\nprofiles:\n  b: {endpoint: &e api.example}\n  a: {endpoint: *e}\n", Op::kActivate, "a", "", "",
       {}, "default: a\nprofiles:\n    a:\n        endpoint: &e api.example\n    b:\n        endpoint: *e\n"},
      // Empty settings, left out where no reading can tell.
      {"empty settings left out", "default: p\nprofiles:\n  p: {tenant-id: \"\", endpoint: e.example, parent-id: ~}\n"
       "  q: {endpoint: q.example}\n", Op::kSet, "q", "tenant-id", "t", {},
       "default: p\nprofiles:\n    p:\n        endpoint: e.example\n    q:\n        endpoint: q.example\n"
       "        tenant-id: t\n"},
      {"an empty setting over a merged one kept", base + "  p: {parent-id: \"\", <<: *b}\n", Op::kSet, "p",
       "tenant-id", "t", {"    p:\n        <<: *b\n        parent-id: \"\"\n        tenant-id: t\n"}},
      {"an empty setting of a profile used elsewhere kept",
       "default: p\nprofiles:\n  p: &p {tenant-id: '', endpoint: e.example}\nbackup: *p\n", Op::kCreate, "new", "",
       "new.example", {"    p: &p\n        endpoint: e.example\n        tenant-id: ''\n", "backup: *p\n"}},
      {"an empty setting of a profile merged elsewhere kept",
       "default: p\nprofiles:\n  p: &p {tenant-id: '', endpoint: e.example}\n  q: {<<: *p}\n", Op::kCreate, "new",
       "", "new.example", {"    p: &p\n        endpoint: e.example\n        tenant-id: ''\n"}},
      {"an empty setting of a profile in profiles used elsewhere kept",
       "default: p\nprofiles: &all\n  p: {tenant-id: '', endpoint: e.example}\nbackup: *all\n", Op::kSet, "p",
       "parent-id", "project-p", {"        tenant-id: ''\n", "backup: *all\n"}},
      {"an empty setting of a profile a merge of the profiles brings kept",
       "default: p\ncommon: &c {shared: {tenant-id: '', endpoint: e.example}}\nprofiles:\n  <<: *c\n  p: {}\n",
       Op::kCreate, "new", "", "new.example", {"    <<: &c\n        shared:\n            endpoint: e.example\n"
       "            tenant-id: ''\n"}},
      {"an empty default left out", "default: ''\nprofiles:\n  p: {}\n", Op::kCreate, "new", "", "new.example", {},
       "profiles:\n    new:\n        endpoint: new.example\n    p: {}\n"},
      {"an empty default over a merged one kept", "<<: {default: p}\ndefault: ''\nprofiles:\n  p: {}\n  q: {}\n",
       Op::kCreate, "new", "", "new.example", {},
       "<<:\n    default: p\ndefault: ''\nprofiles:\n    new:\n        endpoint: new.example\n    p: {}\n    q: {}\n"},
  };
  std::vector<std::string> texts;
  std::vector<Config> saved;
  for (const Case& c : cases) {
    Config cfg;
    ASSERT_FALSE(UnmarshalConfig(c.text, cfg)) << c.name;
    switch (c.op) {
      case Op::kSet:
      case Op::kUnset:
        for (const ProfileField& field : ProfileFields()) {
          // Each entry was read into a Profile of its own, even where the file uses one node for
          // two names, so this assignment reaches only c.profile in the model. Unset shares the
          // branch because its rows leave value empty, and an empty member is how the model says
          // that a setting is not given.
          if (field.key == c.key) (*cfg.Profiles.at(c.profile)).*field.member = c.value;
        }
        break;
      case Op::kDelete:
        // The save finds the removal by a name that the document has and Profiles no longer does.
        cfg.Profiles.erase(c.profile);
        break;
      case Op::kCreate:
        cfg.Profiles[c.profile] = std::make_shared<Profile>();
        cfg.Profiles[c.profile]->Name = c.profile;
        cfg.Profiles[c.profile]->Endpoint = c.value;
        break;
      case Op::kActivate:
        cfg.Default = c.profile;
        break;
    }
    // Document still holds the file as read. The save reads each profile from it again and
    // compares the settings, so nothing has to record which of them the switch above changed.
    auto written = MarshalConfig(cfg);
    ASSERT_TRUE(written.ok()) << c.name << ": " << written.error().Message();
    for (const std::string& kept : c.kept) {
      EXPECT_NE(written->find(kept), std::string::npos) << c.name << "\n" << *written;
    }
    if (!c.whole.empty()) EXPECT_EQ(*written, c.whole) << c.name;
    Config back;
    ASSERT_FALSE(UnmarshalConfig(*written, back)) << c.name << "\n" << *written;
    EXPECT_EQ(back.Default, cfg.Default) << c.name;
    EXPECT_EQ(back.ProfileNames(), cfg.ProfileNames()) << c.name;
    for (const auto& [name, profile] : cfg.Profiles) {
      // A missing name has been reported by the comparison of ProfileNames; at() would throw on
      // it.
      if (!back.HasProfile(name)) continue;
      for (const ProfileField& field : ProfileFields()) {
        EXPECT_EQ((*back.Profiles.at(name)).*field.member, (*profile).*field.member)
            << c.name << ": " << name << " " << field.key << "\n" << *written;
      }
    }
    // Two texts for each case: the file before at 2 * i and the written file at 2 * i + 1, which
    // the loop over the reads relies on.
    texts.push_back(c.text);
    texts.push_back(*written);
  }
  if (!yamldoc::testing::HavePyYAML()) {
    GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  }
  // A setting read as empty (PyYAML's "" or None) stands for one unset.
  const auto settings = [](nlohmann::json read) {
    // Both the empty text and null count as unset, as they do in the model. Without this, the row
    // with tenant-id: "" and parent-id: ~ would differ, because the save leaves both out.
    const auto empty = [](const nlohmann::json& v) {
      return v.is_string() && (v.get<std::string>().empty() || v.get<std::string>() == std::string("\0NoneType:None", 14));
    };
    if (read.contains("default") && empty(read["default"])) read.erase("default");
    for (auto& [name, profile] : read["profiles"].items()) {
      for (const ProfileField& field : ProfileFields()) {
        if (profile.is_object() && profile.contains(field.key) && empty(profile[field.key])) profile.erase(field.key);
      }
    }
    return read;
  };
  const auto reads = yamldoc::testing::ReadWithPyYAML(texts);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto& [before, after] = std::pair(reads[2 * i], reads[2 * i + 1]);
    ASSERT_TRUE(before.ok && after.ok) << c.name << ": " << before.error << after.error << "\n" << texts[2 * i + 1];
    // The expected result comes from PyYAML's own reading of the original, where merges and
    // aliases are already resolved into separate mappings. A change to one profile there leaves
    // the others alone, which is what the save has to achieve in a file that shares nodes.
    nlohmann::json want = settings(before.value);
    switch (c.op) {
      case Op::kSet:
        want["profiles"][c.profile][c.key] = c.value;
        break;
      case Op::kUnset:
        // The key goes whether it was the profile's own or came by a merge. A save that removed
        // only the own key would fail here: with parent-id: own over a merge of base, project-b
        // would show through again.
        want["profiles"][c.profile].erase(c.key);
        break;
      case Op::kDelete:
        want["profiles"].erase(c.profile);
        break;
      case Op::kCreate:
        want["profiles"][c.profile] = {{"endpoint", c.value}};
        break;
      case Op::kActivate:
        want["default"] = c.profile;
        break;
    }
    // Dropping empty settings on both sides does not hide one that was wrongly left out. In the
    // row where p has parent-id: "" over a merge of base, want has no parent-id; had the save left
    // the empty one out, PyYAML would read project-b there and the comparison would fail.
    EXPECT_EQ(settings(after.value), want) << c.name << "\n" << texts[2 * i + 1];
  }
}

TEST(ConfigModel, LogValueLeavesOutThePrivateKey) {
  Profile p;
  p.Name = "dev";
  p.PrivateKey = "SECRET";
  p.PrivateKeyFilePath = "/k.pem";
  auto attrs = p.LogValue();
  // The count pins the number of attributes, so one more in the log means changing this line too.
  EXPECT_EQ(attrs.size(), 15u);
  EXPECT_EQ(attrs.front().key, "name");
  // Each attribute's value is compared, so the key's text may not turn up under another name
  // either.
  for (const auto& a : attrs) EXPECT_NE(a.value, "SECRET") << a.key;
}

}  // namespace
}  // namespace tarvix::config
