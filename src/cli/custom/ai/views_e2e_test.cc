// `ai get`, `ai list`, the job and endpoint get and list commands, `ai
// hardware list` and the wrapped lifecycle commands as users run them: the
// real binary against the fake cloud.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::views_e2e_test {
namespace {

using nlohmann::json;

// A test seeds the fake cloud or gives it canned answers, runs the binary with run(), checks the
// exit code and both output streams, and then reads the fake's journal to see what was sent. The
// journal adds up over a test, so a check on call counts or on "no call" needs ClearJournal()
// first when earlier runs made calls. The three service prefixes end in a slash and take a method
// name such as "Get"; kHardware is a complete method path.
const std::string kJob = "/tarvix.ai.v1.JobService/";
const std::string kEndpoint = "/tarvix.ai.v1.EndpointService/";
const std::string kWorkbay = "/tarvix.ai.v1.WorkbayService/";
const std::string kHardware = "/tarvix.ai.v1.HardwareService/List";

// Resources made with these helpers live in the fake and can be read or acted on by ID. The
// listing tests use canned answers instead, which lets them fix the IDs, the page breaks and the
// tokens.
class AIViewsE2E : public GeneratedE2E {
 protected:
  // Returns the ID under which the fake stored the job, as the JSON names none. Name and state are
  // pasted in without escaping, so a quote or backslash in them would break the document.
  std::string addJob(const std::string& name, const std::string& state = "RUNNING") {
    return add("tarvix.ai.v1.Job", R"({"metadata":{"parent_id":"project-e00test","name":")" + name +
                                       R"("},"spec":{"image":"img","platform":"gpu-h100-sxm","preset":"1gpu"},)"
                                       R"("status":{"state":")" + state + R"("}})");
  }
  std::string addEndpoint(const std::string& name) {
    return add("tarvix.ai.v1.Endpoint", R"({"metadata":{"parent_id":"project-e00test","name":")" + name +
                                            R"("},"spec":{"image":"img","platform":"cpu-d3","preset":"4vcpu"},)"
                                            R"("status":{"state":"STOPPED"}})");
  }
};

TEST_F(AIViewsE2E, GetShowsTheViewAndTheHints) {
  const std::string job = addJob("train", "FAILED");
  auto r = run({"ai", "job", "get", job});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The prefix pins the order of the first lines and the padding after each label. The later
  // checks look for single lines, so further sections can be added to the view without touching
  // this test.
  EXPECT_TRUE(r.out.starts_with("Job:\n  ID:       " + job + "\n  Name:     train\n  State:    FAILED\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "\nContainer:\n  Image:  img\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "Useful Commands")) << r.out;
  EXPECT_TRUE(contains(r.out, "ai job logs " + job + " --follow")) << r.out;
  EXPECT_TRUE(contains(r.out, "ai job list --parent-id project-e00test")) << r.out;
  EXPECT_FALSE(contains(r.out, "To view job details")) << "no details line after a get";
  // Comparing the whole request means that any field sent besides the ID fails the test.
  EXPECT_EQ(lastRequest(kJob + "Get"), json({{"id", job}}));

  const std::string endpoint = addEndpoint("serve");
  // The endpoint goes in through --id and the job above through the positional argument, so both
  // ways into the ID are covered.
  r = run({"ai", "endpoint", "get", "--id", endpoint});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("Endpoint:\n  ID:       " + endpoint + "\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "ai endpoint logs --follow " + endpoint)) << r.out;

  // ai get picks the kind from the ID.
  for (const auto& [id, head] : std::vector<std::pair<std::string, std::string>>{
           {job, "Job:\n"}, {endpoint, "Endpoint:\n"}}) {
    // No kind is named on this command line, so the heading shows that the ID's type alone chose
    // the service and the view.
    r = run({"ai", "get", id});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with(head + "  ID:       " + id + "\n")) << r.out;
  }
  // Unlike the helpers' resources, this one brings its own ID, whose type part "workbay" is what
  // `ai get` has to recognise.
  const std::string workbay =
      add("tarvix.ai.v1.Workbay", R"({"metadata":{"id":"workbay-e00dev","parent_id":"project-e00test","name":"dev"}})");
  r = run({"ai", "get", workbay});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("Workbay:\n  ID:       " + workbay + "\n")) << r.out;
  EXPECT_EQ(lastRequest(kWorkbay + "Get"), json({{"id", workbay}}));
}

