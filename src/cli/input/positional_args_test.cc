#include "cli/input/positional_args.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/fs/testing_tempdir.h"
#include "base/text/quote.h"

#include "cli/errors/exit_code.h"
#include "cli/errors/kinds.h"

namespace tarvix::input {
namespace {

// No refusal where want is empty, else a bad-input one with that message.
void expectRefusal(const Error& err, const std::string& want, const std::string& name) {
  if (want.empty()) {
    EXPECT_FALSE(err) << name << ": " << err.Message();
    return;
  }
  ASSERT_TRUE(err) << name;
  EXPECT_EQ(err.Message(), want) << name;
  EXPECT_EQ(clierrors::ExitCode(err), 2) << name;
}

const char* const kIDAndInput =
    "invalid positional arguments: use one for ID and another for input data (json or yaml)";

TEST(PositionalArgsTest, Parse) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string wantID;
    std::string wantInput;
    std::string wantErr;
  };
  const Case cases[] = {
      {"none", {}, "", "", ""},
      {"resource ID", {"computeinstance-e00abc"}, "computeinstance-e00abc", "", ""},
      {"number is an ID", {"42"}, "42", "", ""},
      {"JSON object is input", {"{\"spec\":{}}"}, "", "{\"spec\":{}}", ""},
      {"JSON array with spaces is input", {"  [1]"}, "", "  [1]", ""},
      {"YAML mapping is input", {"spec: x"}, "", "spec: x", ""},
      {"YAML sequence is input", {"- a"}, "", "- a", ""},
      {"null is input", {"null"}, "", "null", ""},
      {"empty text is input", {""}, "", "", ""},
      {"stdin", {"-"}, "", "-", ""},
      {"ID then input", {"id-1", "{\"a\":1}"}, "id-1", "{\"a\":1}", ""},
      {"input then ID", {"{\"a\":1}", "id-1"}, "id-1", "{\"a\":1}", ""},
      {"ID and stdin", {"-", "id-1"}, "id-1", "-", ""},
      {"positional true", {"true"}, "", "", "invalid positional arguments: use --flag=true for boolean flags"},
      {"positional 0", {"0"}, "", "", "invalid positional arguments: use --flag=false for boolean flags"},
      {"boolean second", {"id-1", "F"}, "", "", "invalid positional arguments: use --flag=false for boolean flags"},
      {"two IDs", {"id-1", "id-2"}, "", "", kIDAndInput},
      {"two inputs", {"-", "a: b"}, "", "", kIDAndInput},
      {"three", {"a", "b", "c"}, "", "", "invalid number of positional arguments"},
  };
  for (const Case& c : cases) {
    auto got = ParsePositionalArgs(c.args);
    if (!c.wantErr.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), c.wantErr) << c.name;
      EXPECT_NE(errors::As<clierrors::BadInputError>(got.error()), nullptr) << c.name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(got->ID, c.wantID) << c.name;
    EXPECT_EQ(got->Input, c.wantInput) << c.name;
  }
}

