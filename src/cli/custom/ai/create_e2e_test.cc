// End-to-end tests of `ai job create` and `ai endpoint create`: the real
// binary against the fake cloud, what reaches the journal and what reaches
// standard output, standard error and the exit code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::ai {
namespace {

using nlohmann::json;

// The service constants end in a slash so that a test can append the method, as in kJob +
// "Create". kPlatform is already a full method name and is used as it stands.
const std::string kJob = "/tarvix.ai.v1.JobService/";
const std::string kEndpoint = "/tarvix.ai.v1.EndpointService/";
const std::string kPlatform = "/tarvix.compute.v1.PlatformService/GetByName";
const std::string kSecret = "/tarvix.vaultcrate.v1.SecretService/";
const std::string kVersion = "/tarvix.vaultcrate.v1.SecretVersionService/";

// Fixture for these tests. Each run goes through the binary, and the test then reads the requests
// recorded by cloud_ together with the captured streams and exit code. The journal keeps growing
// within a test, so it has to be cleared between two runs whenever the second is checked by
// onlyRequest or by a call count.
class AICreateE2E : public GeneratedE2E {
 protected:
  void SetUp() override {
    // The base fixture is set up first and the canned platform answer is laid over it. Two presets
    // tie at 1 GPU, 16 vCPUs and 200 GiB, so the tests also pin down the tie: the one listed
    // earlier must win over the "-b" one, and the 8-GPU preset listed first must lose to both.
    GeneratedE2E::SetUp();
    // Presets in an order where the smallest is neither first nor last.
    answer(kPlatform, R"({"metadata":{"name":"gpu-h100-sxm"},"spec":{"presets":[
      {"name":"8gpu-128vcpu-1600gb","resources":{"gpu_count":8,"vcpu_count":128,"memory_gibibytes":1600}},
      {"name":"1gpu-16vcpu-200gb","resources":{"gpu_count":1,"vcpu_count":16,"memory_gibibytes":200}},
      {"name":"1gpu-16vcpu-200gb-b","resources":{"gpu_count":1,"vcpu_count":16,"memory_gibibytes":200}}]}})");
  }

  // Returns the one recorded request of a method. The count is checked with EXPECT because ASSERT
  // cannot be used in a function that returns a value. With no request the result is a null json,
  // and with several it is the last, so the test is already marked failed in both cases.
  json onlyRequest(const std::string& method) {
    auto all = requests(method);
    EXPECT_EQ(all.size(), 1u) << method;
    return all.empty() ? json() : all.back();
  }
};

