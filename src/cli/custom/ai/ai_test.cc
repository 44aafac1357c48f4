// The small layers of the AI create commands: quantities, the workload
// input syntaxes, the display helpers and the error hints.
#include <gtest/gtest.h>
#include <google/protobuf/timestamp.pb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cli/custom/ai/create.h"
#include "cli/custom/ai/display.h"
#include "cli/custom/ai/inputs.h"
#include "cli/custom/ai/patterns.h"
#include "cli/custom/ai/quantity.h"
#include "tarvix/ai/v1/pricing.pb.h"
#include "testing/process/process.h"

namespace tarvix::ai {
namespace {

TEST(AIPatternsTest, EveryPatternCompiles) {
  for (const RE2* re : {&gpuHintErrorPattern(), &supportedGPUOptionsPattern(), &supportedGPUCountsPattern(),
                        &missingSubnetPattern(), &batchGPUModelPattern(), &batchGPURequestPattern(),
                        &presetNamePattern(), &memoryMinimumPattern(), &acceleratorPattern(), &envNamePattern(),
                        &stagingErrorCodePattern()}) {
    EXPECT_TRUE(re->ok()) << re->pattern();
  }
  auto empty = parseTvid("");
  ASSERT_FALSE(empty.ok());
  EXPECT_TRUE(empty.error().Message().starts_with("invalid id : ")) << empty.error().Message();
  auto id = parseTvid("aijob-e00abc");
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(id->Type, "aijob");
  EXPECT_EQ(id->RoutingCode, "e00");
  EXPECT_EQ(id->Serialize(), "aijob-e00abc");
}

TEST(AIQuantityTest, ParseRoundsFractionsUp) {
  struct Case {
    std::string text;
    int64_t want;  // -1: an error
  };
  const Case cases[] = {
      {"250Gi", 268435456000},  {"1.5Gi", 1610612736}, {"16Gi", 17179869184}, {"1Ti", 1099511627776},
      {"100", 100},             {"1k", 1000},          {"1M", 1000000},       {"1m", 1},
      {"0.5", 1},               {"1.0001", 2},         {"1e3", 1000},         {"0", 0},
      {"64Mi", 67108864},       {".5Ki", 512},         {"", -1},              {"Gi", -1},
      {"1GB", -1},              {"1.2.3", -1},         {"abc", -1},           {"9Ei", -1},
      {"99999999999999999999", -1},
  };
  for (const Case& c : cases) {
    auto got = ParseQuantity(c.text);
    if (c.want < 0) {
      EXPECT_FALSE(got.ok()) << c.text;
    } else {
      ASSERT_TRUE(got.ok()) << c.text << ": " << got.error().Message();
      EXPECT_EQ(*got, c.want) << c.text;
    }
  }
  EXPECT_EQ(FormatBinaryQuantity(17179869184), "16Gi");
  EXPECT_EQ(FormatBinaryQuantity(107374182400), "100Gi");
  EXPECT_EQ(FormatBinaryQuantity(1536), "1536");
  EXPECT_EQ(FormatBinaryQuantity(1023), "1023");
  EXPECT_EQ(FormatBinaryQuantity(0), "0");
}

TEST(AIInputsTest, Ports) {
  struct Case {
    std::string text;
    int container, host;
    std::string protocol;  // empty: an error
  };
  const Case cases[] = {
      {"8080", 8080, 8080, "http"}, {"6379/tcp", 6379, 6379, "tcp"}, {"8080:80/tcp", 80, 8080, "tcp"},
      {"53/udp", 53, 53, "udp"},    {"8080:", 0, 0, ""},             {":8080", 0, 0, ""},
      {"8080/HTTP", 0, 0, ""},      {"99999999999", 0, 0, ""},
  };
  for (const Case& c : cases) {
    auto got = parsePort(c.text);
    if (c.protocol.empty()) {
      EXPECT_FALSE(got.ok()) << c.text;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.text << ": " << got.error().Message();
    EXPECT_EQ(got->ContainerPort, c.container) << c.text;
    EXPECT_EQ(got->HostPort, c.host) << c.text;
    EXPECT_EQ(got->Protocol, c.protocol) << c.text;
  }
  EXPECT_EQ(parsePort("8080:").error().Message(), "invalid port format: 8080:");
  EXPECT_EQ(parsePort("99999999999").error().Message(), "invalid host port: 99999999999");
}

TEST(AIInputsTest, Volumes) {
  struct Case {
    std::string text;
    std::string source, path, mode, bucket, profile, selector, secretID, versionID;
    std::string err;  // a part of the error
  };
  const Case cases[] = {
      {"/data:/mnt/data", "/data", "/mnt/data", "rw"},
      {"/data:/mnt/data:ro", "/data", "/mnt/data", "ro"},
      {"fs-e00x:/mnt:READ_ONLY", "fs-e00x", "/mnt", "READ_ONLY"},
      {"/data:/mnt/data:rwx", "", "", "", "", "", "", "", "", "invalid volume format"},
      {"C:/x:/y", "", "", "", "", "", "", "", "", "invalid volume format"},
      {"s3://bucket:/mnt", "", "/mnt", "rw", "bucket"},
      {"s3://bucket/:/mnt:ro", "", "/mnt", "ro", "bucket"},
      {"s3://bucket:/mnt:dev", "", "/mnt", "rw", "bucket", "dev"},
      {"s3://bucket:/mnt:ro:dev@my-secret", "", "/mnt", "ro", "bucket", "dev", "my-secret"},
      {"s3://b:/m:rw:p@vcsec-e00a@vcsecver-e00b", "", "/m", "rw", "b", "p", "vcsec-e00a@vcsecver-e00b", "vcsec-e00a",
       "vcsecver-e00b"},
      {"s3://b:/m:rw:p@vcsecver-e00v", "", "/m", "rw", "b", "p", "vcsecver-e00v", "", "vcsecver-e00v"},
      {"s3://b:/m:rw:p@vcsecver-e00v@vcsec-e00a", "", "", "", "", "", "", "", "", "expected secret id before @"},
      {"s3://bucket:/mnt::x", "", "", "", "", "", "", "", "", "invalid S3 volume format"},
  };
  for (const Case& c : cases) {
    auto got = parseVolume(c.text);
    if (!c.err.empty()) {
      ASSERT_FALSE(got.ok()) << c.text;
      EXPECT_NE(got.error().Message().find(c.err), std::string::npos) << c.text << ": " << got.error().Message();
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.text << ": " << got.error().Message();
    EXPECT_EQ(got->Source, c.source) << c.text;
    EXPECT_EQ(got->ContainerPath, c.path) << c.text;
    EXPECT_EQ(got->Mode, c.mode) << c.text;
    EXPECT_EQ(static_cast<bool>(got->S3), !c.bucket.empty()) << c.text;
    if (got->S3) {
      EXPECT_EQ(got->S3->Bucket, c.bucket) << c.text;
      EXPECT_EQ(got->S3->Profile, c.profile) << c.text;
      EXPECT_EQ(got->S3->VaultCrateSecretSelector, c.selector) << c.text;
      EXPECT_EQ(got->S3->VaultCrateSecretID, c.secretID) << c.text;
      EXPECT_EQ(got->S3->VaultCrateSecretVersionID, c.versionID) << c.text;
    }
  }
}

TEST(AIInputsTest, SecretSelectors) {
  struct Case {
    std::string text, secret, version, err;
  };
  const Case cases[] = {
      {"vcsec-e00a", "vcsec-e00a", ""},
      {"vcsecver-e00b", "", "vcsecver-e00b"},
      {"vcsec-e00a@vcsecver-e00b", "vcsec-e00a", "vcsecver-e00b"},
      {"vcsecver-e00b@vcsecver-e00c", "", "", "expected secret id before @"},
      {"vcsec-e00a@vcsec-e00b", "", "", "expected version id after @"},
      {"@vcsecver-e00b", "", "", "expected vcsec-<id>@vcsecver-<id>"},
      {"vcsec-e00a@", "", "", "expected vcsec-<id>@vcsecver-<id>"},
      {"name", "", "", "expected vcsec-<id> or vcsecver-<id>"},
  };
  for (const Case& c : cases) {
    auto got = parseVaultCrateSecretSelector(c.text);
    if (!c.err.empty()) {
      ASSERT_FALSE(got.ok()) << c.text;
      EXPECT_EQ(got.error().Message(), c.err) << c.text;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.text;
    EXPECT_EQ(got->SecretID, c.secret) << c.text;
    EXPECT_EQ(got->VersionID, c.version) << c.text;
  }
}

TEST(AIInputsTest, EnvItemsWithoutSecretsNeedNoCalls) {
  SecretResolver none;
  auto got = resolveEnvVars(Context(), none, {"A=1", "B=2=3", "=", "A=again"}, {});
  ASSERT_TRUE(got.ok()) << got.error().Message();
  ASSERT_EQ(got->size(), 4u);
  EXPECT_EQ((*got)[1].Name, "B");
  EXPECT_EQ((*got)[1].Value, "2=3");
  EXPECT_EQ((*got)[2].Name, "");
  // An item without "=" is quoted as it was given: an --env value is no
  // secret.
  EXPECT_EQ(resolveEnvVars(Context(), none, {"A"}, {}).error().Message(), "invalid env format: A, expected key=value");
  EXPECT_EQ(resolveEnvVars(Context(), none, {"A=1", "B"}, {}).error().Message(),
            "invalid env format: B, expected key=value");
  for (const char* bad : {"K", "=sel", "K="}) {
    EXPECT_EQ(resolveEnvVars(Context(), none, {}, {bad}).error().Message(),
              std::string("invalid KeyHoard env format: ") + bad + ", expected KEY=SECRET_SELECTOR");
  }
  EXPECT_EQ(resolveEnvVars(Context(), none, {"K=1"}, {"K=sel"}).error().Message(),
            "environment variable \"K\" cannot use both a value and a KeyHoard secret");
}

TEST(AIInputsTest, InjectedFiles) {
  const std::string dir = testing::MakeTempDir();
  auto write = [&](const std::string& name, size_t n) {
    std::ofstream(dir + "/" + name) << std::string(n, 'x');
    return dir + "/" + name;
  };
  const std::string fits = write("fits", 65536), over = write("over", 65537);
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  auto ok = parseInjectedFiles({fits + ":/etc/app/a:b"}, kInjectedFileLimit);
  ASSERT_TRUE(ok.ok()) << ok.error().Message();
  EXPECT_EQ((*ok)[0].ContainerPath, "/etc/app/a:b");
  EXPECT_EQ((*ok)[0].Content.size(), 65536u);
  struct Case {
    std::string item, err;
  };
  const Case cases[] = {
      {over + ":/x", "file " + over + " is 65537 bytes, exceeds the 65536 byte limit"},
      {dir + ":/x", "file " + dir + " is not a regular file"},
      {dir + "/fifo:/x", "file " + dir + "/fifo is not a regular file"},
      {dir + "/missing:/x", "failed to read file " + dir + "/missing: No such file or directory"},
      {"nocolon", "invalid file \"nocolon\": expected LOCAL_PATH:CONTAINER_PATH"},
      {":/x", "invalid file \":/x\": expected LOCAL_PATH:CONTAINER_PATH"},
      {fits + ":", "invalid file \"" + fits + ":\": expected LOCAL_PATH:CONTAINER_PATH"},
  };
  for (const Case& c : cases) {
    auto got = parseInjectedFiles({c.item}, kInjectedFileLimit);
    ASSERT_FALSE(got.ok()) << c.item;
    EXPECT_EQ(got.error().Message(), c.err);
  }
  testing::RemoveAll(dir);
}

TEST(AICreateTest, PricingFlags) {
  struct Case {
    bool onDemand, follows;
    std::string policy;
    bool preemptible;
    std::string err;
  };
  const Case cases[] = {
      {false, false, "", false, ""},
      {false, false, "", true, "--preemptible requires --follows-spot-price or --spot-pricing-policy-id"},
      {true, false, "", true, "--on-demand cannot be combined with --preemptible"},
      {true, true, "", false, "--on-demand, --follows-spot-price are mutually exclusive"},
      {false, true, "p", true, "--follows-spot-price, --spot-pricing-policy-id are mutually exclusive"},
      {false, true, "", false, "--follows-spot-price requires --preemptible"},
      {false, false, "p", false, "--spot-pricing-policy-id requires --preemptible"},
      {false, true, "", true, ""},
      {true, false, "", false, ""},
  };
  for (const Case& c : cases) {
    RunImpl r(false);
    r.OnDemand = c.onDemand;
    r.FollowsSpotPrice = c.follows;
    r.SpotPricingPolicyID = c.policy;
    r.Preemptible = c.preemptible;
    EXPECT_EQ(r.validatePricingModel().Message(), c.err);
  }
}

TEST(AICreateTest, EndpointAuth) {
  struct Case {
    std::string auth, token, secret;
    bool generate;
    std::string err;
    bool generated;
  };
  const Case cases[] = {
      {"", "", "", true, "", false},
      {"token", "", "", true, "", true},
      {"token", "", "", false, "", false},
      {"token", "t", "", true, "", false},
      {"none", "t", "", true, "token or token secret provided but auth method is 'none'", false},
      {"", "t", "s", true, "token and token secret cannot be used together", false},
      {"none", "", "", true, "", false},
  };
  for (const Case& c : cases) {
    RunImpl r(true);
    if (!c.auth.empty()) ASSERT_FALSE(r.Auth->Set(c.auth));
    r.Token = c.token;
    r.TokenSecret = c.secret;
    EXPECT_EQ(r.resolveEndpointAuth(c.generate).Message(), c.err) << c.auth;
    EXPECT_EQ(r.tokenGenerated, c.generated) << c.auth;
    if (c.generated) EXPECT_EQ(r.Token.size(), 20u);
  }
  EXPECT_NE(randomToken(), randomToken());
  EXPECT_EQ(randomName("job-").size(), 14u);
}

TEST(AICreateTest, EnumFlagsTakeOnlyTheirNamedValues) {
  struct Case {
    const char* name;
    bool endpoint;
    std::string flag, value;
    std::string error;  // a part of the parse error; empty: accepted
  };
  const Case cases[] = {
      {"empty auth", true, "auth", "", "unexpected flag value \"\". Possible values: none|token"},
      {"unknown auth", true, "auth", "bearer", "unexpected flag value \"bearer\". Possible values: none|token"},
      {"named auth", true, "auth", " Token", ""},
      {"empty restart policy", false, "restart-policy", "",
       "unexpected flag value \"\". Possible values: never|on-failure"},
      {"named restart policy", false, "restart-policy", "on-failure", ""},
  };
  for (const Case& c : cases) {
    RunImpl r(c.endpoint);
    command::FlagSet fs = r.NewFlagSet();
    // The values help lists, one bullet each.
    auto values = fs.Lookup(c.flag)->value->PossibleValuesSet();
    ASSERT_TRUE(values.has_value()) << c.name;
    EXPECT_EQ(std::count(values->begin(), values->end(), ""), 0) << c.name;
    Error err = fs.Parse({"--" + c.flag + "=" + c.value});
    if (c.error.empty()) {
      EXPECT_FALSE(err) << c.name << ": " << err.Message();
      continue;
    }
    ASSERT_TRUE(err) << c.name;
    EXPECT_NE(err.Message().find(c.error), std::string::npos) << c.name << ": " << err.Message();
  }
  // Not given is still told apart from every named value.
  RunImpl unset(true);
  EXPECT_EQ(unset.Auth->Number(), 0);
  EXPECT_EQ(unset.Auth->String(), "");
  EXPECT_EQ(unset.RestartPolicy->Number(), 0);
}

TEST(AIDisplayTest, HumanBytesAndTimes) {
  const std::pair<int64_t, const char*> bytes[] = {
      {1023, "1023 B"},      {1024, "1 KiB"},           {1126, "1 KiB"},       {1127, "1.1 KiB"},
      {1536, "1.5 KiB"},     {1048575, "1023.9 KiB"},   {2147483647, "1.9 GiB"}, {10737418240, "10 GiB"},
      {1649267441664, "1.5 TiB"}, {int64_t{1} << 50, "1024 TiB"}, {-5, "-5 B"},  {268435456000, "250 GiB"},
  };
  for (const auto& [n, want] : bytes) EXPECT_EQ(humanBytes(n), want) << n;

  const auto now = Clock::time_point(std::chrono::seconds(1'700'000'000));
  auto at = [&](std::chrono::seconds delta) {
    google::protobuf::Timestamp t;
    t.set_seconds(1'700'000'000 + delta.count());
    return formatCreatedAt(&t, now);
  };
  using std::chrono::seconds;
  EXPECT_EQ(at(seconds(-30)), "just now");
  EXPECT_EQ(at(seconds(-90)), "1 minute ago");
  EXPECT_EQ(at(seconds(-119)), "1 minute ago");
  EXPECT_EQ(at(seconds(-59 * 60)), "59 minutes ago");
  EXPECT_EQ(at(seconds(-3600)), "1 hour ago");
  EXPECT_EQ(at(seconds(-25 * 3600)), "1 day ago");
  EXPECT_EQ(at(seconds(-47 * 3600)), "1 day ago");
  EXPECT_EQ(at(seconds(30)), "in <1 minute");
  EXPECT_EQ(at(seconds(2 * 3600 + 1800)), "in 2 hours");
  EXPECT_EQ(formatCreatedAt(nullptr, now), "-");
}

TEST(AIDisplayTest, PricingAndStates) {
  v1::PricingModelSpec p;
  EXPECT_EQ(formatPricingModel(nullptr), "");
  EXPECT_EQ(formatPricingModel(&p), "");
  p.mutable_on_demand();
  EXPECT_EQ(formatPricingModel(&p), "On-demand");
  p.mutable_follows_spot_price();
  EXPECT_EQ(formatPricingModel(&p), "Follows spot price");
  p.mutable_spot_pricing_policy();
  EXPECT_EQ(formatPricingModel(&p), "Spot pricing policy");
  p.mutable_spot_pricing_policy()->set_id("pricingpolicy-e00x");
  EXPECT_EQ(formatPricingModel(&p), "Spot pricing policy (pricingpolicy-e00x)");

  ::unsetenv("NO_COLOR");
  EXPECT_EQ(colorizeState("FAILED"), "\x1b[31mFAILED\x1b[0m");
  EXPECT_EQ(colorizeState("RUNNING"), "\x1b[32mRUNNING\x1b[0m");
  EXPECT_EQ(colorizeState("IMAGE_PULLING"), "\x1b[33mIMAGE_PULLING\x1b[0m");
  EXPECT_EQ(colorizeState("STOPPED"), "\x1b[90mSTOPPED\x1b[0m");
  EXPECT_EQ(colorizeState("STOPPING"), "STOPPING");
  EXPECT_EQ(colorizeState("STATE_UNSPECIFIED"), "STATE_UNSPECIFIED");
}

TEST(AIDisplayTest, UsefulCommands) {
  const std::string job = usefulCommandsMarkdown("tarvix", "job", "aijob-e00x", "project-e00p", false);
  EXPECT_EQ(job,
            "## Useful Commands\n\n"
            "- To stream job logs: \t`tarvix ai job logs aijob-e00x --follow`\n"
            "- To restart the job: \t`tarvix ai job restart aijob-e00x`\n"
            "- To cancel the job: \t`tarvix ai job cancel aijob-e00x`\n"
            "- To delete the job: \t`tarvix ai job delete aijob-e00x`\n"
            "- To SSH into the job: \t`tarvix ai job ssh aijob-e00x`\n"
            "- List all jobs: \t`tarvix ai job list --parent-id project-e00p`\n");
  const std::string ep = usefulCommandsMarkdown("./bin/t", "endpoint", "aiendpoint-e00x", "", true);
  EXPECT_TRUE(ep.find("- To view endpoint details: \t`./bin/t ai endpoint get aiendpoint-e00x`\n") !=
              std::string::npos);
  EXPECT_TRUE(ep.find("`./bin/t ai endpoint logs --follow aiendpoint-e00x`") != std::string::npos);
  EXPECT_TRUE(ep.find("`./bin/t ai endpoint list --parent-id `") != std::string::npos) << ep;
  EXPECT_TRUE(ep.find("stop the endpoint") != std::string::npos);

  // Plain text off a terminal; the wrap width follows narrow terminals only.
  const std::string plain = renderMarkdownInTerminal(job, std::nullopt, false);
  EXPECT_EQ(plain.find("\x1b"), std::string::npos);
  EXPECT_NE(plain.find("Useful Commands"), std::string::npos);
  EXPECT_EQ(plain.find("##"), std::string::npos);
  EXPECT_NE(plain.find("`tarvix ai job logs aijob-e00x --follow`"), std::string::npos) << plain;
  // Every bullet carries its item: none stands alone where the details line is left out.
  for (const std::string& rendered : {plain, renderMarkdownInTerminal(job, 200, true)}) {
    std::istringstream lines(rendered);
    for (std::string line; std::getline(lines, line);) {
      const auto first = line.find_first_not_of(" \t");
      const auto last = line.find_last_not_of(" \t");
      const std::string word = first == std::string::npos ? "" : line.substr(first, last - first + 1);
      EXPECT_TRUE(word != "\u2022" && word != "-" && word != "*") << "bare bullet line in:\n" << rendered;
    }
  }
  const std::string styled = renderMarkdownInTerminal(job, 200, true);
  EXPECT_NE(styled.find("\x1b[1m`tarvix ai job logs aijob-e00x --follow`"), std::string::npos) << styled;
}

TEST(AIHintsTest, GPUHints) {
  const Error countErr = errors::New(
      "rpc error: unsupported_gpu_count: \"H100:3\"; supported GPU counts: [1 2 4 8]");
  EXPECT_EQ(createGPUHint(countErr, "h100:3", "project-e00p", ""),
            "Supported GPU alternatives:\n  --gpu h100:1\n  --gpu h100:2\n  --gpu h100:4\n  --gpu h100:8\n"
            "List regional hardware: tarvix ai hardware list --parent-id project-e00p --region REGION");
  const Error modelErr = errors::New("unknown_gpu_model: \"a100:8\"; supported: h100:1, h100:8, h200:8");
  EXPECT_EQ(createGPUHint(modelErr, " A100:8 ", "", "eu-north1"),
            "Supported options with the requested GPU count:\n  --gpu h100:8\n  --gpu h200:8\n"
            "List regional hardware: tarvix ai hardware list --parent-id PROJECT_ID --region eu-north1");
  EXPECT_EQ(createGPUHint(modelErr, "", "p", "r"), "");
  EXPECT_EQ(createGPUHint(errors::New("capacity"), "h100", "p", "r"), "");
}

TEST(AIHintsTest, InitHintRows) {
  RunImpl job(false);
  struct Case {
    std::string message, firstHint;
  };
  const Case cases[] = {
      {"default parent id is not specified", "Pass --parent-id <project-id> for this run."},
      {"invalid parent id x: invalid id x", "Pass a valid project ID in --parent-id."},
      {"image must be specified using --image flag", "Pass --image in registry/path:tag or registry/path@digest format."},
      {"no presets for platform p found", "Pass a platform and preset available in the selected project."},
      {"invalid KeyHoard env format: K", "Use --env-secret KEY=SECRET_SELECTOR."},
      {"failed to resolve token secret reference \"x\": y", "Check that the secret selector belongs"},
      {"token and token secret cannot be used together", "For endpoints without auth"},
      {"registry credentials cannot use both", "Use either inline registry credentials"},
      {"invalid env format: A, expected key=value", "Use --env KEY=VALUE."},
      {"invalid volume /a: invalid volume format", "Use --volume SOURCE:CONTAINER_PATH[:MODE]"},
      {"disk size cannot be empty", "Use Kubernetes quantity format such as 100Gi, 250Gi, or 1Ti."},
      {"--preemptible requires --follows-spot-price or --spot-pricing-policy-id",
       "Run `tarvix ai job create --help` for the full static command reference."},
  };
  for (const Case& c : cases) {
    const std::string hint = job.staticCreateInitHint(errors::New(c.message));
    EXPECT_TRUE(hint.starts_with("Hints:\n  - " + c.firstHint)) << c.message << "\n" << hint;
  }
  const Error decorated = job.decorateStaticCreateInitError(errors::New("image must be specified using --image flag"));
  EXPECT_EQ(decorated.Message(),
            "image must be specified using --image flag\n\nHints:\n"
            "  - Pass --image in registry/path:tag or registry/path@digest format.\n"
            "  - For guided image, project, subnet, platform, and preset selection, use `tarvix ai create`.");
  EXPECT_FALSE(job.decorateStaticCreateInitError(Error()));
}

TEST(AICreateTest, ShortDurations) {
  using namespace std::chrono;
  EXPECT_EQ(shortDuration(hours(1)), "1h");
  EXPECT_EQ(shortDuration(hours(24)), "24h");
  EXPECT_EQ(shortDuration(minutes(5)), "5m");
  EXPECT_EQ(shortDuration(minutes(90)), "1h30m");
  EXPECT_EQ(shortDuration(seconds(90)), "1m30s");
  EXPECT_EQ(shortDuration(seconds(0)), "0s");
  EXPECT_EQ(shortDuration(hours(168)), "168h");
  const flags::ValueSpec spec = jobTimeoutSpec(hours(1));
  EXPECT_EQ(spec.toJSON(), R"({"format":"duration","minimum":"5m","maximum":"168h","default":"1h"})");
}

}  // namespace
}  // namespace tarvix::ai

namespace tarvix::ai {
namespace {

TEST(AIPatternsTest, WorkbayTemplateNames) {
  auto id = resolveWorkbayTemplateID("jupyter");
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(*id, "vmapptemplate-g00workbay-jupyter");
  EXPECT_EQ(workbayTemplateName(*id), "jupyter");
  for (const char* bad : {"Jupyter", "a--b", "trailing-", "with blank"}) {
    auto got = resolveWorkbayTemplateID(bad);
    ASSERT_FALSE(got.ok()) << bad;
    EXPECT_TRUE(got.error().Message().starts_with(std::string("invalid Workbay template name \"") + bad + "\": "))
        << got.error().Message();
  }
  EXPECT_EQ(*resolveWorkbayTemplateID("vmapptemplate-not valid"), "vmapptemplate-not valid");
  for (const char* unchanged : {"vmapptemplate-e00workbay-jupyter", "vmapptemplate-g00workbay-jupyter--r",
                                "vmapptemplate-g00workbay-", "vmapptemplate-g00other", "not an id"}) {
    EXPECT_EQ(workbayTemplateName(unchanged), unchanged);
  }
}

}  // namespace
}  // namespace tarvix::ai

#include <google/protobuf/util/json_util.h>

#include "base/io/io.h"
#include "tarvix/ai/v1/endpoint.pb.h"
#include "tarvix/ai/v1/job.pb.h"

namespace tarvix::ai {
namespace {

// The views into a pipe: no colour, every section in its order.
TEST(AIDisplayTest, JobAndEndpointViews) {
  const auto now = Clock::time_point(std::chrono::seconds(1'700'000'000));
  v1::Job job;
  ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(R"({
    "metadata": {"id": "aijob-e00j", "name": "train", "parent_id": "project-e00p", "resource_version": "7",
                 "created_at": "2023-11-14T22:13:20Z", "labels": {"team": "ml", "a": "b"}},
    "spec": {"image": "img", "container_command": "python", "args": "train.py", "platform": "gpu-h100-sxm",
             "preset": "1gpu-16vcpu-200gb", "disk": {"type": "NETWORK_SSD", "size_bytes": "0"}, "preemptible": true,
             "pricing_model": {"spot_pricing_policy": {}}, "timeout": "90.5s", "subnet_id": "vpcsubnet-e00s",
             "volumes": [{"container_path": "/mnt", "source": "fs-e00x", "mode": "READ_ONLY"}]},
    "status": {"state": "FAILED",
               "state_details": {"code": "QUOTA", "message": "over quota",
                                 "service_error": {"quota_failure": {"violations": [
                                   {"quota": "gpu", "limit": "8", "requested": "16"}, {}]}}},
               "instances": [{"compute_instance_id": "computeinstance-e00i", "private_ip": "10.0.0.2",
                              "compute_instance_state": "RUNNING"}],
               "private_endpoints": ["10.0.0.2:80"], "public_endpoints": ["https://x.example"]}
  })", &job).ok());
  auto out = std::make_shared<io::StringWriter>();
  auto cmd = command::Command::New();
  cmd->SetOut(out);
  printJob(*cmd, job, now);
  EXPECT_EQ(out->str(),
            "Job:\n"
            "  ID:       aijob-e00j\n"
            "  Name:     train\n"
            "  State:    FAILED\n"
            "  Code:     QUOTA\n"
            "  Message:  over quota\n"
            "  Quota:    gpu (limit: 8, requested: 16)\n"
            "  Quota:     (limit: , requested: )\n"
            "  Created:  just now\n"
            "\n"
            "Container:\n"
            "  Image:    img\n"
            "  Command:  python\n"
            "  Args:     train.py\n"
            "\n"
            "Resources:\n"
            "  Platform:     gpu-h100-sxm\n"
            "  Preset:       1gpu-16vcpu-200gb\n"
            "  Disk:         - (NETWORK_SSD)\n"
            "  Preemptible:  Yes\n"
            "  Pricing:      Spot pricing policy\n"
            "\n"
            "Volumes:\n"
            "  /mnt -> fs-e00x (READ_ONLY)\n"
            "\n"
            "Instances:\n"
            "    COMPUTE INSTANCE      PRIVATE IP  PUBLIC IP  STATE\n"
            "    computeinstance-e00i  10.0.0.2    -          RUNNING\n"
            "\n"
            "Endpoints:\n"
            "    Private: 10.0.0.2:80\n"
            "    Public:  https://x.example\n"
            "\n"
            "Labels:\n"
            "  a:     b\n"
            "  team:  ml\n"
            "\n"
            "Metadata:\n"
            "  Timeout:           90s\n"
            "  Parent ID:         project-e00p\n"
            "  Resource Version:  7\n"
            "  Subnet:            vpcsubnet-e00s\n");

  // An endpoint: no code or quota rows, no timeout; a running job's code
  // stays hidden too.
  v1::Endpoint ep;
  ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(R"({
    "metadata": {"id": "aiendpoint-e00e", "name": "serve"},
    "spec": {"image": "img"},
    "status": {"state": "RUNNING", "state_details": {"code": "C", "message": "m"}}
  })", &ep).ok());
  auto epOut = std::make_shared<io::StringWriter>();
  cmd->SetOut(epOut);
  printEndpoint(*cmd, ep, now);
  EXPECT_EQ(epOut->str(),
            "Endpoint:\n"
            "  ID:       aiendpoint-e00e\n"
            "  Name:     serve\n"
            "  State:    RUNNING\n"
            "  Message:  m\n"
            "  Created:  -\n"
            "\n"
            "Container:\n"
            "  Image:  img\n"
            "\n"
            "Resources:\n"
            "  Platform:  \n"
            "  Preset:    \n"
            "\n"
            "Metadata:\n"
            "  Parent ID:         \n"
            "  Resource Version:  0\n"
            "  Subnet:            \n");
}

}  // namespace
}  // namespace tarvix::ai

namespace tarvix::ai {
namespace {

TEST(AIHintsTest, LongHelpAndRuntimeHint) {
  RunImpl endpoint(true);
  EXPECT_EQ(endpoint.staticCreateLongDescription(),
            "Creates an endpoint.\n\n"
            "This command is deterministic and non-interactive. Use it for scripts, config-driven workflows, CI, and "
            "agents.\n\n"
            "For human first-time setup, use the guided `ai create` wizard. Static create commands report validation "
            "errors with recovery hints instead of switching into prompt mode.\n\n"
            "With --async, explicit --format json or yaml returns the full Operation on stdout. Its id identifies the "
            "operation; resource_id identifies the created resource. Use `--format 'jsonpath={.resource_id}'` to "
            "extract the ID. Submission does not wait for the resource to become ready or finish.\n\n"
            "Exposed ports are reachable over managed URLs (no public IP required), surfaced in the endpoint's "
            "status.public_endpoints:\n"
            "  - an HTTP port (--container-port 8080, or .../http) is served over https://HOST (gRPC works over the "
            "same URL);\n"
            "  - a TCP port (--container-port 6379/tcp) is served over tls://HOST:443 (connect with a direct-TLS "
            "client);\n"
            "  - a UDP port gets no managed URL.\n"
            "\n"
            "Example (two HTTP ports plus one TLS-TCP port):\n"
            "  tarvix ai endpoint create --image IMAGE --parent-id PROJECT_ID \\\n"
            "    --container-port 8080 --container-port 8081/http --container-port 6379/tcp\n"
            "  -> two https:// URLs and one tls://HOST:443 URL in status.public_endpoints.");
  EXPECT_EQ(endpoint.staticCreateRuntimeHint(),
            "Hints:\n  - Check the active profile with `tarvix profile list` and select the project with --parent-id.\n"
            "  - Configure authentication with `tarvix profile create` or `tarvix profile update`.\n"
            "  - If a resource ID was returned or printed, inspect `tarvix ai endpoint get <id>` and `tarvix ai "
            "endpoint logs <id> --follow`.\n"
            "  - For guided recovery in a TTY, use `tarvix ai create`.");
}

}  // namespace
}  // namespace tarvix::ai

namespace tarvix::ai {
namespace {

TEST(AIDisplayTest, WorkbayUsefulCommands) {
  EXPECT_EQ(usefulCommandsMarkdown("tarvix", "workbay", "workbay-e00w", "project-e00p", true),
            "## Useful Commands\n\n"
            "- To view Workbay details: \t`tarvix ai workbay get workbay-e00w`\n"
            "- To stream Workbay logs: \t`tarvix ai workbay logs workbay-e00w --follow`\n"
            "- To restart the Workbay: \t`tarvix ai workbay restart workbay-e00w`\n"
            "- To stop the Workbay: \t`tarvix ai workbay stop workbay-e00w`\n"
            "- To delete the Workbay: \t`tarvix ai workbay delete workbay-e00w`\n"
            "- To SSH into the Workbay: \t`tarvix ai workbay ssh workbay-e00w`\n"
            "- List all Workbays: \t`tarvix ai workbay list --parent-id project-e00p`\n");
  // Any other word gets the endpoint lines, with the word in the list command.
  const std::string other = usefulCommandsMarkdown("t", "thing", "x", "p", false);
  EXPECT_NE(other.find("- To stop the endpoint: \t`t ai endpoint stop x`\n"), std::string::npos) << other;
  EXPECT_NE(other.find("- List all endpoints: \t`t ai thing list --parent-id p`\n"), std::string::npos) << other;
}

}  // namespace
}  // namespace tarvix::ai