TEST_F(AIViewsE2E, GetWithAFormatPrintsOnlyTheResource) {
  const std::string job = addJob("train");
  auto r = run({"ai", "job", "get", job, "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["metadata"]["id"], job);
  // "table" and "text" are here because naming a format is what switches the view off, even a
  // format meant for people. The job view must not return for them.
  for (const char* format : {"table", "text", "yaml"}) {
    r = run({"ai", "get", job, "--format", format});
    ASSERT_EQ(r.exitCode, 0) << format << ": " << r.err;
    EXPECT_TRUE(contains(r.out, job)) << format << ": " << r.out;
    EXPECT_FALSE(contains(r.out, "Job:\n")) << format << ": the generic rendering\n" << r.out;
    EXPECT_FALSE(contains(r.out, "Useful Commands")) << format << ": no hints";
  }
}

// `ai get` reads the kind from the ID's type: an ID that does not parse,
// also an empty one, and a type of no AI workload are invalid arguments
// before any call. Reconciling the argument with --id and counting the
// arguments come first.
TEST_F(AIViewsE2E, GetRefusals) {
  // The pattern is part of the expected message. Its first group needs a letter and at least two
  // more characters before the hyphen: "computeinstance-e00abc" splits into computeinstance, e00
  // and abc, while "my-job" fails because "my" has two characters, and "AIJOB-E00ABC" because of
  // its capitals.
  const std::string pattern = "^([a-z][a-z0-9]{2,49})-([a-z][a-z0-9]{2})(.+?)(?:--([a-z-][a-z0-9-]{0,9}))?$";
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // the whole of standard error
  };
  // The first two IDs parse and are refused for their type; the next five fail to parse. In the
  // last two both IDs are well formed, so what is refused is the disagreement, with the same words
  // from `ai get` and `ai job get`.
  const std::vector<Case> cases = {
      {{"ai", "get", "computeinstance-e00abc"}, 3,
       "Error: unsupported resource type \"computeinstance\", expected aijob, aiendpoint, or workbay\n"},
      {{"ai", "get", "fakejob-e00abc"}, 3,
       "Error: unsupported resource type \"fakejob\", expected aijob, aiendpoint, or workbay\n"},
      {{"ai", "get"}, 3, "Error: invalid id : empty string\n"},
      {{"ai", "get", ""}, 3, "Error: invalid id : empty string\n"},
      {{"ai", "get", "--id", ""}, 3, "Error: invalid id : empty string\n"},
      {{"ai", "get", "my-job"}, 3, "Error: invalid id my-job: tvid \"my-job\" does not match to " + pattern + "\n"},
      {{"ai", "get", "AIJOB-E00ABC"}, 3,
       "Error: invalid id AIJOB-E00ABC: tvid \"AIJOB-E00ABC\" does not match to " + pattern + "\n"},
      {{"ai", "get", "aijob-e00a", "--id", "aijob-e00b"}, 3,
       "Error: ids from positional arguments and from flag are different: \"aijob-e00a\" and \"aijob-e00b\"\n"},
      {{"ai", "job", "get", "aijob-e00a", "--id", "aijob-e00b"}, 3,
       "Error: ids from positional arguments and from flag are different: \"aijob-e00a\" and \"aijob-e00b\"\n"},
  };
  for (const auto& c : cases) {
    // Clearing here ties the "no call" check below to this one case.
    cloud_->ClearJournal();
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << joined(c.args) << ": " << r.err;
    // Text ahead of "Error: " is left out of the comparison. If the marker is missing, find()
    // gives npos, and the min() turns that into the size, so substr() yields an empty string and
    // the check fails with a message instead of throwing.
    EXPECT_EQ(r.err.substr(std::min(r.err.find("Error: "), r.err.size())), c.err) << joined(c.args);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(cloud_->Calls().empty()) << joined(c.args) << ": no call";
  }
  // A line end makes the ID malformed: the parser's words quote it.
  auto lineEnd = run({"ai", "get", "workbay-e00abc\r"});
  EXPECT_EQ(lineEnd.exitCode, 3) << lineEnd.err;
  // The pattern lets the carriage return through, as part of the last piece of the ID, and a later
  // check refuses it. The message shows it escaped, as a backslash and an r, not as a raw control
  // character.
  EXPECT_TRUE(contains(lineEnd.err, ": weak id \"abc\\r\" is invalid\n")) << lineEnd.err;
  auto tooMany = run({"ai", "endpoint", "get", "a", "b", "c"});
  // Too many arguments is a usage error with exit code 2, apart from the 3 that a bad ID value
  // gives.
  EXPECT_EQ(tooMany.exitCode, 2) << tooMany.err;
  // The journal was last cleared in the loop's final round, so this covers the two runs after the
  // loop as well.
  EXPECT_TRUE(cloud_->Calls().empty());
}

// The job and endpoint reads (and the Workbay's) send the ID as given: a
// name, an ID of another kind or of a type no schema names, a line end, an
// empty one; the service's answer gives the outcome (a read that fails is an
// extra call's error: not found is 53). `ai get` sends an ID of its kinds as
// given too.
TEST_F(AIViewsE2E, TheReadsSendTheIDAsGiven) {
  struct Case {
    std::vector<std::string> args;
    std::string method;
    std::string id;  // sent
  };
  // The same inputs that `ai get` refuses above, such as "my-job" or an empty ID, reach the
  // service here, because these commands already know their kind. In the last row `ai get` needs
  // only the type aijob to choose the job service; whether the job exists is left to the answer.
  const std::vector<Case> cases = {
      {{"ai", "job", "get", "my-job"}, kJob + "Get", "my-job"},
      {{"ai", "job", "get", "computeinstance-e00abc"}, kJob + "Get", "computeinstance-e00abc"},
      {{"ai", "job", "get", "fakejob-e00abc"}, kJob + "Get", "fakejob-e00abc"},
      {{"ai", "job", "get", "aijob-e00abc\r"}, kJob + "Get", "aijob-e00abc\r"},
      {{"ai", "job", "get", "AIJOB-E00ABC"}, kJob + "Get", "AIJOB-E00ABC"},
      {{"ai", "job", "get", ""}, kJob + "Get", ""},
      {{"ai", "job", "get"}, kJob + "Get", ""},
      {{"ai", "endpoint", "get", "--id", ""}, kEndpoint + "Get", ""},
      {{"ai", "endpoint", "get", "--id", "my-endpoint"}, kEndpoint + "Get", "my-endpoint"},
      {{"ai", "workbay", "get", "wb1"}, kWorkbay + "Get", "wb1"},
      {{"ai", "get", "aijob-e00nothere"}, kJob + "Get", "aijob-e00nothere"},
  };
  for (const auto& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args);
    // This test adds no resources to the fake, so each read ends in not found.
    EXPECT_EQ(r.exitCode, 53) << joined(c.args) << ": " << r.err;
    ASSERT_EQ(cloud_->Calls().size(), 1u) << joined(c.args);
    // An empty string is a default value, which the JSON form of the request omits, so an empty ID
    // shows up as {} and not as an "id" key with nothing in it.
    EXPECT_EQ(lastRequest(c.method), c.id.empty() ? json::object() : json({{"id", c.id}})) << joined(c.args);
  }
}