// Runs one job create that sets many flags at once and compares the resulting request field by
// field. Fields with no flag here, such as the platform, preset, disk and shared memory, show the
// defaults.
TEST_F(AICreateE2E, JobRequestCarriesEveryResolvedField) {
  const std::string file = writeFile("app.conf", "key=value\n");
  auto r = run({"ai", "job", "create", "--image", "nginx:1.25", "--name", "j1", "--container-port", "8080",
                "--container-port", "9000:90/udp", "--volume", "/data:/mnt/data:ro", "--env", "A=1,B=2", "--env",
                "C=x=y", "--inject-file", file + ":/etc/app.conf", "--ssh-key", "ssh-ed25519 AAAA", "--timeout", "90m",
                "--restart-policy", "on-failure", "--labels", "team=ml", "--async"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json req = onlyRequest(kJob + "Create");
  EXPECT_EQ(req["metadata"]["parent_id"], kE2EProject);
  EXPECT_EQ(req["metadata"]["name"], "j1");
  EXPECT_EQ(req["metadata"]["labels"], json({{"team", "ml"}}));
  const json& spec = req["spec"];
  EXPECT_EQ(spec["platform"], "gpu-h100-sxm") << "the routing code e00 picks the platform";
  EXPECT_EQ(spec["preset"], "1gpu-16vcpu-200gb") << "the first of the smallest presets";
  EXPECT_EQ(onlyRequest(kPlatform), json({{"parent_id", kE2EProject}, {"name", "gpu-h100-sxm"}}));
  // No shared memory size is passed, so this is the default of 16 GiB: 16 * 1073741824 =
  // 17179869184. It is compared as a string because protobuf's JSON form writes 64-bit integers in
  // quotes.
  EXPECT_EQ(spec["shm_size_bytes"], "17179869184");
  // The default disk size string "250Gi" after parsing: 250 * 1073741824 = 268435456000 bytes.
  EXPECT_EQ(spec["disk"], json({{"type", "NETWORK_SSD"}, {"size_bytes", "268435456000"}}));
  // The run passes an SSH key but no flag for a public address, and the request still asks for
  // one.
  EXPECT_EQ(spec["public_ip"], true);
  EXPECT_EQ(spec["ssh_authorized_keys"], json({"ssh-ed25519 AAAA"}));
  // A protobuf duration is written in seconds in JSON, so 90m becomes 90 * 60 = 5400s.
  EXPECT_EQ(spec["timeout"], "5400s");
  // "on-failure" without a number of attempts is sent as -1, again a quoted 64-bit integer.
  EXPECT_EQ(spec["restart_attempts"], "-1");
  // A bare port is used on both sides and defaults to HTTP. With a colon the host port comes
  // first: "9000:90/udp" gives host 9000, container 90 and protocol UDP.
  EXPECT_EQ(spec["ports"], json::parse(R"([{"container_port":8080,"host_port":8080,"protocol":"HTTP"},
                                          {"container_port":90,"host_port":9000,"protocol":"UDP"}])"));
  EXPECT_EQ(spec["volumes"], json::parse(R"([{"source":"/data","container_path":"/mnt/data","mode":"READ_ONLY"}])"));
  // An --env value is one variable, cut at its first "=" and not split at commas. So "A=1,B=2" is
  // A with the value "1,B=2", and "C=x=y" is C with the value "x=y".
  EXPECT_EQ(spec["environment_variables"], json::parse(R"([{"name":"A","value":"1,B=2"},{"name":"C","value":"x=y"}])"));
  EXPECT_EQ(spec["injected_files"][0]["container_path"], "/etc/app.conf");
  // The content is a bytes field, which protobuf's JSON form writes in base64. This is the whole
  // file, including its final newline.
  EXPECT_EQ(spec["injected_files"][0]["content"], "a2V5PXZhbHVlCg==");
  // A real create leaves dry_run unset, and the recorded JSON then has no such key at all. The dry
  // run in the next test is the counterpart, where the key is present and true.
  EXPECT_FALSE(req.contains("dry_run"));
}

// Follows the endpoint's token through three runs: generated when --auth token comes without a
// value, taken from --token, and generated for a dry run. Only the first may show it to the user.
TEST_F(AICreateE2E, EndpointRequestAndToken) {
  auto r = run({"ai", "endpoint", "create", "--image", "img", "--volume", "/d:/m:ro", "--auth", "token", "--async"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json spec = onlyRequest(kEndpoint + "Create")["spec"];
  EXPECT_EQ(spec["volumes"][0]["mode"], "READ_ONLY") << "the endpoint schema numbers the modes the other way round";
  EXPECT_FALSE(spec.contains("public_ip"));
  // ASSERT, because the next lines read the token out of the request and compare the terminal
  // output with it.
  ASSERT_TRUE(spec.contains("auth_token"));
  const std::string token = spec["auth_token"];
  EXPECT_EQ(token.size(), 20u);
  // The comparison covers all of standard error, so the token must be shown exactly once and
  // nothing may accompany it. Standard output keeps the endpoint ID alone, which lets a script
  // capture it without the token.
  EXPECT_EQ(r.err, "Token: " + token + "\n");
  EXPECT_TRUE(r.out.starts_with("Endpoint ID: aiendpoint-")) << r.out;

  // Without this the request of the first run would still be counted and onlyRequest would see
  // two.
  cloud_->ClearJournal();
  auto given = run({"ai", "endpoint", "create", "--image", "img", "--auth", "token", "--token", "mine", "--async"});
  ASSERT_EQ(given.exitCode, 0) << given.err;
  EXPECT_EQ(onlyRequest(kEndpoint + "Create")["spec"]["auth_token"], "mine");
  // The user already knows a token passed with --token, so it is sent but not echoed.
  EXPECT_FALSE(contains(given.err, "Token:")) << given.err;

  cloud_->ClearJournal();
  auto dry = run({"ai", "endpoint", "create", "--image", "img", "--auth", "token", "--dry-run"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(dry.out, "Endpoint validation succeeded; no resource was created.\n");
  EXPECT_FALSE(contains(dry.err, "Token:")) << dry.err;
  // A dry run is not decided locally: the same Create method is called with dry_run set, and the
  // service does the validation.
  json dryReq = onlyRequest(kEndpoint + "Create");
  EXPECT_EQ(dryReq["dry_run"], true);
}

// An S3 volume takes the local AWS settings: keys from the environment,
// region and endpoint from the profile; with a secret, no keys are sent.
TEST_F(AICreateE2E, S3VolumesReadTheAWSSettings) {
  // The directory has to exist before the config file is written into it.
  std::filesystem::create_directories(home_ + "/.aws");
  // The default profile has only a region, while dev has another region and an endpoint. The
  // requests below therefore show which of the two profiles was read.
  writeFile(".aws/config", "[default]\nregion = eu-west-1\n[profile dev]\nregion = us-east-2\n"
                           "endpoint_url = https://s3.dev.local\n");
  const std::map<std::string, std::string> aws = {{"AWS_ACCESS_KEY_ID", "AKID"},
                                                  {"AWS_SECRET_ACCESS_KEY", "SECRET"},
                                                  {"AWS_SESSION_TOKEN", "TOKEN"}};
  // With no profile named in the volume, the default one applies. It has no endpoint_url, so the
  // expected s3_config has no endpoint key, and the keys and session token come from the
  // environment.
  auto r = run({"ai", "job", "create", "--image", "i", "--volume", "s3://bucket:/mnt:ro", "--async"}, "", aws);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(onlyRequest(kJob + "Create")["spec"]["volumes"], json::parse(R"([{"source":"s3://bucket",
      "container_path":"/mnt","mode":"READ_ONLY","s3_config":{"region":"eu-west-1",
      "credentials":{"access_key_id":"AKID","secret_access_key":"SECRET","session_token":"TOKEN"}}}])"));

  cloud_->ClearJournal();
  auto secret = run({"ai", "endpoint", "create", "--image", "i", "--volume",
                     "s3://bucket/:/mnt:rw:dev@vcsec-e00a@vcsecver-e00b", "--async"}, "", aws);
  ASSERT_EQ(secret.exitCode, 0) << secret.err;
  EXPECT_EQ(onlyRequest(kEndpoint + "Create")["spec"]["volumes"], json::parse(R"([{"source":"s3://bucket",
      "container_path":"/mnt","mode":"READ_WRITE","s3_config":{"endpoint":"https://s3.dev.local","region":"us-east-2",
      "vaultcrate_secret":{"secret_id":"vcsec-e00a","version_id":"vcsecver-e00b"}}}])"));

  // A profile named in the volume has to exist. There is no fall back to the default profile, and
  // the error repeats the volume as the user typed it.
  auto missing = run({"ai", "job", "create", "--image", "i", "--volume", "s3://bucket:/mnt:ro:nope"}, "", aws);
  EXPECT_EQ(missing.exitCode, 3) << missing.err;
  EXPECT_TRUE(contains(missing.err, "failed to resolve S3 config for s3://bucket:/mnt:ro:nope: failed to load AWS "
                                    "config: the config profile (nope) could not be found"))
      << missing.err;
}

// With --gpu or --cpu the hardware is left to the service: the client looks up no platform and
// sends neither platform nor preset.
TEST_F(AICreateE2E, SelectorsSkipThePlatformLookup) {
  for (const std::vector<std::string>& sel : {std::vector<std::string>{"--gpu", "h100:8"}, {"--cpu", "amd:16"}}) {
    cloud_->ClearJournal();
    auto r = run(concat({"ai", "job", "create", "--image", "img", "--async"}, sel));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(cloud_->CallsTo(kPlatform).empty()) << sel[0];
    json spec = onlyRequest(kJob + "Create")["spec"];
    EXPECT_FALSE(spec.contains("platform")) << spec.dump();
    EXPECT_FALSE(spec.contains("preset")) << spec.dump();
    // The field has the flag's name without its dashes, so "--gpu" is checked against spec["gpu"].
    // The field is a list holding the selector unsplit, here ["h100:8"].
    EXPECT_EQ(spec[sel[0].substr(2)], json({sel[1]}));
    // The shared memory size is sent for the GPU selector only. The CPU request must not contain
    // it.
    EXPECT_EQ(spec.contains("shm_size_bytes"), sel[0] == "--gpu") << spec.dump();
  }
}

// What each form of a run prints where: the ID is never lost.
TEST_F(AICreateE2E, OutputRouting) {
  // outStarts is a prefix, so an empty one accepts any output. idOnOut and idOnErr say on which
  // stream the ID line must appear, and a false value means that it must not appear there.
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int exitCode;
    std::string outStarts, errHas;
    bool idOnOut, idOnErr;
  };
  // With json or yaml, standard output belongs to the document, so an ID line may only go to
  // standard error. The table format behaves like no format at all. A waiting job create in yaml
  // prints no ID line on either stream, while a waiting endpoint create in json prints it on
  // standard error. Dry runs have no resource and so no ID.
  const std::vector<Case> cases = {
      {"job async", {"ai", "job", "create", "--async"}, 0, "Job ID: aijob-", "", true, false},
      {"job async json", {"ai", "job", "create", "--async", "--format", "json"}, 0, "{", "", false, true},
      {"job async yaml", {"ai", "job", "create", "--async", "--format", "yaml"}, 0, "", "", false, true},
      {"job async table", {"ai", "job", "create", "--async", "--format", "table"}, 0, "Job ID: aijob-", "", true,
       false},
      {"job quiet yaml", {"ai", "job", "create", "--format", "yaml"}, 0, "metadata:", "", false, false},
      {"job waits", {"ai", "job", "create"}, 0, "Job ID: aijob-", "", true, false},
      {"endpoint json", {"ai", "endpoint", "create", "--format", "json"}, 0, "{", "", false, true},
      {"job dry run", {"ai", "job", "create", "--dry-run"}, 0, "Job validation succeeded; no resource was created.\n",
       "", false, false},
      {"job dry run json", {"ai", "job", "create", "--dry-run", "--format", "json"}, 0,
       "{\"valid\":true,\"resource_created\":false,\"resource_kind\":\"job\"}\n", "", false, false},
      {"job dry run yaml", {"ai", "job", "create", "--dry-run", "--format", "yaml"}, 0,
       "valid: true\nresource_created: false\nresource_kind: job\n", "", false, false},
      {"job dry run table", {"ai", "job", "create", "--dry-run", "--format", "table"}, 0,
       "Job validation succeeded; no resource was created.\n", "", false, false},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    // The image is added here for every row, which is why the table leaves it out.
    auto r = run(concat(c.args, {"--image", "img"}));
    ASSERT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_TRUE(r.out.starts_with(c.outStarts)) << c.name << ":\n" << r.out;
    EXPECT_TRUE(contains(r.err, c.errHas)) << c.name << ":\n" << r.err;
    // The text searched for fits both kinds, "Job ID: aijob-" and "Endpoint ID: aiendpoint-".
    EXPECT_EQ(contains(r.out, " ID: ai"), c.idOnOut) << c.name << ":\n" << r.out;
    EXPECT_EQ(contains(r.err, " ID: ai"), c.idOnErr) << c.name << ":\n" << r.err;
  }
  // The async forms print nothing more than the ID line, or the operation.
  auto async = run({"ai", "job", "create", "--image", "img", "--async"});
  // Compares the output with its own first line, newline included, so a second line fails the
  // check. Text without a newline fails too: find gives npos, adding 1 wraps to 0, and the
  // substring is empty.
  EXPECT_EQ(async.out, async.out.substr(0, async.out.find('\n') + 1));
  auto asyncJSON = run({"ai", "job", "create", "--image", "img", "--async", "--format", "json"});
  // With exceptions turned off, bad JSON gives a discarded value, and the assertion below can then
  // print the output that failed to parse.
  json op = json::parse(asyncJSON.out, nullptr, false);
  ASSERT_FALSE(op.is_discarded()) << asyncJSON.out;
  EXPECT_TRUE(std::string(op["resource_id"]).starts_with("aijob-")) << asyncJSON.out;
  // The ID line on standard error has to name the same resource as the operation document on
  // standard output.
  EXPECT_TRUE(contains(asyncJSON.err, "Job ID: " + std::string(op["resource_id"]))) << asyncJSON.err;

  // A finished create without --format: the ID, the view, the next steps.
  auto full = run({"ai", "job", "create", "--image", "img", "--name", "shown"});
  ASSERT_EQ(full.exitCode, 0) << full.err;
  EXPECT_TRUE(contains(full.out, "Job created successfully.\nJob:\n  ID:")) << full.out;
  EXPECT_TRUE(contains(full.out, "  Name:     shown\n")) << full.out;
  // No disk size was passed, so the view shows the 250Gi default.
  EXPECT_TRUE(contains(full.out, "  Disk:      250 GiB (NETWORK_SSD)\n")) << full.out;
  EXPECT_TRUE(contains(full.out, "Useful Commands")) << full.out;
  EXPECT_TRUE(contains(full.out, "ai job get aijob-")) << full.out;
  EXPECT_FALSE(contains(full.out, "\x1b")) << "no escape sequences into a pipe";
}

// With standard output on a terminal the progress view redraws the
// operation's description on standard error while the operation runs: a
// held token the server put in it is hidden on every frame, and the frames
// keep the control sequences that redraw them.
TEST_F(AICreateE2E, ProgressViewHidesAHeldTokenInTheDescription) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string method;
  };
  const Case cases[] = {
      {"job", {"ai", "job", "create", "--image", "img"}, kJob + "Create"},
      {"endpoint", {"ai", "endpoint", "create", "--image", "img"}, kEndpoint + "Create"},
      {"workbay",
       {"ai", "workbay", "create", "--image", "img", "--primary-route-port", "8888"},
       "/tarvix.ai.v1.WorkbayService/Create"},
  };
  for (const Case& c : cases) {
    // The operation has to stay unfinished for a couple of polls, or there would be no running
    // state for the progress view to draw. The description carries the token between two plain
    // words, so the check below can tell hiding the token from dropping the whole text.
    cloud_->SetOperationBehavior(c.method, {.pollsBeforeDone = 2, .description = "desc test-token here"});
    testing::ProcessOptions opts = options(c.args);
    // Gives the process a terminal 100 columns wide as standard output. In the other tests it is
    // not a terminal, and OutputRouting checks that no escape sequences appear there.
    opts.stdoutTerminalCols = 100;
    auto r = runWith(opts);
    EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_FALSE(contains(r.err, "test-token")) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "desc **HIDDEN** here")) << c.name << ": " << r.err;
    // Carriage return, cursor up two lines, erase to the end of the screen: the start of a redraw
    // over a frame of two lines. Cleaning the description must leave these control characters
    // alone.
    EXPECT_TRUE(contains(r.err, "\r\x1b[2A\x1b[J")) << c.name << ": the frames are redrawn in place: " << r.err;
  }
}

