/*
 * Tests staging at three levels: lifecycle rules as plain messages, uploads through the real curl
 * client to a loopback server, and the whole output and staging flows against a fake bucket
 * service. The flow tests change one request or one fake step by step, so a later block depends on
 * what earlier ones left behind. Recorded calls, created requests and token reads show not just
 * the result but also how far a flow got before it stopped.
 */
#include "cli/custom/ai/run/staging.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "base/fs/testing_tempdir.h"
#include "base/http/canned_client_testing.h"
#include "base/http/curl_client.h"
#include "cli/errors/exit_code.h"
#include "sdk/status/status.h"
#include "tarvix/storage/v1/bucket_service.pb.h"
#include "tarvix/storage/v1/bucket.pb.h"
#include "tarvix/storage/v1/lifecycle.pb.h"
#include "testing/logfake/loopback_server.h"

namespace tarvix::airun {
namespace {

using storage::v1::LifecycleRule;

// The 8 is written out, not taken from kStagingExpiryDays, so raising the constant makes the first
// row of the table below fail.
LifecycleRule goodRule() {
  LifecycleRule r;
  r.set_id(kStagingRuleID);
  r.set_status(LifecycleRule::ENABLED);
  r.mutable_filter()->set_prefix(kStagingPrefix);
  r.mutable_expiration()->set_days(8);
  return r;
}

TEST(StagingTest, ExpiryRules) {
  struct Case {
    const char* name;
    std::function<void(LifecycleRule&)> change;
    bool expires;
  };
  // Each row changes one property of a rule that passes, so a failure points at that property. The
  // prefix rows show the direction of the match: "workdirs/" starts with "w", but not with
  // "workdirs/sub/".
  for (const Case& c : std::vector<Case>{
           {"the rule this client creates", [](LifecycleRule&) {}, true},
           {"no filter", [](LifecycleRule& r) { r.clear_filter(); }, true},
           {"prefix w", [](LifecycleRule& r) { r.mutable_filter()->set_prefix("w"); }, true},
           {"longer", [](LifecycleRule& r) { r.mutable_expiration()->set_days(30); }, true},
           {"7 days", [](LifecycleRule& r) { r.mutable_expiration()->set_days(7); }, false},
           {"sub prefix", [](LifecycleRule& r) { r.mutable_filter()->set_prefix("workdirs/sub/"); }, false},
           {"other prefix", [](LifecycleRule& r) { r.mutable_filter()->set_prefix("x"); }, false},
           {"tags", [](LifecycleRule& r) { r.mutable_filter()->add_tags()->set_key("k"); }, false},
           {"size", [](LifecycleRule& r) { r.mutable_filter()->set_object_size_greater_than_bytes(1); }, false},
           {"disabled", [](LifecycleRule& r) { r.set_status(LifecycleRule::DISABLED); }, false},
           {"by date", [](LifecycleRule& r) { r.mutable_expiration()->mutable_date()->set_seconds(1); }, false},
           {"no expiration", [](LifecycleRule& r) { r.clear_expiration(); }, false},
       }) {
    LifecycleRule r = goodRule();
    c.change(r);
    EXPECT_EQ(expiresStagedArchives(r), c.expires) << c.name;
  }
  storage::v1::Bucket b;
  b.mutable_spec()->set_versioning_policy(storage::v1::VersioningPolicy::DISABLED);
  // Disabled versioning is not enough without an expiry rule.
  EXPECT_FALSE(stagingBucketSuitable(b));
  LifecycleRule weak = goodRule();
  // One day short of the minimum, so the bucket has a rule but still none that counts.
  weak.mutable_expiration()->set_days(7);
  *b.mutable_spec()->mutable_lifecycle_configuration()->add_rules() = weak;
  EXPECT_FALSE(stagingBucketSuitable(b));
  *b.mutable_spec()->mutable_lifecycle_configuration()->add_rules() = goodRule();
  EXPECT_TRUE(stagingBucketSuitable(b));
  // The good rule stays in place, so the refusal can come only from versioning.
  b.mutable_spec()->set_versioning_policy(storage::v1::VersioningPolicy::ENABLED);
  EXPECT_FALSE(stagingBucketSuitable(b));
  EXPECT_EQ(unsuitableStagingBucket("tarvix-stage-p").Message(),
            "staging bucket \"tarvix-stage-p\" cannot stage this workdir: ask the bucket owner to verify that "
            "versioning is disabled and configure an enabled expiration rule of at least 8 days for all objects "
            "under workdirs/, or reduce the compressed workdir to 64 KiB or less to skip staging");
  EXPECT_EQ(stagingUploadURL("storage.tarvix.cloud", "b", "workdirs/abc/"),
            "https://storage.tarvix.cloud/b/workdirs/abc/code.tar.gz");
}

TEST(StagingTest, Upload) {
  logfake::LoopbackServer srv;
  const auto answer = [](int status, std::string body) {
    return [status, body](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      // The redirect target answers 200, so a client that followed it would report success and
      // leave a second request on record.
      if (status == 307) res.set_header("Location", "/ok");
      res.set_content(body, "application/xml");
    };
  };
  srv.server().Put("/ok", answer(200, ""));
  srv.server().Put("/denied", answer(403, "<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code></Error>"));
  srv.server().Put("/moved", answer(307, "<Error><Code>TemporaryRedirect</Code></Error>"));
  // The code stands at the start of the document, but the 5000 spaces push the body past 4096
  // bytes, so the message must do without it.
  srv.server().Put("/long", answer(403, "<Error><Code>AccessDenied</Code>" + std::string(5000, ' ') + "</Error>"));
  // The code would come from an entity declared in the DTD; the document is refused for its
  // DOCTYPE before Code is read.
  srv.server().Put("/dtd", answer(403, "<!DOCTYPE Error [<!ENTITY c \"X\">]><Error><Code>&c;</Code></Error>"));
  srv.server().Put("/badcode", answer(500, "<Error><Code>has space</Code></Error>"));
  ASSERT_FALSE(srv.Start());
  fs::testing::TempDir dir;
  const std::string archive = dir / "code.tar.gz";
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before anything reads it.
  std::ofstream(archive) << "archive-bytes";
  auto client = http::NewCurlClient();
  struct Case {
    const char* path;
    const char* err;
  };
  for (const Case& c : {
           Case{"/ok", ""},
           Case{"/denied", "stage workdir: 403 Forbidden (AccessDenied)"},
           Case{"/moved", "stage workdir: 307 Temporary Redirect (TemporaryRedirect)"},
           Case{"/long", "stage workdir: 403 Forbidden"},
           Case{"/dtd", "stage workdir: 403 Forbidden"},
           Case{"/badcode", "stage workdir: 500 Internal Server Error"},
       }) {
    // Dropping earlier requests lets the count below speak for this case alone.
    srv.ClearRequests();
    Error err = uploadRunArchive(Context::Background(), *client, srv.URL() + c.path, archive, "tok");
    // A null Error means success and is compared as an empty string.
    EXPECT_EQ(err ? err.Message() : "", c.err) << c.path;
    const std::vector<logfake::RecordedRequest> seen = srv.Requests();
    // Exactly one request also proves that the 307 was not followed.
    ASSERT_EQ(seen.size(), 1u) << c.path;
    EXPECT_EQ(seen[0].method, "PUT");
    EXPECT_EQ(seen[0].body, "archive-bytes");
    EXPECT_EQ(seen[0].Header("Authorization"), "Bearer tok");
    // "archive-bytes" is 13 bytes long, the size fstat reports for the file.
    EXPECT_EQ(seen[0].Header("Content-Length"), "13");
  }
  // The server would accept this URL, so the error has to come from opening the file.
  Error missing = uploadRunArchive(Context::Background(), *client, srv.URL() + "/ok", dir / "nope", "tok");
  ASSERT_TRUE(missing);
  // Nothing is expected to listen on port 1, so the connection fails and there is no response to
  // read a status from.
  Error refused = uploadRunArchive(Context::Background(), *client, "http://127.0.0.1:1/x", archive, "tok");
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused.Message().starts_with("stage workdir: PUT ")) << refused.Message();
}

// Buckets by name, with scripted failures; records the calls.
class FakeBuckets : public RunBuckets {
 public:
  // Keyed by name alone; the parent shows up only in the recorded calls.
  std::map<std::string, storage::v1::Bucket> byName;
  Error getError;     // returned by every lookup when set
  Error createError;  // returned by Create when set
  // When false, Create still stores the bucket under "bucket-new" but returns an empty ID, which
  // forces the caller to read it back.
  bool createNamesID = true;
  std::vector<std::string> calls;
  std::vector<storage::v1::CreateBucketRequest> created;