// What the request would have no place for is refused: a word taken for an
// ID by a command without one, and a document that reads as no value.
TEST(PositionalArgsTest, RefuseUnusedPositionalArgs) {
  struct Case {
    std::string name;
    PositionalArgs args;
    bool takesID;
    std::string wantErr;  // empty: accepted
  };
  const std::string noID = "invalid positional arguments: this command takes no ID, so ";
  const std::string empty = " is an empty document, so it would not be used; to read the request from a file, use "
                            "--file, or give the request document's text (json or yaml)";
  fs::testing::TempDir dir;
  const std::string net = dir / "net.yaml";
  const std::string path = dir / "conf/v1.2/net_1+x@y.json";
  const std::string odd = dir / "my net's.yaml";
  std::filesystem::create_directories(dir / "conf/v1.2");
  for (const std::string& f : {net, path, odd}) std::ofstream(f) << "{}";
  const Case cases[] = {
      {"nothing", {}, false, ""},
      {"ID where the command takes one", {.ID = "net.yaml"}, true, ""},
      {"file name without ID",
       {.ID = net},
       false,
       noID + "\"" + net + "\" would not be used; to read the request from a file, use --file " + net +
           ", or give the request document's text (json or yaml)"},
      {"path without ID", {.ID = path}, false,
       noID + "\"" + path + "\" would not be used; to read the request from a file, use --file " + path +
           ", or give the request document's text (json or yaml)"},
      {"a name the shell must be told about", {.ID = odd}, false,
       noID + text::Quote(odd) + " would not be used; to read the request from a file, use --file '" + dir.path() +
           "/my net'\\''s.yaml', or give the request document's text (json or yaml)"},
      {"a file that does not exist", {.ID = "missing.yaml"}, false,
       noID + "\"missing.yaml\" would not be used; it reads as a file's name, but no such file exists"},
      {"a path that does not exist", {.ID = dir / "conf/missing.JSON"}, false,
       noID + "\"" + (dir / "conf/missing.JSON") + "\" would not be used; it reads as a file's name, but no such file "
              "exists"},
      {"number without ID", {.ID = "42"}, false,
       noID + "\"42\" would not be used; to read the request from a file, use --file 42, or give the request "
              "document's text (json or yaml)"},
      {"mapping", {.Input = "spec: {}"}, false, ""},
      {"empty JSON object", {.Input = "{}"}, false, ""},
      {"standard input", {.Input = "-"}, false, ""},
      {"ID and document", {.ID = "id-1", .Input = "{\"a\":1}"}, true, ""},
      {"blank, refused by the reader", {.Input = "  \n"}, false, ""},
      {"null", {.Input = "null"}, false, "invalid positional arguments: \"null\"" + empty},
      {"Null beside an ID", {.ID = "id-1", .Input = "Null"}, true, "invalid positional arguments: \"Null\"" + empty},
      {"tilde", {.Input = "~"}, true, "invalid positional arguments: \"~\"" + empty},
      {"comments alone", {.Input = "# a\n# b\n"}, false, "invalid positional arguments: \"# a\\n# b\\n\"" + empty},
  };
  for (const Case& c : cases) {
    expectRefusal(RefuseUnusedPositionalArgs(c.args, c.takesID), c.wantErr, c.name);
  }

}

