/*
 * Runs the argument splitting, the refusal of an unused ID word and the merging with --id against
 * tables of cases, comparing whole error messages in nearly every case. A change of wording in the
 * code therefore needs the same change here. Refusal cases build PositionalArgs by hand instead of
 * splitting a command line, so a word counts as an ID because the case says so. Files the refusal
 * must find are really written to a temporary directory first, since the code under test asks the
 * file system about them.
 */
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
  // An empty want doubles as "accepted", so a refusal with an empty message could not be expressed
  // here.
  if (want.empty()) {
    EXPECT_FALSE(err) << name << ": " << err.Message();
    return;
  }
  // A failed ASSERT leaves only this helper, not the test that called it: the caller's loop goes
  // on with its next case, and the two checks below never look into a missing error.
  ASSERT_TRUE(err) << name;
  EXPECT_EQ(err.Message(), want) << name;
  // The message alone does not tell the kind of error; the exit code does, and it is what a
  // calling script sees.
  EXPECT_EQ(clierrors::ExitCode(err), 2) << name;
}

// One text serves two IDs and two inputs alike, because the parser accepts a pair only when
// exactly one of the words looks like an ID.
const char* const kIDAndInput =
    "invalid positional arguments: use one for ID and another for input data (json or yaml)";

// Boolean words are looked for before anything else. "0" would otherwise pass as an ID just as
// "42" does, and {"id-1", "F"} would be refused as two IDs instead of with the --flag=false
// advice.
TEST(PositionalArgsTest, Parse) {
  // A row with wantErr set leaves wantID and wantInput empty, and they are not compared.
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string wantID;
    std::string wantInput;
    std::string wantErr;
  };
  // Input must come back byte for byte, though the shape test works on a changed copy: "spec:
  // a\x01" and "spec: a\xff" are both judged as "spec: ax", a mapping, while the original bytes
  // are returned. "  [1]" likewise keeps its leading blanks, which are trimmed only for the look
  // at its first character. The line separator row splits its literal in two because the "b" after
  // \xA8 would be taken as one more hex digit.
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
      // A document whatever its characters, which the request's reader
      // refuses in its own words.
      {"blanks and a tab are input", {"\n\t\n"}, "", "\n\t\n", ""},
      {"a mapping with a control character is input", {"spec: a\x01"}, "", "spec: a\x01", ""},
      {"a mapping that is no UTF-8 is input", {"spec: a\xff"}, "", "spec: a\xff", ""},
      {"a mapping with a line separator is input", {"a: 1\xE2\x80\xA8" "b: 2"}, "", "a: 1\xE2\x80\xA8" "b: 2", ""},
      {"stdin", {"-"}, "", "-", ""},
      {"ID then input", {"id-1", "{\"a\":1}"}, "id-1", "{\"a\":1}", ""},
      {"input then ID", {"{\"a\":1}", "id-1"}, "id-1", "{\"a\":1}", ""},
      {"ID and stdin", {"-", "id-1"}, "id-1", "-", ""},
      {"positional true", {"true"}, "", "", "invalid positional arguments: use --flag=true for boolean flags"},
      {"positional 0", {"0"}, "", "", "invalid positional arguments: use --flag=false for boolean flags"},
      {"boolean second", {"id-1", "F"}, "", "", "invalid positional arguments: use --flag=false for boolean flags"},
      {"two IDs", {"id-1", "id-2"}, "", "", kIDAndInput},
      // A file's name beside an ID is a second ID: the refusal adds nothing.
      {"an ID and a YAML file's name", {"project-e00abc", "p.yaml"}, "", "", kIDAndInput},
      {"a JSON file's name first", {"p.JSON", "project-e00abc"}, "", "", kIDAndInput},
      {"an empty document beside an ID", {"vpcnetwork-e00abc", ""}, "vpcnetwork-e00abc", "", ""},
      {"null beside an ID", {"null", "vpcnetwork-e00abc"}, "vpcnetwork-e00abc", "null", ""},
      {"two inputs", {"-", "a: b"}, "", "", kIDAndInput},
      {"three", {"a", "b", "c"}, "", "", "invalid number of positional arguments"},
  };
  for (const Case& c : cases) {
    auto got = ParsePositionalArgs(c.args);
    if (!c.wantErr.empty()) {
      // Unlike in a helper, a failed ASSERT here ends the whole test, so later rows stay
      // unreported until this one passes.
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), c.wantErr) << c.name;
      EXPECT_NE(errors::As<clierrors::BadInputError>(got.error()), nullptr) << c.name;
      // There is no value to read in a refused result, so the checks below must be skipped.
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(got->ID, c.wantID) << c.name;
    EXPECT_EQ(got->Input, c.wantInput) << c.name;
  }
}

