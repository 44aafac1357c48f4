// End-to-end tests of the config commands on a profiles file in a temporary
// home directory.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/fs/file.h"
#include "base/yaml/testing_documents.h"
#include "base/yaml/testing_printable.h"
#include "base/yaml/testing_pyyaml.h"
#include "testing/process/cli_home.h"

namespace tarvix {
namespace {

using testing::CLIHome;

TEST(ConfigE2E, ReadAndWriteTheCurrentProfile) {
  CLIHome home;
  home.writeConfig(
      "default: dev\nprofiles:\n  dev:\n    auth-type: federation\n    tenant-id: tenant-e00a\n"
      "  prod:\n    endpoint: prod.example\n    private-key: |\n      -----BEGIN PRIVATE KEY-----\n"
      "      MIIE\n      -----END PRIVATE KEY-----\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string out;
  };
  const Case reads[] = {
      {"endpoint falls back to the default", {"config", "get", "endpoint"}, {}, "api.tarvix.cloud\n"},
      {"auth-type is readable", {"config", "get", "auth-type"}, {}, "federation\n"},
      {"list of the default profile", {"config", "list"}, {}, "auth-type: federation\ntenant-id: tenant-e00a\n\n"},
      {"--profile chooses", {"config", "get", "endpoint", "-p", "prod"}, {}, "prod.example\n"},
      {"the environment chooses", {"config", "get", "endpoint"}, {{"TARVIX_PROFILE", "prod"}}, "prod.example\n"},
      {"the key is hidden in the list",
       {"config", "list", "--profile", "prod"},
       {},
       "endpoint: prod.example\nprivate-key: '**HIDDEN**'\n\n"},
      {"and shown by get",
       {"config", "get", "private-key", "--profile", "prod"},
       {},
       "-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n\n"},
      {"an unset value is an empty line", {"config", "get", "parent-id"}, {}, "\n"},
  };
  for (const Case& c : reads) {
    auto r = home.run(c.args, c.env);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
  }

  const std::string original = home.config();
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"config", "set", "colour", "blue"}, {"config", "get", "colour"}, {"config", "unset", "colour"}}) {
    auto r = home.run(args);
    EXPECT_EQ(r.exitCode, 3) << args[1] << ": " << r.err;
    EXPECT_EQ(r.err, "Error: no such config field \"colour\"\n") << args[1];
    EXPECT_EQ(home.config(), original) << args[1];
  }
  auto tooMany = home.run({"config", "set", "parent-id"});
  EXPECT_NE(tooMany.exitCode, 0);
  EXPECT_NE(tooMany.err.find("accepts 2 arg(s), received 1"), std::string::npos) << tooMany.err;

  // set under --profile changes that profile alone; unset removes the key.
  auto set = home.run({"config", "set", "parent-id", "project-e00p", "--profile", "prod"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_TRUE(set.out.empty());
  auto unset = home.run({"config", "unset", "tenant-id"});
  ASSERT_EQ(unset.exitCode, 0) << unset.err;
  auto type = home.run({"config", "set", "auth-type", "service account"});
  ASSERT_EQ(type.exitCode, 0) << type.err;
  EXPECT_EQ(home.config(),
            "default: dev\nprofiles:\n    dev:\n        auth-type: service account\n    prod:\n"
            "        endpoint: prod.example\n"
            "        private-key: |\n            -----BEGIN PRIVATE KEY-----\n            MIIE\n"
            "            -----END PRIVATE KEY-----\n"
            "        parent-id: project-e00p\n");
  EXPECT_EQ(home.run({"config", "get", "tenant-id"}).out, "\n");
  auto debug = home.run({"config", "get", "auth-type", "--debug"});
  EXPECT_NE(debug.err.find("config loaded from " + home.configPath() + "\n"), std::string::npos) << debug.err;

  // Completion offers every key but auth-type.
  auto completion = home.run({"__complete", "config", "set", "imp"});
  EXPECT_EQ(completion.out, "impersonate-service-account-id\n:4\n");
}

// A profiles file as another YAML writer writes U+0085 and U+00A0 (this one
// is PyYAML's), in UTF-8 or in UTF-16 after its byte order mark as some
// editors save it, keeps these characters through a change of another
// setting, and the file written (in UTF-8) stays readable to that writer's
// reader.
TEST(ConfigE2E, NextLineAndNoBreakSpaceEscapesOfOtherWriters) {
  const std::string utf8 =
      "default: dev\nprofiles:\n  dev:\n    parent-id: \"project-\\Ne00\"\n    tenant-id: \"tenant\\_e00\"\n"
      "  ? \"prod\\N\"\n  : endpoint: prod.example\n";
  struct Encoding {
    const char* name;
    std::string text;
  };
  const Encoding encodings[] = {
      {"UTF-8", utf8},
      {"UTF-16LE", yamldoc::testing::WideText(utf8, 2, false)},
      {"UTF-16BE", yamldoc::testing::WideText(utf8, 2, true)},
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  };
  const Case reads[] = {
      {"next line", {"config", "get", "parent-id"}, "project-\xC2\x85" "e00\n"},
      {"no-break space", {"config", "get", "tenant-id"}, "tenant\xC2\xA0" "e00\n"},
      {"in a profile's name", {"config", "get", "endpoint", "--profile", "prod\xC2\x85"}, "prod.example\n"},
  };
  const bool pyyaml = yamldoc::testing::HavePyYAML();
  for (const Encoding& e : encodings) {
    CLIHome home;
    home.writeConfig(e.text);
    const auto readAll = [&](const char* when) {
      for (const Case& c : reads) {
        auto r = home.run(c.args);
        ASSERT_EQ(r.exitCode, 0) << e.name << ", " << when << ", " << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << e.name << ", " << when << ", " << c.name;
      }
    };
    readAll("as written by the other writer");

    auto set = home.run({"config", "set", "endpoint", "api.example"});
    ASSERT_EQ(set.exitCode, 0) << e.name << ": " << set.err;
    const std::string written = home.config();
    EXPECT_EQ(written,
              "default: dev\nprofiles:\n    dev:\n        endpoint: api.example\n        parent-id: \"project-\\Ne00\"\n"
              "        tenant-id: \"tenant\xC2\xA0" "e00\"\n    ? \"prod\\N\"\n    :   endpoint: prod.example\n")
        << e.name;
    readAll("as written back");

    if (!pyyaml) continue;
    const auto loaded = yamldoc::testing::ReadWithPyYAML({written})[0];
    ASSERT_TRUE(loaded.ok) << e.name << ": " << loaded.error;
    EXPECT_EQ(loaded.value,
              nlohmann::json::parse(R"({"default": "dev", "profiles": {"dev": {"endpoint": "api.example",
                  "parent-id": "project-\u0085e00", "tenant-id": "tenant\u00a0e00"},
                  "prod\u0085": {"endpoint": "prod.example"}}})"))
        << e.name;
  }
  if (!pyyaml) GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
}

