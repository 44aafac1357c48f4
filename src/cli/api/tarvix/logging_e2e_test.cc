// End-to-end tests of the generated logging commands: log exports with their
// short flag names, log streams with their format and bucket choices, and
// the place of both in the logging area. The real binary against the fake
// cloud.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::logging_e2e {
namespace {

using nlohmann::json;

const std::string kExport = "/tarvix.logging.v1.LogExportService/";
const std::string kStream = "/tarvix.logging.v1.StreamService/";
const std::string kOneOf = "only one field from oneOf can be set";

// The log queries have end-to-end tests of their own under the name
// LoggingE2E.
using LoggingServicesE2E = GeneratedE2E;

// The short names, the full names and the full names with "=" fill one and
// the same request.
TEST_F(LoggingServicesE2E, ExportCreateTakesShortAndFullNames) {
  const std::vector<std::vector<std::string>> forms = {
      {"--bucket-name", "logs", "--bucket-parent-id", "project-e00other", "--object-prefix", "x/", "--filter",
       "{app=\"a\"}", "--from", "2025-12-21T20:00:00Z", "--to", "2025-12-22T00:00:00Z", "--log-format", "parquet",
       "--labels", "app,level"},
      {"--params-tarvix-object-storage-by-name-name", "logs", "--params-tarvix-object-storage-by-name-parent-id",
       "project-e00other", "--params-tarvix-object-storage-object-prefix", "x/", "--params-log-filter-match-expression",
       "{app=\"a\"}", "--params-log-filter-from", "2025-12-21T20:00:00Z", "--params-log-filter-to",
       "2025-12-22T00:00:00Z", "--params-log-format", "PARQUET", "--params-log-export-labels", "app,level"},
      {"--params-tarvix-object-storage-by-name-name=logs", "--bucket-parent-id=project-e00other",
       "--params-tarvix-object-storage-object-prefix=x/", "--filter={app=\"a\"}",
       "--params-log-filter-from=2025-12-21T20:00:00Z", "--to=2025-12-22T00:00:00Z", "--log-format=parquet",
       "--params-log-export-labels=app,level"},
  };
  const json want = json::parse(R"({"params":{
      "log":{"filter":{"from":"2025-12-21T20:00:00Z","to":"2025-12-22T00:00:00Z","match_expression":"{app=\"a\"}"},
             "export_labels":["app","level"],"format":"PARQUET"},
      "tarvix_object_storage":{"by_name":{"name":"logs","parent_id":"project-e00other"},"object_prefix":"x/"}},
      "parent_id":"project-e00test"})");
  for (const auto& form : forms) {
    cloud_->ClearJournal();
    auto r = run(concat({"logging", "export", "create", "--parent-id", kE2EProject, "--async"}, form));
    ASSERT_EQ(r.exitCode, 0) << joined(form) << ": " << r.err;
    EXPECT_EQ(lastRequest(kExport + "ExportLogs"), want) << joined(form);
    // --async prints the operation's ID alone.
    const std::string id = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(r.out, id + "\n");
    EXPECT_NE(cloud_->State().Operation(id), nullptr) << r.out;
  }
}