// Only a word read as an ID is refused; a document of any kind, "null" and
// the empty one among them, is the request's. A file's name points to
// --file, or says that no such file exists.
TEST(PositionalArgsTest, RefuseDroppedWord) {
  // Rows that set only Input have an empty ID, for which the refusal returns at once without
  // looking at the document.
  struct Case {
    std::string name;
    PositionalArgs args;
    std::string wantErr;  // empty: accepted
  };
  const std::string noID = "invalid positional arguments: this command takes no ID, so ";
  fs::testing::TempDir dir;
  // The three paths cover the three ways a word is shown for the shell: net bare, path in single
  // quotes, odd in double quotes because it holds an apostrophe itself. The bare form also relies
  // on the temporary directory's own path needing no quotes.
  const std::string net = dir / "net.yaml";
  const std::string path = dir / "conf/v1.2/net_1+x@y.json";
  const std::string odd = dir / "my net's.yaml";
  // Opening a file for writing does not create its directories, and the stream fails silently.
  // Without this step the "path" row would get the "no such file exists" hint instead.
  std::filesystem::create_directories(dir / "conf/v1.2");
  // Each stream is a temporary, closed at the end of its statement, so the files are complete
  // before any row runs. Their content does not matter: the refusal checks that a file exists and
  // is no directory, and never opens it.
  for (const std::string& f : {net, path, odd}) std::ofstream(f) << "{}";
  const Case cases[] = {
      {"nothing", {}, ""},
      {"file name",
       {.ID = net},
       noID + "\"" + net + "\" would not be used; to read the request from a file, use --file " + net +
           ", or give the request document's text (json or yaml)"},
      {"path", {.ID = path},
       noID + "\"" + path + "\" would not be used; to read the request from a file, use --file '" + path +
           "', or give the request document's text (json or yaml)"},
      {"a name the shell must be told about", {.ID = odd},
       noID + text::Quote(odd) + " would not be used; to read the request from a file, use --file \"" + dir.path() +
           "/my net's.yaml\", or give the request document's text (json or yaml)"},
      {"a file that does not exist", {.ID = "missing.yaml"},
       noID + "\"missing.yaml\" would not be used; it reads as a file's name, but no such file exists"},
      {"a path that does not exist", {.ID = dir / "conf/missing.JSON"},
       noID + "\"" + (dir / "conf/missing.JSON") + "\" would not be used; it reads as a file's name, but no such file "
              "exists"},
      {"number", {.ID = "42"},
       noID + "\"42\" would not be used; to read the request from a file, use --file 42, or give the request "
              "document's text (json or yaml)"},
      {"mapping", {.Input = "spec: {}"}, ""},
      {"empty JSON object", {.Input = "{}"}, ""},
      {"standard input", {.Input = "-"}, ""},
      {"null", {.Input = "null"}, ""},
      {"tilde", {.Input = "~"}, ""},
      {"comments alone", {.Input = "# a\n# b\n"}, ""},
      {"blank, refused by the reader", {.Input = "  \n"}, ""},
  };
  // Default hints hold no name flag, no ID flags and no secret, so words are quoted in full and
  // "42" falls through to the --file form.
  for (const Case& c : cases) expectRefusal(RefuseDroppedWord(c.args, {}), c.wantErr, c.name);
}

