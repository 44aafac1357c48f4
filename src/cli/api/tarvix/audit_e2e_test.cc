// End-to-end tests of the audit commands: event listings with their time
// range, enum and secret filter, and exports started, cancelled and read:
// the real binary against the fake cloud.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::audit_e2e {
namespace {

using nlohmann::json;

// The full path of the one event method used here, while kExport is a prefix that ends in a slash
// and takes a method name.
const std::string kEvents = "/tarvix.audit.v2.AuditEventService/List";
const std::string kExport = "/tarvix.audit.v2.AuditEventExportService/";

// Pairs a stored export with a prepared answer to Start, as the command needs both: the operation
// to finish and the export to read back.
class AuditE2E : public GeneratedE2E {
 protected:
  // Stores a running export and returns its ID. The running state is what the cancel test later
  // finds in the printed result.
  std::string addExport() {
    return add("tarvix.audit.v2.AuditEventExport",
               R"({"metadata":{"parent_id":"tenant-e00tnt"},"status":{"state":"AUDIT_EVENT_EXPORT_STATE_RUNNING"}})");
  }
  // Start answers with a finished operation over the export.
  void startFinishes(const std::string& exportID) {
    // The operation is complete from the start, with a finish time and an empty status, so a
    // waiting command has nothing to wait for. Its resource_id is the link by which the command
    // finds the export to print.
    answer(kExport + "Start", R"({"id":"auditop-e00start","resource_id":")" + exportID +
                                  R"(","created_at":"2026-01-01T00:00:00Z","finished_at":"2026-01-01T00:00:01Z",)"
                                  R"("status":{}})");
  }
};

TEST_F(AuditE2E, EventListSendsTheRangeTypeAndFilter) {
  answer(kEvents, R"({"items":[{"id":"e1","status":"DONE","time":"2026-01-02T03:04:05Z"}]})");
  // The end is given with an offset and a short fraction on purpose. Midnight of 2 January at
  // +01:00 is 23:00 of 1 January in UTC, and .5 is sent as .500.
  json page = runJSON({"audit", "v2", "audit-event", "list", "--start", "2026-01-01T00:00:00Z", "--end",
                       "2026-01-02T00:00:00.5+01:00", "--event-type", "CONTROL_PLANE", "--region", "eu-north1",
                       "--filter", "service.name = 'iam'", "--page-size", "20"});
  EXPECT_EQ(page["items"][0]["status"], "DONE") << page.dump();
  // The whole request is compared, so an extra field would fail too. The page size is sent as the
  // text "20", the way protobuf JSON writes 64-bit integers.
  EXPECT_EQ(lastRequest(kEvents),
            json::parse(R"({"parent_id":")" + std::string(kE2EProject) +
                        R"(","page_size":"20","start":"2026-01-01T00:00:00Z","end":"2026-01-01T23:00:00.500Z",)"
                        R"("filter":"service.name = 'iam'","event_type":"CONTROL_PLANE","region":"eu-north1"})"));

  // A document's values stay where no flag names them.
  cloud_->ClearJournal();
  const std::string doc = writeFile(
      "events.json",
      R"({"parent_id":"tenant-e00doc","start":"2026-03-01T00:00:00Z","end":"2026-03-02T00:00:00Z","region":"eu-north1"})");
  // The document and the command line disagree on the region alone: eu-north1 in the file,
  // us-central1 in the flag.
  ASSERT_EQ(run({"audit", "v2", "audit-event", "list", "--file", doc, "--region", "us-central1"}).exitCode, 0);
  json sent = lastRequest(kEvents);
  // The parent of the document also holds against the test project, which is filled in when
  // neither a flag nor a document names one.
  EXPECT_EQ(sent["parent_id"], "tenant-e00doc");
  EXPECT_EQ(sent["start"], "2026-03-01T00:00:00Z");
  EXPECT_EQ(sent["region"], "us-central1");
}