TEST_F(AICreateE2E, FailedWaitKeepsTheID) {
  // The Create call itself succeeds and the operation it returns is what fails. The resource
  // therefore already has an ID when the error arrives, and the user needs it to look into the
  // failure.
  cloud_->SetOperationBehavior(kJob + "Create", {.code = grpc::StatusCode::RESOURCE_EXHAUSTED, .message = "no room"});
  auto quiet = run({"ai", "job", "create", "--image", "img", "--format", "yaml"});
  EXPECT_NE(quiet.exitCode, 0);
  // A failed wait leaves standard output empty, so a reader of the yaml never gets half a
  // document. The ID line, which a successful yaml run of a job does not print, goes to standard
  // error instead.
  EXPECT_EQ(quiet.out, "");
  EXPECT_TRUE(contains(quiet.err, "Job ID: aijob-")) << quiet.err;
  EXPECT_TRUE(contains(quiet.err, "no room")) << quiet.err;
  EXPECT_TRUE(contains(quiet.err, "Hints:\n  - Check the active profile")) << quiet.err;

  auto plain = run({"ai", "job", "create", "--image", "img"});
  EXPECT_NE(plain.exitCode, 0);
  // Without --format the ID is printed ahead of the wait's outcome, so it is the first thing on
  // standard output even when the wait fails.
  EXPECT_TRUE(plain.out.starts_with("Job ID: aijob-")) << plain.out;
}

