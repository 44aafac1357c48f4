// End-to-end tests of the profile commands: the real binary in a temporary
// home directory, every API service sent to a fake cloud on loopback.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "sdk/auth/exchange/service_account.h"
#include "sdk/proto/tokensanitizer/tokensanitizer.h"
#include "testing/credfake/keys.h"
#include "testing/credfake/token_exchange.h"
#include "testing/fakecloud/cli_cloud.h"
#include "testing/process/cli_home.h"

namespace tarvix {
namespace {

using testing::CLIHome;

// Handed to the fake token service in the fixture, so the prefix it works with is the token
// sanitizer's own constant and not a copy that could drift from it.
const std::string kPrefix(tokensanitizer::kAccessTokenPrefix);

// The lines of one profile in the saved file.
std::string profileSection(const std::string& text, const std::string& name) {
  // The leading newline and four spaces pin the match to a profile's header line, and the colon
  // ends the name: "p1" does not match "p10:", and a key indented by eight spaces is passed over.
  // The text must be in the program's own layout, since configs written by hand in these tests
  // indent by two.
  size_t start = text.find("\n    " + name + ":");
  // An unknown profile gives an empty string. Checks that a line is absent would pass on that, so
  // callers need a check for a present line beside them.
  if (start == std::string::npos) return "";
  // The match sits on the newline before the header, so the search restarts one past it to find
  // the newline that ends the header. The section then begins on the first line below; for "dev:
  // {}" it comes out empty.
  start = text.find('\n', start + 1) + 1;
  // Lines are taken while they start with eight spaces, so the next profile's header, indented by
  // four, ends the section. The step to the next line counts on a newline at the end of each.
  size_t end = start;
  while (end < text.size() && text.compare(end, 8, "        ") == 0) end = text.find('\n', end) + 1;
  return text.substr(start, end - start);
}

// Gives each test its own home directory, fake cloud and token service, so saved files and call
// counts start fresh. Tests run the binary through home_, then compare the saved config text and
// the calls that the two fakes recorded.
class ProfileE2E : public ::testing::Test {
 protected:
  // The order matters: the cloud must be running before the token service can be attached to it
  // and before the resolver override can be built from it. A fatal failure here keeps the test
  // body from running, so tests can use cloud_ without a null check.
  void SetUp() override {
    auto started = fakecloud::StartForCLI();
    ASSERT_TRUE(started.ok()) << started.error().Message();
    cloud_ = std::move(started).value();
    tokens_.ServeOn(*cloud_);
    // Kept in the home's environment map, so the tests need not pass the override with each run.
    home_.env["ZORP_OVERRIDE_RESOLVERS"] = fakecloud::ResolverOverride(*cloud_);
  }

  // A service-account credentials file with a key the token service knows
  // (unless told otherwise), relative to the home directory.
  std::string credentialsFile(const std::string& name, const std::string& account, bool known = true) {
    // Every call replaces key_, so a test that still needs the previous private key must use it
    // before asking for a second file.
    key_ = credfake::GenerateRSAKey();
    // For "serviceaccount-e00robot" this gives "publickey-serviceaccount-e00robot", the ID that
    // ServiceAccountCredentials expects to find in the saved profile.
    const std::string kid = "publickey-" + account;
    // The service gets the public half alone. With known false the file is made in the same way,
    // so a refusal comes from the sign-in and not from a malformed file.
    if (known) tokens_.AddKey(kid, key_.publicPEM);
    CLIHome::write(home_.path() + "/" + name, auth::MarshalServiceAccountCredentials(
                                                  {"JWT", "RS256", key_.privatePKCS8, kid, account, account}, false)
                                                  .value());
    // The bare name works as a flag value because the commands run with the home as working
    // directory; a saved path comes out absolute.
    return name;
  }

