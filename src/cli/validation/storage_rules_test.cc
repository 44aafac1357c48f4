// The validator on the object-storage schema's own rules: file permissions,
// owner IDs, day and item bounds of lifecycle rules, the staleness floor of
// the metadata cache, character limits and the required oneofs of
// transfers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/validation/validator.h"
#include "tarvix/storage/v1/bucket.pb.h"
#include "tarvix/storage/v1/inventory.pb.h"
#include "tarvix/storage/v1/transfer.pb.h"
#include "tarvix/storage/v1alpha1/transfer.pb.h"

namespace tarvix::validation::storage_rules_test {
namespace {

namespace st = tarvix::storage::v1;
namespace alpha = tarvix::storage::v1alpha1;

// The empty string stands for "no violation"; the tables below either compare with it or call
// empty() on the report.
std::string Report(const google::protobuf::Message& m) {
  Error err = Validate(m);
  return err ? err.Message() : "";
}

TEST(ValidateStorage, FilesystemBucket) {
  struct Case {
    std::string name;
    // Cases receive the nested bucket type, but the whole BucketSpec is validated, so the
    // validator has to descend into it for a case to fail.
    std::function<void(st::BucketSpec::FilesystemBucketType&)> set;
    std::string wantPart;  // in the report; "" for valid
  };
  // Modes may be empty or have three or four octal digits; "8" fails on its digit and "12345" on
  // its length. For the owner ID, 65535 is the highest accepted value and 65536 is refused.
  const Case cases[] = {
      {"empty modes", [](auto&) {}, ""},
      {"three digits", [](auto& f) { f.set_file_mode("644"); }, ""},
      {"four digits", [](auto& f) { f.set_directory_mode("0755"); }, ""},
      {"five digits", [](auto& f) { f.set_file_mode("12345"); }, "must be valid file permissions [file_permissions]"},
      {"not octal", [](auto& f) { f.set_file_mode("8"); }, "must be valid file permissions [file_permissions]"},
      {"letters", [](auto& f) { f.set_directory_mode("rwx"); }, "must be valid file permissions [file_permissions]"},
      {"highest uid", [](auto& f) { f.set_uid(65535); }, ""},
      {"uid too high", [](auto& f) { f.set_uid(65536); }, "uid"},
      {"gid too high", [](auto& f) { f.set_gid(65536); }, "gid"},
      {"no filesystem", [](auto& f) { f.clear_filesystem_id(); }, "filesystem_id"},
  };
  for (const Case& c : cases) {
    st::BucketSpec spec;
    // Set before the case runs, so that the "no filesystem" case can take it away again.
    spec.mutable_filesystem_bucket()->set_filesystem_id("computefilesystem-e00fs");
    c.set(*spec.mutable_filesystem_bucket());
    const std::string report = Report(spec);
    if (c.wantPart.empty()) {
      EXPECT_EQ(report, "") << c.name;
    } else {
      EXPECT_NE(report.find(c.wantPart), std::string::npos) << c.name << ": " << report;
    }
  }
}

// Bounds that hold for the zero value of a plain field, and ones that hold
// only for the member or message that is set.
TEST(ValidateStorage, LifecycleAndCacheBounds) {
  struct Case {
    std::string name;
    std::function<void(st::BucketSpec&)> set;
    bool valid;
  };
  // Appends a rule with an ID and an enabled status, leaving the case to add the part under test.
  // The returned pointer belongs to the spec, and a case can still override what was set, as "rule
  // without status" does.
  auto rule = [](st::BucketSpec& s) {
    auto* r = s.mutable_lifecycle_configuration()->add_rules();
    r->set_id("r");
    r->set_status(st::LifecycleRule::ENABLED);
    return r;
  };
  // Presence decides whether the days bound applies. set_days(0) makes the field present and
  // fails, while an expiration with nothing in it passes. The noncurrent and abort messages fail
  // when left empty, so their zero days count as a value out of range. The accepted range for
  // expiration runs from 1 to 18250.
  const Case cases[] = {
      {"one day", [&](auto& s) { rule(s)->mutable_expiration()->set_days(1); }, true},
      {"fifty years", [&](auto& s) { rule(s)->mutable_expiration()->set_days(18250); }, true},
      {"zero days set", [&](auto& s) { rule(s)->mutable_expiration()->set_days(0); }, false},
      {"too many days", [&](auto& s) { rule(s)->mutable_expiration()->set_days(18251); }, false},
      {"a date needs no days", [&](auto& s) { rule(s)->mutable_expiration()->mutable_date()->set_seconds(1); }, true},
      {"empty expiration", [&](auto& s) { rule(s)->mutable_expiration(); }, true},
      {"noncurrent expiration without days", [&](auto& s) { rule(s)->mutable_noncurrent_version_expiration(); },
       false},
      {"abort without days", [&](auto& s) { rule(s)->mutable_abort_incomplete_multipart_upload(); }, false},
      {"rule without status", [&](auto& s) { rule(s)->set_status(st::LifecycleRule::STATUS_UNSPECIFIED); }, false},
      {"five seconds stale", [](auto& s) {
         // Exactly at the floor, which is therefore inclusive.
         s.mutable_read_optimized()->mutable_metadata_cache()->mutable_max_stale_duration()->set_seconds(5);
       }, true},
      {"under five seconds stale", [](auto& s) {
         auto* d = s.mutable_read_optimized()->mutable_metadata_cache()->mutable_max_stale_duration();
         // Together with the nanos this makes 4.999 seconds, one millisecond short of the floor,
         // so a check that rounded up to whole seconds would miss it.
         d->set_seconds(4);
         d->set_nanos(999000000);
       }, false},
      {"cache path of 513", [](auto& s) {
         s.mutable_read_optimized()->mutable_metadata_cache()->add_rules()->set_path(std::string(513, 'p'));
       }, false},
      {"eleven access conditions", [](auto& s) {
         for (int i = 0; i < 11; ++i) {
           // Each condition gets a type, so the failure does not hang on an unspecified one and
           // the count of eleven is what is tested.
           s.mutable_last_access()->add_conditions()->set_type(st::LastAccessConfiguration::Condition::INCLUDE);
         }
       }, false},
      {"user agent of 201", [](auto& s) {
         auto* c = s.mutable_last_access()->add_conditions();
         // The type is given for the same reason, leaving the 201-character agent as the point of
         // the case.
         c->set_type(st::LastAccessConfiguration::Condition::EXCLUDE);
         c->add_user_agents(std::string(201, 'u'));
       }, false},
      {"CORS rule without origins", [](auto& s) { s.mutable_cors()->add_rules()->add_allowed_methods("GET"); }, false},
  };
  for (const Case& c : cases) {
    // Starts empty: the passing cases show that a bucket with nothing but the part under test set
    // is valid.
    st::BucketSpec spec;
    c.set(spec);
    EXPECT_EQ(Report(spec).empty(), c.valid) << c.name << ": " << Report(spec);
  }
}

TEST(ValidateStorage, InventorySpec) {
  // One spec is changed step by step, so the order of the checks matters. It starts out valid with
  // a prefix of 256 characters, the longest accepted.
  st::InventorySpec spec;
  spec.set_destination_bucket_id("storagebucket-e00b");
  spec.set_output_format(st::InventorySpec::CSV_GZIP);
  spec.set_schedule(st::InventorySpec::DAILY);
  spec.set_destination_prefix(std::string(256, 'p'));
  EXPECT_EQ(Report(spec), "");
  spec.set_destination_prefix(std::string(257, 'p'));
  EXPECT_NE(Report(spec), "");
  // Removes the overlong prefix before the next check, so its violation no longer appears in the
  // report.
  spec.clear_destination_prefix();
  spec.set_schedule(st::InventorySpec::SCHEDULE_UNSPECIFIED);
  EXPECT_NE(Report(spec).find("schedule"), std::string::npos) << Report(spec);
}

// Limits count characters, not bytes; every oneof of a transfer needs a
// member, and a destination of the cloud's own storage needs a key.
TEST(ValidateStorage, TransferSpec) {
  // Builds a transfer in which each required choice is made, so that a case can undo one of them.
  auto valid = [] {
    st::TransferSpec s;
    auto* src = s.mutable_source()->mutable_tarvix();
    src->set_region("eu-north1");
    src->set_bucket_name("src");
    // Touching an empty message member is enough to select it; mutable_infinite() below works the
    // same way for the stop condition.
    src->mutable_anonymous();
    auto* dst = s.mutable_destination()->mutable_tarvix();
    dst->set_region("eu-north1");
    dst->set_bucket_name("dst");
    // The key has an ID but no secret, and still passes in this version of the schema. The alpha
    // test below expects both parts.
    dst->mutable_access_key()->set_access_key_id("AKID");
    s.mutable_infinite();
    s.set_overwrite_strategy(st::TransferSpec::NEVER);
    return s;
  };
  std::string multibyte;
  // Gives 100 characters in 200 bytes. This name passes while 101 plain letters fail, so a limit
  // counted in bytes would refuse it.
  for (int i = 0; i < 100; ++i) multibyte += "\xc3\xa9";  // é, two bytes each
  struct Case {
    std::string name;
    std::function<void(st::TransferSpec&)> set;
    bool valid;
  };
  // The "zero threshold" case creates the message but leaves its number at 0, which is refused. An
  // interval created the same way is a present duration of 0 and is accepted, while -1 second is
  // not.
  const Case cases[] = {
      {"as built", [](auto&) {}, true},
      {"100 multi-byte characters", [&](auto& s) { s.mutable_source()->mutable_tarvix()->set_bucket_name(multibyte); },
       true},
      {"101 characters", [](auto& s) { s.mutable_source()->mutable_tarvix()->set_bucket_name(std::string(101, 'b')); },
       false},
      {"region of 51", [](auto& s) { s.mutable_source()->mutable_tarvix()->set_region(std::string(51, 'r')); }, false},
      {"no stop condition", [](auto& s) { s.clear_infinite(); }, false},
      {"zero threshold", [](auto& s) { s.mutable_after_n_empty_iterations(); }, false},
      {"no strategy", [](auto& s) { s.set_overwrite_strategy(st::TransferSpec::OVERWRITE_STRATEGY_UNSPECIFIED); },
       false},
      {"negative interval", [](auto& s) { s.mutable_inter_iteration_interval()->set_seconds(-1); }, false},
      {"zero interval", [](auto& s) { s.mutable_inter_iteration_interval(); }, true},
      {"destination without a key", [](auto& s) { s.mutable_destination()->mutable_tarvix()->clear_access_key(); },
       false},
      {"source without a provider", [](auto& s) { s.mutable_source()->clear_tarvix(); }, false},
      {"empty secret", [](auto& s) {
         // An explicitly empty secret is treated like the baseline, which does not set one.
         s.mutable_destination()->mutable_tarvix()->mutable_access_key()->set_secret_access_key("");
       }, true},
  };
  for (const Case& c : cases) {
    st::TransferSpec spec = valid();
    c.set(spec);
    EXPECT_EQ(Report(spec).empty(), c.valid) << c.name << ": " << Report(spec);
  }
}

TEST(ValidateStorage, AlphaTransferCredentials) {
  // Validates the nested message directly as the root. The same object is filled in step by step,
  // so each check builds on the state left by the one before.
  alpha::TransferSpec::DestinationBucket dst;
  dst.set_bucket_name("d");
  EXPECT_EQ(Report(dst), "") << "endpoint and region are optional, credentials too";
  // Creates empty credentials. Absent credentials passed just above, but once the message is
  // present it has to name a kind.
  dst.mutable_credentials();
  EXPECT_NE(Report(dst), "") << "credentials given name one kind";
  dst.mutable_credentials()->mutable_access_key()->set_access_key_id("AKID");
  EXPECT_NE(Report(dst), "") << "both parts of a key are required";
  // Completes the key; the ID from the earlier step is still set, so the pair is now whole and the
  // report becomes empty.
  dst.mutable_credentials()->mutable_access_key()->set_secret_access_key("s");
  EXPECT_EQ(Report(dst), "");
}

}  // namespace
}  // namespace tarvix::validation::storage_rules_test