  Result<storage::v1::Bucket> GetByName(const Context&, const std::string& parent, const std::string& name) override {
    calls.push_back("get " + parent + "/" + name);
    if (getError) return getError;
    auto it = byName.find(name);
    // The status code matters here, not the text: NotFound is what sends the callers on to
    // creation.
    if (it == byName.end()) return status::NewError(status::Code::NotFound, "bucket not found");
    return it->second;
  }
  Result<std::string> Create(const Context&, const storage::v1::CreateBucketRequest& req) override {
    calls.push_back("create " + req.metadata().parent_id() + "/" + req.metadata().name());
    created.push_back(req);
    // The request is already recorded at this point, but no bucket is stored, so a lookup after a
    // scripted failure still finds nothing.
    if (createError) return createError;
    storage::v1::Bucket b;
    b.mutable_metadata()->set_id("bucket-new");
    *b.mutable_spec() = req.spec();
    b.mutable_status()->set_domain_name("storage.eu.tarvix.cloud");
    // Keeps the spec exactly as requested, so stageRunArchive judges its own settings when it
    // looks the bucket up again.
    byName[req.metadata().name()] = b;
    return createNamesID ? std::string("bucket-new") : std::string();
  }
};

// Its ID differs from the "bucket-new" that Create stores, so a test can tell a found bucket from
// a created one.
storage::v1::Bucket suitableBucket() {
  storage::v1::Bucket b;
  b.mutable_metadata()->set_id("bucket-stage");
  b.mutable_spec()->set_versioning_policy(storage::v1::VersioningPolicy::DISABLED);
  *b.mutable_spec()->mutable_lifecycle_configuration()->add_rules() = goodRule();
  b.mutable_status()->set_domain_name(" storage.eu.tarvix.cloud ");
  return b;
}

TEST(StagingTest, ManagedOutputBucket) {
  const Context ctx = Context::Background();
  FakeBuckets buckets;
  // Neither the flag nor the profile gives a project, so no bucket name can be formed.
  auto none = ensureRunOutputBucket(ctx, buckets, "", "", true);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().Message(), "default parent id is not specified in the profile, use --parent-id flag");