// The exit code tells who refused the input. Code 2 comes from command line handling: conflicting
// or repeated flags, unknown flags, enum values or words. Code 3 comes from the command's own
// checks of values that parsed well, such as an empty --gpu or a volume in a bad format.
TEST_F(AICreateE2E, InitErrorsAndHints) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int exitCode;
    std::string errHas;
  };
  const std::vector<Case> cases = {
      {"no image", {"ai", "job", "create"}, 3,
       "image must be specified using --image flag\n\nHints:\n  - Pass --image in registry/path:tag or "
       "registry/path@digest format.\n"},
      {"preemptible alone", {"ai", "job", "create", "--image", "i", "--preemptible"}, 3,
       "--preemptible requires --follows-spot-price or --spot-pricing-policy-id\n\nHints:\n  - Run `tarvix ai job "
       "create --help` for the full static command reference.\n  - For guided input in a TTY, use `tarvix ai create`."},
      {"gpu with platform", {"ai", "job", "create", "--image", "i", "--gpu", "h100", "--platform", "p"}, 2,
       "none of the others can be"},
      {"gpu with cpu", {"ai", "job", "create", "--image", "i", "--gpu", "h100", "--cpu", "amd:16"}, 2, "[cpu gpu"},
      {"gpu twice", {"ai", "job", "create", "--image", "i", "--gpu", "h100", "--gpu", "h200"}, 2,
       "flag can only be specified once"},
      {"empty gpu", {"ai", "job", "create", "--image", "i", "--gpu", ""}, 3, "pass a MODEL[:COUNT] selector with --gpu"},
      {"two gpus", {"ai", "job", "create", "--image", "i", "--gpu", "h100,h200"}, 3,
       "--gpu requires a single MODEL[:COUNT] selector"},
      {"empty disk", {"ai", "job", "create", "--image", "i", "--disk-size", ""}, 3, "disk size cannot be empty"},
      {"bad volume", {"ai", "job", "create", "--image", "i", "--volume", "C:/x:/y"}, 3,
       "invalid volume C:/x:/y: invalid volume format\n\nHints:\n  - Use --volume"},
      {"bad port", {"ai", "job", "create", "--image", "i", "--container-port", ":80"}, 3,
       "invalid container port :80: invalid port format: :80"},
      {"auth none with token", {"ai", "endpoint", "create", "--image", "i", "--auth", "none", "--token", "t"}, 3,
       "token or token secret provided but auth method is 'none'"},
      {"unknown auth", {"ai", "endpoint", "create", "--image", "i", "--auth", "basic"}, 2, "basic"},
      {"job has no auth", {"ai", "job", "create", "--image", "i", "--auth", "token"}, 2, "unknown flag --auth"},
      {"positional", {"ai", "job", "create", "extra"}, 2, "Error: unknown command \"extra\" for \"tarvix ai job create\"\n"},
  };
  // Rows use EXPECT so that one wrong message does not hide the others. Beyond the message, no job
  // may have been submitted.
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.errHas)) << c.name << ":\n" << r.err;
    EXPECT_TRUE(cloud_->CallsTo(kJob + "Create").empty()) << c.name;
  }
}