// A profile's name reaches the profiles file from the command line as it is
// typed: one that its escapes make longer than a key on its line may be
// leaves a file that this reader and others still read, after each change.
TEST(ConfigE2E, AProfileNameLongerWrittenThanAKeyOnItsLine) {
  CLIHome home;
  CLIHome::write(home.path() + "/tok", "token");
  const std::string name(300, '\x01');
  auto created = home.run({"profile", "create", name, "--endpoint", "api.example:443", "--token-file", "~/tok"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  auto set = home.run({"config", "set", "parent-id", "project-e00"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  auto got = home.run({"config", "get", "parent-id", "--profile", name});
  ASSERT_EQ(got.exitCode, 0) << got.err;
  EXPECT_EQ(got.out, "project-e00\n");

  if (!yamldoc::testing::HavePyYAML()) {
    GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  }
  const auto loaded = yamldoc::testing::ReadWithPyYAML({home.config()})[0];
  ASSERT_TRUE(loaded.ok) << loaded.error;
  EXPECT_EQ(loaded.value, (nlohmann::json{{"default", name},
                                          {"profiles",
                                           {{name,
                                             {{"endpoint", "api.example:443"},
                                              {"parent-id", "project-e00"},
                                              {"token-file", home.path() + "/tok"}}}}}}));
}

// Every character at the edges of YAML's printable set that a command line
// can carry (every one but U+0000) reaches the profiles file, in a
// profile's name and in its values, as a text this reader and PyYAML read
// back as it was typed: as it is where a plain scalar may carry it,
// escaped where not, never mended into U+FFFD.
TEST(ConfigE2E, CharactersAtTheEdgesOfThePrintableSet) {
  CLIHome home;
  CLIHome::write(home.path() + "/tok", "token");
  nlohmann::json profiles = nlohmann::json::object();
  std::string lastName;
  for (const auto& c : yamldoc::testing::EdgeCharacters()) {
    if (c.utf8 == std::string(1, '\0')) continue;  // no argument holds it
    const std::string name = "p" + c.utf8 + "q", plain = "x" + c.utf8 + "y", quoted = "x: " + c.utf8;
    const std::vector<std::vector<std::string>> runs = {
        {"profile", "create", name, "--endpoint", "api.example:443", "--token-file", "~/tok"},
        {"config", "set", "parent-id", plain},
        {"config", "set", "tenant-id", quoted},
    };
    for (const auto& args : runs) {
      auto r = home.run(args);
      ASSERT_EQ(r.exitCode, 0) << c.name << ": " << args[1] << ": " << r.err;
    }
    for (const auto& [key, want] : {std::pair<std::string, std::string>{"parent-id", plain}, {"tenant-id", quoted}}) {
      auto got = home.run({"config", "get", key, "--profile", name});
      ASSERT_EQ(got.exitCode, 0) << c.name << ": " << got.err;
      EXPECT_EQ(got.out, want + "\n") << c.name << ", " << key;
    }
    const std::string written = home.config();
    // libyaml's emitter escapes the characters past U+FFFF.
    EXPECT_EQ(written.find("parent-id: x" + c.utf8 + "y\n") != std::string::npos, c.bare && c.code <= 0xFFFF)
        << c.name << ":\n" << written;
    if (!c.bare) EXPECT_EQ(written.find(c.utf8), std::string::npos) << c.name << ":\n" << written;
    profiles[name] = {{"endpoint", "api.example:443"},
                      {"token-file", home.path() + "/tok"},
                      {"parent-id", plain},
                      {"tenant-id", quoted}};
    lastName = name;
  }
  // U+FFFD where the texts hold it, and nowhere else: its profile's name
  // and two values.
  const std::string written = home.config();
  size_t replacements = 0;
  for (size_t at = written.find(yamldoc::testing::kReplacementCharacter); at != std::string::npos;
       at = written.find(yamldoc::testing::kReplacementCharacter, at + 1)) {
    ++replacements;
  }
  EXPECT_EQ(replacements, 3u) << written;
  if (!yamldoc::testing::HavePyYAML()) {
    GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  }
  const auto loaded = yamldoc::testing::ReadWithPyYAML({written})[0];
  ASSERT_TRUE(loaded.ok) << loaded.error << "\n" << written;
  EXPECT_EQ(loaded.value, (nlohmann::json{{"default", lastName}, {"profiles", profiles}}));
}

// The value config set is given for the private key, or for a property
// that is none (a mistyped one), may be the inline private key: a refusal
// of it, for its bytes or because its leading dashes read as a flag, does
// not quote it on standard error or in the log file, says how such a value
// is given, and the profiles file stays as it was.
TEST(ConfigE2E, ARefusedPrivateKeyIsNotQuoted) {
  CLIHome home;
  home.writeConfig("default: dev\nprofiles:\n  dev:\n    endpoint: api.example\n");
  const std::string original = home.config();
  const std::string key = "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANhunter2\n-----END PRIVATE KEY-----\n";
  const std::string kDashes = "Error: bad flag syntax: **HIDDEN**; a value that begins with \"-\" is given after \"--\"\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"a key that reads as a flag", {"config", "set", "private-key", key}, kDashes},
      {"a key not UTF-8", {"config", "set", "private-key", "--", key + "\xff"},
       "Error: invalid argument \"**HIDDEN**\" for \"tarvix config set\": invalid UTF-8\n"},
      {"a key given to a mistyped property", {"config", "set", "privat-key", key}, kDashes},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(home.path() + "/.tarvix/logs");
    auto r = home.run(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(home.config(), original) << c.name;
    if (std::string(c.err).find("**HIDDEN**") == std::string::npos) continue;
    for (const auto& entry : std::filesystem::directory_iterator(home.path() + "/.tarvix/logs")) {
      const std::string log = CLIHome::read(entry.path().string());
      EXPECT_NE(log.find("**HIDDEN**"), std::string::npos) << c.name << ": " << log;
      EXPECT_EQ(log.find("hunter2"), std::string::npos) << c.name << ": " << log;
    }
  }
  auto set = home.run({"config", "set", "private-key", "--", key});
  ASSERT_EQ(set.exitCode, 0) << set.err;
}

// Which values config set holds by the property it names: the private
// key's, and one for a key that names no field, are refused without being
// quoted; an ID, an endpoint, a path or a setting is quoted back as any
// refused word is.
TEST(ConfigE2E, ARefusedValueIsShownUnlessItMayBeASecret) {
  CLIHome home;
  home.writeConfig("default: dev\nprofiles:\n  dev:\n    endpoint: api.example\n");
  const std::string original = home.config();
  struct Case {
    const char* key;
    bool held;
  };
  const Case cases[] = {
      {"private-key", true},
      {"privat-key", true},
      {"PRIVATE-KEY", true},
      {"-", true},
      {"tenant-id", false},
      {"parent-id", false},
      {"endpoint", false},
      {"federation-endpoint", false},
      {"federation-id", false},
      {"service-account-id", false},
      {"public-key-id", false},
      {"private-key-file-path", false},
      {"token-file", false},
      {"token-endpoint", false},
      {"auth-type", false},
      {"impersonate-service-account-id", false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(home.path() + "/.tarvix/logs");
    auto dashes = home.run({"config", "set", c.key, "---hunter2"});
    auto bytes = home.run({"config", "set", c.key, "--", "\xffhunter2"});
    EXPECT_EQ(dashes.exitCode, 2) << c.key << ": " << dashes.err;
    EXPECT_EQ(bytes.exitCode, 2) << c.key << ": " << bytes.err;
    EXPECT_EQ(dashes.err, c.held ? "Error: bad flag syntax: **HIDDEN**; a value that begins with \"-\" is given after \"--\"\n"
                                 : "Error: bad flag syntax: ---hunter2\n")
        << c.key;
    EXPECT_EQ(bytes.err, std::string("Error: invalid argument ") + (c.held ? "\"**HIDDEN**\"" : "\"\\xffhunter2\"") +
                             " for \"tarvix config set\": invalid UTF-8\n")
        << c.key;
    EXPECT_EQ(home.config(), original) << c.key;
    for (const auto& entry : std::filesystem::directory_iterator(home.path() + "/.tarvix/logs")) {
      const std::string log = CLIHome::read(entry.path().string());
      EXPECT_EQ(log.find("hunter2") == std::string::npos, c.held) << c.key << ": " << log;
    }
  }
}

// Text that is not UTF-8 never reaches the profiles file: a value or name
// from the command line that is not is refused as bad input naming where it
// was given, and the file stays as it was, a file every reader reads. A
// path of a file that is only read is taken as the bytes it is.
TEST(ConfigE2E, TextThatIsNotUTF8NeverReachesTheProfilesFile) {
  CLIHome home;
  CLIHome::write(home.path() + "/tok", "token");
  home.writeConfig("default: dev\nprofiles:\n  dev:\n    endpoint: api.example\n");
  const std::string original = home.config();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"a value to set", {"config", "set", "tenant-id", "\xff\xfe"},
       "Error: invalid argument \"\\xff\\xfe\" for \"tarvix config set\": invalid UTF-8\n"},
      {"a value to set that may be a secret", {"config", "set", "private-key", "\xff\xfe"},
       "Error: invalid argument \"**HIDDEN**\" for \"tarvix config set\": invalid UTF-8\n"},
      {"a key to set", {"config", "set", "tenant-id\xc0", "x"},
       "Error: invalid argument \"tenant-id\\xc0\" for \"tarvix config set\": invalid UTF-8\n"},
      {"the profile to change", {"config", "set", "parent-id", "p", "--profile", "dev\xff"},
       "Error: invalid argument \"dev\\xff\" for \"-p, --profile\" flag: invalid UTF-8\n"},
      {"a profile's name", {"profile", "create", "p\xff", "--endpoint", "api.example", "--token-file", "~/tok"},
       "Error: invalid argument \"p\\xff\" for \"tarvix profile create\": invalid UTF-8\n"},
      {"a path saved as text",
       {"profile", "create", "p", "--endpoint", "api.example", "--token-file", "~/t\xed\xa0\x80"},
       "Error: invalid argument \"~/t\\xed\\xa0\\x80\" for \"--token-file\" flag: invalid UTF-8\n"},
      {"an endpoint", {"profile", "create", "p", "--endpoint", "api\xf5.example", "--token-file", "~/tok"},
       "Error: invalid argument \"api\\xf5.example\" for \"--endpoint\" flag: invalid UTF-8\n"},
  };
  for (const Case& c : cases) {
    auto r = home.run(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(home.config(), original) << c.name;
  }

  // The profiles file itself may be named by any bytes.
  const std::string other = home.path() + "/c\xff.yaml";
  CLIHome::write(other, "profiles:\n  x:\n    endpoint: other.example\n");
  auto named = home.run({"config", "get", "endpoint", "--config", other, "--profile", "x"});
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(named.out, "other.example\n");
}

TEST(ConfigE2E, WithoutAProfilesFile) {
  CLIHome home;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"config", "list"}, {"config", "get", "endpoint"}, {"config", "set", "parent-id", "x"}}) {
    auto r = home.run(args);
    EXPECT_EQ(r.exitCode, 4) << args[1] << ": " << r.err;
    EXPECT_NE(r.err.find("missing configuration: "), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::FileExists(home.configPath()));
}

// A profiles file that does not read names the file and the place in it.
TEST(ConfigE2E, ABrokenProfilesFile) {
  struct Case {
    std::string name;
    std::string yaml;
    std::string where;  // after the file's path
  };
  const Case cases[] = {
      {"no YAML", "default: main\nprofiles:\n  main:\n    parent-id: p\n   x: : y\n",
       "line 5, column 4: did not find expected key (while parsing a block mapping at line 3, column 3)"},
      {"profiles as a list", "default: main\nprofiles:\n  - main\n", "line 3, column 3: profiles: expected a mapping"},
      // A reader took the endpoint below for the rest of the parent.
      {"a quote never closed", "default: main\nprofiles:\n  main:\n    parent-id: \"project-e00accept\n"
       "    endpoint: api.example:443\n",
       "line 6, column 1: found unexpected end of stream (while scanning a quoted scalar at line 4, column 16)"},
      {"a quote after a tag never closed", "default: main\nprofiles:\n  main:\n    parent-id: !!str\"project-e00a\n",
       "line 4, column 21: did not find expected whitespace or line break (while scanning a tag at line 4, column "
       "16)"},
      // Text that is no UTF-8 or UTF-16 is refused where it stands, not read
      // as the bytes it is or as U+FFFD.
      {"invalid UTF-8", "default: main\nprofiles:\n  main:\n    tenant-id: \xff\xfe\n",
       "line 4, column 16: invalid UTF-8"},
      {"a lone surrogate in UTF-16",
       yamldoc::testing::WideText("default: main\nprofiles:\n  main:\n    tenant-id: a", 2, false) +
           std::string("\x00\xD8", 2),
       "line 4, column 17: invalid UTF-16"},
  };
  for (const Case& c : cases) {
    CLIHome home;
    home.writeConfig(c.yaml);
    auto r = home.run({"config", "list"});
    EXPECT_EQ(r.exitCode, 4) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.rfind("Error: config: parse " + home.configPath() + ": " + c.where + "\n", 0), 0u)
        << c.name << ": " << r.err;
    // A save writes nothing.
    r = home.run({"config", "set", "parent-id", "project-e00new"});
    EXPECT_EQ(r.exitCode, 4) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.where), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(home.config(), c.yaml) << c.name << ": the file is as it was";
  }
}

