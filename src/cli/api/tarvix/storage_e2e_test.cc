// End-to-end tests of the object-storage commands: the real binary against
// the fake cloud, with what the fake received checked in its journal.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::storage_e2e {
namespace {

using nlohmann::json;

// The service paths end in a slash so that a method name completes them: kBucket + "Get" is the
// full path under which the fake journals calls and takes answers and faults.
const std::string kBucket = "/tarvix.storage.v1.BucketService/";
const std::string kInventory = "/tarvix.storage.v1.InventoryService/";
const std::string kTransfer = "/tarvix.storage.v1.TransferService/";
const std::string kAlphaTransfer = "/tarvix.storage.v1alpha1.TransferService/";
// Request metadata key, looked up in a journaled call; an empty value there means that the call
// did not ask for fresh results.
const std::string kFreshness = "x-list-aggregated-latest-operations";
// Compared with a newline added and at the very start of standard error, so wording and position
// both count.
const std::string kAlphaWarning =
    "Warning: command transfer is deprecated and will be removed on 2026-06-01. Please use the 'storage transfer' "
    "command instead. All existing transfers remain accessible through the new command.";

// Puts resources straight into the fake, without running a create command, and returns their IDs.
// This leaves the journal empty, which tests rely on when they expect no calls after a refused
// command.
class StorageE2E : public GeneratedE2E {
 protected:
  // The name is pasted into the JSON text unescaped, so it must hold no quotes or backslashes.
  std::string addBucket(const std::string& name) {
    return add("tarvix.storage.v1.Bucket", R"({"metadata":{"parent_id":")" + std::string(kE2EProject) +
                                               R"(","name":")" + name + R"(","labels":{"a":"1"}},"spec":{}})");
  }
  // The type is the full message name, and the spec is the text of a whole JSON object, braces
  // included.
  std::string addTransfer(const std::string& type, const std::string& spec) {
    return add(type, R"({"metadata":{"parent_id":")" + std::string(kE2EProject) + R"(","name":"t1"},"spec":)" +
                         spec + "}");
  }
};

// The area holds the v1 services, lifted, and the v1alpha1 group; the path
// through v1 stays an alias; the hidden aggregated listings ask for fresh
// results.
TEST_F(StorageE2E, TreeAliasesAndAggregatedListings) {
  auto help = run({"storage", "--help"});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  for (const char* group : {"bucket", "inventory", "transfer", "v1alpha1"}) {
    EXPECT_TRUE(contains(help.out, group)) << group << " missing from:\n" << help.out;
  }
  const std::string id = addBucket("b1");
  auto lifted = run({"storage", "bucket", "get", id, "--format", "json"});
  auto throughV1 = run({"storage", "v1", "bucket", "get", id, "--format", "json"});
  ASSERT_EQ(lifted.exitCode, 0) << lifted.err;
  ASSERT_EQ(throughV1.exitCode, 0) << throughV1.err;
  // Equal output from both paths shows that the one through v1 reaches the same command.
  EXPECT_EQ(throughV1.out, lifted.out);

  auto buckets = run({"storage", "bucket", "--help"});
  // The aggregated listings are missing from the help, yet the cases below run them: they are
  // hidden, not removed.
  EXPECT_FALSE(contains(buckets.out, "list-aggregated")) << buckets.out;
  EXPECT_FALSE(contains(buckets.out, "list-with-filter-aggregated")) << buckets.out;
  struct Case {
    std::vector<std::string> args;
    std::string method;
  };
  const Case cases[] = {
      {{"storage", "bucket", "list-aggregated"}, kBucket + "ListAggregated"},
      {{"storage", "bucket", "list-with-filter-aggregated"}, kBucket + "ListWithFilterAggregated"},
      {{"storage", "transfer", "list-aggregated"}, kTransfer + "ListAggregated"},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    ASSERT_EQ(r.exitCode, 0) << joined(c.args) << ": " << r.err;
    auto calls = cloud_->CallsTo(c.method);
    // The journal is not cleared between cases, but each case has a method of its own, so exactly
    // one call is expected.
    ASSERT_EQ(calls.size(), 1u) << joined(c.args);
    EXPECT_FALSE(calls[0].Value(kFreshness).empty()) << joined(c.args);
  }
  // A later page is not asked to be fresh.
  run({"storage", "bucket", "list-aggregated", "--page-token", "p2"});
  // The loop's first-page call to the same method is still in the journal, so the last one is the
  // call to look at.
  EXPECT_TRUE(cloud_->CallsTo(kBucket + "ListAggregated").back().Value(kFreshness).empty());
}