// A time that is not RFC 3339 is refused before any call, naming the flag
// as it was typed, in the time parser's words.
TEST_F(LoggingServicesE2E, ExportCreateRefusesATimeByTheNameTyped) {
  auto layout = [](const std::string& text, const std::string& rest, const std::string& element) {
    return "parsing time \"" + text + "\" as \"2006-01-02T15:04:05Z07:00\": cannot parse \"" + rest + "\" as \"" +
           element + "\"";
  };
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  const Case cases[] = {
      {{"--from", "yesterday"},
       "invalid argument \"yesterday\" for \"--from\" flag: " + layout("yesterday", "yesterday", "2006")},
      {{"--from=2025-12-21 20:00:00Z"},
       "invalid argument \"2025-12-21 20:00:00Z\" for \"--from\" flag: " +
           layout("2025-12-21 20:00:00Z", " 20:00:00Z", "T")},
      {{"--params-log-filter-from", "yesterday"},
       "invalid argument \"yesterday\" for \"--params-log-filter-from\" flag: " + layout("yesterday", "yesterday", "2006")},
      {{"--to", "2025-12-21T20:00:00+0100"},
       "invalid argument \"2025-12-21T20:00:00+0100\" for \"--to\" flag: " +
           layout("2025-12-21T20:00:00+0100", "+0100", "Z07:00")},
      {{"--to", "2025-13-21T20:00:00Z"},
       "invalid argument \"2025-13-21T20:00:00Z\" for \"--to\" flag: parsing time \"2025-13-21T20:00:00Z\": month out of "
       "range"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(concat({"logging", "export", "create", "--parent-id", kE2EProject, "--bucket-name", "logs", "--async"},
                        c.args));
    EXPECT_EQ(r.exitCode, 2) << joined(c.args) << ": " << r.err;
    EXPECT_NE(r.err.find(c.want), std::string::npos) << joined(c.args) << ": " << r.err;
    EXPECT_TRUE(cloud_->CallsTo(kExport + "ExportLogs").empty()) << joined(c.args);
  }
}

TEST_F(LoggingServicesE2E, ExportCreateWaitsAndPrintsTheOperation) {
  json op = runJSON({"logging", "export", "create", "--parent-id", kE2EProject, "--bucket-id", "storagebucket-e00b",
                     "--from", "2025-12-21T20:00:00Z", "--to", "2025-12-22T00:00:00Z", "--log-format", "json_gzip"});
  EXPECT_FALSE(op["id"].get<std::string>().empty()) << op.dump();
  EXPECT_TRUE(op.contains("finished_at")) << "the finished operation: " << op.dump();
  EXPECT_EQ(lastRequest(kExport + "ExportLogs")["params"]["tarvix_object_storage"],
            json::parse(R"({"id":"storagebucket-e00b"})"));
  // Nothing reads an export: its service has no read by resource ID.
  for (const auto& call : cloud_->Calls()) {
    EXPECT_TRUE(call.method == kExport + "ExportLogs" || contains(call.method, "OperationService/Get")) << call.method;
  }
}

// The bucket is given by ID or by name, never both; each group of flags
// builds its part of the request only when one of its flags is given.
TEST_F(LoggingServicesE2E, ExportCreateBuildsOnlyTheGivenParts) {
  for (const auto& byName : {std::vector<std::string>{"--bucket-name", "n"},
                             std::vector<std::string>{"--bucket-parent-id", "project-e00other"}}) {
    cloud_->ClearJournal();
    auto r = run(concat({"logging", "export", "create", "--parent-id", kE2EProject, "--bucket-id", "storagebucket-e00b"},
                        byName));
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_TRUE(contains(r.err, kOneOf)) << r.err;
    EXPECT_TRUE(cloud_->Calls().empty()) << "nothing is sent";
  }

  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string wantParams;  // "null": no params sent
  };
  const Case cases[] = {
      {"no flag of the parameters", {}, "null"},
      {"the bucket's owner alone", {"--bucket-parent-id", "project-e00other"},
       R"({"tarvix_object_storage":{"by_name":{"parent_id":"project-e00other"}}})"},
      {"a prefix and no bucket", {"--object-prefix", "x/"}, R"({"tarvix_object_storage":{"object_prefix":"x/"}})"},
      // The format is the zero value when not given, or given so.
      {"a start and no format", {"--from", "2025-12-21T20:00:00Z"},
       R"({"log":{"filter":{"from":"2025-12-21T20:00:00Z"}}})"},
      {"the unsupported format", {"--log-format", "export_format_unsupported"}, R"({"log":{}})"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(concat({"logging", "export", "create", "--parent-id", kE2EProject, "--async"}, c.flags));
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    json sent = lastRequest(kExport + "ExportLogs");
    if (c.wantParams == "null") {
      EXPECT_FALSE(sent.contains("params")) << c.name << ": " << sent.dump();
    } else {
      EXPECT_EQ(sent["params"], json::parse(c.wantParams)) << c.name;
    }
  }

  // A document's parameters stay; a flag outside them is laid over it.
  cloud_->ClearJournal();
  const std::string document = R"({"params":{"tarvix_object_storage":{"id":"storagebucket-e00doc"}},"parent_id":"p"})";
  ASSERT_EQ(run({"logging", "export", "create", document, "--region", "eu-north1", "--async"}).exitCode, 0);
  EXPECT_EQ(lastRequest(kExport + "ExportLogs"),
            json::parse(R"({"params":{"tarvix_object_storage":{"id":"storagebucket-e00doc"}},"parent_id":"p",)"
                        R"("region":"eu-north1"})"));
}

TEST_F(LoggingServicesE2E, ExportReadsByTheOperationID) {
  answer(kExport + "GetExportInfo", R"({"operation":{"id":"oplogexport-e00x"},"result_path":["logs/a.parquet"]})");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--id", "oplogexport-e00x"}, {"--export-operation-id", "oplogexport-e00x"}, {"--id=oplogexport-e00x"}}) {
    cloud_->ClearJournal();
    json status = runJSON(concat({"logging", "export", "get"}, args));
    EXPECT_EQ(status["result_path"][0], "logs/a.parquet") << joined(args);
    EXPECT_EQ(lastRequest(kExport + "GetExportInfo"), json::parse(R"({"export_operation_id":"oplogexport-e00x"})"))
        << joined(args);
  }
  ASSERT_EQ(run({"logging", "export", "cancel", "--id", "oplogexport-e00x"}).exitCode, 0);
  EXPECT_EQ(lastRequest(kExport + "CancelExportLogs"), json::parse(R"({"export_operation_id":"oplogexport-e00x"})"));
}