  // The spaces and capitals still select the managed bucket, and the project's capitals become
  // lower case in the bucket name.
  auto dry = resolveRunOutput(ctx, buckets, " AUTO ", "Train", "", "project-e00ABC", false);
  ASSERT_FALSE(dry.ok());
  EXPECT_TRUE(dry.error().Message().starts_with(
      "managed output bucket \"tarvix-run-project-e00abc\" does not exist. This mode cannot create it. Use "
      "--no-output or --output with an existing bucket ID: "))
      << dry.error().Message();
  // Exit code 3 comes from the invalid-argument error around the lookup failure; a plain error
  // gives 1, as the staging test shows.
  EXPECT_EQ(clierrors::ExitCode(dry.error()), 3);
  EXPECT_TRUE(buckets.created.empty());

  auto first = resolveRunOutput(ctx, buckets, "", "Train", "", "project-e00ABC", true);
  ASSERT_TRUE(first.ok()) << first.error().Message();
  EXPECT_TRUE(first->Managed);
  EXPECT_EQ(first->Source, "bucket-new");
  EXPECT_TRUE(first->SourcePath.starts_with("runs/train/")) << first->SourcePath;
  // 27 is the 26 characters of the run ID and the closing slash.
  EXPECT_EQ(first->SourcePath.size(), std::string("runs/train/").size() + 27);
  EXPECT_EQ(first->Display, "tarvix-run-project-e00abc/" + first->SourcePath);
  ASSERT_EQ(buckets.created.size(), 1u);
  EXPECT_TRUE(buckets.created[0].has_spec());
  // The spec is present yet encodes to zero bytes: it is sent, but asks for nothing beyond the
  // defaults.
  EXPECT_EQ(buckets.created[0].spec().ByteSizeLong(), 0u);
  // The second run reuses it, under a path of its own.
  auto second = resolveRunOutput(ctx, buckets, "auto", "Train", "project-e00ABC", "", true);
  ASSERT_TRUE(second.ok());
  // The project now comes as the explicit argument, not from the profile, and still leads to the
  // same bucket.
  EXPECT_EQ(buckets.created.size(), 1u);
  EXPECT_NE(second->SourcePath, first->SourcePath);

