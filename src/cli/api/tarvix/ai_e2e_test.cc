// End-to-end tests of the generated AI commands (Workbays, endpoints, jobs):
// the real binary against the fake cloud, with the fake's journal checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::ai_e2e {
namespace {

using nlohmann::json;

// These prefixes end in the slash before the method name, so kJob + "Cancel" gives the full path
// "/tarvix.ai.v1.JobService/Cancel" by which calls are looked up.
const std::string kJob = "/tarvix.ai.v1.JobService/";
const std::string kEndpoint = "/tarvix.ai.v1.EndpointService/";
const std::string kWorkbay = "/tarvix.ai.v1.WorkbayService/";

// Compared with the whole of stderr, so the wording, the date and the closing newline must match
// exactly and nothing else may be printed there.
const std::string kByNameWarning =
    "Warning: command get-by-name is deprecated and will be removed on 2027-02-01. Use List with filter = "
    "'metadata.name = \"name\"'. In the CLI, use list --filter. Matching is exact and case-sensitive; duplicate "
    "names can return multiple resources.\n";

// Text without a newline comes back whole, since substr takes npos as "to the end". Hence s ==
// firstLine(s) + "\n" holds only for a single line that ends in a newline: "op1\n" passes, while
// "op1" and "op1\nmore\n" do not.
std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

class AIE2E : public GeneratedE2E {
 protected:
  // A resource of the type ("Job", "Endpoint", "Workbay") in the profile's
  // project.
  std::string addResource(const std::string& type, const std::string& name) {
    // The name is pasted into the JSON unescaped, so it must not contain quotes or backslashes.
    // The result is the ID that the tests pass to commands and expect back.
    return add("tarvix.ai.v1." + type, R"({"metadata":{"parent_id":")" + std::string(kE2EProject) + R"(","name":")" +
                                           name + R"("},"spec":{"image":"img"}})");
  }
};