// The refusal names the flag the word most likely belongs to, and quotes a
// word of a request that holds secrets only when it is an ID or an existing
// file's name; otherwise it names the word by its place.
TEST(PositionalArgsTest, RefusalNamesTheFlagAndHidesWhatMayBeSecret) {
  fs::testing::TempDir dir;
  const std::string file = dir / "req";  // no extension: only its existence tells
  std::ofstream(file) << "{}";
  // The parent flag takes project IDs only, so "web-server" does not fit it, and with its type
  // unknown it goes to --name.
  const WordHints byName{.nameFlag = "--name", .idFlags = {{.flag = "--parent-id", .types = {"project"}}}};
  // With no name flag, a word that fits no ID flag ends at the --file form.
  const WordHints byInstance{.idFlags = {{.flag = "--instance-id", .types = {"computeinstance"}}}};
  const WordHints anyID{.idFlags = {{.flag = "--parent-id", .types = {"*"}}}};
  const WordHints untyped{.idFlags = {{.flag = "--network-id"}}};
  // Neither flag names a type or is the identity. A narrowing that would keep nothing is passed
  // over, so two candidates remain and no flag is suggested.
  const WordHints twoIDs{.idFlags = {{.flag = "--secret-id"}, {.flag = "--version-id"}}};
  const WordHints identity{.idFlags = {{.flag = "--id-id", .identity = true}, {.flag = "--id-aws-access-key-id"}}};
  // The hint field creates stays false here, so the service's own kind gets the "no flag of this
  // command takes one" wording; openParent sets it and gets the other. The cut IDs mark the lower
  // bound: after the dash "e0" has two characters, too few for a routing code, and the word is a
  // name, while "e00" has three and reads as a short ID.
  const WordHints creates{.nameFlag = "--name", .idFlags = {{.flag = "--parent-id", .types = {"project"}}},
                          .ownTypes = {"computeinstance"}};
  // "group" is listed as a parent kind on purpose: the own type is ruled out before isParentKind
  // is asked, so a group ID still does not fit. The lambdas must capture nothing, as the hints
  // hold plain function pointers.
  const WordHints openParent{.nameFlag = "--name",
                             .idFlags = {{.flag = "--parent-id"}},
                             .ownTypes = {"group"},
                             .creates = true,
                             .isKind = [](std::string_view t) { return t == "serviceaccount" || t == "project"; },
                             .isParentKind = [](std::string_view t) { return t == "project" || t == "group"; }};
  // The flag can still be suggested, but without the word after it, since the hint would otherwise
  // give away what the first half of the message hides.
  const WordHints secretName{.mayBeSecret = true, .nameFlag = "--token"};
  const WordHints secret{.mayBeSecret = true};
  struct Case {
    std::string name;
    PositionalArgs args;
    WordHints hints;
    std::string want;  // after "invalid positional arguments: "
  };
  // Shorter than the constant of the same name in the test above: the common "invalid positional
  // arguments: " is added in the loop.
  const std::string noID = "this command takes no ID, so ";
  const std::string fileHint = " would not be used; to read the request from a file, use --file";
  const std::string docHint = ", or give the request document's text (json or yaml)";
  // Whether a word is shown and where it belongs are decided separately, and the rows mix both.
  // "pw.yaml" beside a secret is hidden because no such file exists, yet its ending still picks
  // the file hint; "hunter2" is called the second argument because InputFirst is true.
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
      // Nothing tells a word of no ID's shape for an ID of another form.
      {"no ID's shape where only ID flags are", {.ID = "AKIAEXAMPLE"}, identity,
       noID + "\"AKIAEXAMPLE\"" + fileHint + " AKIAEXAMPLE" + docHint},
      // A parent whose types the schema leaves open takes the kinds that are
      // parents of something, never the service's own.
      {"a parent's kind to an open parent", {.ID = "project-e00abc"}, openParent,
       noID + "\"project-e00abc\" would not be used; did you mean --parent-id project-e00abc?"},
      {"a kind that is no parent to an open parent", {.ID = "serviceaccount-e00zzzzzzzzzzzzzz"}, openParent,
       noID + "\"serviceaccount-e00zzzzzzzzzzzzzz\" would not be used; it reads as a serviceaccount ID, and no flag of "
              "this command takes one"},
      {"the service's own kind to an open parent", {.ID = "group-e00abc"}, openParent,
       noID + "\"group-e00abc\" would not be used; it reads as a group ID, and a create takes no ID of the kind it "
              "makes"},
      {"a kind unknown to the schema is a name", {.ID = "web-server"}, openParent,
       noID + "\"web-server\" would not be used; did you mean --name web-server?"},
      {"the command's own ID", {.ID = "computeinstance-e00abc"}, creates,
       noID + "\"computeinstance-e00abc\" would not be used; it reads as a computeinstance ID, and no flag of this "
              "command takes one"},
      {"the command's own ID cut short", {.ID = "computeinstance-e0"}, creates,
       noID + "\"computeinstance-e0\" would not be used; did you mean --name computeinstance-e0?"},
      {"the command's own ID cut shorter", {.ID = "computeinstance-e00"}, creates,
       noID + "\"computeinstance-e00\" would not be used; it reads as the start of a computeinstance ID, too short to "
              "be one"},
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
      {"a word beside the flag it fits", {.ID = "mynet"}, WordHints{.nameFlag = "--name", .givenFlags = {"--name"}},
       noID + "\"mynet\" would not be used; --name is given already, so it is a word too many"},
  };
  for (const Case& c : cases) {
    Error err = RefuseDroppedWord(c.args, c.hints);
    // This table has no accepted rows, so every case must give an error.
    ASSERT_TRUE(err) << c.name;
    EXPECT_EQ(err.Message(), "invalid positional arguments: " + c.want) << c.name;
    EXPECT_EQ(clierrors::ExitCode(err), 2) << c.name;
  }
}

TEST(PositionalArgsTest, GetResourceID) {
  struct Case {
    std::string positional, flag, want, wantErr;
  };
  // Two empty values are a success with an empty ID, not an error, and equal values do not
  // conflict.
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
      // A conflict between the two values is an invalid argument, a different kind from the bad
      // input that the encoding cases below give.
      EXPECT_NE(errors::As<clierrors::InvalidArgumentError>(got.error()), nullptr) << name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << name;
    EXPECT_EQ(*got, c.want) << name;
  }
  // An ID travels as UTF-8 text; other bytes are refused before any call.
  const std::pair<std::string, std::string> notText[] = {{"id\xff", ""}, {"id\xff", "id\xff"}, {"", "\xc3("}};
  // Both values are checked for UTF-8 before they are compared, so the pair of equal broken IDs is
  // refused too. In the last pair \xc3 opens a two-byte character that "(" cannot finish.
  for (const auto& [positional, flag] : notText) {
    auto got = GetResourceID(positional, flag);
    ASSERT_FALSE(got.ok()) << positional << "|" << flag;
    EXPECT_EQ(clierrors::ExitCode(got.error()), 2) << got.error().Message();
    // Only the shared words are looked for, because the argument and the flag have differently
    // built messages.
    EXPECT_NE(got.error().Message().find("invalid UTF-8"), std::string::npos) << got.error().Message();
  }
}

}  // namespace
}  // namespace tarvix::input