  // An operation without an ID: the bucket is read back.
  FakeBuckets noID;
  noID.createNamesID = false;
  auto read = ensureRunOutputBucket(ctx, noID, "p", "", true);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->id, "bucket-new");
  // Other lookup failures come back as they are.
  FakeBuckets denied;
  denied.getError = status::NewError(status::Code::PermissionDenied, "no");
  auto failed = ensureRunOutputBucket(ctx, denied, "p", "", true);
  ASSERT_FALSE(failed.ok());
  // Equal to the scripted error, so no message was put around it.
  EXPECT_EQ(failed.error(), denied.getError);

  // Every lookup on this fake fails, so success shows that a manual value does not depend on one.
  // The job name is reduced to "train-run" and no run ID is added.
  auto manual = resolveRunOutput(ctx, denied, "my-bucket", "Train run!", "p", "", true);
  ASSERT_TRUE(manual.ok());
  EXPECT_EQ(manual->Display, "my-bucket/runs/train-run/");
}

TEST(StagingTest, StagingCreatesChecksAndUploads) {
  const Context ctx = Context::Background();
  fs::testing::TempDir dir;
  const std::string archive = dir / "code.tar.gz";
  std::ofstream(archive) << "archive-bytes";
  http::testing::CannedClient client;
  client.answer = http::Response{200, {}, ""};
  // Counts calls of the token function, to show which paths stop before they read the token.
  int tokenReads = 0;
  StagingRequest req;
  req.projectID = "project-e00ABC";
  req.archivePath = archive;
  req.platformDomain = "tarvix.cloud";
  req.token = [&](const Context&) -> Result<std::string> {
    ++tokenReads;
    return std::string("tok");
  };
  req.client = &client;

  // Dry run without a bucket: nothing is created.
  FakeBuckets buckets;
  req.validateOnly = true;
  auto dry = stageRunArchive(ctx, buckets, req);
  ASSERT_FALSE(dry.ok());
  EXPECT_TRUE(dry.error().Message().starts_with(
      "staging bucket \"tarvix-stage-project-e00abc\" is absent; dry-run cannot create it."));
  EXPECT_TRUE(buckets.created.empty());

  // A real run creates it with the expiry rule and uploads.
  req.validateOnly = false;
  // The dry run left the fake empty, so this goes through lookup, creation and a second lookup
  // before the upload.
  auto staged = stageRunArchive(ctx, buckets, req);
  ASSERT_TRUE(staged.ok()) << staged.error().Message();
  ASSERT_EQ(buckets.created.size(), 1u);
  const storage::v1::BucketSpec& spec = buckets.created[0].spec();
  EXPECT_EQ(spec.versioning_policy(), storage::v1::VersioningPolicy::DISABLED);
  ASSERT_EQ(spec.lifecycle_configuration().rules_size(), 1);
  // Checks the created rule with the same predicate that later decides whether the bucket may be
  // used.
  EXPECT_TRUE(expiresStagedArchives(spec.lifecycle_configuration().rules(0)));
  EXPECT_EQ(spec.lifecycle_configuration().rules(0).id(), "tarvix-run-expire-workdirs");
  EXPECT_EQ(staged->Source, "bucket-new");
  EXPECT_EQ(staged->ContainerPath, "/mnt/tarvix-workdir");
  EXPECT_EQ(staged->Mode, "ro");
  EXPECT_TRUE(staged->SourcePath.starts_with("workdirs/"));
  ASSERT_EQ(client.seen.size(), 1u);
  // The upload URL carries the bucket's name, while the mount's Source above is its ID.
  EXPECT_EQ(client.seen[0].url,
            "https://storage.eu.tarvix.cloud/tarvix-stage-project-e00abc/" + staged->SourcePath + "code.tar.gz");
  EXPECT_EQ(client.seen[0].headers.Get("Authorization"), "Bearer tok");
  EXPECT_TRUE(client.seen[0].noRedirects);

  // Dry run with a suitable bucket: the mount, no upload, no token.
  client.seen.clear();
  tokenReads = 0;
  FakeBuckets existing;
  existing.byName["tarvix-stage-project-e00abc"] = suitableBucket();
  req.validateOnly = true;
  auto mount = stageRunArchive(ctx, existing, req);
  ASSERT_TRUE(mount.ok());
  EXPECT_EQ(mount->Source, "bucket-stage");
  EXPECT_TRUE(client.seen.empty());
  EXPECT_EQ(tokenReads, 0);

  // A storage endpoint off the platform never sees the token.
  req.validateOnly = false;
  existing.byName["tarvix-stage-project-e00abc"].mutable_status()->set_domain_name("collector.example");
  auto away = stageRunArchive(ctx, existing, req);
  ASSERT_FALSE(away.ok());
  EXPECT_EQ(away.error().Message(), "staging bucket \"tarvix-stage-project-e00abc\" names storage endpoint "
                                    "\"collector.example\" outside tarvix.cloud");
  // Still zero since the dry run: the host is checked before the token function is called.
  EXPECT_EQ(tokenReads, 0);
  EXPECT_TRUE(client.seen.empty());
  // A domain of blanks is trimmed to nothing and counts as not yet assigned.
  existing.byName["tarvix-stage-project-e00abc"].mutable_status()->set_domain_name(" ");
  auto noHost = stageRunArchive(ctx, existing, req);
  ASSERT_FALSE(noHost.ok());
  EXPECT_EQ(noHost.error().Message(),
            "staging bucket \"tarvix-stage-project-e00abc\" has no storage endpoint yet; retry the run in a moment");

  // Unsuitable buckets are refused before anything is sent.
  existing.byName["tarvix-stage-project-e00abc"].mutable_spec()->set_versioning_policy(
      storage::v1::VersioningPolicy::ENABLED);
  // The domain is still blank from the block before, yet the error is about suitability, which
  // shows that this check comes before the host is looked at.
  auto versioned = stageRunArchive(ctx, existing, req);
  ASSERT_FALSE(versioned.ok());
  EXPECT_EQ(versioned.error().Message(), unsuitableStagingBucket("tarvix-stage-project-e00abc").Message());
  EXPECT_EQ(clierrors::ExitCode(versioned.error()), 1);

  // Another run created it meanwhile: the second lookup finds it.
  FakeBuckets raced;
  raced.createError = status::NewError(status::Code::AlreadyExists, "exists");
  auto lost = stageRunArchive(ctx, raced, req);
  // The fake holds no bucket even after AlreadyExists, so the run still fails. What counts is the
  // prefix: "look up" and not "create" shows that the conflict was passed over and a second lookup
  // made.
  ASSERT_FALSE(lost.ok());
  EXPECT_TRUE(lost.error().Message().starts_with("look up staging bucket \"tarvix-stage-project-e00abc\": "))
      << lost.error().Message();
  FakeBuckets failing;
  // A create error other than AlreadyExists ends the run at once.
  failing.createError = status::NewError(status::Code::PermissionDenied, "denied");
  auto refused = stageRunArchive(ctx, failing, req);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().Message().starts_with("create staging bucket \"tarvix-stage-project-e00abc\": "));
  // The added message must not hide the status code, which callers read from the error.
  EXPECT_EQ(status::CodeFromError(refused.error()), status::Code::PermissionDenied);
}

TEST(StagingTest, RunIDs) {
  auto a = newRunID();
  auto b = newRunID();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->size(), 26u);
  // With 130 random bits each, two equal IDs would point to a broken generator, not to chance.
  EXPECT_NE(*a, *b);
  EXPECT_EQ(a->find_first_not_of("abcdefghijklmnopqrstuvwxyz234567"), std::string::npos);
}

}  // namespace
}  // namespace tarvix::airun