// A create sends the flags given and nothing else: untouched messages stay
// absent, and the filesystem member is set by any one of its flags.
TEST_F(StorageE2E, BucketCreateSendsExactlyTheFlagsGiven) {
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string spec;  // the spec sent, JSON; "null" for none
  };
  // Enum values are typed in any case and sent in upper case: "enabled" becomes "ENABLED", also
  // inside a JSON flag. Protobuf JSON writes 64-bit integers as strings, hence "268435456000" in
  // quotes, while the 32-bit uid is the plain number 1000. An empty CORS list still sends the cors
  // message, empty.
  const Case cases[] = {
      {"name only", {}, "null"},
      {"scalars and enums",
       {"--versioning-policy", "enabled", "--max-size-bytes", "268435456000", "--default-storage-class", "INTELLIGENT",
        "--object-audit-logging", "mutate_only", "--force-storage-class"},
       R"({"versioning_policy":"ENABLED","max_size_bytes":"268435456000","default_storage_class":"INTELLIGENT",
           "force_storage_class":true,"object_audit_logging":"MUTATE_ONLY"})"},
      {"duration and cache rules",
       {"--read-optimized-metadata-cache-max-stale-duration", "10s", "--read-optimized-metadata-cache-rules",
        R"([{"path":"cached/*.lancedb"}])"},
       R"({"read_optimized":{"metadata_cache":{"max_stale_duration":"10s","rules":[{"path":"cached/*.lancedb"}]}}})"},
      {"lifecycle rules only",
       {"--lifecycle-configuration-rules", R"([{"id":"r1","status":"enabled","expiration":{"days":90}}])"},
       R"({"lifecycle_configuration":{"rules":[{"id":"r1","status":"ENABLED","expiration":{"days":90}}]}})"},
      {"empty CORS list", {"--cors-rules", "[]"}, R"({"cors":{}})"},
      {"one filesystem flag", {"--filesystem-bucket-uid", "1000"}, R"({"filesystem_bucket":{"uid":1000}})"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    // The distance from the array's start is the case's index, so the buckets are named b-0, b-1
    // and so on and do not clash. This needs c to be a reference into the array, not a copy.
    auto r = run(concat({"storage", "bucket", "create", "--name", "b-" + std::to_string(&c - cases), "--async"},
                        c.flags));
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    json sent = lastRequest(kBucket + "Create");
    // The whole spec is compared, so an extra field fails too. In the "name only" case the missing
    // spec reads as null, and an empty object sent in its place would not match.
    EXPECT_EQ(sent["spec"], json::parse(c.spec)) << c.name << ": " << sent.dump();
    EXPECT_EQ(sent["metadata"]["parent_id"], kE2EProject) << c.name << ": the client fills the parent";
  }
}

// A zero or an empty list looks the same as an unset field in the message, so an update has to
// name such fields in its reset mask. Here --max-size-bytes 0 leaves nothing in the spec and shows
// up in the mask alone, while the emptied CORS list leaves an empty cors message and its path in
// the mask.
TEST_F(StorageE2E, BucketUpdateResetsWithEmptyLists) {
  const std::string id = addBucket("b2");
  auto r = run({"storage", "bucket", "update", id, "--cors-rules", "[]", "--max-size-bytes", "0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json sent = lastRequest(kBucket + "Update");
  EXPECT_EQ(sent["spec"], json::parse(R"({"cors":{}})")) << sent.dump();
  const std::string mask = lastResetMask(kBucket + "Update");
  EXPECT_TRUE(contains(mask, "cors.rules") && contains(mask, "max_size_bytes")) << mask;
}

// Delete and purge print their operation and read nothing back; undelete
// shows the bucket.
TEST_F(StorageE2E, BucketDeletePurgeUndelete) {
  const std::string id = addBucket("b3");
  // The delay and the point in time are alternatives of one oneof, so giving both is a usage
  // error.
  auto both = run({"storage", "bucket", "delete", id, "--ttl", "1h", "--purge-at", "2030-01-01T00:00:00Z"});
  EXPECT_EQ(both.exitCode, 2) << both.err;
  EXPECT_TRUE(contains(both.err, "only one field from oneOf can be set")) << both.err;
  EXPECT_TRUE(cloud_->Calls().empty()) << "a refused delete calls nothing";

  json deleted = runJSON({"storage", "bucket", "delete", id, "--ttl", "1h"});
  // Protobuf JSON writes a duration in seconds, so 1h arrives as 3600s.
  EXPECT_EQ(lastRequest(kBucket + "Delete"), json::parse(R"({"id":")" + id + R"(","ttl":"3600s"})"));
  // The resource_id field belongs to an operation, so finding the bucket's ID there shows that the
  // operation was printed and not the bucket.
  EXPECT_EQ(deleted["resource_id"], id) << deleted.dump();

  const std::string other = addBucket("b4");
  json purged = runJSON({"storage", "bucket", "purge", other});
  EXPECT_EQ(purged["resource_id"], other) << purged.dump();
  // The journal has not been cleared since the test began, so this covers the delete as well as
  // the purge. It must come before the undelete, which does read its bucket.
  EXPECT_TRUE(cloud_->CallsTo(kBucket + "Get").empty()) << "an ended bucket is not read again";

  const std::string third = addBucket("b5");
  json restored = runJSON({"storage", "bucket", "undelete", third});
  EXPECT_EQ(restored["metadata"]["id"], third) << restored.dump();
  EXPECT_EQ(cloud_->CallsTo(kBucket + "Get").size(), 1u);

  // Purge's --async promises the operation alone, as delete's does.
  auto async = run({"storage", "bucket", "purge", "--help"}, "", {{"TARVIX_OLD_HELP", "1"}});
  // The line break right after "complete." is part of the match: the sentence must end there, with
  // no promise of a resource to follow.
  EXPECT_TRUE(contains(async.out, "waits for the operation to complete.\n")) << async.out;
}

// Waiting for a bucket's operation again reads the bucket back: a deleted
// bucket stays, scheduled for deletion, until it is purged, and is shown.
// Where the service no longer has it, a delete's or a purge's operation is
// the outcome; after any other operation, or on any other failure, the read
// is an extra call that failed.
TEST_F(StorageE2E, OperationWaitReadsTheBucketBack) {
  // What the wait's read of the bucket meets: a bucket stored again with its deletion status,
  // nothing at all, or a set error code.
  enum class Left { kScheduled, kGone, kFault };
  struct Case {
    std::string name;
    std::string verb;  // the command that starts the operation
    Left left;
    grpc::StatusCode fault = grpc::StatusCode::OK;  // of the read, for kFault
    int exitCode = 0;
    // With exit code 0 and this false, the finished operation is expected on standard output.
    bool printsBucket = false;
  };
  // The same NOT_FOUND is success after a purge, where a missing bucket is the result wanted, but
  // exit code 53 after an undelete, where the bucket should exist. A delete does not excuse every
  // failure either: PERMISSION_DENIED ends in 55.
  const Case cases[] = {
      {"a deleted bucket scheduled for deletion", "delete", Left::kScheduled, grpc::StatusCode::OK, 0, true},
      {"a deleted bucket the service no longer has", "delete", Left::kGone},
      {"a purged bucket", "purge", Left::kFault, grpc::StatusCode::NOT_FOUND},
      {"an undeleted bucket gone since", "undelete", Left::kFault, grpc::StatusCode::NOT_FOUND, 53},
      {"a deleted bucket that may not be read", "delete", Left::kFault, grpc::StatusCode::PERMISSION_DENIED, 55},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "w" + std::to_string(++n);
    const std::string id = addBucket(name);
    auto started = run({"storage", "bucket", c.verb, id, "--async"});
    ASSERT_EQ(started.exitCode, 0) << started.err;
    // With --async the operation's ID is the first line of the output; if there is no line break,
    // the whole output is taken.
    const std::string op = started.out.substr(0, started.out.find('\n'));
    if (c.left == Left::kScheduled) {
      // Stores the bucket under its former ID again, now with the status of one that awaits its
      // purge, so that the read finds it.
      add("tarvix.storage.v1.Bucket", R"({"metadata":{"id":")" + id + R"(","parent_id":")" +
                                          std::string(kE2EProject) + R"(","name":")" + name +
                                          R"("},"status":{"state":"SCHEDULED_FOR_DELETION",)"
                                          R"("purge_at":"2030-01-01T00:00:00Z"}})");
    }
    // The fault is set after the command that starts the operation has run, so it affects the wait
    // alone, and it is cleared right after the wait so that it cannot reach the next case.
    if (c.left == Left::kFault) cloud_->InjectFault(kBucket + "Get", {.code = c.fault, .message = "no bucket"});
    cloud_->ClearJournal();
    auto waited = run({"storage", "bucket", "operation", "wait", op, "--format", "json"});
    cloud_->ClearFaults();
    EXPECT_EQ(waited.exitCode, c.exitCode) << waited.err;
    std::vector<std::string> calls;
    for (const auto& call : cloud_->Calls()) calls.push_back(call.method);
    // The full list fixes order and number: one look at the operation, then one read of the
    // bucket, with no retry even when the read fails.
    EXPECT_EQ(calls, (std::vector<std::string>{"/tarvix.common.v1.OperationService/Get", kBucket + "Get"}));
    if (c.exitCode != 0) {
      // A failed read prints nothing to standard output, neither the bucket nor the operation.
      EXPECT_EQ(waited.out, "");
      continue;
    }
    json printed = json::parse(waited.out, nullptr, false);
    if (c.printsBucket) {
      EXPECT_EQ(printed["metadata"]["id"], id) << waited.out;
      EXPECT_EQ(printed["status"]["state"], "SCHEDULED_FOR_DELETION") << waited.out;
      EXPECT_EQ(printed["status"]["purge_at"], "2030-01-01T00:00:00Z") << waited.out;
    } else {
      // No bucket to show: the output is the operation itself, with its own ID and the bucket's ID
      // as resource_id.
      EXPECT_EQ(printed["id"], op) << waited.out;
      EXPECT_EQ(printed["resource_id"], id) << waited.out;
    }
  }
}

TEST_F(StorageE2E, BucketListWithFilterIsOneCall) {
  // The answer promises a further page. The single call below shows that the command does not
  // follow it, and the token must be printed so that the caller can.
  answer(kBucket + "ListWithFilter", R"({"next_page_token":"p2"})");
  auto r = run({"storage", "bucket", "list-with-filter", "--parent-id", kE2EProject, "--filters-bucket-type",
                "REGULAR", "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(cloud_->CallsTo(kBucket + "ListWithFilter").size(), 1u);
  EXPECT_EQ(lastRequest(kBucket + "ListWithFilter")["filters"], json::parse(R"({"bucket_type":"REGULAR"})"));
  EXPECT_TRUE(contains(r.out, "p2")) << r.out;
  // The command does not take --all, so asking for every page is a usage error.
  EXPECT_EQ(run({"storage", "bucket", "list-with-filter", "--all"}).exitCode, 2);
}

// --page-size reads the integer syntax of every flag: a leading 0 is octal,
// as 0o is. A request document is no flag: its numbers keep their own syntax.
TEST_F(StorageE2E, PageSizeTakesTheFlagIntegerSyntax) {
  struct Case {
    std::vector<std::string> args;  // after "storage bucket list --parent-id <project>"
    std::string document;           // on standard input, with "-" among the args
    std::string sent;               // page_size as sent; empty when nothing is
    std::string err;                // the parse error
  };
  // The prefix chooses the base: 010 and 0o10 are 8, 0x10 is 16 and 0b11 is 3. One underscore
  // between digits is skipped, two in a row are a syntax error, and 08 fails because 8 is no octal
  // digit. 9223372036854775808 is one above the largest signed 64-bit value, so it is well formed
  // but out of range. In the document 010 stays 10.
  const Case cases[] = {
      {{"--page-size", "10"}, "", "10", ""},
      {{"--page-size", "010"}, "", "8", ""},
      {{"--page-size", "0o10"}, "", "8", ""},
      {{"--page-size", "0x10"}, "", "16", ""},
      {{"--page-size", "0b11"}, "", "3", ""},
      {{"--page-size", "1_000"}, "", "1000", ""},
      {{"--page-size", "08"}, "", "", "invalid argument \"08\" for \"--page-size\" flag: invalid syntax"},
      {{"--page-size", "1__0"}, "", "", "invalid argument \"1__0\" for \"--page-size\" flag: invalid syntax"},
      {{"--page-size", "9223372036854775808"}, "", "",
       "invalid argument \"9223372036854775808\" for \"--page-size\" flag: value out of range"},
      {{"-"}, "page_size: 010\n", "10", ""},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(concat({"storage", "bucket", "list", "--parent-id", kE2EProject}, c.args), c.document);
    const std::string name = joined(c.args);
    if (!c.err.empty()) {
      EXPECT_EQ(r.exitCode, 2) << name << ": " << r.err;
      EXPECT_TRUE(contains(r.err, c.err)) << name << ": " << r.err;
      // A value that does not parse is refused before any call.
      EXPECT_TRUE(cloud_->Calls().empty()) << name;
      continue;
    }
    ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
    // page_size is a 64-bit field, which protobuf JSON writes as a string, so the expected values
    // are strings too.
    EXPECT_EQ(lastRequest(kBucket + "List")["page_size"], c.sent) << name;
  }
}

// A required enum refuses its zero value on create; an update may name it
// to reset the field.
TEST_F(StorageE2E, InventoryEnumsAndFlags) {
  const std::string bucket = addBucket("src");
  // The flags shared by the create runs; each run appends its own. The one bucket serves as both
  // the parent and the destination.
  const std::vector<std::string> create = {"storage", "inventory", "create", "--parent-id", bucket, "--name", "inv",
                                           "--destination-bucket-id", bucket, "--async"};
  auto zero = run(concat(create, {"--output-format", "output_format_unspecified", "--schedule", "daily"}));
  EXPECT_EQ(zero.exitCode, 2) << zero.err;
  // The error lists the accepted values, and the zero value is not among them.
  EXPECT_TRUE(contains(zero.err, "csv_gzip|parquet_snappy")) << zero.err;
  // The inventory table suppresses the region flag for Create and GetByName, so the parser rejects
  // it here and in the last check of this test.
  EXPECT_EQ(run(concat(create, {"--region", "eu-north1"})).exitCode, 2) << "no --region";

  auto made = run(concat(create, {"--output-format", "csv_gzip", "--schedule", "weekly", "--optional-fields",
                                  "last_access,tags"}));
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // The comma-separated list becomes an array, and each value is sent under its upper-case enum
  // name.
  EXPECT_EQ(lastRequest(kInventory + "Create")["spec"],
            json::parse(R"({"destination_bucket_id":")" + bucket +
                        R"(","output_format":"CSV_GZIP","optional_fields":["LAST_ACCESS","TAGS"],"schedule":"WEEKLY"})"));

  const std::string inventory = add("tarvix.storage.v1.Inventory", R"({"metadata":{"parent_id":")" + bucket +
                                    R"(","name":"inv2"},"spec":{"schedule":"DAILY"}})");
  auto update = run({"storage", "inventory", "update", inventory, "--schedule", "schedule_unspecified", "--async"});
  ASSERT_EQ(update.exitCode, 0) << update.err;
  // The zero value cannot be told from an unset field in the request's spec, so the reset is
  // carried by the mask.
  EXPECT_TRUE(contains(lastResetMask(kInventory + "Update"), "spec.schedule")) << lastResetMask(kInventory + "Update");
  EXPECT_EQ(run({"storage", "inventory", "get-by-name", "--name", "inv", "--region", "x"}).exitCode, 2);
}

// The stop condition and the providers are oneofs checked before the call;
// a switch given false still counts.
TEST_F(StorageE2E, TransferCreateOneofsAndSwitches) {
  // A complete create except for the stop condition. Its source flags already choose the tarvix
  // provider, so adding any flag of another source provider makes a conflict.
  const std::vector<std::string> base = {"storage", "transfer", "create", "--name", "t", "--overwrite-strategy",
                                         "never", "--source-tarvix-region", "eu-north1", "--source-tarvix-bucket-name",
                                         "src", "--source-tarvix-anonymous", "--destination-tarvix-region", "eu-north1",
                                         "--destination-tarvix-bucket-name", "dst", "--async"};
  // Giving --infinite=false chooses that member just as --infinite does, so it clashes with
  // --after-one-iteration.
  auto conflict = run(concat(base, {"--after-one-iteration", "--infinite=false"}));
  EXPECT_EQ(conflict.exitCode, 2) << conflict.err;
  EXPECT_TRUE(contains(conflict.err, "only one field from oneOf can be set")) << conflict.err;
  auto providers = run(concat(base, {"--infinite", "--source-s3-compatible-region", "us-east-1"}));
  EXPECT_EQ(providers.exitCode, 2) << providers.err;
  // Checked after both refusals, so neither of them reached the service.
  EXPECT_TRUE(cloud_->Calls().empty());

  auto infinite = run(concat(base, {"--infinite"}));
  ASSERT_EQ(infinite.exitCode, 0) << infinite.err;
  json spec = lastRequest(kTransfer + "Create")["spec"];
  // The stop condition is an empty message whose presence is the choice, so the switch sends {}
  // and not true. The anonymous switch below works the same way.
  EXPECT_EQ(spec["infinite"], json::object()) << spec.dump();
  EXPECT_FALSE(spec.contains("after_one_iteration")) << spec.dump();
  EXPECT_EQ(spec["source"], json::parse(R"({"tarvix":{"region":"eu-north1","bucket_name":"src","anonymous":{}}})"));

  auto always = run(concat(base, {"--infinite", "--overwrite-strategy", "always"}));
  EXPECT_EQ(always.exitCode, 2) << always.err;
  // This repeats a flag already in the shared list, with a value that the v1 enum lacks; the error
  // names those it has. The v1alpha1 command still takes "always".
  EXPECT_TRUE(contains(always.err, "never|if_newer")) << always.err;
}

// The older "s-3" spelling reaches the flag where the command has it, is
// never shown, and is unknown where the flag is not.
TEST_F(StorageE2E, TransferDigitAliases) {
  auto created = run({"storage", "transfer", "create", "--name", "t", "--overwrite-strategy", "if_newer", "--infinite",
                      "--source-s-3-compatible-endpoint", "https://s3.example.com", "--source-s-3-compatible-region",
                      "r1", "--source-s-3-compatible-bucket-name", "src", "--source-s-3-compatible-anonymous",
                      "--destination-tarvix-region", "eu-north1", "--destination-tarvix-bucket-name", "dst",
                      "--destination-tarvix-access-key-access-key-id", "AKID", "--async"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  // The old spelling affects the flag name alone; the request uses the field's real name,
  // s3_compatible.
  EXPECT_EQ(lastRequest(kTransfer + "Create")["spec"]["source"],
            json::parse(R"({"s3_compatible":{"endpoint":"https://s3.example.com","region":"r1","bucket_name":"src",
                            "anonymous":{}}})"));

  // The update command has no such flag, so parsing fails first and the transfer named need not
  // exist.
  auto unknown = run({"storage", "transfer", "update", "storagetransfer-e00t", "--source-s-3-compatible-bucket-name",
                      "x"});
  EXPECT_EQ(unknown.exitCode, 2) << unknown.err;
  EXPECT_TRUE(contains(unknown.err, "unknown flag")) << unknown.err;
  const std::string id = addTransfer("tarvix.storage.v1.Transfer", R"({"infinite":{}})");
  auto update = run({"storage", "transfer", "update", id, "--source-s-3-compatible-anonymous", "--async"});
  ASSERT_EQ(update.exitCode, 0) << update.err;
  // An update sends just the member that was set, so the stored stop condition is not repeated in
  // the request.
  EXPECT_EQ(lastRequest(kTransfer + "Update")["spec"]["source"], json::parse(R"({"s3_compatible":{"anonymous":{}}})"));

  for (const char* cmd : {"create", "update"}) {
    auto help = run({"storage", "transfer", cmd, "--help"});
    EXPECT_TRUE(contains(help.out, "source-s3-compatible")) << help.out;
    // The text "s-3" does not occur in "source-s3-compatible", so a match could come from the old
    // spelling alone.
    EXPECT_FALSE(contains(help.out, "s-3")) << help.out;
  }
}

TEST_F(StorageE2E, TransferIterationHistoryIsOneCall) {
  // The canned answer names a next page, and the call count below shows that the command leaves it
  // to the caller.
  answer(kTransfer + "GetIterationHistory", R"({"iterations":[{"sequence_number":"3"}],"next_page_token":"p2"})");
  json history = runJSON({"storage", "transfer", "get-iteration-history", "--transfer-id", "storagetransfer-e00t"});
  EXPECT_EQ(history["iterations"][0]["sequence_number"], "3") << history.dump();
  EXPECT_EQ(cloud_->CallsTo(kTransfer + "GetIterationHistory").size(), 1u);
  EXPECT_EQ(lastRequest(kTransfer + "GetIterationHistory"), json::parse(R"({"transfer_id":"storagetransfer-e00t"})"));
}

// Every command below the deprecated group warns first; nothing above it
// does, and its help carries the notice.
TEST_F(StorageE2E, V1Alpha1TransferIsDeprecated) {
  struct Case {
    std::vector<std::string> args;
    bool warns;
  };
  // Naming a group without a command exits with 0 and gives no warning, even for the deprecated
  // group itself; running a command below it does warn.
  const Case cases[] = {
      {{"storage", "v1alpha1", "transfer", "list"}, true},
      {{"storage", "v1alpha1", "transfer"}, false},
      {{"storage", "v1alpha1"}, false},
      {{"storage", "transfer", "list"}, false},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    ASSERT_EQ(r.exitCode, 0) << joined(c.args) << ": " << r.err;
    if (c.warns) {
      // Searching backwards from position 0 can match at the very start or not at all, so this
      // tests for a prefix.
      EXPECT_EQ(r.err.rfind(kAlphaWarning + "\n", 0), 0u) << joined(c.args) << ": " << r.err;
    } else {
      EXPECT_FALSE(contains(r.err, "deprecated")) << joined(c.args) << ": " << r.err;
    }
  }
  // The group's help carries the notice (wrapped to the terminal).
  auto help = run({"storage", "v1alpha1", "transfer", "--help"});
  std::string words;
  std::istringstream in(help.out);
  // Joins the words with single spaces, so the phrase is found wherever the help was wrapped or
  // indented.
  for (std::string w; in >> w;) words += (words.empty() ? "" : " ") + w;
  EXPECT_TRUE(contains(words,
                       "will be removed on 2026-06-01. Please use the 'storage transfer' command instead. All existing "
                       "transfers remain accessible through the new command."))
      << help.out;

  // The older API takes the strategy the newer one dropped.
  auto always = run({"storage", "v1alpha1", "transfer", "create", "--name", "t", "--overwrite-strategy", "always",
                     "--infinite", "--source-endpoint", "https://s3.example.com", "--source-bucket-name", "s",
                     "--source-region", "r", "--destination-bucket-name", "d", "--async"});
  ASSERT_EQ(always.exitCode, 0) << always.err;
  // The same value that storage v1 refuses is accepted and sent here.
  EXPECT_EQ(lastRequest(kAlphaTransfer + "Create")["spec"]["overwrite_strategy"], "ALWAYS");
}

// Secrets go out in the request but never reach standard error, the log
// file or the update diff, whether they come from flags or from a file.
TEST_F(StorageE2E, TransferSecretsStayOutOfLogsAndDiffs) {
  // Both the source and the destination carry a secret, so that one can be replaced by a flag
  // while the other comes through from the file.
  const std::string file = writeFile("transfer.json", R"({"metadata":{"name":"t"},"spec":{
      "source":{"s3_compatible":{"endpoint":"https://s3.example.com","region":"r","bucket_name":"s",
        "access_key":{"access_key_id":"AKIDFILE","secret_access_key":"file-secret-value"}}},
      "destination":{"tarvix":{"region":"eu-north1","bucket_name":"d",
        "access_key":{"access_key_id":"AKIDDST","secret_access_key":"dst-secret-value"}}},
      "infinite":{},"overwrite_strategy":"NEVER"}})");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    // Values that must be in the request and nowhere in the output. In the first case the flag
    // replaces the file's source secret, so the list holds the flag's value and the file's
    // destination secret, but not file-secret-value.
    std::vector<std::string> secrets;
    bool merges;  // a document and flags: the merge record is written too
  };
  const Case cases[] = {
      {"file and flags",
       {"storage", "transfer", "create", "--file", file, "--source-s3-compatible-access-key-secret-access-key",
        "flag-secret-value"},
       {"flag-secret-value", "dst-secret-value"},
       true},
      {"v1alpha1 flags",
       {"storage", "v1alpha1", "transfer", "create", "--name", "t", "--overwrite-strategy", "never", "--infinite",
        "--source-endpoint", "https://s3.example.com", "--source-bucket-name", "s", "--source-region", "r",
        "--destination-bucket-name", "d", "--source-credentials-access-key-access-key-id", "alpha-key-id-value",
        "--source-credentials-access-key-secret-access-key", "alpha-secret-value"},
       {"alpha-key-id-value", "alpha-secret-value"},
       false},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    // Removed so that the logs read below come from this case alone.
    std::filesystem::remove_all(home_ + "/.tarvix/logs");
    auto r = run(concat(c.args, {"--debug", "--async"}));
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    // The secrets are looked up in the first journaled call, which must therefore be the create
    // and the only call made.
    ASSERT_EQ(cloud_->Calls().size(), 1u) << c.name;
    const std::string logged = logFiles();
    // Proves that --debug did print the request with masked fields; without it, silent output
    // would pass the absence checks.
    EXPECT_TRUE(contains(r.err, "**HIDDEN**")) << c.name << ": " << r.err;
    // Compares both ways: the merge record must appear with a document and flags, and must be
    // missing with flags alone.
    EXPECT_EQ(contains(r.err, "Merge the request from input with flags"), c.merges) << c.name << ": " << r.err;
    for (const std::string& secret : c.secrets) {
      EXPECT_TRUE(contains(cloud_->Calls()[0].requestJSON, secret)) << c.name << ": the request goes out whole";
      EXPECT_FALSE(contains(r.err, secret)) << c.name << ": " << r.err;
      EXPECT_FALSE(contains(logged, secret)) << c.name << ": " << logged;
    }
  }

  // The confirmation diff shows the new secret hidden.
  const std::string id = addTransfer(
      "tarvix.storage.v1.Transfer",
      R"({"source":{"tarvix":{"region":"r","bucket_name":"s","access_key":{"access_key_id":"AKID"}}},
          "destination":{"tarvix":{"region":"r","bucket_name":"d","access_key":{"access_key_id":"AKID2"}}},
          "infinite":{},"overwrite_strategy":"NEVER"})");
  // The answer is "y", so the update goes through, and the last check can confirm that the value
  // hidden in the diff is sent in full.
  auto diff = run({"storage", "transfer", "update", id, "--diff", "--source-tarvix-access-key-access-key-id", "AKID",
                   "--source-tarvix-access-key-secret-access-key", "diff-secret-value", "--async"},
                  "y\n");
  ASSERT_EQ(diff.exitCode, 0) << diff.err;
  EXPECT_TRUE(contains(diff.out, "Do you want to perform this update?")) << diff.out;
  EXPECT_FALSE(contains(diff.out, "diff-secret-value")) << diff.out;
  EXPECT_TRUE(contains(lastRequest(kTransfer + "Update").dump(), "diff-secret-value"));
}

}  // namespace
}  // namespace tarvix::storage_e2e