// The listing offers the unspecified type by name; the export, whose type
// is required, does not.
TEST_F(AuditE2E, EventTypeValues) {
  struct Case {
    std::vector<std::string> args;
    std::string possible;
  };
  // The first case fails on its hyphen, as the value is spelled control_plane. The second gives a
  // value that the listing would take and the export does not offer.
  const Case cases[] = {
      {{"audit", "v2", "audit-event", "list", "--event-type", "control-plane"},
       "event_type_unspecified|control_plane|data_plane"},
      {{"audit", "v2", "audit-event-export", "start", "--params-event-type", "event_type_unspecified"},
       "control_plane|data_plane"},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 2) << joined(c.args) << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "Possible values: " + c.possible)) << r.err;
  }
  // Both values were refused while reading the command line, before any call went out. This has to
  // be checked ahead of the successful run below.
  EXPECT_TRUE(cloud_->Calls().empty());
  answer(kEvents, "{}");
  ASSERT_EQ(run({"audit", "v2", "audit-event", "list", "--event-type", "event_type_unspecified"}).exitCode, 0);
}

// The request's own region owns --region; the metadata's region comes from
// a document only, and both reach the service.
TEST_F(AuditE2E, ExportStartAssemblesItsRequest) {
  // The export is stored before the answer to Start is set, since the answer has to carry its ID
  // for the read that follows.
  const std::string id = addExport();
  startFinishes(id);
  const std::string doc = R"({"metadata":{"region":"eu-west1","name":"q1"}})";
  // The document is passed as a plain argument. It puts eu-west1 in the metadata while --region
  // says eu-north1, so a mix-up of the two places would show.
  json printed = runJSON({"audit", "v2", "audit-event-export", "start", doc, "--region", "eu-north1", "--params-from",
                          "2025-04-01T00:00:00Z", "--params-to", "2025-04-06T00:00:00Z", "--params-event-type",
                          "data_plane", "--tarvix-object-storage-bucket-by-id-id", "storagebucket-e00b"});
  // Name and metadata region come from the document, the parent from the test project and the rest
  // from flags. The dashed flag names unfold into nested objects, and data_plane is sent as
  // DATA_PLANE.
  EXPECT_EQ(
      lastRequest(kExport + "Start"),
      json::parse(R"({"metadata":{"parent_id":")" + std::string(kE2EProject) +
                  R"(","name":"q1","region":"eu-west1"},"spec":{"params":{"from":"2025-04-01T00:00:00Z",)"
                  R"("to":"2025-04-06T00:00:00Z","event_type":"DATA_PLANE"},)"
                  R"("tarvix_object_storage":{"bucket_by_id":{"id":"storagebucket-e00b"}}},"region":"eu-north1"})"));
  // The command prints the export and not the operation: the operation's resource_id leads to the
  // Get checked next.
  EXPECT_EQ(printed["metadata"]["id"], id) << "the export read back: " << printed.dump();
  EXPECT_EQ(lastRequest(kExport + "Get"), json::parse(R"({"id":")" + id + "\"}"));

  struct Case {
    std::vector<std::string> args;
    std::string spec;  // "" for none
  };
  // A flag creates just the branch it belongs to. Without a spec flag no spec is sent at all, not
  // even an empty one.
  const Case cases[] = {
      {{"--tarvix-object-storage-object-prefix", "logs"}, R"({"tarvix_object_storage":{"object_prefix":"logs"}})"},
      {{"--params-filter", "type = 'x'"}, R"({"params":{"filter":"type = 'x'"}})"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    // Clears the recorded calls but not the prepared answer, so Start still gives the same
    // operation in each round.
    cloud_->ClearJournal();
    auto r = run(concat({"audit", "v2", "audit-event-export", "start", "--region", "eu-north1", "--async"}, c.args));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With --async the output is the operation's ID alone on its line, which a script can take as
    // it is.
    EXPECT_EQ(r.out, "auditop-e00start\n");
    json sent = lastRequest(kExport + "Start");
    if (c.spec.empty()) {
      EXPECT_FALSE(sent.contains("spec")) << sent.dump();
    } else {
      EXPECT_EQ(sent["spec"], json::parse(c.spec)) << sent.dump();
    }
  }
}