  CLIHome home_;
  // Null until SetUp fills it. Its record of calls lets tests show that a command stayed off the
  // network.
  std::unique_ptr<fakecloud::FakeCloud> cloud_;
  credfake::FakeTokenService tokens_{kPrefix};
  // The pair behind the latest credentials file, kept so that tests can compare the saved key or
  // write it to a file of its own.
  credfake::KeyPair key_;
};

TEST_F(ProfileE2E, CreateAndUpdateFromFlags) {
  CLIHome::write(home_.path() + "/tok", "token");
  auto created = home_.run({"profile", "create", "dev", "--endpoint", "api.example:443", "--token-file", "~/tok"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_EQ(created.out, "profile \"dev\" configured and activated\n") << "no prompt was shown";
  // The token file is present but its content is not tried against any service at this point.
  EXPECT_TRUE(cloud_->Calls().empty()) << "a token-file profile is saved without a call";
  const std::string first =
      "default: dev\nprofiles:\n    dev:\n        endpoint: api.example:443\n        token-file: " + home_.path() +
      "/tok\n";
  // Comparing the whole file also pins the indentation, the key order and the expansion of "~/tok"
  // to an absolute path.
  EXPECT_EQ(home_.config(), first);
  // Access for the owner alone matters because a profile may hold a private key inline.
  EXPECT_EQ(CLIHome::modeOf(home_.configPath()), 0600);
  // "~name" is a name in the working directory (here the home), not
  // another user's home, nor the home with "name" glued on.
  auto tilde = home_.run({"profile", "create", "tilde", "--endpoint", "api.example:443", "--token-file", "~tok"});
  // No file called "~tok" exists, yet the create succeeds: the path is resolved and stored without
  // the file having to be there.
  ASSERT_EQ(tilde.exitCode, 0) << tilde.err;
  EXPECT_NE(home_.config().find("token-file: " + home_.path() + "/~tok\n"), std::string::npos) << home_.config();
  // Creating "tilde" also made it the default, and the default cannot be deleted while another
  // profile exists. Activating "dev" first makes the delete possible and brings the file back to
  // its first text.
  ASSERT_EQ(home_.run({"profile", "activate", "dev"}).exitCode, 0);
  ASSERT_EQ(home_.run({"profile", "delete", "tilde"}).exitCode, 0);
  EXPECT_EQ(home_.config(), first);

  struct Refused {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  // In the last row the name "other" is free, so an error about "dev" can appear only if the flag
  // overrides the argument. The update row passes both IDs, which leaves no prompt to wait for
  // input.
  const Refused refused[] = {
      {"create of an existing name",
       {"profile", "create", "dev", "--endpoint", "e", "--token-file", "t"},
       "profile \"dev\" is already exists. Use `profile update dev` instead"},
      {"update of a missing name",
       {"profile", "update", "nope", "--endpoint", "e", "--token-file", "t", "--tenant-id", "a", "--parent-id", "b"},
       "profile \"nope\" does not exist"},
      {"--profile wins over the argument",
       {"profile", "create", "other", "--profile", "dev", "--endpoint", "e", "--token-file", "t"},
       "profile \"dev\" is already exists. Use `profile update dev` instead"},
  };
  for (const Refused& c : refused) {
    auto r = home_.run(c.args);
    EXPECT_EQ(r.exitCode, 3) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    // Compared after each row, so a refused command that still rewrote the file is caught at the
    // case that did it.
    EXPECT_EQ(home_.config(), first) << c.name;
  }

  // Without --tenant-id and --parent-id, update asks for both with the
  // stored values pre-filled; an empty answer keeps the value.
  auto updated = home_.run({"profile", "update", "dev", "--endpoint", "api2.example", "--token-file", "~/tok",
                            "--parent-id", "project-e00old"},
                           {}, "tenant-e00new\n");
  ASSERT_EQ(updated.exitCode, 0) << updated.err;
  // The parent ID came from its flag, so the single input line answers the tenant prompt and the
  // parent prompt must not appear.
  EXPECT_NE(updated.out.find("Set Tenant ID"), std::string::npos) << updated.out;
  EXPECT_EQ(updated.out.find("Set Parent ID"), std::string::npos) << updated.out;
  // Two empty lines, one for each prompt. The stored tenant and parent must survive both, as the
  // full comparison below shows.
  auto again =
      home_.run({"profile", "update", "dev", "--endpoint", "api2.example", "--token-file", "~/tok"}, {}, "\n\n");
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(home_.config(),
            "default: dev\nprofiles:\n    dev:\n        endpoint: api2.example\n        token-file: " + home_.path() +
                "/tok\n        parent-id: project-e00old\n        tenant-id: tenant-e00new\n");

  // The same command with no input. Its flags are valid, so the failure comes from the first
  // prompt finding nothing to read.
  auto interrupted = home_.run({"profile", "update", "dev", "--endpoint", "api3.example", "--token-file", "~/tok"});
  EXPECT_NE(interrupted.exitCode, 0) << "the end of input at \"Set Tenant ID\"";
  // The old endpoint still being there shows that the flag value api3.example did not reach the
  // file ahead of the prompts.
  EXPECT_NE(home_.config().find("api2.example"), std::string::npos) << "nothing of the failed run was saved";
  EXPECT_TRUE(cloud_->Calls().empty());
}

TEST_F(ProfileE2E, FlagRules) {
  // Indented by two spaces on purpose of the comparison below: the program writes four, so even a
  // save that changed no value would alter the text and be noticed.
  home_.writeConfig("default: a\nprofiles:\n  a:\n    endpoint: keep\n");
  const std::string before = home_.config();
  struct Case {
    std::vector<std::string> flags;
    std::string message;
  };
  // Each row mixes flags of sign-in methods that exclude one another, or gives part of a set that
  // needs the rest. The messages are compared in full, so a reworded one has to be changed here
  // too.
  const Case cases[] = {
      {{"--token-file", "t", "--token-endpoint", "e"},
       "please use --token-file flag without token-endpoint, federation or service account specific ones"},
      {{"--token-endpoint", "e", "--federation-id", "f"},
       "please use --token-endpoint flag without federation or service account specific ones"},
      {{"--federation-endpoint", "f", "--service-account-file", "c"},
       "please use flags only for one type of authorization (federation|service account)"},
      {{"--public-key-id", "k", "--service-account-file-path", "c"},
       "please use --service-account-file[-path] flag alone, or use the composition of --service-account-id, "
       "--public-key-id, --private-key-file[-path] flags, or --service-account-id with "
       "--federated-subject-credentials-file-path"},
      {{"--service-account-id", "s", "--federated-subject-credentials-file-path", "p", "--private-key-file", "k"},
       "please use --federated-subject-credentials-file-path or private key related flags (private-key-file[-path], "
       "public-key-id) when setting up service account"},
      {{"--private-key-file-path", "k"},
       "please provide --service-account-id flag when using private key related flags (private-key-file[-path], "
       "public-key-id) or --federated-subject-credentials-file-path"},
  };
  // Profile "b" does not exist, so update would have its own complaint about the name. Getting the
  // flag message from both commands shows that the flag rules are checked before the name is
  // looked up.
  for (const char* command : {"create", "update"}) {
    for (const Case& c : cases) {
      std::vector<std::string> args = {"profile", command, "b"};
      args.insert(args.end(), c.flags.begin(), c.flags.end());
      auto r = home_.run(args);
      EXPECT_EQ(r.exitCode, 3) << command << " " << c.message << ": " << r.err;
      // Exact equality, not a search: one line of error and no usage text or second message after
      // it.
      EXPECT_EQ(r.err, "Error: " + c.message + "\n") << command;
      EXPECT_TRUE(r.out.empty()) << command << ": nothing was asked";
      EXPECT_EQ(home_.config(), before) << command << " " << c.message;
    }
  }
}

TEST_F(ProfileE2E, ServiceAccountCredentials) {
  const std::string creds = credentialsFile("creds.json", "serviceaccount-e00robot");
  auto r = home_.run({"profile", "create", "robot", "--endpoint", "api.example", "--service-account-file", creds});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(tokens_.Problems().empty()) << tokens_.Problems().front();
  EXPECT_EQ(tokens_.Calls(), 1) << "the profile signed in once";
  const std::string saved = profileSection(home_.config(), "robot");
  // The needles carry the indentation and the closing newline, so a longer value or a key that
  // merely ends in the same words does not match.
  for (const char* line :
       {"        auth-type: service account\n", "        service-account-id: serviceaccount-e00robot\n",
        "        public-key-id: publickey-serviceaccount-e00robot\n"}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
  }
  EXPECT_EQ(saved.find("creds.json"), std::string::npos) << "the file's path is not kept\n" << saved;
  // Read back through the binary, so the check does not depend on how the file lays out the key.
  // No profile is named because the create made "robot" the default.
  EXPECT_EQ(home_.run({"config", "get", "private-key"}).out, key_.privatePKCS8 + "\n") << "the key is kept inline";
  EXPECT_TRUE(std::filesystem::exists(home_.path() + "/.tarvix/credentials.yaml")) << "the token is cached";

  struct Case {
    const char* name;
    std::vector<std::string> flags;
    std::string wantLine;      // in the saved profile
    std::string unwantedLine;  // not in it
  };
  // The colon decides what a needle excludes. "private-key" without it rules out both the inline
  // key and the key path, while "private-key:" matches the inline key alone, since
  // "private-key-file-path:" does not contain it.
  const Case cases[] = {
      {"credentials path",
       {"--service-account-file-path", creds},
       "service-account-credentials-file-path: " + home_.path() + "/creds.json",
       "private-key"},
      {"key file wins over key path",
       {"--service-account-id", "serviceaccount-e00robot", "--public-key-id", "publickey-serviceaccount-e00robot",
        "--private-key-file", "~/key.pem", "--private-key-file-path", "~/key.pem"},
       "private-key:",
       "private-key-file-path"},
      {"key path",
       {"--service-account-id", "s", "--public-key-id", "k", "--private-key-file-path", "key.pem"},
       "private-key-file-path: " + home_.path() + "/key.pem",
       "private-key:"},
  };
  // Has to be written before the loop, whose key cases read it, and before the second
  // credentialsFile call, which replaces key_.
  CLIHome::write(home_.path() + "/key.pem", key_.privatePKCS8);
  int n = 0;
  for (const Case& c : cases) {
    // Names run p0, p1, p2, because create refuses a name that is already there.
    const std::string name = "p" + std::to_string(n++);
    std::vector<std::string> args = {"profile", "create", name, "--endpoint", "api.example", "--skip-auth"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto made = home_.run(args);
    ASSERT_EQ(made.exitCode, 0) << c.name << ": " << made.err;
    const std::string text = home_.config();
    const std::string profile = profileSection(text, name);
    EXPECT_NE(profile.find(c.wantLine), std::string::npos) << c.name << ":\n" << profile;
    EXPECT_EQ(profile.find(c.unwantedLine), std::string::npos) << c.name << ":\n" << profile;
    // rfind with position 0 can match at the start of the text alone, so this is a starts-with
    // test: each create makes its profile the default.
    EXPECT_EQ(text.rfind("default: " + name + "\n", 0), 0u) << c.name;
  }
  // The count is still the one sign-in of "robot", so none of the three creates above reached the
  // token service.
  EXPECT_EQ(tokens_.Calls(), 1) << "--skip-auth signs nobody in";

  // A refused sign-in saves nothing.
  const std::string before = home_.config();
  // The false leaves the public key out of the token service. The file parses, and without
  // --skip-auth the command does try to sign in, so the refusal happens at that step.
  const std::string stranger = credentialsFile("stranger.json", "serviceaccount-e00stranger", false);
  auto refused =
      home_.run({"profile", "create", "stranger", "--endpoint", "api.example", "--service-account-file", stranger});
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_EQ(home_.config(), before);
  // key.pem holds a bare key and not a credentials document. With --skip-auth there is no sign-in
  // to fail, which shows that the file is parsed in either case.
  auto broken = home_.run(
      {"profile", "create", "broken", "--endpoint", "api.example", "--service-account-file", "key.pem", "--skip-auth"});
  EXPECT_NE(broken.exitCode, 0);
  EXPECT_NE(broken.err.find("parse service account creds: "), std::string::npos) << broken.err;
  EXPECT_EQ(home_.config(), before);
}

TEST_F(ProfileE2E, SkipAuthStillAsksForTheCredentials) {
  // Enter picks the first type, federation; its endpoint prompt takes the
  // typed address.
  auto r = home_.run({"profile", "create", "fed", "--endpoint", "api.example", "--skip-auth"}, {},
                     "\nhttps://auth.example\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Select authorization type"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Set federation endpoint"), std::string::npos) << r.out;
  // The profile is saved without a federation ID, so --skip-auth accepts federation settings that
  // have just the endpoint.
  EXPECT_EQ(home_.config(),
            "default: fed\nprofiles:\n    fed:\n        endpoint: api.example\n"
            "        auth-type: federation\n        federation-endpoint: https://auth.example\n");
  EXPECT_TRUE(cloud_->Calls().empty());

  // --federation-id alone chooses the type; the endpoint is still asked.
  auto byID = home_.run(
      {"profile", "create", "fed2", "--endpoint", "api.example", "--skip-auth", "--federation-id", "federation-e00x"},
      {}, "\n");
  ASSERT_EQ(byID.exitCode, 0) << byID.err;
  EXPECT_EQ(byID.out.find("Select authorization type"), std::string::npos) << byID.out;
  // The lone Enter accepted the address offered by the endpoint prompt, and that default is
  // written out in the file instead of being left implicit.
  EXPECT_NE(home_.config().find("    fed2:\n        endpoint: api.example\n        auth-type: federation\n"
                                "        federation-endpoint: https://auth.tarvix.cloud\n"
                                "        federation-id: federation-e00x\n"),
            std::string::npos)
      << home_.config();

  // A stored type is kept: the federation flag is ignored and the
  // service-account values are asked for.
  home_.writeConfig("default: sa\nprofiles:\n  sa:\n    auth-type: service account\n    service-account-id: s1\n");
  // The content need not be a real key, since with --skip-auth nothing is signed with it.
  CLIHome::write(home_.path() + "/key.pem", "KEY");
  auto kept = home_.run(
      {"profile", "update", "sa", "--endpoint", "api.example", "--federation-endpoint", "https://f", "--skip-auth"}, {},
      "\npublickey-e00x\n~/key.pem\n");
  ASSERT_EQ(kept.exitCode, 0) << kept.err;
  // The three answers in order: Enter keeps s1, then come the public key ID and the key's path.
  // The path is replaced by the file's content, and the full comparison shows that no
  // federation-endpoint line slipped in.
  EXPECT_EQ(home_.config(),
            "default: sa\nprofiles:\n    sa:\n        endpoint: api.example\n"
            "        auth-type: service account\n        service-account-id: s1\n"
            "        public-key-id: publickey-e00x\n        private-key: KEY\n");
}

// An answer line over the prompts' bound is a failed read, whether the input
// never ends or a long line is piped: the prompt's error as it is (no kind of
// its own, so the general failure status), and nothing is written or sent.
TEST_F(ProfileE2E, AnswerLinesOverTheBoundAreFailedReads) {
  home_.writeConfig("default: dev\nprofiles:\n  dev: {}\n");
  const std::string before = home_.config();
  // One character and 4096 blanks make 4097 bytes before the newline, one over the bound. Trimmed,
  // the answer would be a single character, so this also shows that the blanks are counted.
  const std::string longLine = "x" + std::string(4096, ' ') + "\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string prompt;  // the prompt that reads the line
  };
  // Each row adds the flags that carry the command past the earlier prompts, so the overlong line
  // meets a different prompt each time.
  const Case cases[] = {
      {"the name", {"profile", "create"}, "Profile name"},
      {"the auth type", {"profile", "create", "fed", "--endpoint", "api.example", "--skip-auth"},
       "Select authorization type"},
      {"the federation endpoint",
       {"profile", "create", "fed", "--endpoint", "api.example", "--skip-auth", "--federation-id", "federation-e00x"},
       "Set federation endpoint"},
  };
  for (const Case& c : cases) {
    for (const bool endless : {true, false}) {
      const std::string name = std::string(c.name) + (endless ? ", endless input" : ", a piped long line");
      // The options are built first and the process is started separately, so that the input
      // source can be swapped in between. /dev/zero delivers zero bytes without a newline or an
      // end, which leaves the size bound as the thing that stops the read.
      auto opts = home_.options(c.args, {}, endless ? "" : longLine);
      if (endless) opts.stdinPath = "/dev/zero";
      auto r = testing::RunProcess(testing::TarvixBinary(), opts);
      EXPECT_EQ(r.exitCode, 1) << name << ": " << r.err;
      // Another starts-with test: the error must open with this line, and whatever follows it is
      // left open.
      EXPECT_EQ(r.err.rfind("Error: read the answer: the line exceeds the size limit of 4096 bytes\n", 0), 0u)
          << name << ": " << r.err;
      // Seeing the prompt proves that the read failed at the intended question and not at an
      // earlier one.
      EXPECT_NE(r.out.find(c.prompt), std::string::npos) << name << ": " << r.out;
      EXPECT_EQ(home_.config(), before) << name;
    }
  }
  EXPECT_TRUE(cloud_->Calls().empty());
}

// A piped answer that is not UTF-8, or that matches none of a select's
// choices, ends the command as bad input naming the question (the bytes
// shown), also after answers that were taken. An answer the name's
// validator refuses is shown with the reason and the next line answers the
// question again, as at a terminal; here the input ends there. Nothing is
// written or sent.
TEST_F(ProfileE2E, RefusedPipedAnswers) {
  home_.writeConfig("default: dev\nprofiles:\n  dev: {}\n");
  const std::string before = home_.config();
  const std::string notUTF8 = "invalid UTF-8 in the answer to ";
  const std::string refused = "invalid answer to ";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string answers;
    std::string want;
  };
  // "\xff" and "ample" are separate literals because a hex escape takes in every hex digit after
  // it, and "a" is one. The doubled backslashes in the expected text stand for the escape as
  // printed. Valid lines after a bad one, as in the third and last rows, must not rescue the
  // command, so these questions are not asked again.
  const Case cases[] = {
      {"the name", {"profile", "create"}, "z\xffz\n", notUTF8 + "\"Profile name\": \"z\\xffz\""},
      {"the API endpoint", {"profile", "create", "zz"}, "api.ex\xff" "ample.test\n",
       notUTF8 + "\"Set api endpoint\": \"api.ex\\xffample.test\""},
      {"the federation endpoint, after two answers", {"profile", "create", "zz"},
       "api.example\n\nhttps://auth.ex\xe9mple\nhttps://auth.example\n",
       notUTF8 + "\"Set federation endpoint\": \"https://auth.ex\\xe9mple\""},
      {"the public key ID", {"profile", "create", "sa", "--endpoint", "api.example", "--service-account-id", "s1"},
       "key-\xc3\n", notUTF8 + "\"Set public key ID\": \"key-\\xc3\""},
      {"an authorization type that is none",
       {"profile", "create", "fed", "--endpoint", "api.example", "--skip-auth"}, "kerberos\n\nhttps://auth.example\n",
       refused +
           "\"Select authorization type\": the answer given matches none of the choices: federation, service account"},
  };
  for (const Case& c : cases) {
    auto r = home_.run(c.args, {}, c.answers);
    EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
    // Equality with the whole error output rules out a partial echo of the raw bytes or an extra
    // message.
    EXPECT_EQ(r.err, "Error: " + c.want + "\n") << c.name;
    EXPECT_EQ(home_.config(), before) << c.name;
  }
  // The same struct with another meaning for the last field: here it is the reason shown on
  // standard output, not the error text.
  const Case asked[] = {
      {"a name with a blank", {"profile", "create"}, "my dev\n", "the name must not have spaces"},
      {"a name taken", {"profile", "create"}, "dev\n", "profile already exists"},
      {"an empty name", {"profile", "create"}, "\n", "the name must contain at least one character"},
  };
  for (const Case& c : asked) {
    auto r = home_.run(c.args, {}, c.answers);
    EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
    // The needle joins the mark, the reason and a fresh prompt, so it proves that the question was
    // put a second time after the refusal.
    EXPECT_NE(r.out.find("\u2717 " + c.want + "\nProfile name: "), std::string::npos) << c.name << ": " << r.out;
    // The second prompt finds the input at its end, which is reported as ^D, with the same status
    // as the refused answers above.
    EXPECT_EQ(r.err.rfind("Error: ^D\n", 0), 0u) << c.name << ": " << r.err;
    EXPECT_EQ(home_.config(), before) << c.name;
  }
  EXPECT_TRUE(cloud_->Calls().empty());

  // The private key's path names a file, whose name may be any bytes.
  CLIHome::write(home_.path() + "/k\xe9y.pem", "KEY");
  auto path = home_.run({"profile", "create", "sa", "--endpoint", "api.example", "--service-account-id", "s1",
                         "--public-key-id", "publickey-e00x", "--skip-auth"},
                        {}, "~/k\xe9y.pem\n");
  // The byte \xe9 that made the endpoint answer fail above is accepted in this one, and the file's
  // content is stored inline.
  EXPECT_EQ(path.exitCode, 0) << path.err;
  EXPECT_NE(home_.config().find("    sa:\n        endpoint: api.example\n"), std::string::npos) << home_.config();
  EXPECT_NE(home_.config().find("        private-key: KEY\n"), std::string::npos) << home_.config();
}

TEST_F(ProfileE2E, ManagementCommands) {
  home_.writeConfig("default: dev\nprofiles:\n  dev: {}\n  prod: {}\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string out;
  };
  // The rows separate three notions. The default is what the file says; list marks a profile as
  // active for the flag but not for the environment. For current, the flag beats the environment
  // and the environment beats the default, while active skips the environment.
  const Case reads[] = {
      {"list", {"profile", "list"}, {}, "dev [default]\nprod\n"},
      {"list with --profile", {"profile", "list", "--profile", "prod"}, {}, "dev [default]\nprod [active]\n"},
      {"list with the environment", {"profile", "list"}, {{"TARVIX_PROFILE", "prod"}}, "dev [default]\nprod\n"},
      {"current", {"profile", "current"}, {}, "dev\n"},
      {"current from the environment", {"profile", "current"}, {{"TARVIX_PROFILE", "prod"}}, "prod\n"},
      {"current from the flag", {"profile", "current", "-p", "prod"}, {{"TARVIX_PROFILE", "dev"}}, "prod\n"},
      {"active ignores the environment", {"profile", "active"}, {{"TARVIX_PROFILE", "prod"}}, "dev\n"},
  };
  for (const Case& c : reads) {
    auto r = home_.run(c.args, c.env);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
  }
  // The debug line goes to the error stream, which keeps the standard output usable by scripts.
  auto debug = home_.run({"profile", "current", "--debug"});
  EXPECT_NE(debug.err.find("config loaded from " + home_.configPath() + "\n"), std::string::npos) << debug.err;

  const std::string before = home_.config();
  struct Failure {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string message;
  };
  // The two conflict rows name profiles that both exist, so the differing names are the cause of
  // the refusal. The last two rows show that even commands that merely read fail when the selected
  // profile is unknown.
  const Failure failures[] = {
      {"activate with another --profile",
       {"profile", "activate", "prod", "--profile", "dev"},
       {},
       "can not use --profile flag in conjunction with 'profile activate' command"},
      {"delete with another --profile",
       {"profile", "delete", "prod", "-p", "dev"},
       {},
       "can not use --profile flag in conjunction with 'profile delete' command"},
      {"delete of the default", {"profile", "delete", "dev"}, {}, "cannot delete default profile \"dev\""},
      {"activate of an unknown name", {"profile", "activate", "zzz"}, {}, "get profile: unknown profile \"zzz\""},
      {"delete of an unknown name", {"profile", "delete", "zzz"}, {}, "get profile: unknown profile \"zzz\""},
      {"active under an unknown --profile",
       {"profile", "active", "-p", "zzz"},
       {},
       "get profile: unknown profile \"zzz\""},
      {"list under an unknown environment profile",
       {"profile", "list"},
       {{"TARVIX_PROFILE", "zzz"}},
       "get profile: unknown profile \"zzz\""},
  };
  for (const Failure& c : failures) {
    auto r = home_.run(c.args, c.env);
    EXPECT_EQ(r.exitCode, 3) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(home_.config(), before) << c.name;
  }

  // The flag is refused when it disagrees with the argument; naming the same profile twice is
  // accepted.
  auto same = home_.run({"profile", "activate", "prod", "--profile", "prod"});
  ASSERT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(same.out, "profile \"prod\" activated\n");
  // The file now has four-space indentation, the sign of a rewrite by the program, and the
  // untouched profiles keep their empty maps.
  EXPECT_EQ(home_.config(), "default: prod\nprofiles:\n    dev: {}\n    prod: {}\n");
  // "dev" was refused above as the default. It can go now because the default has moved to "prod".
  auto removed = home_.run({"profile", "delete", "dev"});
  ASSERT_EQ(removed.exitCode, 0) << removed.err;
  EXPECT_EQ(removed.out, "profile \"dev\" deleted\n");
  EXPECT_EQ(home_.config(), "default: prod\nprofiles:\n    prod: {}\n");

  // One profile and no default: it is the active one, and may go.
  home_.writeConfig("profiles:\n  only: {}\n");
  EXPECT_EQ(home_.run({"profile", "active"}).out, "only\n");
  auto last = home_.run({"profile", "delete", "only"});
  ASSERT_EQ(last.exitCode, 0) << last.err;
  // The file stays, with an empty map and no default line, instead of being removed along with its
  // last profile.
  EXPECT_EQ(home_.config(), "profiles: {}\n");
}

TEST_F(ProfileE2E, WithoutAProfilesFile) {
  for (const char* command : {"active", "current", "list"}) {
    auto r = home_.run({"profile", command});
    // The same status as for a profiles file that is not a regular file, and unlike the 3 of an
    // unknown profile.
    EXPECT_EQ(r.exitCode, 4) << command << ": " << r.err;
    EXPECT_NE(r.err.find("missing configuration: "), std::string::npos) << command << ": " << r.err;
    EXPECT_NE(r.err.find("To configure tarvix, run:\n\t$ tarvix profile create\n"), std::string::npos) << r.err;
  }
  // On a virtual machine the metadata service's profile stands in.
  CLIHome::write(home_.path() + "/vm-token", "token");
  // Passed with the individual runs and not put into home_.env, so the create at the end runs
  // without it.
  const std::map<std::string, std::string> vm = {{"TARVIX_TEST_METADATA_TOKEN_FILE", home_.path() + "/vm-token"}};
  EXPECT_EQ(home_.run({"profile", "current"}, vm).out, "virtual\n");
  EXPECT_EQ(home_.run({"profile", "active"}, vm).out, "virtual\n");
  EXPECT_EQ(home_.run({"profile", "list"}, vm).out, "virtual [default]\n");
  EXPECT_FALSE(std::filesystem::exists(home_.configPath()));

  // Create starts the file.
  auto created = home_.run({"profile", "create", "first", "--endpoint", "api.example", "--skip-auth",
                            "--token-endpoint", "http://127.0.0.1:1/token"});
  // The token endpoint is stored without being contacted, because --skip-auth leaves out the
  // sign-in that would use it.
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_EQ(home_.config(),
            "default: first\nprofiles:\n    first:\n        endpoint: api.example\n"
            "        token-endpoint: http://127.0.0.1:1/token\n");
}

// Runs of the writing commands at the same time lose none of each other's
// changes: each one that reports success finds its change in the file.
TEST_F(ProfileE2E, ParallelWritersLoseNoChange) {
  home_.writeConfig("default: p0\nprofiles:\n  p0:\n    endpoint: api.example\n");
  CLIHome::write(home_.path() + "/tok", "token");
  // Starts all runs at once and returns after the last has ended. The results are sized
  // beforehand, so each thread writes its own element and needs no lock; i is captured by value
  // because the loop moves on. home_.run is called from many threads, so it must stay free of
  // unguarded changes to the home. The checks run after the joins, on the calling thread.
  auto runAll = [this](const std::vector<std::vector<std::string>>& runs) {
    std::vector<testing::ProcessResult> results(runs.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < runs.size(); ++i) threads.emplace_back([&, i] { results[i] = home_.run(runs[i]); });
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(results[i].exitCode, 0) << runs[i][1] << " " << runs[i][2] << ": " << results[i].err;
    }
  };
  constexpr int kProfiles = 20;
  std::vector<std::vector<std::string>> creates;
  // Counting starts at 1, since p0 is already in the file and a create of it would be refused.
  for (int i = 1; i <= kProfiles; ++i) {
    creates.push_back({"profile", "create", "p" + std::to_string(i), "--endpoint", "api.example", "--token-file",
                       "~/tok"});
  }
  // A separate batch, finished before the next begins: the updates need their profiles to exist,
  // and update refuses a missing name.
  runAll(creates);

  // Updates of every new profile, and settings of eight keys of the first.
  const std::vector<std::string> keys = {"parent-id",          "tenant-id",  "federation-endpoint",
                                         "federation-id",      "service-account-id", "public-key-id",
                                         "token-endpoint",     "impersonate-service-account-id"};
  std::vector<std::vector<std::string>> changes;
  // Each profile gets an endpoint with its own number, so a lost update can be told by name. The
  // tenant and parent flags prevent prompts, as these runs get no input.
  for (int i = 1; i <= kProfiles; ++i) {
    changes.push_back({"profile", "update", "p" + std::to_string(i), "--endpoint", "api-" + std::to_string(i),
                       "--token-file", "~/tok", "--tenant-id", "tenant-e00t", "--parent-id", "project-e00p"});
  }
  // --profile is needed because every create activates its profile, so after the first batch the
  // default is whichever one saved last.
  for (const std::string& key : keys) changes.push_back({"config", "set", key, "v-" + key, "--profile", "p0"});
  // Twenty updates and eight settings, 28 processes writing the same file.
  runAll(changes);

  const std::string text = home_.config();
  for (int i = 1; i <= kProfiles; ++i) {
    const std::string name = "p" + std::to_string(i);
    // The closing newline keeps "api-1" from matching "api-12", so a value from another profile
    // would not pass.
    EXPECT_NE(profileSection(text, name).find("        endpoint: api-" + std::to_string(i) + "\n"),
              std::string::npos)
        << name << " in\n" << text;
  }
  const std::string first = profileSection(text, "p0");
  for (const std::string& key : keys) {
    EXPECT_NE(first.find("        " + key + ": v-" + key + "\n"), std::string::npos) << key << " in\n" << text;
  }
  // Once the writers are done, no lock file may be left beside the config.
  EXPECT_FALSE(std::filesystem::exists(home_.configPath() + ".lock"));
}

// A FIFO given as the profiles file is refused before anything waits on it
// or replaces it.
TEST_F(ProfileE2E, ProfilesFileThatIsNoRegularFile) {
  // Kept apart from the home's usual config path and passed with --config.
  const std::string fifo = home_.path() + "/fifo.yaml";
  // Nothing in the test opens the other end, so a command that simply opened the FIFO for reading
  // would hang instead of failing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Three commands that write the profiles file, each by its own route. "dev" exists nowhere, so
  // activate must report the file before it can complain about the name.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"profile", "create", "dev", "--endpoint", "api.example", "--skip-auth", "--token-file", "t"},
           {"config", "set", "parent-id", "project-e00p"},
           {"profile", "activate", "dev"}}) {
    std::vector<std::string> withConfig = args;
    withConfig.insert(withConfig.end(), {"--config", fifo});
    auto r = home_.run(withConfig);
    EXPECT_EQ(r.exitCode, 4) << args[1] << ": " << r.err;
    EXPECT_NE(r.err.find("config: read " + fifo + ": not a regular file"), std::string::npos)
        << args[1] << ": " << r.err;
    // A save that moved a new file over the path would leave a regular file here, even if the
    // command then reported an error.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << args[1];
  }
}

}  // namespace
}  // namespace tarvix