// The three by-name reads are deprecated: they warn before anything else and
// still run, in the profile's project; their help does not warn.
TEST_F(AIE2E, GetByNameWarnsAndReadsInTheProfilesProject) {
  // One word per naming scheme: the command group ("job"), the message type ("Job") and the path
  // prefix of the service.
  struct Case {
    std::string group, type, service;
  };
  const Case cases[] = {
      {"job", "Job", kJob},
      {"endpoint", "Endpoint", kEndpoint},
      {"workbay", "Workbay", kWorkbay},
  };
  for (const Case& c : cases) {
    const std::string id = addResource(c.type, "my-" + c.group);
    auto r = run({"ai", c.group, "get-by-name", "--name", "my-" + c.group, "--format", "jsonpath={.metadata.id}"});
    ASSERT_EQ(r.exitCode, 0) << c.group << ": " << r.err;
    EXPECT_EQ(r.err, kByNameWarning) << c.group;
    EXPECT_EQ(r.out, id + "\n") << c.group;
    // The command line gives no parent, so the project here can only have come from the profile.
    // Comparing the whole object also rejects any extra field.
    EXPECT_EQ(lastRequest(c.service + "GetByName"),
              json({{"parent_id", kE2EProject}, {"name", "my-" + c.group}}))
        << c.group;

    auto help = run({"ai", c.group, "get-by-name", "--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    // Only stderr must stay free of the warning; the deprecation notice does belong in the help on
    // stdout, as checked after the loop.
    EXPECT_FALSE(contains(help.err, "Warning")) << c.group << ": " << help.err;
  }
  auto help = run({"ai", "job", "get-by-name", "--help"});
  EXPECT_TRUE(contains(help.out, "export JOB_ID=$(tarvix ai job get-by-name --name my-job \\")) << help.out;
  EXPECT_TRUE(contains(help.out, "deprecated and will be removed on 2027-02-01")) << help.out;
}

// Hidden means left out of the group's help while the command itself still runs. The get-by-name
// check keeps the negative one honest: an empty help text would pass the first and fail the
// second.
TEST_F(AIE2E, ListAggregatedIsHiddenButRuns) {
  for (const char* group : {"job", "endpoint", "workbay"}) {
    auto help = run({"ai", group, "--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err;
    EXPECT_FALSE(contains(help.out, "list-aggregated")) << group << ":\n" << help.out;
    EXPECT_TRUE(contains(help.out, "get-by-name")) << group << ":\n" << help.out;
    // Listing is written by hand, not generated.
    auto list = run({"ai", group, "list", "--help"});
    EXPECT_EQ(list.exitCode, 0) << group << ": " << list.err;
    EXPECT_TRUE(contains(list.out, "--parent-id")) << group << ":\n" << list.out;
  }
  // The only job in this test's cloud, so exactly one item may come back although endpoints and
  // workbays have the same command.
  const std::string id = addResource("Job", "j1");
  json listed = runJSON({"ai", "job", "list-aggregated"});
  ASSERT_EQ(listed["items"].size(), 1u) << listed.dump();
  EXPECT_EQ(listed["items"][0]["metadata"]["id"], id);
  // Without paging flags the request carries the parent and nothing else, neither a page size nor
  // a token.
  EXPECT_EQ(lastRequest(kJob + "ListAggregated"), json({{"parent_id", kE2EProject}}));
}

// --all walks every page with the service's own page size, and stops at a
// page token the service hands out twice.
TEST_F(AIE2E, ListAggregatedAllWalksThePages) {
  // Builds one response page with one item: page(1, "p2") holds ID "aiendpoint-e001", name "e1"
  // and next token "p2". An empty next marks the last page.
  auto page = [](int n, const std::string& next) {
    const std::string s = std::to_string(n);
    return R"({"items":[{"metadata":{"id":"aiendpoint-e00)" + s + R"(","name":"e)" + s +
           R"("}}],"next_page_token":")" + next + R"("})";
  };
  answerPages(kEndpoint + "ListAggregated", {page(1, "p2"), page(2, "p3"), page(3, "")});
  // --page-size is given together with --all to show that the walk ignores it; the requests are
  // checked for that below.
  auto r = run({"ai", "endpoint", "list-aggregated", "--all", "--page-size", "5", "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json out = json::parse(r.out, nullptr, false);
  ASSERT_EQ(out["items"].size(), 3u) << r.out;
  // The three pages are merged into one result, and a token left in it would wrongly suggest that
  // more is to come.
  EXPECT_FALSE(out.contains("next_page_token")) << r.out;
  auto sent = requests(kEndpoint + "ListAggregated");
  ASSERT_EQ(sent.size(), 3u);
  // Each request must carry the token of the page before it. The first has none, which value()
  // turns into the empty string.
  const char* tokens[] = {"", "p2", "p3"};
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_FALSE(sent[i].contains("page_size")) << "page " << i << " asks for the service's size: " << sent[i].dump();
    EXPECT_EQ(sent[i].value("page_token", ""), tokens[i]) << sent[i].dump();
    EXPECT_EQ(sent[i]["parent_id"], kE2EProject);
  }

  // Drops the three requests of the first walk, so that the count at the end covers the looping
  // walk alone.
  cloud_->ClearJournal();
  // The second page names itself as the next one. Following it would never end, so the walk must
  // fail after two requests, before it asks for "p2" a second time.
  answerPages(kEndpoint + "ListAggregated", {page(1, "p2"), page(2, "p2")});
  auto looped = run({"ai", "endpoint", "list-aggregated", "--all"});
  EXPECT_NE(looped.exitCode, 0) << looped.out;
  EXPECT_TRUE(contains(looped.err, "the service returned page token \"p2\" again")) << looped.err;
  EXPECT_EQ(requests(kEndpoint + "ListAggregated").size(), 2u);
}