// The refusal names the flag the word most likely belongs to, and quotes a
// word of a request that holds secrets only when it is an ID or an existing
// file's name; otherwise it names the word by its place.
TEST(PositionalArgsTest, RefusalNamesTheFlagAndHidesWhatMayBeSecret) {
  fs::testing::TempDir dir;
  const std::string file = dir / "req";  // no extension: only its existence tells
  std::ofstream(file) << "{}";
  const WordHints byName{.nameFlag = "--name", .idFlags = {{.flag = "--parent-id", .types = {"project"}}}};
  const WordHints byInstance{.idFlags = {{.flag = "--instance-id", .types = {"computeinstance"}}}};
  const WordHints anyID{.idFlags = {{.flag = "--parent-id", .types = {"*"}}}};
  const WordHints untyped{.idFlags = {{.flag = "--network-id"}}};
  const WordHints twoIDs{.idFlags = {{.flag = "--secret-id"}, {.flag = "--version-id"}}};
  const WordHints identity{.idFlags = {{.flag = "--id-id", .identity = true}, {.flag = "--id-aws-access-key-id"}}};
  const WordHints creates{.nameFlag = "--name", .idFlags = {{.flag = "--parent-id", .types = {"project"}}},
                          .ownTypes = {"computeinstance"}};
  const WordHints secretName{.mayBeSecret = true, .nameFlag = "--token"};
  const WordHints secret{.mayBeSecret = true};
  struct Case {
    std::string name;
    PositionalArgs args;
    WordHints hints;
    std::string want;  // after "invalid positional arguments: "
  };
  const std::string noID = "this command takes no ID, so ";
  const std::string fileHint = " would not be used; to read the request from a file, use --file";
  const std::string docHint = ", or give the request document's text (json or yaml)";
  const std::string empty = " is an empty document, so it would not be used; to read the request from a file, use "
                            "--file" + docHint;
  const Case cases[] = {
      {"a name", {.ID = "mynet"}, byName, noID + "\"mynet\" would not be used; did you mean --name mynet?"},
      {"a name the shell must be told about", {.ID = "my net"}, byName,
       noID + "\"my net\" would not be used; did you mean --name 'my net'?"},
      {"a name shaped as an ID of another type", {.ID = "web-server"}, byName,
       noID + "\"web-server\" would not be used; did you mean --name web-server?"},
      {"an ID of the parent's type", {.ID = "project-e00abc"}, byName,
       noID + "\"project-e00abc\" would not be used; did you mean --parent-id project-e00abc?"},
      {"an ID of its field's type", {.ID = "computeinstance-e00abc"}, byInstance,
       noID + "\"computeinstance-e00abc\" would not be used; did you mean --instance-id computeinstance-e00abc?"},
      {"an ID of another type", {.ID = "computedisk-e00abc"}, byInstance,
       noID + "\"computedisk-e00abc\"" + fileHint + " computedisk-e00abc" + docHint},
      {"an ID where any type goes", {.ID = "computedisk-e00abc"}, anyID,
       noID + "\"computedisk-e00abc\" would not be used; did you mean --parent-id computedisk-e00abc?"},
      {"an ID for a field without types", {.ID = "vpcnetwork-e00abc"}, untyped,
       noID + "\"vpcnetwork-e00abc\" would not be used; did you mean --network-id vpcnetwork-e00abc?"},
      {"an ID that two fields take", {.ID = "vcsec-e00abc"}, twoIDs,
       noID + "\"vcsec-e00abc\"" + fileHint + " vcsec-e00abc" + docHint},
      {"of untyped flags, the identity", {.ID = "accesskey-e00k"}, identity,
       noID + "\"accesskey-e00k\" would not be used; did you mean --id-id accesskey-e00k?"},
      {"an ID of another form", {.ID = "AKIAEXAMPLE"}, identity,
       noID + "\"AKIAEXAMPLE\" would not be used; did you mean --id-aws-access-key-id AKIAEXAMPLE?"},
      {"an ID of another form, never the parent's", {.ID = "AKIAEXAMPLE"},
       WordHints{.idFlags = {{.flag = "--parent-id"}, {.flag = "--aws-access-key-id"}}},
       noID + "\"AKIAEXAMPLE\" would not be used; did you mean --aws-access-key-id AKIAEXAMPLE?"},
      {"the command's own ID", {.ID = "computeinstance-e00abc"}, creates,
       noID + "\"computeinstance-e00abc\" would not be used; it reads as a computeinstance ID, and no flag of this "
              "command takes one; a name is given with --name"},
      {"the command's own ID cut short", {.ID = "computeinstance-e0"}, creates,
       noID + "\"computeinstance-e0\" would not be used; did you mean --name computeinstance-e0?"},
      {"the command's own ID cut shorter", {.ID = "computeinstance-e00"}, creates,
       noID + "\"computeinstance-e00\" would not be used; it reads as the start of a computeinstance ID, too short to "
              "be one; a name is given with --name"},
      {"a broken document is no name", {.ID = "metadata: {name: x"}, creates,
       noID + "\"metadata: {name: x\"" + fileHint + " 'metadata: {name: x'" + docHint},
      {"not an ID where only an ID fits", {.ID = "ubuntu22.04"}, byInstance,
       noID + "\"ubuntu22.04\"" + fileHint + " ubuntu22.04" + docHint},
      {"a document's name beats the name flag", {.ID = "net.yml"}, byName,
       noID + "\"net.yml\" would not be used; it reads as a file's name, but no such file exists"},
      {"an existing file beats the name flag", {.ID = file}, byName, noID + "\"" + file + "\"" + fileHint + " " + file + docHint},
      {"a possible secret", {.ID = "tv1.SECRETpayload"}, secretName,
       noID + "the first positional argument would not be used; did you mean to give it with --token?"},
      {"a possible secret after a document", {.ID = "hunter2", .Input = "{}", .InputFirst = true}, secret,
       noID + "the second positional argument" + fileHint + docHint},
      {"a possible secret ending as a document", {.ID = "pw.yaml"}, secret,
       noID + "the first positional argument would not be used; it reads as a file's name, but no such file exists"},
      {"an ID beside secrets", {.ID = "tenant-e00abc"}, secret,
       noID + "\"tenant-e00abc\"" + fileHint + " tenant-e00abc" + docHint},
      {"an existing file beside secrets", {.ID = file}, secretName,
       noID + "\"" + file + "\"" + fileHint + " " + file + docHint},
      {"null beside secrets", {.Input = "null"}, secret, "\"null\"" + empty},
      {"tilde after an ID beside secrets", {.ID = "id-1", .Input = " ~ "}, secret, "\" ~ \"" + empty},
      {"comments beside secrets", {.Input = "# tok-123"}, secret, "the first positional argument" + empty},
      {"comments after an ID beside secrets", {.ID = "id-1", .Input = "# tok-123"}, secret,
       "the second positional argument" + empty},
  };
  for (const Case& c : cases) {
    // A null document is refused only where the ID, if any, is taken.
    const bool takesID = c.want.find(" is an empty document") != std::string::npos;
    Error err = RefuseUnusedPositionalArgs(c.args, takesID, c.hints);
    ASSERT_TRUE(err) << c.name;
    EXPECT_EQ(err.Message(), "invalid positional arguments: " + c.want) << c.name;
    EXPECT_EQ(clierrors::ExitCode(err), 2) << c.name;
  }
}