// start takes the new export's ID as its argument; it has no field-by-field
// entry, as it creates nothing of the user's naming.
TEST_F(AuditE2E, ExportStartIDArgument) {
  // The stored export has an ID other than the argument below; the request is judged by what was
  // sent and not by what was answered.
  startFinishes(addExport());
  ASSERT_EQ(run({"audit", "v2", "audit-event-export", "start", "auditexport-e00mine", "--async"}).exitCode, 0);
  EXPECT_EQ(lastRequest(kExport + "Start")["metadata"]["id"], "auditexport-e00mine");
  // The argument and --id may not name different exports; the command fails instead of choosing
  // one.
  auto clash = run({"audit", "v2", "audit-event-export", "start", "auditexport-e00mine", "--id", "auditexport-e00x"});
  EXPECT_NE(clash.exitCode, 0);
  EXPECT_TRUE(contains(clash.err, "ids from positional arguments and from flag are different")) << clash.err;
  auto interactive = run({"audit", "v2", "audit-event-export", "start", "--interactive"});
  EXPECT_EQ(interactive.exitCode, 2);
  EXPECT_TRUE(contains(interactive.err, "unknown flag --interactive")) << interactive.err;
}

// cancel reads the export its operation names and prints it.
TEST_F(AuditE2E, ExportCancelReadsTheExportBack) {
  const std::string id = addExport();
  json printed = runJSON({"audit", "v2", "audit-event-export", "cancel", id});
  // The ID given as an argument is the whole request, for the cancel and for the read after it.
  EXPECT_EQ(lastRequest(kExport + "Cancel"), json::parse(R"({"id":")" + id + "\"}"));
  EXPECT_EQ(lastRequest(kExport + "Get"), json::parse(R"({"id":")" + id + "\"}"));
  EXPECT_EQ(printed["metadata"]["id"], id) << printed.dump();
  // The state is the one addExport stored, so the printed object comes from the read and is not
  // made up from the request.
  EXPECT_EQ(printed["status"]["state"], "AUDIT_EVENT_EXPORT_STATE_RUNNING");
}

// The filters are secrets of the log: the debug records and the log file
// show "**HIDDEN**", the service receives the text.
TEST_F(AuditE2E, DebugLogsHideTheFilters) {
  startFinishes(addExport());
  answer(kEvents, "{}");
  struct Case {
    std::vector<std::string> args;
    std::string method;
  };
  const std::string secret = "resource.metadata.name = 'secret-filter-5521'";
  // One case for each command that takes a filter: a top-level field of the listing, and a field
  // nested in the params of the export.
  const Case cases[] = {
      {{"audit", "v2", "audit-event", "list", "--region", "eu-north1", "--filter", secret}, kEvents},
      {{"audit", "v2", "audit-event-export", "start", "--region", "eu-north1", "--params-filter", secret},
       kExport + "Start"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    // Removes the logs of the round before. Otherwise its "**HIDDEN**" would satisfy the check of
    // the next round even if that round had logged nothing.
    std::filesystem::remove_all(home_ + "/.tarvix/logs");
    auto r = run(concat(c.args, {"--debug"}));
    ASSERT_EQ(r.exitCode, 0) << joined(c.args) << ": " << r.err;
    const auto calls = cloud_->CallsTo(c.method);
    ASSERT_EQ(calls.size(), 1u);
    // Just the distinctive part of the filter is searched for, which holds however the quotes
    // around it are written in JSON.
    EXPECT_TRUE(contains(calls[0].requestJSON, "secret-filter-5521")) << "the request goes out whole";
    EXPECT_TRUE(contains(r.err, "**HIDDEN**")) << r.err;
    EXPECT_FALSE(contains(r.err, "secret-filter-5521")) << r.err;
    const std::string logged = logFiles();
    EXPECT_TRUE(contains(logged, "**HIDDEN**")) << logged;
    EXPECT_FALSE(contains(logged, "secret-filter-5521")) << logged;
  }
}

}  // namespace
}  // namespace tarvix::audit_e2e
