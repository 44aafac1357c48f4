#include "cli/custom/ai/run/staging.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/fs/testing_tempdir.h"
#include "base/http/curl_client.h"
#include "tarvix/storage/v1/bucket.pb.h"
#include "tarvix/storage/v1/lifecycle.pb.h"
#include "testing/logfake/loopback_server.h"

namespace tarvix::airun {
namespace {

using storage::v1::LifecycleRule;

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
  EXPECT_FALSE(stagingBucketSuitable(b));
  LifecycleRule weak = goodRule();
  weak.mutable_expiration()->set_days(7);
  *b.mutable_spec()->mutable_lifecycle_configuration()->add_rules() = weak;
  EXPECT_FALSE(stagingBucketSuitable(b));
  *b.mutable_spec()->mutable_lifecycle_configuration()->add_rules() = goodRule();
  EXPECT_TRUE(stagingBucketSuitable(b));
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
      if (status == 307) res.set_header("Location", "/ok");
      res.set_content(body, "application/xml");
    };
  };
  srv.server().Put("/ok", answer(200, ""));
  srv.server().Put("/denied", answer(403, "<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code></Error>"));
  srv.server().Put("/moved", answer(307, "<Error><Code>TemporaryRedirect</Code></Error>"));
  srv.server().Put("/long", answer(403, "<Error><Code>AccessDenied</Code>" + std::string(5000, ' ') + "</Error>"));
  srv.server().Put("/dtd", answer(403, "<!DOCTYPE Error [<!ENTITY c \"X\">]><Error><Code>&c;</Code></Error>"));
  srv.server().Put("/badcode", answer(500, "<Error><Code>has space</Code></Error>"));
  ASSERT_FALSE(srv.Start());
  fs::testing::TempDir dir;
  const std::string archive = dir / "code.tar.gz";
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
    srv.ClearRequests();
    Error err = uploadRunArchive(Context::Background(), *client, srv.URL() + c.path, archive, "tok");
    EXPECT_EQ(err ? err.Message() : "", c.err) << c.path;
    const std::vector<logfake::RecordedRequest> seen = srv.Requests();
    ASSERT_EQ(seen.size(), 1u) << c.path;
    EXPECT_EQ(seen[0].method, "PUT");
    EXPECT_EQ(seen[0].body, "archive-bytes");
    EXPECT_EQ(seen[0].Header("Authorization"), "Bearer tok");
    EXPECT_EQ(seen[0].Header("Content-Length"), "13");
  }
  Error missing = uploadRunArchive(Context::Background(), *client, srv.URL() + "/ok", dir / "nope", "tok");
  ASSERT_TRUE(missing);
  Error refused = uploadRunArchive(Context::Background(), *client, "http://127.0.0.1:1/x", archive, "tok");
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused.Message().starts_with("stage workdir: PUT ")) << refused.Message();
}

}  // namespace
}  // namespace tarvix::airun