// The creates take no words: the framework refuses one as it refuses a word
// after a command that has none (ai job list), before anything runs.
TEST_F(AICreateE2E, StrayWordsAreRefusedByTheFramework) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Each expected text is the whole of standard error, so no hints or usage may follow it. With
  // two stray words only the first is named, as the last row shows.
  const Case cases[] = {
      {{"ai", "job", "create", "myjob"}, "Error: unknown command \"myjob\" for \"tarvix ai job create\"\n"},
      {{"ai", "job", "list", "foo"}, "Error: unknown command \"foo\" for \"tarvix ai job list\"\n"},
      {{"ai", "job", "create", "--image", "i", "MODE=production"},
       "Error: unknown command \"MODE=production\" for \"tarvix ai job create\"\n"},
      {{"ai", "endpoint", "create", "--image", "i", "myendpoint"},
       "Error: unknown command \"myendpoint\" for \"tarvix ai endpoint create\"\n"},
      {{"ai", "workbay", "create", "--image", "i", "mybay"},
       "Error: unknown command \"mybay\" for \"tarvix ai workbay create\"\n"},
      {{"ai", "create", "job"}, "Error: unknown command \"job\" for \"tarvix ai create\"\n"},
      {{"ai", "job", "create", "--image", "i", "aijob-e00stray1", "second"},
       "Error: unknown command \"aijob-e00stray1\" for \"tarvix ai job create\"\n"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 2) << joined(c.args) << ": " << r.err;
    EXPECT_EQ(r.err, c.err) << joined(c.args);
    // Stricter than checking for a missing Create: not even a lookup for a default may be made.
    EXPECT_TRUE(cloud_->Calls().empty()) << joined(c.args) << ": a call was made";
  }
}