// Two words that both read as IDs, one of them a file's name: the refusal
// says to give the file with --file; other refusals stay as they are.
TEST(PositionalArgsTest, ParseRequestPositionalArgs) {
  fs::testing::TempDir dir;
  const std::string file = dir / "project";
  std::ofstream(file) << "{}";
  const WordHints plain;
  const WordHints secret{.mayBeSecret = true};
  struct Case {
    std::string name;
    std::vector<std::string> args;
    WordHints hints;
    std::string wantErr;  // empty: parsed
  };
  const std::string both = kIDAndInput;
  const Case cases[] = {
      {"an ID and a YAML file", {"project-e00abc", "p.yaml"}, plain, both + "; did you mean --file p.yaml?"},
      {"a JSON file first", {"p.JSON", "project-e00abc"}, plain, both + "; did you mean --file p.JSON?"},
      {"an existing file", {"project-e00abc", file}, plain, both + "; did you mean --file " + file + "?"},
      {"an existing file beside secrets", {file, "project-e00abc"}, secret,
       both + "; did you mean --file " + file + "?"},
      {"a document's name beside secrets", {"project-e00abc", "s.yaml"}, secret,
       both + "; did you mean to give the second positional argument with --file?"},
      {"two files", {"a.yaml", "b.yaml"}, plain, both},
      {"two IDs", {"project-e00abc", "project-e00def"}, plain, both},
      {"two documents", {"{}", "a: b"}, plain, both},
      {"a boolean", {"p.yaml", "true"}, plain, "invalid positional arguments: use --flag=true for boolean flags"},
      {"three", {"a", "p.yaml", "c"}, plain, "invalid number of positional arguments"},
      {"an ID and a document", {"project-e00abc", "{}"}, plain, ""},
  };
  for (const Case& c : cases) {
    auto got = ParseRequestPositionalArgs(c.args, c.hints);
    if (c.wantErr.empty()) {
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
      EXPECT_FALSE(got->InputFirst) << c.name;
      continue;
    }
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(got.error().Message(), c.wantErr) << c.name;
    EXPECT_EQ(clierrors::ExitCode(got.error()), 2) << c.name;
  }
  // The place a refusal names follows the order the words were given in.
  auto swapped = ParseRequestPositionalArgs({"{}", "project-e00abc"}, plain);
  ASSERT_TRUE(swapped.ok());
  EXPECT_EQ(swapped->ID, "project-e00abc");
  EXPECT_TRUE(swapped->InputFirst);
}

TEST(PositionalArgsTest, GetResourceID) {
  struct Case {
    std::string positional, flag, want, wantErr;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"", "f", "f", ""},
      {"p", "", "p", ""},
      {"p", "p", "p", ""},
      {"p", "f", "", "ids from positional arguments and from flag are different: \"p\" and \"f\""},
  };
  for (const Case& c : cases) {
    auto got = GetResourceID(c.positional, c.flag);
    const std::string name = c.positional + "|" + c.flag;
    if (!c.wantErr.empty()) {
      ASSERT_FALSE(got.ok()) << name;
      EXPECT_EQ(got.error().Message(), c.wantErr) << name;
      EXPECT_NE(errors::As<clierrors::InvalidArgumentError>(got.error()), nullptr) << name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << name;
    EXPECT_EQ(*got, c.want) << name;
  }
  // An ID travels as UTF-8 text; other bytes are refused before any call.
  const std::pair<std::string, std::string> notText[] = {{"id\xff", ""}, {"id\xff", "id\xff"}, {"", "\xc3("}};
  for (const auto& [positional, flag] : notText) {
    auto got = GetResourceID(positional, flag);
    ASSERT_FALSE(got.ok()) << positional << "|" << flag;
    EXPECT_EQ(clierrors::ExitCode(got.error()), 2) << got.error().Message();
    EXPECT_NE(got.error().Message().find("invalid UTF-8"), std::string::npos) << got.error().Message();
  }
}

}  // namespace
}  // namespace tarvix::input