// An item for a canned list answer: n = 1 gives the ID aijob-e00j1 and the name job-1. It has no
// creation time, which is why the expected tables show "-" under Created.
std::string jobItem(int n, const std::string& state = "RUNNING") {
  const std::string s = std::to_string(n);
  return R"({"metadata":{"id":"aijob-e00j)" + s + R"(","name":"job-)" + s +
         R"("},"spec":{"platform":"gpu-h100-sxm","preset":"1gpu"},"status":{"state":")" + state + R"("}})";
}
// The endpoint counterpart of jobItem. Its longer ID, 16 characters for n = 1, sets the width of
// the ID column in tables that mix the kinds.
std::string endpointItem(int n) {
  const std::string s = std::to_string(n);
  return R"({"metadata":{"id":"aiendpoint-e00e)" + s + R"(","name":"ep-)" + s +
         R"("},"spec":{"platform":"cpu-d3","preset":"4vcpu"},"status":{"state":"STOPPED"}})";
}

TEST_F(AIViewsE2E, ListShowsAFewOfEachKind) {
  std::string jobs, endpoints;
  // The second job gets the state that is printed without colour. It is also the longest one, so
  // it sets the width of the State column and would expose a row whose padding is wrong.
  for (int i = 1; i <= 5; ++i) jobs += (i > 1 ? "," : "") + jobItem(i, i == 2 ? "STATE_UNSPECIFIED" : "RUNNING");
  endpoints = endpointItem(1) + "," + endpointItem(2);
  // The fake answers with everything it has; the command cuts to the size.
  answer(kJob + "List", R"({"items":[)" + jobs + R"(],"next_page_token":"ignored"})");
  answer(kEndpoint + "List", R"({"items":[)" + endpoints + "]}");
  answer(kWorkbay + "List", "{}");
  // The space in the filter makes quoting necessary: the hint has to be a command that can be
  // pasted into a shell and still pass "a b" as one argument.
  auto r = run({"ai", "list", "--filter", "a b"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Endpoints, then jobs; a state without colour keeps its column; the hint
  // names the program as it was started.
  EXPECT_EQ(r.out,
            "Type      ID                Name   Platform      Resources  State              Created\n"
            "endpoint  aiendpoint-e00e1  ep-1   cpu-d3        4vcpu      STOPPED            -\n"
            "endpoint  aiendpoint-e00e2  ep-2   cpu-d3        4vcpu      STOPPED            -\n"
            "job       aijob-e00j1       job-1  gpu-h100-sxm  1gpu       RUNNING            -\n"
            "job       aijob-e00j2       job-2  gpu-h100-sxm  1gpu       STATE_UNSPECIFIED  -\n"
            "job       aijob-e00j3       job-3  gpu-h100-sxm  1gpu       RUNNING            -\n"
            "\n"
            "List the remaining jobs:\t" +
                testing::TarvixBinary() + " ai job list --parent-id project-e00test --filter 'a b'\n");
  for (const char* method : {"List"}) {
    for (const std::string& service : {kEndpoint, kJob, kWorkbay}) {
      // With no --page-size the command shows three of a kind. Five jobs came back, so three are
      // printed and a hint follows; the two endpoints fit and get none.
      auto sent = requests(service + method);
      ASSERT_EQ(sent.size(), 1u) << service;
      // Asking for 3 + 1 = 4 lets the command tell "exactly three" from "more than three" without
      // a second call. The value is compared as a string because protobuf's JSON form writes
      // 64-bit integers that way.
      EXPECT_EQ(sent[0]["page_size"], "4") << service << ": one more than shown";
      EXPECT_EQ(sent[0]["filter"], "a b");
      EXPECT_EQ(sent[0]["parent_id"], "project-e00test");
      EXPECT_FALSE(sent[0].contains("page_token"));
    }
  }

  // Every kind cut: the hints in the order jobs, endpoints, Workbays; a plain
  // filter is not quoted.
  answer(kWorkbay + "List", R"({"items":[{"metadata":{"id":"workbay-e00w1","name":"wb-1"}},)"
                            R"({"metadata":{"id":"workbay-e00w2","name":"wb-2"}}]})");
  // With one row of each kind, the five jobs, two endpoints and two Workbays are all cut. The
  // endpoint and Workbay answers carry no page token, so the surplus item alone is enough to bring
  // up the hint.
  r = run({"ai", "list", "--page-size", "1", "--filter", "plain"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string program = testing::TarvixBinary();
  // The Workbay cells are padded to the widths of the endpoint row, so the kinds share one table
  // and not one table each.
  EXPECT_TRUE(contains(r.out, "\nworkbay   workbay-e00w1     wb-1")) << r.out;
  EXPECT_FALSE(contains(r.out, "wb-2")) << r.out;
  EXPECT_TRUE(r.out.ends_with(
      "\nList the remaining jobs:\t" + program + " ai job list --parent-id project-e00test --filter plain\n" +
      "\nList the remaining endpoints:\t" + program + " ai endpoint list --parent-id project-e00test --filter plain\n" +
      "\nList the remaining Workbays:\t" + program + " ai workbay list --parent-id project-e00test --filter plain\n"))
      << r.out;
}

// Whether `ai job list` walks every page, by its flags, and what it prints
// after the table.
TEST_F(AIViewsE2E, JobListWalkDecision) {
  // Page one holds job 1 and the token p2, page two holds jobs 2 and 3 and no token. A full walk
  // is therefore two calls with the tokens "" and "p2", and yields three jobs.
  answerPages(kJob + "List", {R"({"items":[)" + jobItem(1) + R"(],"next_page_token":"p2"})",
                              R"({"items":[)" + jobItem(2) + "," + jobItem(3) + "]}"});
  struct Case {
    std::vector<std::string> flags;
    std::vector<std::string> tokensSent;
    std::string pageSize;  // sent on the first call; "" for none
    bool tokenLine;
  };
  // With no flags, or with --all, the table follows the tokens to the end. --page-size or
  // --all=false stops after one page, and so does --format unless --all is given too. --page-token
  // p2 begins at the last page, so one call is enough and no token is left to print.
  const std::vector<Case> cases = {
      {{}, {"", "p2"}, "", false},
      {{"--page-size", "10"}, {""}, "10", true},
      {{"--page-token", "p2"}, {"p2"}, "", false},
      {{"--all"}, {"", "p2"}, "", false},
      {{"--all=false"}, {""}, "", true},
      {{"--page-size", "10", "--all"}, {"", "p2"}, "", false},
      {{"--format", "json"}, {""}, "", false},
      {{"--format", "json", "--all"}, {"", "p2"}, "", false},
  };
  for (const auto& c : cases) {
    cloud_->ClearJournal();
    auto r = run(concat({"ai", "job", "list"}, c.flags));
    const std::string name = joined(c.flags);
    ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
    auto sent = requests(kJob + "List");
    // This has to be an ASSERT: the loop below indexes tokensSent by the position in sent, and
    // sent[0] is read after it.
    ASSERT_EQ(sent.size(), c.tokensSent.size()) << name;
    for (size_t i = 0; i < sent.size(); ++i) {
      // A first call leaves page_token out altogether; value() reads the missing key as "", which
      // matches the empty token in the table of cases.
      EXPECT_EQ(sent[i].value("page_token", ""), c.tokensSent[i]) << name;
      EXPECT_EQ(sent[i]["parent_id"], "project-e00test") << name;
    }
    // When --all overrides --page-size 10, the size is not sent at all, so the service picks the
    // size of the pages.
    EXPECT_EQ(sent[0].value("page_size", ""), c.pageSize) << name;
    // The name is the joined flags, so this picks out the --format cases. They print a document
    // instead of a table and skip the table checks through the continue.
    if (contains(name, "--format")) {
      // The false turns off exceptions: output that is not JSON gives a discarded value, and the
      // assertion can then print what came instead.
      json doc = json::parse(r.out, nullptr, false);
      ASSERT_FALSE(doc.is_discarded()) << name << ": " << r.out;
      // A walk merges its pages into one document, 1 + 2 = 3 items. A single call keeps the one
      // item of its page.
      EXPECT_EQ(doc["items"].size(), c.tokensSent.size() == 2 ? 3u : 1u) << name;
      // After one call the token stays in the document so that a script can ask for the next page;
      // after a walk there is nothing left to fetch and it is gone.
      EXPECT_EQ(doc.value("next_page_token", ""), c.tokensSent.size() == 2 ? "" : "p2") << name;
      continue;
    }
    EXPECT_TRUE(r.out.starts_with("Type  ID           Name   Platform      Resources  State    Created\n")) << name
                                                                                                          << r.out;
    // Job 3 is on the second page, so it appears after a full walk or when the listing began at
    // p2.
    EXPECT_EQ(contains(r.out, "aijob-e00j3"), c.tokensSent.size() == 2 || c.tokensSent[0] == "p2") << name;
    // The line is expected just where a table stopped with pages left. A blank line sets it apart
    // from the rows.
    EXPECT_EQ(r.out.ends_with("\n\nnext_page_token: p2\n"), c.tokenLine) << name << ":\n" << r.out;
  }

  auto r = run({"ai", "job", "list", "--page-size", "-1"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_TRUE(contains(r.err, "--page-size must not be negative")) << r.err;

  // A page token handed out twice ends the walk with an error.
  answerPages(kJob + "List", {R"({"items":[)" + jobItem(1) + R"(],"next_page_token":"p2"})",
                              R"({"items":[)" + jobItem(2) + R"(],"next_page_token":"p2"})"});
  cloud_->ClearJournal();
  r = run({"ai", "job", "list"});
  EXPECT_NE(r.exitCode, 0);
  // Jobs 1 and 2 had been read by then, but a listing that fails prints no partial table that
  // could pass for a complete one.
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(contains(r.err, "page token \"p2\" again")) << r.err;
  // The first call gets p2, the second sends p2 and gets it again. The walk stops there and does
  // not send it a third time.
  EXPECT_EQ(requests(kJob + "List").size(), 2u);
}

// A job list from a service that never stops paging: the client's walk
// stops at its limit of data, with an error and nothing printed.
TEST_F(AIViewsE2E, AJobListThatNeverEndsStopsAtItsLimit) {
  // One label carries 4,000,000 characters, so a few dozen pages reach the limit and the test need
  // not serve huge numbers of small items.
  auto page = MessageFromJSON("tarvix.ai.v1.ListJobsResponse",
                              R"({"items":[{"metadata":{"id":"aijob-e00endless","labels":{"filler":")" +
                                  std::string(4000000, 'x') + R"("}}}]})");
  // The page is dereferenced on the next line, so the test must stop here if the JSON did not turn
  // into a message.
  ASSERT_NE(page, nullptr);
  answerEndlessly(kJob + "List", *page);
  auto r = run({"ai", "job", "list"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(contains(r.err, "list: the service's pages add up to more than 256 MiB")) << r.err;
  EXPECT_EQ(r.out, "");
  // 256 MiB is 268,435,456 bytes. 67 pages of about 4,000,000 bytes come to some 268,000,000 and
  // still fit; the 68th goes over. A change to the filler or to the limit changes this count.
  EXPECT_EQ(cloud_->CallsTo(kJob + "List").size(), 68u);
}

TEST_F(AIViewsE2E, EndpointListWalksForTheTableOnly) {
  answerPages(kEndpoint + "List", {R"({"items":[)" + endpointItem(1) + R"(],"next_page_token":"p2"})",
                                   R"({"items":[)" + endpointItem(2) + "]}"});
  auto r = run({"ai", "endpoint", "list", "--filter", "metadata.name = \"x\""});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "Type      ID                Name  Platform  Resources  State    Created\n"
            "endpoint  aiendpoint-e00e1  ep-1  cpu-d3    4vcpu      STOPPED  -\n"
            "endpoint  aiendpoint-e00e2  ep-2  cpu-d3    4vcpu      STOPPED  -\n");
  auto sent = requests(kEndpoint + "List");
  ASSERT_EQ(sent.size(), 2u);
  // The whole first request is compared: no page size and no token, and the quotes inside the
  // filter arrive unchanged.
  EXPECT_EQ(sent[0], json::parse(R"({"parent_id":"project-e00test","filter":"metadata.name = \"x\""})"));

  cloud_->ClearJournal();
  // A given format reads one page and leaves p2 in the output, as `ai job list` does. The flag's
  // parent replaces the one from the profile.
  r = run({"ai", "endpoint", "list", "--format", "yaml", "--parent-id", "project-e00other"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "next_page_token: p2")) << r.out;
  EXPECT_FALSE(contains(r.out, "ep-2")) << "one page only";
  EXPECT_EQ(lastRequest(kEndpoint + "List"), json::parse(R"({"parent_id":"project-e00other"})"));
}

TEST_F(AIViewsE2E, NothingToList) {
  for (const std::string& service : {kJob, kEndpoint, kWorkbay}) answer(service + "List", "{}");
  for (const char* group : {"", "job", "endpoint"}) {
    std::vector<std::string> args = {"ai"};
    // The empty group stands for plain `ai list`; pushed as it is, it would become an empty
    // argument.
    if (*group != '\0') args.push_back(group);
    args.push_back("list");
    auto r = run(args);
    EXPECT_EQ(r.exitCode, 0) << joined(args) << ": " << r.err;
    EXPECT_EQ(r.out, "") << joined(args);
    // The note goes to standard error, so a pipe reading the listing gets no bytes rather than a
    // sentence. All three listings use the same words, also those of a single kind.
    EXPECT_EQ(r.err, "No endpoints, jobs, or Workbays\n") << joined(args);
  }
}

TEST_F(AIViewsE2E, ListPageSizeRange) {
  // The command asks for one item more than it shows, so the largest 64-bit value has to be
  // refused: adding one to it would overflow. The upper bound is therefore one below it.
  for (const char* size : {"0", "-1", "9223372036854775807"}) {
    cloud_->ClearJournal();
    auto r = run({"ai", "list", "--page-size", size});
    EXPECT_EQ(r.exitCode, 3) << size << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "--page-size must be between 1 and 9223372036854775806")) << r.err;
    EXPECT_TRUE(cloud_->Calls().empty()) << size;
  }
  // --format does not change ai list.
  answer(kJob + "List", R"({"items":[)" + jobItem(1) + "]}");
  auto r = run({"ai", "list", "--format", "json", "--page-size", "9223372036854775806"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("Type  ID")) << r.out;
  // The largest accepted size, 9223372036854775806, plus the extra item gives exactly the largest
  // signed 64-bit value.
  EXPECT_EQ(lastRequest(kJob + "List")["page_size"], "9223372036854775807");
}