// The parent, name, platform and preset are settled before the image is
// checked; the platform default follows the parent's routing code.
TEST_F(AICreateE2E, DefaultsBeforeTheImage) {
  // The run fails for want of an image, yet one platform lookup is recorded, which fixes the order
  // of the two steps.
  auto noImage = run({"ai", "job", "create"});
  EXPECT_EQ(noImage.exitCode, 3);
  EXPECT_EQ(cloud_->CallsTo(kPlatform).size(), 1u) << "the preset lookup ran first";

  cloud_->ClearJournal();
  auto elsewhere = run({"ai", "job", "create", "--image", "i", "--parent-id", "project-e01other", "--async"});
  ASSERT_EQ(elsewhere.exitCode, 0) << elsewhere.err;
  // The "e01" in the parent ID leads to gpu-h200-sxm, where the project used elsewhere leads to
  // gpu-h100-sxm. The lookup is also made under the parent given on the command line.
  EXPECT_EQ(onlyRequest(kPlatform), json({{"parent_id", "project-e01other"}, {"name", "gpu-h200-sxm"}}));
  json md = onlyRequest(kJob + "Create")["metadata"];
  EXPECT_EQ(md["parent_id"], "project-e01other");
  EXPECT_TRUE(std::string(md["name"]).starts_with("job-")) << md.dump();
  // A name made up for the user is the kind, a dash and 10 more characters: 4 + 10 = 14.
  EXPECT_EQ(std::string(md["name"]).size(), 14u) << md.dump();

  cloud_->ClearJournal();
  auto bad = run({"ai", "job", "create", "--image", "i", "--parent-id", "not-an-id"});
  EXPECT_EQ(bad.exitCode, 3);
  EXPECT_TRUE(contains(bad.err, "invalid parent id not-an-id: invalid id not-an-id: ")) << bad.err;
  EXPECT_TRUE(contains(bad.err, "Hints:\n  - Pass a valid project ID in --parent-id.")) << bad.err;
  EXPECT_TRUE(cloud_->Calls().size() <= 1u) << "only the caller's own profile check, if any";
  // The parent ID is checked before anything is derived from it, so a malformed one stops the run
  // ahead of the platform lookup.
  EXPECT_TRUE(cloud_->CallsTo(kPlatform).empty());
}

