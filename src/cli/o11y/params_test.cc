/*
 * Checks how command-line flags become a query: the flag sets with their defaults and help texts,
 * the time window that InitAt computes, the server URL, and the project a client is built for.
 * Values are parsed from arguments or written straight into the params fields before InitAt or
 * Bucket gives the result to compare. An Error converts to true when something failed, so
 * ASSERT_FALSE on Parse or InitAt means that the call succeeded.
 */
#include "cli/o11y/params.h"

#include <gtest/gtest.h>

#include "base/tz/scoped_tz_testing.h"
#include "cli/core/deps.h"
#include "cli/errors/exit_code.h"
#include "cli/o11y/client.h"
#include "cli/o11y/time_input.h"
#include "sdk/fake_reader_test.h"

namespace tarvix::o11y {
namespace {

using namespace std::chrono_literals;

TimePoint at(const char* rfc3339) { return *text::ParseRFC3339(rfc3339); }

std::vector<std::string> names(const command::FlagSet& fs) {
  std::vector<std::string> out;
  for (const auto& f : fs.InOrder()) out.push_back(f->name);
  return out;
}

TEST(ParamsTest, FlagsOfEachKind) {
  auto [p, fs] = NewParams();
  EXPECT_EQ(names(*fs),
            (std::vector<std::string>{"bucket", "project-id", "since", "until", "limit", "forward", "follow"}));
  EXPECT_EQ(fs->Lookup("since")->defValue, "1h");
  EXPECT_EQ(fs->Lookup("limit")->defValue, "100");
  EXPECT_EQ(fs->Lookup("limit")->usage, "Maximum number of log entries to return. Default is 100.");
  EXPECT_EQ(fs->Lookup("since")->usage,
            "Show logs starting from this time." + TimestampAcceptedUsage() + "Default is 1h.");
  EXPECT_EQ(fs->Lookup("until")->usage, "Show logs up to this time." + TimestampAcceptedUsage() + "Default is now.");
  // Parsing writes through to p, since the flag set and the params come as a pair. The text 2h is
  // kept as typed; turning it into an instant is left to InitAt.
  ASSERT_FALSE(fs->Parse({"--limit", "7", "--forward", "--follow", "--since", "2h", "--project-id", "project-e00x"}));
  EXPECT_EQ(p->Limit, 7);
  EXPECT_TRUE(p->Forward && p->Follow);
  EXPECT_EQ(p->From, "2h");
  EXPECT_EQ(p->ProjectID, "project-e00x");

  auto [m, mfs] = NewMetricsParams({WithSince("24h")});
  EXPECT_EQ(names(*mfs), (std::vector<std::string>{"bucket", "project-id", "since", "until", "step", "instant"}));
  EXPECT_EQ(mfs->Lookup("since")->defValue, "24h");
  EXPECT_EQ(mfs->Lookup("project-id")->usage,
            "Project ID to query metrics from. Defaults to parent-id from config if not set.");
  EXPECT_EQ(mfs->Lookup("since")->usage,
            "Show metrics starting from this time." + TimestampAcceptedUsage() + "Default is 24h.");

  auto [l, lfs] = NewLabelsParams();
  EXPECT_EQ(names(*lfs), (std::vector<std::string>{"bucket", "project-id", "since", "until"}));
  EXPECT_EQ(lfs->Lookup("since")->usage, "Show labels from this time." + TimestampAcceptedUsage() + "Default is 1h.");
}

TEST(ParamsTest, BucketFlagFollowsTheConfiguredBuckets) {
  auto [none, noneFlags] = NewParams();
  ASSERT_FALSE(noneFlags->Parse({"--bucket", "Anything Goes"}));
  EXPECT_EQ(none->Bucket(), "Anything Goes");

  // A single configured bucket leaves nothing to choose, so the flag is absent and Bucket()
  // returns that name without any parsing.
  auto [one, oneFlags] = NewParams({WithBuckets({"sp_serial"}), WithSince("1d")});
  EXPECT_FALSE(oneFlags->Lookup("bucket"));
  EXPECT_EQ(one->Bucket(), "sp_serial");
  EXPECT_EQ(oneFlags->Lookup("since")->defValue, "1d");

  auto [two, twoFlags] = NewParams({WithBuckets({"b1", "b2"})});
  ASSERT_TRUE(twoFlags->Lookup("bucket"));
  EXPECT_EQ(twoFlags->Lookup("bucket")->usage, "Log bucket to query.");
  EXPECT_EQ(two->Bucket(), "b1") << "the first name until one is chosen";
  // Against a configured list the value is trimmed and matched without regard to case, so B2
  // between blanks selects b2.
  ASSERT_FALSE(twoFlags->Parse({"--bucket", "  B2 "}));
  EXPECT_EQ(two->Bucket(), "b2");
  // True means an error here: a name outside the list is refused.
  EXPECT_TRUE(twoFlags->Parse({"--bucket", "b3"}));

  auto cmd = command::Command::New();
  cmd->use = "logs";
  cmd->Flags().AddFlagSet(*twoFlags);
  two->RegisterCompletions(*cmd);
  auto complete = cmd->GetFlagCompletionFunc("bucket");
  ASSERT_TRUE(complete);
  auto [choices, directive] = complete(*cmd, {}, "");
  EXPECT_EQ(choices, (std::vector<std::string>{"b1", "b2"}));
  EXPECT_EQ(directive, command::ShellCompDirectiveNoFileComp);
}

TEST(ParamsTest, InitTurnsInputsIntoAWindow) {
  tz::ScopedTZ ny("America/New_York");
  const TimePoint now = at("2024-05-01T18:00:00Z");
  struct Case {
    const char* since;
    const char* until;
    TimePoint from, to;
    tz::Zone location;
  };
  // An empty since means one hour before now, an empty until means now. The same date on both
  // sides covers that whole local day, 04:00Z to 04:00Z less a nanosecond in New York's summer
  // time. The location comes from the bound that names a zone: +02:00 in since gives Fixed(7200),
  // and where since is a duration, the Z of until gives UTC. With no zone on either side it is the
  // local one.
  const Case cases[] = {
      {"", "", now - 1h, now, tz::Zone::Local()},
      {"2024-05-01", "2024-05-01", at("2024-05-01T04:00:00Z"), at("2024-05-02T03:59:59.999999999Z"), tz::Zone::Local()},
      {"2024-05-01T10:00:00+02:00", "", at("2024-05-01T08:00:00Z"), now, tz::Zone::Fixed(7200)},
      {"2h", "2024-05-01T17:00:00Z", now - 2h, at("2024-05-01T17:00:00Z"), tz::Zone::UTC()},
      {"2h", "", now - 2h, now, tz::Zone::Local()},
  };
  for (const Case& c : cases) {
    auto [p, fs] = NewParams();
    p->From = c.since;
    p->To = c.until;
    ASSERT_FALSE(p->InitAt(now)) << c.since;
    EXPECT_EQ(p->fromTime.time, c.from) << c.since;
    EXPECT_EQ(p->toTime.time, c.to) << c.since;
    EXPECT_EQ(p->location, c.location) << c.since;
  }

  auto [p, fs] = NewParams();
  p->From = "1h";
  ASSERT_FALSE(p->InitAt(now));
  // The first successful InitAt settles the window, so the unreadable text set afterwards is not
  // reported and fromTime stays as it was.
  p->From = "garbage";
  EXPECT_FALSE(p->InitAt(now)) << "a second Init changes nothing";
  EXPECT_EQ(p->fromTime.time, now - 1h);

  auto [bad, badFlags] = NewParams();
  // The resource type is wrong, which is an invalid argument with exit code 3. A failed InitAt
  // settles nothing, so the same object can be tried again below.
  bad->ProjectID = "instance-e00abc";
  Error err = bad->InitAt(now);
  EXPECT_EQ(clierrors::ExitCode(err), 3);
  // An empty project ID passes the check, which lets the error of the until text come through.
  bad->ProjectID = "";
  bad->To = "tomorrow";
  EXPECT_EQ(bad->InitAt(now).Message(), "invalid time format: tomorrow");
}

TEST(ServerURLTest, EndpointsAndProjects) {
  struct Case {
    const char* name;
    std::optional<std::string> envValue;
    const char* project;
    const char* want;  // or the error's beginning
    bool ok;
  };
  // The default host is read.logging. in front of the given API address. A base path in the
  // variable is kept and a query is dropped. The project is escaped as one path segment: a slash
  // becomes %2F, and a lone .. becomes %2E%2E, since left plain it would mean a step up to the
  // parent path.
  const Case cases[] = {
      {"default host", std::nullopt, "project-e00a", "https://read.logging.api.example:443/projects/project-e00a",
       true},
      {"empty variable", "", "project-e00a", "https://read.logging.api.example:443/projects/project-e00a", true},
      {"https", "https://logs.example/base/", "project-e00a", "https://logs.example/base/projects/project-e00a", true},
      {"loopback http", "http://127.0.0.1:8080", "p", "http://127.0.0.1:8080/projects/p", true},
      {"localhost http", "http://localhost:8080?x=1", "p", "http://localhost:8080/projects/p", true},
      {"slashes stay in the segment", "https://l.example", "a/../../admin",
       "https://l.example/projects/a%2F..%2F..%2Fadmin", true},
      {"dots alone", "https://l.example", "..", "https://l.example/projects/%2E%2E", true},
      {"blank", "https://l.example", "a b?c", "https://l.example/projects/a%20b%3Fc", true},
      {"plain http elsewhere", "http://logs.example", "p",
       "TARVIX_LOGGING_ENDPOINT must be an https URL, or an http URL of a loopback host: http://logs.example", false},
      {"other scheme", "ftp://127.0.0.1", "p", "TARVIX_LOGGING_ENDPOINT must be an https URL", false},
      {"unparsable", "::not a url", "p", "parse logging server url: ", false},
  };
  for (const Case& c : cases) {
    env::MapEnv env;
    if (c.envValue) env.Set(kLoggingEndpointEnv, *c.envValue);
    auto got = ServerURL(env, "api.example:443", c.project);
    if (c.ok) {
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
      EXPECT_EQ(*got, c.want) << c.name;
    } else {
      ASSERT_FALSE(got.ok()) << c.name << ": " << *got;
      // rfind with position 0 tests for a prefix, so the table can leave out the details that end
      // a message.
      EXPECT_EQ(got.error().Message().rfind(c.want, 0), 0u) << c.name << ": " << got.error().Message();
      EXPECT_EQ(clierrors::ExitCode(got.error()), 3) << c.name;
    }
  }
}

TEST(BuildClientTest, ProjectComesFromTheFlagOrTheProfile) {
  auto reader = std::make_shared<sdk::testing::FakeReader>();
  cli::Deps deps;
  deps.SDKConfig = reader;
  deps.Logger = std::make_shared<log::Logger>(log::Logger::Discard());
  env::MapEnv env;

  reader->parentID = "";
  auto none = BuildClientWith(Context::Background(), deps, "", env, 60s);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().Message(), "ProjectID is not specified");
  EXPECT_EQ(clierrors::ExitCode(none.error()), 3);

  // The project argument is still empty, so success here comes from the profile's parent ID alone.
  reader->parentID = "project-e00profile";
  EXPECT_TRUE(BuildClientWith(Context::Background(), deps, "", env, 60s).ok());

  // A background context carries no values, so BuildClient has no dependencies to work with. It
  // fails even though a project is given, with exit code 5 and not the 3 of a bad argument.
  auto noDeps = BuildClient(Context::Background(), "project-e00a");
  ASSERT_FALSE(noDeps.ok());
  EXPECT_EQ(clierrors::ExitCode(noDeps.error()), 5);
}

}  // namespace
}  // namespace tarvix::o11y