// Operations listed from a service that never stops paging: the walk of
// every page stops at its limit of data, with an error and nothing printed.
TEST_F(AIE2E, AnOperationListThatNeverEndsStopsAtItsLimit) {
  const std::string id = addResource("Job", "j-ops");
  // A single operation with a description of 4,000,000 bytes, so that the limit is reached in few
  // calls.
  auto page = MessageFromJSON("tarvix.common.v1.ListOperationsResponse",
                              R"({"operations":[{"id":"aijoboperation-e00endless","description":")" +
                                  std::string(4000000, 'x') + R"("}]})");
  ASSERT_NE(page, nullptr);
  answerEndlessly("/tarvix.common.v1.OperationService/List", *page);
  auto r = run({"ai", "job", "operation", "list", "--resource-id", id, "--all"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(contains(r.err, "list: the service's pages add up to more than 256 MiB")) << r.err;
  // Pages already fetched are not printed when the walk fails, so a script cannot take a partial
  // list for a full one.
  EXPECT_EQ(r.out, "");
  // 256 MiB is 268,435,456 bytes. 67 pages hold about 268,000,000 and still fit; the 68th brings
  // the sum to about 272,000,000 and ends the walk. A change to the limit or to the page size
  // changes this count.
  EXPECT_EQ(cloud_->CallsTo("/tarvix.common.v1.OperationService/List").size(), 68u);
}

// Covers both ways an action can end: with --async the command prints the operation ID and
// returns, without it the command waits and prints the resource.
TEST_F(AIE2E, DeleteAndLifecycleActions) {
  // delete --async prints the bare operation ID in every format.
  const std::string job = addResource("Job", "j-del");
  auto del = run({"ai", "job", "delete", job, "--async", "--format", "json"});
  ASSERT_EQ(del.exitCode, 0) << del.err;
  // Exactly one line, so that a script can capture the ID without parsing, even though JSON was
  // asked for.
  EXPECT_EQ(del.out, firstLine(del.out) + "\n");
  EXPECT_FALSE(contains(del.out, "{")) << del.out;
  EXPECT_EQ(lastRequest(kJob + "Delete"), json({{"id", job}}));

  // cancel --async in the text format prints the ID too.
  const std::string job2 = addResource("Job", "j-cancel");
  auto cancel = run({"ai", "job", "cancel", job2, "--async", "--format", "text"});
  ASSERT_EQ(cancel.exitCode, 0) << cancel.err;
  EXPECT_EQ(cancel.out, firstLine(cancel.out) + "\n");
  EXPECT_EQ(lastRequest(kJob + "Cancel"), json({{"id", job2}}));

  // A lifecycle action waits, then reads the resource again by its ID alone.
  struct Case {
    // The command words without the ID, which is known only after the resource is added inside the
    // loop. One row goes through "v1" to cover the longer path too.
    std::vector<std::string> args;
    std::string type, service, method;
  };
  const Case cases[] = {
      {{"ai", "endpoint", "start"}, "Endpoint", kEndpoint, "Start"},
      {{"ai", "v1", "endpoint", "restart"}, "Endpoint", kEndpoint, "Restart"},
      {{"ai", "workbay", "stop"}, "Workbay", kWorkbay, "Stop"},
      {{"ai", "job", "restart"}, "Job", kJob, "Restart"},
  };
  for (const Case& c : cases) {
    const std::string name = GeneratedE2E::joined(c.args);
    // A fresh resource for each row, so no action depends on the state an earlier one left behind.
    const std::string id = addResource(c.type, "r-" + c.method);
    auto r = run(concat(c.args, {id, "--format", "json"}));
    ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
    // Progress goes to stderr, which leaves stdout as plain JSON that can be parsed below.
    EXPECT_TRUE(contains(r.err, "waiting for operation \"")) << name << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "\" over resource \"" + id + "\" to complete")) << name << ": " << r.err;
    EXPECT_EQ(lastRequest(c.service + c.method), json({{"id", id}})) << name;
    // Exact equality matters here: a request that also asked for a particular view would carry a
    // second field and fail.
    EXPECT_EQ(lastRequest(c.service + "Get"), json({{"id", id}})) << name << ": no secret view";
    EXPECT_EQ(json::parse(r.out, nullptr, false)["metadata"]["id"], id) << name << ": " << r.out;
  }
}