TEST_F(AICreateE2E, RuntimeHints) {
  // The hint is built from the service's message: each number in the bracketed list becomes one
  // --gpu line with the model the user asked for, so [1 2 4 8] gives h100:1 to h100:8. A change to
  // this wording has to be matched in createGPUHint.
  cloud_->InjectFault(kJob + "Create", {.code = grpc::StatusCode::INVALID_ARGUMENT,
                                        .message = "unsupported_gpu_count: \"h100:3\"; supported GPU counts: [1 2 4 8]"});
  auto gpu = run({"ai", "job", "create", "--image", "i", "--gpu", "h100:3"});
  EXPECT_EQ(gpu.exitCode, 3) << gpu.err;
  EXPECT_TRUE(contains(gpu.err, "[1 2 4 8]\nSupported GPU alternatives:\n  --gpu h100:1\n  --gpu h100:2\n  --gpu "
                                "h100:4\n  --gpu h100:8\nList regional hardware: tarvix ai hardware list --parent-id " +
                                    std::string(kE2EProject) + " --region REGION"))
      << gpu.err;

  // The subnet hint takes the region from this text, which is why "eu-north1" appears in the
  // expected advice although no region flag is passed.
  const std::string refusal = "project \"" + std::string(kE2EProject) + "\" has no default subnet in region \"eu-north1\"";
  cloud_->InjectFault(kEndpoint + "Create", {.code = grpc::StatusCode::FAILED_PRECONDITION, .message = refusal});
  // The --profile of the failing run must be repeated in the suggested command, or the user would
  // list subnets under another profile.
  auto subnet = run({"ai", "endpoint", "create", "--image", "i", "--profile", "dev"});
  EXPECT_EQ(subnet.exitCode, 17) << "FailedPrecondition: " << subnet.err;
  EXPECT_TRUE(contains(subnet.err, refusal + "\n\nList subnets for project " + kE2EProject + ":\n  tarvix vpc subnet "
                                   "list --parent-id " + kE2EProject + " --all --profile dev\nChoose a subnet in region "
                                   "eu-north1."))
      << subnet.err;
  // Once a subnet is named, advice to choose one would be pointless, so the general hints take its
  // place.
  auto withSubnet = run({"ai", "endpoint", "create", "--image", "i", "--subnet-id", "vpcsubnet-e00x"});
  EXPECT_TRUE(contains(withSubnet.err, "\n\nHints:\n  - Check the active profile")) << withSubnet.err;
  EXPECT_FALSE(contains(withSubnet.err, "List subnets")) << withSubnet.err;
}

// A secret can be given in four forms, and each may cost only the calls it needs. The table counts
// the calls per form and checks that all of them end in a full pair of secret and version ID.
TEST_F(AICreateE2E, SecretSelectorsCallsPerForm) {
  const std::string secret = "vcsec-e00reg";
  const std::string stored = R"({"metadata":{"id":"vcsec-e00reg","parent_id":")" + std::string(kE2EProject) +
                             R"(","name":"reg"},"spec":{"primary_version_id":"vcsecver-e00primary"}})";
  answer(kSecret + "Get", stored);
  // Unlike the fixed answers, this handler looks at the name and knows only "reg". The run with
  // "nope" at the end of the test depends on its NOT_FOUND.
  cloud_->SetHandler(kSecret + "GetByName", [stored](const google::protobuf::Message& request,
                                                     google::protobuf::Message& response) {
    // Handlers receive the base Message type, so the name field is found through the descriptor
    // and read by reflection.
    const auto* name = request.GetDescriptor()->FindFieldByName("name");
    if (request.GetReflection()->GetString(request, name) != "reg") {
      return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such secret");
    }
    // If the stored JSON does not fit the response type, the call fails with INTERNAL and the
    // reason, rather than returning a half-filled secret.
    auto st = schemadocs::JsonToMessage(stored, &response);
    return st.ok() ? grpc::Status::OK : grpc::Status(grpc::StatusCode::INTERNAL, std::string(st.message()));
  });
  answer(kVersion + "Get", R"({"metadata":{"id":"vcsecver-e00v1","parent_id":"vcsec-e00reg"}})");
  struct Case {
    std::string name, selector;
    size_t byName, get, versionGet;
    std::string wantSecret, wantVersion;
  };
  // A name or a secret ID takes the version from primary_version_id. A version ID takes the secret
  // from the version's parent_id. With both IDs nothing is left to look up, so made-up ones pass
  // through without a call.
  const std::vector<Case> cases = {
      {"a name", "reg", 1, 0, 0, secret, "vcsecver-e00primary"},
      {"a secret ID", secret, 0, 1, 0, secret, "vcsecver-e00primary"},
      {"a version ID", "vcsecver-e00v1", 0, 0, 1, secret, "vcsecver-e00v1"},
      {"both IDs", "vcsec-e00given@vcsecver-e00given", 0, 0, 0, "vcsec-e00given", "vcsecver-e00given"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run({"ai", "job", "create", "--image", "i", "--env-secret", "TOKEN=" + c.selector, "--async"});
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(cloud_->CallsTo(kSecret + "GetByName").size(), c.byName) << c.name;
    EXPECT_EQ(cloud_->CallsTo(kSecret + "Get").size(), c.get) << c.name;
    EXPECT_EQ(cloud_->CallsTo(kVersion + "Get").size(), c.versionGet) << c.name;
    json env = onlyRequest(kJob + "Create")["spec"]["environment_variables"];
    EXPECT_EQ(env, json::parse(R"([{"name":"TOKEN","vaultcrate_secret":{"secret_id":")" + c.wantSecret +
                               R"(","version_id":")" + c.wantVersion + R"("}}])"))
        << c.name;
  }
  auto missing = run({"ai", "job", "create", "--image", "i", "--registry-secret", "nope"});
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_TRUE(contains(missing.err, "failed to resolve registry secret \"nope\": ")) << missing.err;
  // A stored registry secret and inline credentials exclude each other, and the username alone is
  // enough to count as inline.
  auto both = run({"ai", "job", "create", "--image", "i", "--registry-secret", "reg", "--registry-username", "u"});
  EXPECT_EQ(both.exitCode, 3);
  EXPECT_TRUE(contains(both.err, "registry credentials cannot use both inline values and registry secret")) << both.err;
}