// A profiles file whose aliases stand for more than such a file may hold
// is refused as it is read.
TEST(ConfigE2E, AliasesPastTheLimitAreRefused) {
  struct Case {
    std::string name;
    int aliases;
  };
  const Case cases[] = {{"2,000 aliases of a large profile", 2'000}, {"20,000 aliases of a large profile", 20'000}};
  for (const Case& c : cases) {
    std::string yaml = "default: p0\nprofiles:\n  base: &b {parent-id: project-e00b, private-key: \"" +
                       std::string(100'000, 'k') + "\"}\n";
    for (int i = 0; i < c.aliases; ++i) yaml += "  p" + std::to_string(i) + ": *b\n";
    CLIHome home;
    home.writeConfig(yaml);
    auto r = home.run({"config", "set", "parent-id", "project-e00new"});
    EXPECT_EQ(r.exitCode, 4) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "Error: config: parse " + home.configPath() +
                  ": line 13, column 7: the document expands too much through aliases")
        << c.name;
    EXPECT_EQ(home.config(), yaml) << c.name << ": the file is as it was";
  }
}

// Every command that saves the profiles file saves one with anchors,
// aliases and merge keys, and keeps them: PyYAML reads the saved file as
// the file before with the command's change, and the aliases of a large
// setting stay aliases, so the file does not grow by what they stand for.
TEST(ConfigE2E, AliasesAndMergeKeysAreSaved) {
  const std::string key(100'000, 'k');
  const std::string base = "profiles:\n  base: &b {endpoint: api.example, parent-id: project-e00b, private-key: \"" +
                           key + "\"}\n";
  std::string aliased = "default: p0\n" + base;
  for (int i = 0; i < 5; ++i) aliased += "  p" + std::to_string(i) + ": *b\n";
  const std::string merged = "default: p\n" + base + "  p: {<<: *b, tenant-id: tenant-e00p}\n";
  struct Case {
    const char* name;
    std::string yaml;
    std::vector<std::string> args;
    // What changes in what PyYAML reads: the profile ("" for the default),
    // the key and its value (empty: the key goes; "-": the profile goes).
    std::string profile;
    std::string key;
    std::string value;
    std::string out;
    std::string kept;  // a text the saved file holds
    // A profile that stops merging the large one holds its settings: they
    // are written once more.
    bool copies = false;
  };
  const Case cases[] = {
      {"set in a profile that is an alias", aliased, {"config", "set", "parent-id", "project-e00new"}, "p0",
       "parent-id", "project-e00new", "", "  p0:\n        <<: *b\n        parent-id: project-e00new\n    p1: *b\n"},
      {"set in a profile a merge key builds", merged, {"config", "set", "parent-id", "project-e00new"}, "p",
       "parent-id", "project-e00new", "",
       "  p:\n        <<: *b\n        parent-id: project-e00new\n        tenant-id: tenant-e00p\n"},
      {"unset of a key the merge key brings", merged, {"config", "unset", "endpoint"}, "p", "endpoint", "", "",
       "\n        parent-id: project-e00b\n        tenant-id: tenant-e00p\n", true},
      {"unset of a profile's own key", merged, {"config", "unset", "tenant-id"}, "p", "tenant-id", "", "",
       "  p:\n        <<: *b\n"},
      {"activate", aliased, {"profile", "activate", "p3"}, "", "default", "p3", "profile \"p3\" activated\n",
       "default: p3\n"},
      {"delete of a profile others use", "default: p\n" + base + "  p: *b\n  q: {<<: *b}\n",
       {"profile", "delete", "base"}, "base", "", "-", "profile \"base\" deleted\n", "  q:\n        <<: *b\n"},
      {"create", merged, {"profile", "create", "new", "--endpoint", "new.example", "--token-file", "~/tok"}, "new",
       "endpoint", "new.example", "profile \"new\" configured and activated\n", "    new:\n        endpoint: new"},
      // The profiles by name: the large one written where the first
      // profile that merges it stands, and aliased at its own name.
      {"set where a profile that merges another comes first by name",
       "default: a\nprofiles:\n  z: &z {endpoint: api.example, private-key: \"" + key +
           "\"}\n  a: {tenant-id: tenant-e00a, <<: *z}\n",
       {"config", "set", "parent-id", "project-e00new"}, "a", "parent-id", "project-e00new", "",
       "    a:\n        <<: &z\n            endpoint: api.example\n"},
  };
  const bool pyyaml = yamldoc::testing::HavePyYAML();
  for (const Case& c : cases) {
    CLIHome home;
    home.writeConfig(c.yaml);
    CLIHome::write(home.path() + "/tok", "token");
    auto r = home.run(c.args);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
    const std::string written = home.config();
    EXPECT_LT(written.size(), c.yaml.size() + (c.copies ? key.size() : 0) + 1000) << c.name;
    const std::string shown = written.substr(0, 200) + "…" + written.substr(written.rfind(key) + key.size());
    EXPECT_NE(written.find(c.kept), std::string::npos) << c.name << "\n" << shown;
    if (!pyyaml) continue;
    const auto reads = yamldoc::testing::ReadWithPyYAML({c.yaml, written});
    ASSERT_TRUE(reads[0].ok && reads[1].ok) << c.name << ": " << reads[0].error << reads[1].error;
    nlohmann::json want = reads[0].value;
    nlohmann::json& place = c.profile.empty() ? want : want["profiles"][c.profile];
    if (c.value == "-") {
      want["profiles"].erase(c.profile);
    } else if (c.value.empty()) {
      place.erase(c.key);
    } else {
      place[c.key] = c.value;
    }
    if (c.args[1] == "create") {
      want["default"] = c.profile;
      want["profiles"][c.profile]["token-file"] = home.path() + "/tok";
    }
    EXPECT_EQ(reads[1].value, want) << c.name << "\n" << shown;
  }
  if (!pyyaml) GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  // Reading such a file is as before.
  CLIHome home;
  home.writeConfig(aliased);
  auto r = home.run({"config", "get", "parent-id", "--profile", "p3"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "project-e00b\n");
}

// A profile that merge keys build as the file writes them (under the
// non-specific tag, or the merge tag on a key of no text) reads its
// settings through them, and keeps them when another profile is
// activated: the profile still reads them after the save, and PyYAML reads
// the file as before but for the default.
TEST(ConfigE2E, ProfilesMergeKeysBuildKeepTheirSettingsThroughASave) {
  struct Case {
    const char* name;
    std::string merge;  // the key of profile a's merge
  };
  const Case cases[] = {
      {"a merge key under the non-specific tag", "! <<"},
      {"a merge key under the non-specific tag written out", "!<!> <<"},
      {"a quoted merge key under the non-specific tag", "! \"<<\""},
      {"the merge tag on a key of no text", "!!merge "},
  };
  const bool pyyaml = yamldoc::testing::HavePyYAML();
  for (const Case& c : cases) {
    const std::string yaml = "default: a\nprofiles:\n  a:\n    " + c.merge +
                             ": {endpoint: api.x.test, parent-id: project-e00x}\n  b:\n    endpoint: api.b.test\n";
    CLIHome home;
    home.writeConfig(yaml);
    auto r = home.run({"config", "get", "endpoint"});
    EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "api.x.test\n") << c.name;
    r = home.run({"profile", "activate", "b"});
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    r = home.run({"-p", "a", "config", "get", "endpoint"});
    EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "api.x.test\n") << c.name << "\n" << home.config();
    r = home.run({"-p", "a", "config", "get", "parent-id"});
    EXPECT_EQ(r.out, "project-e00x\n") << c.name << "\n" << home.config();
    if (!pyyaml) continue;
    const auto reads = yamldoc::testing::ReadWithPyYAML({yaml, home.config()});
    ASSERT_TRUE(reads[0].ok && reads[1].ok) << c.name << ": " << reads[0].error << reads[1].error;
    nlohmann::json want = reads[0].value;
    want["default"] = "b";
    EXPECT_EQ(reads[1].value, want) << c.name << "\n" << home.config();
  }
  if (!pyyaml) GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
}

}  // namespace
}  // namespace tarvix