TEST_F(AIViewsE2E, HardwareList) {
  answer(kHardware, R"({"items":[
      {"selector":"h100:8","gpu_model":"H100","gpu_count":8,"cpu_family":"intel","payg_vcpu":128,
       "payg_memory_gib":"1600","purchasing_modes":["PAYG","PVM_MARKET"]},
      {"selector":"amd:4","cpu_family":"amd","payg_vcpu":4,"payg_memory_gib":"16"}]})");
  auto r = run({"ai", "hardware", "list", "--parent-id", " project-e00hw ", "--region", "eu-north1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The second item names no GPU: its model cell stays blank, its count prints as 0, and its empty
  // list of modes leaves the padding at the end of the row.
  EXPECT_EQ(r.out,
            "SELECTOR  GPU MODEL  GPU COUNT  CPU FAMILY  PAYG VCPU  PAYG MEMORY (GiB)  PURCHASING MODES\n"
            "h100:8    H100       8          intel       128        1600               PAYG, PVM_MARKET\n"
            "amd:4                0          amd         4          16                 \n");
  EXPECT_EQ(lastRequest(kHardware), json::parse(R"({"parent_id":" project-e00hw ","region":"eu-north1"})"))
      << "sent as given";

  r = run({"ai", "hardware", "list", "--parent-id", "project-e00hw", "--region", "eu-north1", "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["items"][0]["purchasing_modes"], json::parse(R"(["PAYG","PVM_MARKET"])"));

  answer(kHardware, "{}");
  r = run({"ai", "hardware", "list", "--parent-id", "project-e00hw", "--region", "eu-north1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // An empty answer still prints the heading, with nothing said on standard error; the workload
  // listings print a note and no table.
  EXPECT_EQ(r.out, "SELECTOR  GPU MODEL  GPU COUNT  CPU FAMILY  PAYG VCPU  PAYG MEMORY (GiB)  PURCHASING MODES\n");

  // The profile names a project, and is still not used.
  struct Case {
    std::vector<std::string> flags;
    std::string missing;
  };
  // A region of blanks counts as empty, and when both values are empty the parent is named first.
  // The blank test does not trim what is sent: the padded parent above went out with its spaces.
  const std::vector<Case> refused = {
      {{"--region", "eu-north1"}, "parent-id"},
      {{"--parent-id", "project-e00hw"}, "region"},
      {{"--parent-id", "project-e00hw", "--region", "  "}, "region"},
      {{"--parent-id", "", "--region", ""}, "parent-id"},
  };
  for (const auto& c : refused) {
    cloud_->ClearJournal();
    r = run(concat({"ai", "hardware", "list"}, c.flags));
    EXPECT_EQ(r.exitCode, 3) << joined(c.flags);
    EXPECT_TRUE(contains(r.err, "--" + c.missing + " must be explicitly supplied and nonempty")) << r.err;
    EXPECT_TRUE(cloud_->Calls().empty());
  }
}

TEST_F(AIViewsE2E, LifecycleAsyncPrintsTheOperation) {
  const std::string job = addJob("train");
  auto r = run({"ai", "job", "cancel", job, "--async"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // With --async and no format the operation is printed as YAML, and its resource_id is the job
  // that was cancelled.
  EXPECT_TRUE(contains(r.out, "resource_id: " + job + "\n")) << "the whole operation as YAML:\n" << r.out;
  EXPECT_EQ(lastRequest(kJob + "Cancel"), json({{"id", job}}));
  EXPECT_TRUE(cloud_->CallsTo(kJob + "Get").empty()) << "no wait";

  r = run({"ai", "job", "restart", job, "--async", "--format", "jsonpath={.resource_id}"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // A jsonpath prints the bare value without a line end, so the output can be compared with the ID
  // directly.
  EXPECT_EQ(r.out, job);

  r = run({"ai", "job", "cancel", job, "--async", "--format", "text"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(contains(r.out, "resource_id")) << r.out;
  // One line end means one line of output, and the check before it rules out the YAML form.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "only the operation ID: " << r.out;

  // Without --async the generated command waits and prints the resource.
  const std::string endpoint = addEndpoint("serve");
  r = run({"ai", "endpoint", "stop", endpoint, "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["metadata"]["id"], endpoint);
  // The progress message goes to standard error, which is why the standard output above parses as
  // pure JSON.
  EXPECT_TRUE(contains(r.err, "waiting for operation")) << r.err;

  // The command line's ID replaces the document's; the document alone gives
  // its own.
  const std::string other = addJob("other");
  // The document names one job and --id another. Unlike two differing IDs given as argument and
  // flag, this is not refused: the flag wins.
  r = run({"ai", "job", "cancel", R"({"id":")" + other + R"("})", "--id", job, "--async", "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lastRequest(kJob + "Cancel"), json({{"id", job}}));
  // Without the flag the same document is sent with its own ID, which shows that the run before
  // replaced the value and did not just ignore the document.
  r = run({"ai", "job", "cancel", R"({"id":")" + other + R"("})", "--async", "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lastRequest(kJob + "Cancel"), json({{"id", other}}));
  EXPECT_EQ(json::parse(r.out)["resource_id"], other);

  // The failure of the call is the command's.
  cloud_->InjectFault(kEndpoint + "Stop", {.code = grpc::StatusCode::NOT_FOUND, .message = "no such endpoint"});
  r = run({"ai", "endpoint", "stop", endpoint, "--async"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(contains(r.err, "no such endpoint")) << r.err;
}

TEST_F(AIViewsE2E, LifecycleValidationOnly) {
  const std::map<std::string, std::string> validateOnly = {
      {"TARVIX_AI_ASSISTANT_EXTERNAL_DATA", R"({"validate_only":true})"}};
  // The variable makes the command check its input and stop. A missing ID ends with 2, a complete
  // command line with 0 and no output, and two differing IDs with 3, as in a real run.
  auto r = run({"ai", "job", "restart"}, "", validateOnly);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_TRUE(contains(r.err, "validation failed: id: value is required")) << r.err;
  // The first element spells out its type because the type of the list is deduced from it; the
  // plain braces that follow could not give one.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"ai", "job", "restart", "aijob-e00x"},
                                               {"ai", "endpoint", "stop", "--id", "aiendpoint-e00x", "--async"}}) {
    r = run(args, "", validateOnly);
    EXPECT_EQ(r.exitCode, 0) << joined(args) << ": " << r.err;
    EXPECT_EQ(r.out, "");
  }
  r = run({"ai", "job", "cancel", "aijob-e00a", "--id", "aijob-e00b"}, "", validateOnly);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  // The journal is not cleared in this test, so the check covers all the runs above, also those
  // that passed validation.
  EXPECT_TRUE(cloud_->Calls().empty());
}

// The three wrapped commands describe --async in their own words, since they can print the whole
// operation. The second group must keep the general description, which speaks of the operation ID
// alone.
TEST_F(AIViewsE2E, AsyncUsageOfTheWrappedCommandsOnly) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"ai", "job", "cancel"},
                                               {"ai", "job", "restart"},
                                               {"ai", "endpoint", "stop"}}) {
    auto r = run(concat(args, {"--help"}));
    EXPECT_TRUE(contains(r.out, "Return the operation in JSON or YAML, or its ID in text mode.")) << joined(args);
  }
  for (const std::vector<std::string>& args : {std::vector<std::string>{"ai", "job", "delete"},
                                               {"ai", "endpoint", "start"},
                                               {"ai", "workbay", "stop"}}) {
    auto r = run(concat(args, {"--help"}));
    EXPECT_TRUE(contains(r.out, "If set, returns operation id. Otherwise, waits for the operation to complete"))
        << joined(args);
    EXPECT_FALSE(contains(r.out, "Return the operation in JSON or YAML")) << joined(args);
  }
}

TEST_F(AIViewsE2E, WorkbayTemplates) {
  const std::string method = "/tarvix.applications.v1alpha1.VmAppTemplateService/List";
  // Four templates on three pages, of which two are kept: those whose ID starts with
  // vmapptemplate-g00workbay-, with the rest of the ID as the name. The private one (e00) and the
  // other app are dropped by the command although the service returned them, and the middle page
  // shows that a page with nothing to keep does not end the walk.
  answerPages(method, {
      R"({"items":[{"metadata":{"id":"vmapptemplate-g00workbay-jupyter","name":"Jupyter"},
          "status":{"description":"Notebooks","min_disk_size_bytes":"107374182400",
                    "supported_platforms":[{"id":"gpu-h100-sxm","supported_presets":["a","b"]},{"id":"cpu-d3"}],
                    "input_fields":[{"id":"password","required":true},{"id":"theme"},{"id":"token","required":true}]}},
          {"metadata":{"id":"vmapptemplate-e00workbay-private","name":"Private"}}],"next_page_token":"p2"})",
      R"({"items":[{"metadata":{"id":"vmapptemplate-g00other-app","name":"Other"}}],"next_page_token":"p3"})",
      R"({"items":[{"metadata":{"id":"vmapptemplate-g00workbay-vscode","name":"VS Code"}}]})"});
  auto r = run({"ai", "workbay", "template", "list"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // 107374182400 bytes divided by 1024 three times is 100, hence 100Gi. Of the three input fields
  // the two required ones are listed. The second template has no status, so its cells show the
  // words for a missing value: unspecified, all and none.
  EXPECT_EQ(r.out,
            "Name     Display Name  Min Disk Size  Supported Platforms (Presets)  Required Inputs  Description\n"
            "jupyter  Jupyter       100Gi          gpu-h100-sxm (a, b); cpu-d3    password, token  Notebooks\n"
            "vscode   VS Code       unspecified    all                            none             \n");
  auto sent = requests(method);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], json::parse(R"({"parent_id":"project-e00test","kind":"workbay","global_only":true})"));
  EXPECT_EQ(sent[2]["page_token"], "p3");

  r = run({"ai", "workbay", "template", "list", "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json doc = json::parse(r.out);
  // The JSON form walks and filters as the table does: Jupyter is on the first page and VS Code on
  // the last. Since all pages were read, no token is left in the document.
  ASSERT_EQ(doc["items"].size(), 2u) << r.out;
  EXPECT_FALSE(doc.contains("next_page_token"));

  answer(method, "{}");
  r = run({"ai", "workbay", "template", "list"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "No Workbay templates\n");
  r = run({"ai", "workbay", "template", "list", "--format", "yaml"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // With a format, an empty result is still a document that a parser can read, so the note for
  // people is not printed in its place.
  EXPECT_EQ(r.out, "{}\n") << "an empty list response";

  answer(method, R"({"next_page_token":"again"})");
  // The runs above called the same method; without the clearing, the count of two below would
  // include their requests.
  cloud_->ClearJournal();
  r = run({"ai", "workbay", "template", "list"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(contains(r.err, "page token \"again\" again")) << r.err;
  EXPECT_EQ(requests(method).size(), 2u);
}

// A profile without a parent: the listings need --parent-id, and say so
// before they check the page size.
class AIViewsNoParentE2E : public GeneratedE2E {
 protected:
  // Only the project is set here; the other fields of the setup keep their defaults.
  AIViewsNoParentE2E() : GeneratedE2E(E2ESetup{.project = ""}) {}
};

TEST_F(AIViewsNoParentE2E, ListsNeedAParent) {
  // The sizes 0 and -1 are invalid by themselves and give a page-size error under a profile that
  // has a parent. Getting the parent message here shows which check runs first.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"ai", "list", "--page-size", "0"},
                                               {"ai", "job", "list", "--page-size", "-1"},
                                               {"ai", "endpoint", "list"}}) {
    auto r = run(args);
    EXPECT_EQ(r.exitCode, 3) << joined(args) << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "default parent id is not specified in the profile, use --parent-id flag"))
        << joined(args) << ": " << r.err;
  }
  // This must come before the run below, which does make a call.
  EXPECT_TRUE(cloud_->Calls().empty());
  answer(kEndpoint + "List", "{}");
  auto r = run({"ai", "endpoint", "list", "--parent-id", "project-e00given"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The parent from the flag is enough for the call to go out, and it is sent as given.
  EXPECT_EQ(lastRequest(kEndpoint + "List"), json::parse(R"({"parent_id":"project-e00given"})"));
}

}  // namespace
}  // namespace tarvix::views_e2e_test