// Secrets reach the service, never the terminal or the log file.
TEST_F(AICreateE2E, DebugKeepsSecretsOutOfLogs) {
  const std::string file = writeFile("secret.env", "FILE_CANARY_5e1f\n");
  // Each way of passing a secret value gets its own marker text, so a failing check names the one
  // that leaked. --debug is on because that is when the most is logged.
  auto r = run({"ai", "endpoint", "create", "--image", "i", "--env", "PASS=ENV_CANARY_7c2d", "--inject-file",
                file + ":/etc/s", "--registry-username", "u", "--registry-password", "REG_CANARY_9a4b", "--token",
                "TOKEN_CANARY_3b8e", "--async", "--debug"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "Warning: --registry-password is deprecated.")) << r.err;
  const std::string logs = logFiles();
  for (const std::string canary : {"ENV_CANARY_7c2d", "FILE_CANARY_5e1f", "RmlsZV9DQU5BUlk", "REG_CANARY_9a4b",
                                   "TOKEN_CANARY_3b8e"}) {
    EXPECT_FALSE(contains(r.err, canary)) << canary;
    EXPECT_FALSE(contains(r.out, canary)) << canary;
    EXPECT_FALSE(contains(logs, canary)) << canary;
  }
  // The other half of the check: the values must arrive in the request unchanged. Otherwise the
  // searches above would also pass if the flags were simply ignored.
  json spec = onlyRequest(kEndpoint + "Create")["spec"];
  EXPECT_EQ(spec["environment_variables"][0]["value"], "ENV_CANARY_7c2d");
  EXPECT_EQ(spec["registry_credentials"]["password"], "REG_CANARY_9a4b");
  // The run gives --token without --auth, and the token is still sent.
  EXPECT_EQ(spec["auth_token"], "TOKEN_CANARY_3b8e");
  EXPECT_EQ(spec["injected_files"][0]["content"], "RklMRV9DQU5BUllfNWUxZgo=");
}

TEST_F(AICreateE2E, LongHelpUnderALinkedName) {
  auto job = run({"ai", "job", "create", "--help"});
  ASSERT_EQ(job.exitCode, 0) << job.err;
  EXPECT_TRUE(contains(job.out, "Creates a job.")) << job.out;
  // The ports section belongs to the endpoint's help and must not show up in the job's.
  EXPECT_FALSE(contains(job.out, "Exposed ports")) << job.out;

  const std::string link = home_ + "/mycli";
  std::filesystem::create_symlink(testing::TarvixBinary(), link);
  // The runs from here on start the binary through the link, so the program sees itself called
  // "mycli".
  setup_.binary = link;
  auto ep = run({"ai", "endpoint", "create", "--help"});
  ASSERT_EQ(ep.exitCode, 0) << ep.err;
  // The usage example follows the name the program was called by, while the example checked next
  // keeps "tarvix". Both are expected in the same help text.
  EXPECT_TRUE(contains(ep.out, "mycli ai endpoint create --image IMAGE --parent-id PROJECT_ID \\")) << ep.out;
  EXPECT_TRUE(contains(ep.out, "tarvix ai endpoint create --image IMAGE --container-port 8080 --gpu h100")) << ep.out;
  auto hint = run({"ai", "endpoint", "create"});
  // Hints printed with errors use the called name as well, not just the help.
  EXPECT_TRUE(contains(hint.err, "use `mycli ai create`")) << hint.err;
}

}  // namespace
}  // namespace tarvix::ai