// The operation group of each service reads operations at the service's
// own address; waiting for a finished delete reads the Workbay back and,
// as it is gone, prints the operation.
TEST_F(AIE2E, OperationGroup) {
  const std::string id = addResource("Workbay", "w-op");
  // With --async the command returns without waiting, so the operation is left for the cases below
  // to get, list and wait for.
  auto started = run({"ai", "workbay", "delete", id, "--async"});
  ASSERT_EQ(started.exitCode, 0) << started.err;
  // The table below embeds this ID in arguments and expected output, so the delete must run before
  // the table is built.
  const std::string opID = firstLine(started.out);
  ASSERT_FALSE(opID.empty());

  struct Case {
    std::string name;
    std::vector<std::string> args;
    int exitCode;
    std::string outHas;
    std::string errHas;
    // Zero unless a row says otherwise. Only the wait row expects one read, because get and list
    // touch operations alone and the failing rows stop earlier.
    size_t reads = 0;  // of the Workbay
  };
  // The --ids-only rows pin the shape of each format: a YAML list under "ids" by default, compact
  // JSON, and the bare ID in text. Usage mistakes exit with 2, a malformed ID with 3.
  const std::vector<Case> cases = {
      {"get", {"ai", "workbay", "operation", "get", opID, "--format", "json"}, 0, "\"id\": \"" + opID + "\"", ""},
      {"get through v1", {"ai", "v1", "workbay", "operation", "get", "--id", opID, "--format", "json"}, 0,
       "\"resource_id\": \"" + id + "\"", ""},
      {"list ids as the default yaml", {"ai", "workbay", "operation", "list", "--resource-id", id, "--ids-only"}, 0,
       "ids:\n    - " + opID + "\n\n", ""},
      {"list ids json", {"ai", "workbay", "operation", "list", "--resource-id", id, "--ids-only", "--format", "json"}, 0,
       "{\"ids\":[\"" + opID + "\"]}", ""},
      {"list ids text", {"ai", "workbay", "operation", "list", "--resource-id", id, "--ids-only", "--format", "text"},
       0, opID + "\n", ""},
      {"list ids table", {"ai", "workbay", "operation", "list", "--resource-id", id, "--ids-only", "--format", "table"},
       0, opID, ""},
      {"wait after a delete", {"ai", "workbay", "operation", "wait", opID, "--format", "json"}, 0,
       "\"id\": \"" + opID + "\"", "", 1},
      {"get without an ID", {"ai", "job", "operation", "get"}, 2, "", "the operation ID is not specified"},
      {"get with a document", {"ai", "endpoint", "operation", "get", R"({"id":"x"})"}, 3, "",
       "the operation ID has an invalid format"},
      {"an unknown command", {"ai", "endpoint", "operation", "extra"}, 2, "", "unknown command \"extra\""},
  };
  for (const Case& c : cases) {
    // The journal must start empty for each row; otherwise the read made by the wait row would be
    // counted again in the rows after it.
    cloud_->ClearJournal();
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(r.out, c.outHas)) << c.name << ": " << r.out;
    EXPECT_TRUE(contains(r.err, c.errHas)) << c.name << ": " << r.err;
    EXPECT_EQ(cloud_->CallsTo(kWorkbay + "Get").size(), c.reads) << c.name;
  }
  // A page token handed out twice ends the walk of every page.
  answerPages("/tarvix.common.v1.OperationService/List", {R"({"next_page_token":"p2"})", R"({"next_page_token":"p2"})"});
  auto looped = run({"ai", "job", "operation", "list", "--resource-id", id, "--all"});
  // Both pages name "p2", so the second response repeats the token that led to it and the walk
  // must fail.
  EXPECT_NE(looped.exitCode, 0) << looped.out;
  EXPECT_TRUE(contains(looped.err, "the service returned page token \"p2\" again")) << looped.err;
}

// The assistant's validate-only mode checks the request and sends nothing;
// the by-name and listing parents are filled from the profile first, as the
// call it skips would fill them.
TEST_F(AIE2E, ValidateOnlySendsNothing) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string errHas;
  };
  // The first two rows leave out --parent-id, so they depend on the fill from the profile, while
  // later rows pass it or need none. The long name has 1025 bytes, one over the limit of 1024, and
  // must be refused.
  const Case cases[] = {
      {{"ai", "workbay", "get-by-name", "--name", "n"}, 0, ""},
      {{"ai", "job", "list-aggregated"}, 0, ""},
      {{"ai", "workbay", "get-by-name", "--parent-id", "project-e00x", "--name", std::string(1025, 'n')}, 2,
       "name: value length must be at most 1024 bytes"},
      {{"ai", "endpoint", "get-by-name", "--parent-id", "project-e00x", "--name", "n"}, 0, ""},
      {{"ai", "job", "cancel", "--id", "aijob-e00valid"}, 0, ""},
  };
  for (const Case& c : cases) {
    const std::string name = GeneratedE2E::joined(c.args);
    cloud_->ClearJournal();
    // The mode is switched on through the environment, so the arguments are the same as in a
    // normal run.
    auto r = run(c.args, "", {{"TARVIX_AI_ASSISTANT_EXTERNAL_DATA", R"({"validate_only":true})"}});
    EXPECT_EQ(r.exitCode, c.exitCode) << name << ": " << r.err;
    // Stdout stays empty for valid and invalid requests alike; a violation is reported on stderr
    // only.
    EXPECT_EQ(r.out, "") << name;
    EXPECT_TRUE(contains(r.err, c.errHas)) << name << ": " << r.err;
    // Looks at calls to every service, not just the command's own, so a lookup made on the way
    // would fail the test too.
    EXPECT_TRUE(cloud_->Calls().empty()) << name << ": " << cloud_->Calls().size() << " calls";
  }
}