// A listing of exports is one call: the next page is the user's to ask for.
TEST_F(LoggingServicesE2E, ExportListIsOneCall) {
  answerPages(kExport + "ListExports", {R"({"exports":[{"result_path":["a"]}],"next_page_token":"p2"})",
                                        R"({"exports":[{"result_path":["b"]}]})"});
  json page = runJSON({"logging", "export", "list", "--parent-id", kE2EProject, "--order-by", "order_by_desc"});
  EXPECT_EQ(page["next_page_token"], "p2") << page.dump();
  EXPECT_EQ(page["exports"].size(), 1u);
  EXPECT_EQ(cloud_->CallsTo(kExport + "ListExports").size(), 1u);
  EXPECT_EQ(lastRequest(kExport + "ListExports")["order_by"], "ORDER_BY_DESC");
  EXPECT_EQ(run({"logging", "export", "list", "--all"}).exitCode, 2) << "no paging flags";

  // Across regions: hidden from the listing of the group, yet it runs.
  auto help = run({"logging", "export", "--help"});
  EXPECT_FALSE(contains(help.out, "list-aggregated")) << help.out;
  cloud_->ClearJournal();
  ASSERT_EQ(run({"logging", "export", "list-aggregated", "--parent-id", kE2EProject}).exitCode, 0);
  EXPECT_EQ(cloud_->CallsTo(kExport + "ListExportsAggregated").size(), 1u);
}

TEST_F(LoggingServicesE2E, StreamFormatChoices) {
  // Names differ from case to case: a stream's name is unique in its
  // project.
  const std::vector<std::string> base = {"logging", "stream", "create", "--filter-match-expression", "{app=\"a\"}",
                                         "--async"};
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string wantFormat;  // "null": no format sent; "fail": refused, nothing sent
  };
  const Case cases[] = {
      {"the message mode", {"--format-message-json-mode"}, R"({"message_json_mode":{}})"},
      {"the message mode given false counts, and selects nothing", {"--format-message-json-mode=false"}, "{}"},
      {"an empty attribute list selects the attributes mode", {"--format-log-attributes-mode-attributes", ""},
       R"({"log_attributes_mode":{}})"},
      {"attributes", {"--format-log-attributes-mode-attributes", "level,message"},
       R"({"log_attributes_mode":{"attributes":["level","message"]}})"},
      {"no format flag", {}, "null"},
      {"both modes", {"--format-log-attributes-mode-attributes", "level", "--format-message-json-mode"}, "fail"},
      {"both modes, the message mode given false",
       {"--format-log-attributes-mode-attributes", "level", "--format-message-json-mode=false"}, "fail"},
  };
  int n = 0;
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(concat(concat(base, {"--name", "s" + std::to_string(++n)}), c.flags));
    if (c.wantFormat == "fail") {
      EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
      EXPECT_TRUE(contains(r.err, kOneOf)) << c.name << ": " << r.err;
      EXPECT_TRUE(cloud_->Calls().empty()) << c.name;
      continue;
    }
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    json spec = lastRequest(kStream + "Create")["spec"];
    if (c.wantFormat == "null") {
      EXPECT_FALSE(spec.contains("format")) << c.name << ": " << spec.dump();
    } else {
      EXPECT_EQ(spec["format"], json::parse(c.wantFormat)) << c.name << ": " << spec.dump();
    }
  }
}

