/*
 * Checks the lookups by name, by character and without a semicolon, first with small tables, then
 * for every name against Python's html module. That last test hands the names to a script in a
 * file and compares the printed pairs by position. It is skipped where python3 cannot run, which
 * leaves the small tables to hold the rules.
 */
#include "base/html/references.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "testing/process/process.h"

namespace tarvix::html {
namespace {

TEST(References, ReadsNamesBothWays) {
  struct Case {
    std::string_view name;
    std::optional<uint32_t> cp;
  };
  const Case cases[] = {
      {"ouml", 0xf6}, {"Ouml", 0xd6}, {"nbsp", 0xa0}, {"yuml", 0xff}, {"amp", '&'}, {"apos", '\''},
      {"euro", 0x20ac}, {"thetasym", 0x3d1}, {"OUML", std::nullopt}, {"oum", std::nullopt}, {"", std::nullopt},
      {"oumlx", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReferenceNamed(c.name), c.cp) << c.name;
    if (c.cp) EXPECT_EQ(ReferenceNameOf(*c.cp), c.name) << c.name;
  }
  // Every character of Latin-1 past ASCII's has a name.
  for (uint32_t cp = 0xa0; cp <= 0xff; ++cp) EXPECT_TRUE(ReferenceNameOf(cp).has_value()) << cp;
  EXPECT_FALSE(ReferenceNameOf('a').has_value());
  // A few HTML reads in capitals too; a writer writes the other name.
  const Case capitals[] = {{"AMP", '&'}, {"COPY", 0xa9}, {"GT", '>'}, {"LT", '<'}, {"QUOT", '"'}, {"REG", 0xae}};
  for (const Case& c : capitals) {
    EXPECT_EQ(ReferenceNamed(c.name), c.cp) << c.name;
    EXPECT_NE(ReferenceNameOf(*c.cp), c.name) << c.name;
  }
}

// The names HTML reads without their semicolon: Latin-1's and those of
// HTML's own syntax.
TEST(References, ReadsLatin1sNamesWithoutTheirSemicolon) {
  struct Case {
    std::string_view name;
    bool without;
  };
  // The whole name is judged, not a prefix of it, so "oumlx" is false though "ouml" is true.
  const Case cases[] = {{"ouml", true},   {"nbsp", true},  {"yuml", true},    {"amp", true},   {"lt", true},
                        {"quot", true},   {"copy", true},  {"apos", false},   {"euro", false}, {"notin", false},
                        {"OElig", false}, {"oumlx", false}, {"", false},      {"AMP", true},   {"REG", true},
                        {"APOS", false},  {"EURO", false}};
  for (const Case& c : cases) EXPECT_EQ(ReadWithoutSemicolon(c.name), c.without) << c.name;
}

// Each name reads as Python's html module reads it, with its semicolon,
// and without where that module reads it so.
TEST(References, AgreeWithPython) {
  std::map<std::string, std::string> env;
  for (const char* key : {"PATH", "HOME", "LANG"}) {
    // An unset variable is left out, as a string cannot be assigned from null.
    if (const char* v = std::getenv(key)) env[key] = v;
  }
  testing::ProcessOptions probe;
  probe.args = {"python3", "-c", "import html"};
  probe.env = env;
  // A trial import comes first, so that a machine without Python skips the test instead of failing
  // it.
  if (testing::RunProcess("/usr/bin/env", probe).exitCode != 0) GTEST_SKIP() << "python3 is not installed";
  nlohmann::json names = nlohmann::json::array();
  for (const NamedReference& r : NamedReferences()) names.push_back(r.name);
  const std::string dir = testing::MakeTempDir();
  // The stream is a temporary, so the file is written and closed by the end of this statement,
  // before the script opens it.
  std::ofstream(dir + "/names.json") << names.dump();
  testing::ProcessOptions opts;
  // Each name yields a pair: its code point, or -1 unless it reads as exactly one character, and
  // whether the module lists it without a semicolon. "copy" gives [169, true], "euro" [8364,
  // false].
  opts.args = {"python3", "-c",
               "import html, html.entities, json, sys\n"
               "names = json.load(open(sys.argv[1]))\n"
               "json.dump([[ord(html.unescape('&' + n + ';')) if len(html.unescape('&' + n + ';')) == 1 else -1,"
               " n in html.entities.html5] for n in names], sys.stdout)\n",
               dir + "/names.json"};
  opts.env = env;
  const auto r = testing::RunProcess("/usr/bin/env", opts);
  // Removed before the assertion, which would leave the test and the directory behind.
  testing::RemoveAll(dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json want = nlohmann::json::parse(r.out);
  ASSERT_EQ(want.size(), NamedReferences().size());
  for (size_t i = 0; i < want.size(); ++i) {
    // Read as a signed number, so -1 cannot equal a code point.
    EXPECT_EQ(want[i][0].get<int64_t>(), NamedReferences()[i].codePoint) << NamedReferences()[i].name;
    EXPECT_EQ(want[i][1].get<bool>(), ReadWithoutSemicolon(NamedReferences()[i].name)) << NamedReferences()[i].name;
  }
}

}  // namespace
}  // namespace tarvix::html