// Like names carry different numbers in the three resources, and a number
// that its enum does not name prints as the number.
TEST_F(AIE2E, EnumsAreReadWithTheirOwnTables) {
  // The endpoint's status uses 7 both for itself and for its instance. The instance enum names it
  // FAILED, the endpoint enum has no name for it, so one response shows both results.
  const std::string endpoint = add("tarvix.ai.v1.Endpoint", R"({"metadata":{"parent_id":")" + std::string(kE2EProject) +
                                                               R"("},"spec":{"volumes":[{"mode":1}]},)"
                                                               R"("status":{"state":7,"instances":[{"state":7}]}})");
  // The same numbers under the job's enums: volume mode 2 is READ_ONLY here, where the endpoint
  // uses 1, and state 7 is FAILED for the job but COMPLETED for its instance. A table shared
  // between the types would get one of them wrong.
  const std::string job = add("tarvix.ai.v1.Job", R"({"metadata":{"parent_id":")" + std::string(kE2EProject) +
                                                     R"("},"spec":{"volumes":[{"mode":2}]},)"
                                                     R"("status":{"state":7,"instances":[{"state":7}]}})");
  json e = runJSON({"ai", "endpoint", "get", endpoint});
  EXPECT_EQ(e["spec"]["volumes"][0]["mode"], "READ_ONLY") << e.dump();
  // Compared as a number, so the string "7" would fail.
  EXPECT_EQ(e["status"]["state"], 7) << e.dump();
  EXPECT_EQ(e["status"]["instances"][0]["state"], "FAILED") << e.dump();
  json j = runJSON({"ai", "job", "get", job});
  EXPECT_EQ(j["spec"]["volumes"][0]["mode"], "READ_ONLY") << j.dump();
  EXPECT_EQ(j["status"]["state"], "FAILED") << j.dump();
  EXPECT_EQ(j["status"]["instances"][0]["state"], "COMPLETED") << j.dump();
  auto yaml = run({"ai", "endpoint", "get", endpoint, "--format", "yaml"});
  // The YAML output keeps the unnamed value as a bare number as well, without quotes.
  EXPECT_TRUE(contains(yaml.out, "state: 7\n")) << yaml.out;
}

// A group named without a subcommand prints its help on stdout and exits with 0, unlike an unknown
// subcommand, which is a usage error. The rows cover the area, a service group, its operation
// group and the path through "v1".
TEST_F(AIE2E, GroupsPrintTheirHelp) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> outHas;
  };
  const Case cases[] = {
      {{"ai"}, {"Serverless AI: run batch and training jobs", "endpoint", "job", "workbay"}},
      {{"ai", "endpoint"}, {"Service to create/manage endpoints.", "start", "stop", "operation"}},
      {{"ai", "endpoint", "operation"}, {"Manage operations for Endpoint service.", "wait"}},
      {{"ai", "v1", "job"}, {"Service to create/manage jobs.", "cancel"}},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 0) << GeneratedE2E::joined(c.args) << ": " << r.err;
    for (const auto& part : c.outHas) EXPECT_TRUE(contains(r.out, part)) << part << " in\n" << r.out;
  }
  // The hardware offers have a hand-written group, no generated one.
  auto hardware = run({"ai", "hardware"});
  EXPECT_EQ(hardware.exitCode, 0) << hardware.err;
  // The text is that of the hand-written group, which shows that the generated tree neither hides
  // nor replaces it.
  EXPECT_TRUE(contains(hardware.out, "Lists Serverless GPU and CPU selectors.")) << hardware.out;
}

}  // namespace
}  // namespace tarvix::ai_e2e