TEST_F(LoggingServicesE2E, StreamBucketChoices) {
  auto both = run({"logging", "stream", "create", "--sink-object-storage-id", "storagebucket-e00b",
                   "--sink-object-storage-by-name-parent-id", "project-e00other"});
  EXPECT_EQ(both.exitCode, 2) << both.err;
  EXPECT_TRUE(contains(both.err, kOneOf)) << both.err;
  EXPECT_TRUE(cloud_->Calls().empty());

  ASSERT_EQ(run({"logging", "stream", "create", "--sink-object-storage-object-prefix", "p/", "--async"}).exitCode, 0);
  EXPECT_EQ(lastRequest(kStream + "Create")["spec"], json::parse(R"({"sink":{"object_storage":{"object_prefix":"p/"}}})"));

  // An update cannot move a stream to another bucket: it has the prefix only.
  const std::string id = add("tarvix.logging.v1.Stream", R"({"metadata":{"parent_id":"project-e00test","name":"s"},)"
                                                         R"("spec":{"sink":{"object_storage":{"id":"storagebucket-e00b"}}}})");
  auto moved = run({"logging", "stream", "update", id, "--sink-object-storage-id", "storagebucket-e00c"});
  EXPECT_EQ(moved.exitCode, 2) << moved.err;
  EXPECT_TRUE(contains(moved.err, "unknown flag")) << moved.err;
  ASSERT_EQ(run({"logging", "stream", "update", id, "--sink-object-storage-object-prefix", "q/", "--async"}).exitCode,
            0);
  EXPECT_EQ(lastRequest(kStream + "Update")["spec"], json::parse(R"({"sink":{"object_storage":{"object_prefix":"q/"}}})"));
}

// The agent manager's group never gets a command: it leaves the tree, and
// its alias with it; the services' groups stand under `logging` beside the
// log queries and, as aliases, under `logging v1`.
TEST_F(LoggingServicesE2E, AreaPaths) {
  auto help = run({"logging"});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  EXPECT_EQ(listedCommands(help.out),
            (std::vector<std::string>{"export", "label-values", "labels", "metrics", "query", "stream"}))
      << help.out;
  auto v1 = run({"logging", "v1"});
  ASSERT_EQ(v1.exitCode, 0) << v1.err;
  EXPECT_EQ(listedCommands(v1.out), (std::vector<std::string>{"export", "stream"})) << v1.out;
  for (const auto& args : std::vector<std::vector<std::string>>{{"logging", "agentmanager"},
                                                                {"logging", "v1", "agentmanager"}}) {
    auto r = run(args);
    EXPECT_EQ(r.exitCode, 2) << joined(args) << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "unknown command")) << r.err;
  }

  const std::string id = add("tarvix.logging.v1.Stream", R"({"metadata":{"parent_id":"project-e00test","name":"s"}})");
  for (const auto& args : std::vector<std::vector<std::string>>{{"logging", "stream", "get", id},
                                                                {"logging", "v1", "stream", "get", id}}) {
    EXPECT_EQ(runJSON(args)["metadata"]["id"], id) << joined(args);
  }
}

}  // namespace
}  // namespace tarvix::logging_e2e
