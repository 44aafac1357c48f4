// `ai workbay create`, `get` and `list` as users run them: the real binary
// against the fake cloud, with the requests it sent and what it printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/custom/ai/rerunbench_scripts.h"
#include "cli/api/e2e/e2e_testing.h"
#include "tarvix/ai/v1/job.pb.h"
#include "tarvix/ai/v1/job_service.pb.h"
#include "tarvix/ai/v1/workbay.pb.h"
#include "tarvix/ai/v1/workbay_service.pb.h"

namespace tarvix {
namespace {

using nlohmann::json;

// Runs the command line program against a fake cloud and checks three things: the exit code, what
// went to standard output and standard error, and the requests the server recorded. The tests set
// up handlers, faults or stored resources first, then run a command, then read the server's
// journal. WorkbayE2E covers create, get, list and help. RerunbenchE2E builds on it with a Job
// handler whose answer depends on the requested view, to follow how a failed Job becomes a
// Workbay.
const std::string kWorkbay = "/tarvix.ai.v1.WorkbayService/";
const std::string kJobGet = "/tarvix.ai.v1.JobService/Get";

class WorkbayE2E : public GeneratedE2E {
 protected:
  // Takes args by value because the group's two words are inserted in front of them.
  testing::ProcessResult workbay(std::vector<std::string> args) {
    args.insert(args.begin(), {"ai", "workbay"});
    return run(args);
  }
  // Counts Create requests that reached the server, not Workbays made, so a dry run counts too.
  // Zero therefore shows that a command was refused before it sent anything.
  size_t creates() { return cloud_->CallsTo(kWorkbay + "Create").size(); }
};

TEST_F(WorkbayE2E, DryRunSendsTheRequestAndPrintsOnlyTheVerdict) {
  auto r = workbay({"create", "--name", "wb", "--image", "registry/app:1", "--primary-route-port", "8888", "--gpu",
                    "h100", "--ssh-key", "ssh-ed25519 AAAA me", "--public", "--labels", "team=ml", "--dry-run"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Workbay validation succeeded; no resource was created.\n");
  EXPECT_EQ(r.err, "");
  // The request is compared whole, so an unexpected extra field fails as well. The route port
  // alone yields an HTTP port entry with equal host and container ports. Defaults show up as 16
  // GiB of shared memory (17179869184) and a 250 GiB disk (268435456000).
  EXPECT_EQ(lastRequest(kWorkbay + "Create"), json::parse(R"({
    "metadata": {"parent_id": "project-e00test", "name": "wb", "labels": {"team": "ml"}},
    "spec": {
      "image": "registry/app:1",
      "ports": [{"container_port": 8888, "host_port": 8888, "protocol": "HTTP"}],
      "shm_size_bytes": "17179869184",
      "disk": {"type": "NETWORK_SSD", "size_bytes": "268435456000"},
      "public_ip": true,
      "ssh_authorized_keys": ["ssh-ed25519 AAAA me"],
      "workspace": {"container_path": "/workspace"},
      "primary_route": {"container_port": 8888},
      "gpu": ["h100"]
    },
    "dry_run": true})"));
  // The hardware choice travels in the gpu field as typed, so the client has no platform or preset
  // to resolve.
  EXPECT_TRUE(cloud_->CallsTo("/tarvix.compute.v1.PlatformService/GetByName").empty()) << "no preset lookup with --gpu";
}

TEST_F(WorkbayE2E, TemplateAndDefaults) {
  auto r = workbay({"create", "--template", "jupyter", "--input", "password=a=b", "--input", "empty=", "--platform",
                    "gpu-h100-sxm", "--preset", "1gpu", "--disk-size", "1Ti", "--async"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json req = lastRequest(kWorkbay + "Create");
  EXPECT_EQ(req["spec"]["template"]["id"], "vmapptemplate-g00workbay-jupyter");
  // An input is split at its first equals sign: password=a=b gives the value a=b. An empty value
  // is kept as an empty string and is not an error, while an empty key is refused.
  EXPECT_EQ(req["spec"]["template"]["input_field_values"], json::parse(R"({"password":"a=b","empty":""})"));
  EXPECT_FALSE(req["spec"].contains("image"));
  EXPECT_FALSE(req["spec"].contains("shm_size_bytes")) << "a template gets no shared-memory default";
  // The workspace message is present but empty, which is different from being absent: it asks for
  // a workspace and leaves the path open.
  EXPECT_EQ(req["spec"]["workspace"], json::object()) << "the template's own default path";
  // The suffix is binary: 1Ti is 1024^4 bytes.
  EXPECT_EQ(req["spec"]["disk"]["size_bytes"], "1099511627776");
  EXPECT_TRUE(req["metadata"]["name"].get<std::string>().starts_with("workbay-"));
  // The generated name is the 8 characters of the prefix and 10 more.
  EXPECT_EQ(req["metadata"]["name"].get<std::string>().size(), 18u);
}

TEST_F(WorkbayE2E, OutputRouting) {
  // No --async here, so running create with only these arguments waits for the Workbay.
  const std::vector<std::string> base = {"create", "--image", "img", "--primary-route-port", "8080", "--cpu", "amd:4"};
  // --async: only the ID line, on standard output, with or without --format.
  for (const std::vector<std::string>& extra : {std::vector<std::string>{"--async"},
                                               {"--async", "--format", "json"}}) {
    auto r = workbay(concat(base, extra));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto ids = cloud_->State().ResourceIDs("tarvix.ai.v1.Workbay");
    ASSERT_FALSE(ids.empty());
    // The list of IDs grows with each create in this test, and back() is taken as the newest. The
    // comparison is exact, so nothing else may reach standard output, even when a format was asked
    // for.
    EXPECT_EQ(r.out, "Workbay ID: " + ids.back() + "\n") << joined(extra);
  }
  EXPECT_FALSE(lastRequest(kWorkbay + "Create")["spec"].contains("shm_size_bytes")) << "a CPU Workbay";

  // A format and a wait: the ID goes to standard error, standard output holds
  // only the Workbay.
  auto r = workbay(concat(base, {"--format", "json"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string id = cloud_->State().ResourceIDs("tarvix.ai.v1.Workbay").back();
  EXPECT_TRUE(contains(r.err, "Workbay ID: " + id + "\n")) << r.err;
  // Parsing with exceptions off gives a discarded value for bad JSON, so the next check can show
  // the output instead of the test ending in an exception. A stray ID line on standard output
  // would be caught here.
  auto doc = json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.out;
  EXPECT_EQ(doc["metadata"]["id"], id);

  // Without a format: the ID, the report and the useful commands.
  r = workbay(base);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string id2 = cloud_->State().ResourceIDs("tarvix.ai.v1.Workbay").back();
  // Fixes the order as well as the words: ID first, then the success line, then the report. Unlike
  // the run with a format, all of it goes to standard output.
  EXPECT_TRUE(r.out.starts_with("Workbay ID: " + id2 + "\nWorkbay created successfully.\nWorkbay:\n  ID:")) << r.out;
  EXPECT_TRUE(contains(r.out, "ai workbay get " + id2)) << "the details line after a create";
  EXPECT_TRUE(contains(r.out, "ai workbay list --parent-id project-e00test")) << r.out;
}

TEST_F(WorkbayE2E, AFailedCreateKeepsItsStatusAndAddsNoIDLine) {
  // The fault must be in place before the command runs. Create then fails on the server, so there
  // is no ID to print and standard output has to stay empty.
  cloud_->InjectFault(kWorkbay + "Create", {.code = grpc::StatusCode::RESOURCE_EXHAUSTED, .message = "quota"});
  auto r = workbay({"create", "--image", "img", "--primary-route-port", "8080", "--cpu", "amd:4"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(contains(r.err, "quota")) << r.err;
}

TEST_F(WorkbayE2E, RefusedBeforeAnyCall) {
  struct Case {
    std::vector<std::string> args;
    // In this table 2 goes with what flag parsing and flag groups refuse, and 3 with the command's
    // own checks on values and combinations.
    int code;
    std::string err;
  };
  const std::vector<std::string> image = {"--image", "img", "--cpu", "amd:4"};
  // Messages are matched as substrings. The ordinal appears only when --input is repeated, as in
  // the 2nd value. For the large port, 4294975784 - 2^32 = 8488, so cutting it to 32 bits would
  // give a valid but wrong port. Read as octal, 070000 would be 28672 and pass, while as decimal
  // it is 70000 and out of range. In 9000:8888 the host port is 9000, which is what the route port
  // collides with.
  const std::vector<Case> cases = {
      {concat(image, {"--primary-route-port", "80", "--input", "a=b"}), 3, "--input requires --template"},
      {{"--template", "jupyter", "--image", "img", "--cpu", "amd:4"}, 3,
       "the image is declared by the template; do not set --image with --template"},
      {{"--template", "jupyter", "--args", "x", "--cpu", "amd:4"}, 3,
       "--container-command, --args and --working-dir are declared by the template and must not be set with "
       "--template"},
      {{"--template", "jupyter", "--primary-route-port", "80", "--cpu", "amd:4"}, 3,
       "the primary route is declared by the template; do not set --primary-route-port with --template"},
      {{"--template", "jupyter", "--input", "a=1", "--input", "a=2", "--cpu", "amd:4"}, 3,
       "duplicate template input \"a\""},
      {{"--template", "jupyter", "--input", "=1", "--cpu", "amd:4"}, 3,
       "invalid input: the --input value, expected KEY=VALUE"},
      {{"--template", "jupyter", "--input", "novalue", "--cpu", "amd:4"}, 3,
       "invalid input: the --input value, expected KEY=VALUE"},
      {{"--template", "jupyter", "--input", "a=1", "--input", "novalue", "--cpu", "amd:4"}, 3,
       "invalid input: the 2nd --input value, expected KEY=VALUE"},
      {image, 3, "--primary-route-port is required unless --template is set"},
      {{"--primary-route-port", "80", "--cpu", "amd:4"}, 3, "--image is required unless --template is set"},
      {concat(image, {"--primary-route-port", "8888", "--container-port", "8888/tcp"}), 3,
       "--primary-route-port 8888 is also declared as a non-HTTP --container-port; the primary route must be HTTP"},
      {concat(image, {"--primary-route-port", "9000", "--container-port", "9000:8888"}), 3,
       "--primary-route-port 9000 conflicts with the effective host port of container port 8888"},
      {concat(image, {"--primary-route-port", "80", "--disk-size", "lots"}), 3, "invalid disk size lots: "},
      // A port: the request's field would take a larger number cut to
      // another port.
      {concat(image, {"--primary-route-port", "4294975784"}), 2,
       "invalid argument \"4294975784\" for \"--primary-route-port\" flag: parsing \"4294975784\": value out of "
       "range (0 to 65535)"},
      {concat(image, {"--primary-route-port", "99999999999"}), 2, "value out of range (0 to 65535)"},
      {concat(image, {"--primary-route-port", "65536"}), 2, "value out of range (0 to 65535)"},
      {concat(image, {"--primary-route-port", "-8080"}), 2, "value out of range (0 to 65535)"},
      // Decimal, whatever a leading 0 would say to another integer flag.
      {concat(image, {"--primary-route-port", "070000"}), 2,
       "invalid argument \"070000\" for \"--primary-route-port\" flag: parsing \"070000\": value out of range (0 to "
       "65535)"},
      {concat(image, {"--primary-route-port", "80", "--volume", "s3://bucket:/s3"}), 3,
       "workbay S3 volumes require KeyHoard authentication in PROFILE@SECRET_SELECTOR format"},
      // The command framework refuses two flags of one hardware group.
      {concat(image, {"--primary-route-port", "80", "--platform", "gpu-h100-sxm"}), 2,
       "if any flags in the group [gpu cpu platform] are set none of the others can be; [cpu platform] were all set"},
      {{"--image", "img", "--gpu", "h100", "--platform", "gpu-h100-sxm", "--primary-route-port", "80"}, 2,
       "[gpu platform] were all set"},
      {{"--image", "img", "--cpu", "amd:4", "--preset", "p", "--primary-route-port", "80"}, 2,
       "if any flags in the group [gpu cpu preset] are set none of the others can be; [cpu preset] were all set"},
  };
  for (const Case& c : cases) {
    auto r = workbay(concat({"create"}, c.args));
    EXPECT_EQ(r.exitCode, c.code) << joined(c.args) << "\n" << r.err;
    EXPECT_TRUE(contains(r.err, c.err)) << joined(c.args) << "\n" << r.err;
  }
  // Checked once after the loop, since the cases share one server and its journal is not cleared
  // between them: a single Create from one of them would show here.
  EXPECT_EQ(creates(), 0u);
}

// A port's digits are read as decimal, as a person and a resolver read
// them: a leading 0 makes no octal.
TEST_F(WorkbayE2E, ARoutePortWithLeadingZerosIsDecimal) {
  // The two texts fail differently under octal rules: 08080 is not a valid octal number at all,
  // and 010 would quietly become 8.
  for (const auto& [text, port] : std::vector<std::pair<std::string, int>>{{"08080", 8080}, {"010", 10}}) {
    auto r = workbay({"create", "--image", "img", "--cpu", "amd:4", "--primary-route-port", text, "--dry-run"});
    ASSERT_EQ(r.exitCode, 0) << text << ": " << r.err;
    EXPECT_EQ(lastRequest(kWorkbay + "Create")["spec"]["primary_route"]["container_port"], port) << text;
  }
}

TEST_F(WorkbayE2E, AnHTTPPortForTheRouteIsKeptAlone) {
  auto r = workbay({"create", "--image", "img", "--cpu", "amd:4", "--primary-route-port", "8888", "--container-port",
                    "8888", "--container-port", "6006/tcp", "--dry-run"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The route port was also declared with --container-port and must appear once, not twice. A port
  // without a protocol counts as HTTP, which is why 8888 is accepted for the route while 8888/tcp
  // is refused. The order of the flags is kept.
  EXPECT_EQ(lastRequest(kWorkbay + "Create")["spec"]["ports"], json::parse(R"([
    {"container_port": 8888, "host_port": 8888, "protocol": "HTTP"},
    {"container_port": 6006, "host_port": 6006, "protocol": "TCP"}])"));
}

TEST_F(WorkbayE2E, Get) {
  // The stored Workbay has no status, and that is why the report below shows STATE_UNSPECIFIED.
  const std::string id = add("tarvix.ai.v1.Workbay", R"({"metadata":{"parent_id":"project-e00test","name":"dev"},
      "spec":{"image":"img","platform":"cpu-d3","preset":"4vcpu"}})");
  auto r = workbay({"get", id});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("Workbay:\n  ID:       " + id + "\n  Name:     dev\n  State:    STATE_UNSPECIFIED\n"))
      << r.out;
  EXPECT_TRUE(contains(r.out, "Useful Commands")) << r.out;
  EXPECT_FALSE(contains(r.out, "To view Workbay details")) << "no details line after a get";

  r = workbay({"get", "--id", id, "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // json::parse throws on trailing text, so the useful commands printed after the plain report
  // would break this line if they appeared with a format.
  EXPECT_EQ(json::parse(r.out)["metadata"]["id"], id) << "only the document";

  // The ID may be given as an argument or as a flag, but two different values are refused with the
  // code for bad input rather than one silently winning.
  r = workbay({"get", id, "--id", "workbay-e00other"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  r = workbay({"get", "workbay-e00missing"});
  EXPECT_NE(r.exitCode, 0);
  // Nothing may be printed for a Workbay that was not found, so a script reading standard output
  // sees no partial report.
  EXPECT_EQ(r.out, "");
}

TEST_F(WorkbayE2E, ListWalksEveryPageOrPrintsOne) {
  // Builds one list item by splicing n into the ID and the name: a gives workbay-e00a and wb-a.
  // There is no created_at, hence the dash in the Created column.
  auto item = [](const std::string& n) {
    return R"({"metadata":{"id":"workbay-e00)" + n + R"(","name":"wb-)" + n +
           R"("},"spec":{"platform":"cpu-d3","preset":"4vcpu"},"status":{"state":"RUNNING"}})";
  };
  // The first page carries the token p2 and the second carries none, which ends the walk after two
  // requests.
  answerPages(kWorkbay + "List", {R"({"items":[)" + item("a") + R"(],"next_page_token":"p2"})",
                                  R"({"items":[)" + item("b") + "," + item("c") + "]}"});
  auto r = workbay({"list", "--filter", "metadata.name = \"x\""});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The rows of both pages form one table under one header. Column widths fit the widest cell, so
  // changing an item changes the padding of the other rows too.
  EXPECT_EQ(r.out,
            "Type     ID            Name  Platform  Resources  State    Created\n"
            "workbay  workbay-e00a  wb-a  cpu-d3    4vcpu      RUNNING  -\n"
            "workbay  workbay-e00b  wb-b  cpu-d3    4vcpu      RUNNING  -\n"
            "workbay  workbay-e00c  wb-c  cpu-d3    4vcpu      RUNNING  -\n");
  auto sent = requests(kWorkbay + "List");
  ASSERT_EQ(sent.size(), 2u);
  // Compared whole to show that the first request has no page token and no page size, and that the
  // quotes inside the filter arrive unchanged.
  EXPECT_EQ(sent[0], json::parse(R"({"parent_id":"project-e00test","filter":"metadata.name = \"x\""})"));
  EXPECT_EQ(sent[1]["page_token"], "p2");

  cloud_->ClearJournal();
  r = workbay({"list", "--format", "yaml", "--parent-id", "project-e00other"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // With a format the response is printed as one document, token included, so the caller can ask
  // for the next page. The table has no place for a token and therefore walks all the pages.
  EXPECT_TRUE(contains(r.out, "next_page_token: p2")) << r.out;
  EXPECT_FALSE(contains(r.out, "wb-b")) << "one page only";
  EXPECT_EQ(lastRequest(kWorkbay + "List"), json::parse(R"({"parent_id":"project-e00other"})"));
}

TEST_F(WorkbayE2E, ListWithoutWorkbaysOrWithARepeatedToken) {
  answer(kWorkbay + "List", "{}");
  auto r = workbay({"list"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // The notice goes to standard error, so a pipeline reading standard output gets nothing, not
  // even a header.
  EXPECT_EQ(r.err, "No Workbays\n");

  // The handler gives this same answer whatever token is sent. The first request gets the token,
  // the second sends it and gets it back, and the walk has to stop there or it would never end.
  answer(kWorkbay + "List", R"({"items":[{"metadata":{"id":"workbay-e00a"}}],"next_page_token":"again"})");
  // Drops the call made by the first half of the test, which would otherwise make the count below
  // 3.
  cloud_->ClearJournal();
  r = workbay({"list"});
  EXPECT_NE(r.exitCode, 0);
  // The first page did hold a Workbay, so this shows that rows are held back until the whole walk
  // has succeeded.
  EXPECT_EQ(r.out, "") << "nothing printed from a walk that failed";
  EXPECT_TRUE(contains(r.err, "page token \"again\" again")) << r.err;
  EXPECT_EQ(cloud_->CallsTo(kWorkbay + "List").size(), 2u) << "the first page, then the token once";
}

TEST_F(WorkbayE2E, TheGroupHasTheHandWrittenCommands) {
  auto r = workbay({"--help"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The summaries cover create, get and list as well as other commands of the group, so a command
  // lost when the group is put together is noticed.
  for (const char* summary : {"Creates a Workbay.", "Returns the specified Workbay.", "Lists Workbays.",
                              "Get logs for the specified application.", "Deletes a Workbay.",
                              "Returns the specified Workbay by name."}) {
    EXPECT_TRUE(contains(r.out, summary)) << summary << "\n" << r.out;
  }
  r = workbay({"get", "--help"});
  EXPECT_TRUE(contains(r.out, "Workbay ID.")) << "the hand-written get: " << r.out;
  r = workbay({"create", "--help"});
  EXPECT_TRUE(contains(r.out, "Use ai workbay template list to check disk minimums")) << r.out;
  // The create command annotates none of its flags: its help, structured or
  // classic, lists no exclusions (the command line still refuses the
  // pairs), and the route port is an int.
  for (const bool classic : {false, true}) {
    // Uses options and runWith instead of workbay() because the classic help is chosen by an
    // environment variable, which has to be set on the process.
    testing::ProcessOptions opts = options({"ai", "workbay", "create", "--help"});
    if (classic) opts.env["TARVIX_OLD_HELP"] = "1";
    auto help = runWith(opts);
    ASSERT_EQ(help.exitCode, 0) << help.err;
    const std::string shown = plain(help.out);
    EXPECT_FALSE(contains(shown, "Mutually exclusive with:")) << classic << "\n" << shown;
    // The character after (int) matters. The structured form must end its line there, and the
    // classic form goes on after a space.
    EXPECT_TRUE(contains(shown, classic ? "--primary-route-port <value> (int) " : "--primary-route-port (int)\n"))
        << classic << "\n" << shown;
  }
}

// ---------------------------------------------------------------- Rerunbench

// A failed job as the service shows it: the default view masks plain values
// and leaves out file contents, the SECRET view carries them.
const char* kFailedJob = R"({
  "metadata": {"id": "aijob-e00failed", "parent_id": "project-e00test", "name": "train"},
  "spec": {
    "image": "registry/train:1", "container_command": "python -u", "args": "train.py --name 'my run'",
    "working_dir": "/app", "platform": "gpu-h100-sxm", "preset": "1gpu-16vcpu-200gb",
    "disk": {"type": "NETWORK_SSD", "size_bytes": "107374182400"},
    "environment_variables": [{"name": "TOKEN", "value": "VALUE"}],
    "ports": [{"container_port": 6006, "protocol": "TCP"}],
    "injected_files": [{"container_path": "/etc/app.conf", "content": "FILE"}],
    "registry_credentials": {"vaultcrate_secret_version": "vcsecver-e00reg"}
  },
  "status": {"state": "STATE"}
})";

// Adds a Job service whose answers depend on the requested view. No Job is stored in the fake:
// what create reads comes from the template text above, filled in anew for each request.
class RerunbenchE2E : public WorkbayE2E {
 protected:
  // args, when given, replaces the job's arguments (a JSON string's text).
  void serveJob(const std::string& state, bool denySecretView = false, bool withFile = true,
                const std::string& args = "") {
    // The captures are copies because the handler outlives this call. Calling serveJob again
    // installs a new handler, which the quoting test does for each of its cases.
    cloud_->SetHandler(kJobGet, [state, denySecretView, withFile, args](const google::protobuf::Message& request,
                                                                        google::protobuf::Message& resp) {
      const bool secret = static_cast<const ai::v1::GetJobRequest&>(request).view() == ai::v1::GetJobRequest::SECRET;
      // Only the SECRET view is denied; the default view still answers, so the command gets far
      // enough to learn that the job failed.
      if (secret && denySecretView) return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "no right");
      std::string job = kFailedJob;
      // Replaces the first match and does nothing when the text is not found. An edit to the
      // template that changes one of the searched texts would therefore leave the job as it was
      // without any error.
      auto put = [&](const std::string& from, const std::string& to) {
        if (size_t at = job.find(from); at != std::string::npos) job.replace(at, from.size(), to);
      };
      put("STATE", state);
      if (!args.empty()) put(R"("args": "train.py --name 'my run'")", "\"args\": " + args);
      // Has to come before the file content is filled in below, since it searches for the entry
      // with its placeholder still inside. Once the entry is gone, the later replacement finds
      // nothing, which does no harm.
      if (!withFile) put(R"("injected_files": [{"container_path": "/etc/app.conf", "content": "FILE"}],)", "");
      put("VALUE", secret ? "env-canary" : "**HIDDEN**");
      // The content is a bytes field, so JSON carries it as base64. The default view sends it
      // empty, whereas the variable's value is masked with a visible text.
      put("\"content\": \"FILE\"", secret ? R"("content": "ZmlsZS1jYW5hcnkK")" : R"("content": "")");
      auto st = schemadocs::JsonToMessage(job, &resp);
      // A template that no longer parses comes back as an INTERNAL status, so the mistake shows up
      // as a failed command with the parser's message.
      return st.ok() ? grpc::Status::OK : grpc::Status(grpc::StatusCode::INTERNAL, std::string(st.message()));
    });
  }
};

TEST_F(RerunbenchE2E, FromAFailedJob) {
  serveJob("FAILED");
  auto r = workbay({"create", "--from-job", "aijob-e00failed", "--async"});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  auto gets = requests(kJobGet);
  // The order is part of the check: the default view comes first and decides whether the job
  // qualifies, and the SECRET view is asked for only after that.
  ASSERT_EQ(gets.size(), 2u) << "a plain variable and a file need the SECRET view";
  EXPECT_EQ(gets[0], json::parse(R"({"id":"aijob-e00failed"})"));
  EXPECT_EQ(gets[1], json::parse(R"({"id":"aijob-e00failed","view":"SECRET"})"));

  const std::string id = cloud_->State().ResourceIDs("tarvix.ai.v1.Workbay").back();
  // With --async the ID line is followed by the paths, each on a line of its own. Those under
  // /workspace are the editable copies, and those under /tarvix-rerunbench are the injected files.
  EXPECT_EQ(r.out, "Workbay ID: " + id +
                       "\n"
                       "Rerunbench source Job: aijob-e00failed\n"
                       "Persistent workspace: /workspace\n"
                       "Original command: /tarvix-rerunbench/original-command.sh\n"
                       "Editable command: /workspace/rerunbench/command.sh\n"
                       "Failure details: /tarvix-rerunbench/failure.json\n"
                       "Sanitized rerun baseline: /tarvix-rerunbench/rerun-job.json\n"
                       "Editable rerun manifest: /workspace/rerunbench/rerun-job.json\n"
                       "Run editable command after SSH: sh /tarvix-rerunbench/rerunbench run\n");

  auto req = std::make_unique<ai::v1::CreateWorkbayRequest>();
  ASSERT_TRUE(schemadocs::JsonToMessage(cloud_->CallsTo(kWorkbay + "Create").back().requestJSON, req.get()).ok());
  const auto& spec = req->spec();
  // The name is the job's own, train, with a marker and a generated ending, so only the beginning
  // can be compared.
  EXPECT_TRUE(req->metadata().name().starts_with("train-rerunbench-")) << req->metadata().name();
  EXPECT_EQ(spec.image(), "registry/train:1");
  EXPECT_EQ(spec.working_dir(), "/app");
  EXPECT_EQ(spec.platform(), "gpu-h100-sxm");
  EXPECT_EQ(spec.disk().size_bytes(), 107374182400);
  EXPECT_EQ(spec.registry_credentials().vaultcrate_secret_version(), "vcsecver-e00reg");
  ASSERT_EQ(spec.environment_variables_size(), 1);
  EXPECT_EQ(spec.environment_variables(0).value(), "env-canary") << "the SECRET reading's value";
  // The job's port 6006 stays first and the route port is appended. 8888 could be taken because
  // the job does not use it.
  ASSERT_EQ(spec.ports_size(), 2);
  EXPECT_EQ(spec.ports(1).container_port(), 8888) << "the first free route port";
  EXPECT_EQ(spec.primary_route().container_port(), 8888);
  EXPECT_EQ(spec.workspace().container_path(), "/workspace");
  EXPECT_EQ(spec.container_command(), "sh");
  // The Workbay does not start the job's command. It runs a setup script through sh, and the
  // original command is kept in an injected file. Only the beginning of the script is compared.
  EXPECT_TRUE(spec.args().starts_with("-c \"mkdir -p /workspace/rerunbench || exit $?\n")) << spec.args();

  // One file comes from the job and four are generated. The job's file keeps index 0, so generated
  // path i is found at index i + 1 in the loop below.
  ASSERT_EQ(spec.injected_files_size(), 5);
  EXPECT_EQ(spec.injected_files(0).container_path(), "/etc/app.conf");
  EXPECT_EQ(spec.injected_files(0).content(), "file-canary\n");
  const std::vector<std::string> paths = {"/tarvix-rerunbench/failure.json", "/tarvix-rerunbench/rerun-job.json",
                                          "/tarvix-rerunbench/original-command.sh", "/tarvix-rerunbench/rerunbench"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(spec.injected_files(i + 1).container_path(), paths[i]);
  // The script changes to the job's working directory first and stops if that fails, so the
  // command never runs in the wrong place. The command and its arguments are joined into one line,
  // and the word with a space keeps its quotes.
  EXPECT_EQ(spec.injected_files(3).content(), "#!/bin/sh\ncd /app || exit $?\npython -u train.py --name 'my run'\n");
  const std::string& failure = spec.injected_files(1).content();
  // The failure file holds the job's status without its spec, and the spec is where the variables
  // and file contents are.
  EXPECT_FALSE(contains(failure, "spec")) << failure;
  EXPECT_TRUE(contains(failure, "\"state\": \"FAILED\"")) << failure;
  const std::string& manifest = spec.injected_files(2).content();
  // The file's content is looked for both as text and as base64, because a manifest written as
  // JSON would hold the bytes in the second form. Finding only the first one absent would prove
  // little.
  for (const char* secret : {"env-canary", "file-canary", "ZmvaYK6yUA8hvfpD"}) {
    EXPECT_FALSE(contains(manifest, secret)) << secret << "\n" << manifest;
  }
  EXPECT_TRUE(contains(manifest, "\"name\": \"train-rerun\"")) << manifest;
  // Compared with the output of the function itself, so this checks which two directories are
  // passed in, not what the helper script does.
  EXPECT_EQ(spec.injected_files(4).content(), ai::rerunbenchHelper("/workspace", "/tarvix-rerunbench"));
}

// The job's command goes into original-command.sh word by word, each word
// quoted as a shell needs it, no more.
TEST_F(RerunbenchE2E, OriginalCommandQuotesEachWord) {
  struct Case {
    std::string args;  // as JSON text
    std::string line;  // the file's last line
  };
  // A word of ordinary characters stays bare, as --lr=0.1 does, and an empty word becomes a pair
  // of single quotes. Others get single quotes, as a+b%c does. A word with an apostrophe gets
  // double quotes unless it also holds a dollar sign or a double quote. Then it stays in single
  // quotes, with the apostrophe closed out and double-quoted: it's $HOME becomes 'it'"'"'s $HOME'.
  // The unclosed quote in don't is taken as part of the word.
  const Case cases[] = {
      {R"("train.py --note \"don't stop\"")", "python -u train.py --note \"don't stop\""},
      {R"("train.py don't")", "python -u train.py \"don't\""},
      {R"("train.py --rate a+b%c")", "python -u train.py --rate 'a+b%c'"},
      {R"("train.py --msg \"it's $HOME\"")", "python -u train.py --msg 'it'\"'\"'s $HOME'"},
      {R"("train.py --msg \"it's \\\"q\\\"\"")", "python -u train.py --msg 'it'\"'\"'s \"q\"'"},
      {R"("--lr=0.1 ''")", "python -u --lr=0.1 ''"},
  };
  for (const Case& c : cases) {
    // The fixture and its server are shared by all the cases, so old requests are dropped before
    // each run.
    cloud_->ClearJournal();
    serveJob("FAILED", false, true, c.args);
    auto r = workbay({"create", "--from-job", "aijob-e00failed", "--async"});
    ASSERT_EQ(r.exitCode, 0) << c.args << ": " << r.err;
    auto req = std::make_unique<ai::v1::CreateWorkbayRequest>();
    ASSERT_TRUE(schemadocs::JsonToMessage(cloud_->CallsTo(kWorkbay + "Create").back().requestJSON, req.get()).ok());
    // Checked with ASSERT because the next line reads index 3, which would be out of range if the
    // files had not been built.
    ASSERT_EQ(req->spec().injected_files_size(), 5) << c.args;
    EXPECT_EQ(req->spec().injected_files(3).content(), "#!/bin/sh\ncd /app || exit $?\n" + c.line + "\n") << c.args;
  }
}

TEST_F(RerunbenchE2E, AJobThatDidNotFail) {
  serveJob("COMPLETED");
  auto r = workbay({"create", "--from-job", "aijob-e00failed"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_TRUE(contains(r.err, "job \"aijob-e00failed\" is not failed")) << r.err;
  // One read is enough to see the state, so the SECRET view is not requested for a job that will
  // be refused anyway.
  EXPECT_EQ(requests(kJobGet).size(), 1u);
  EXPECT_EQ(creates(), 0u);
}

TEST_F(RerunbenchE2E, WithoutTheRightToTheSecretView) {
  serveJob("FAILED", true);
  auto r = workbay({"create", "--from-job", "aijob-e00failed"});
  EXPECT_NE(r.exitCode, 0);
  // The message names the job, the view and the permission needed, so the user knows what to ask
  // for. Carrying on with the masked values would start a Workbay whose variable holds **HIDDEN**.
  EXPECT_TRUE(contains(r.err, "get sensitive configuration from source job \"aijob-e00failed\" using SECRET view "
                              "(requires resource.aijob.getSensitiveData): "))
      << r.err;
  // Both reads were sent, and the second is the one that was denied.
  EXPECT_EQ(requests(kJobGet).size(), 2u);
  EXPECT_EQ(creates(), 0u);
}

// A workspace at the container root overlaps every place the files could go.
TEST_F(RerunbenchE2E, AWorkspaceAtTheRootIsRefused) {
  // Without the job's own file, the generated files are the only injected paths left that can
  // clash with the workspace.
  serveJob("FAILED", false, false);
  auto r = workbay({"create", "--from-job", "aijob-e00failed", "--workspace-path", "/"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  // Every absolute path lies below the root, so moving the generated files elsewhere cannot help.
  // The command gives up and asks for another workspace path.
  EXPECT_TRUE(contains(r.err, "workspace path \"/\" overlaps every Rerunbench path; choose a non-overlapping "
                              "absolute path"))
      << r.err;
  EXPECT_EQ(creates(), 0u);
}

}  // namespace
}  // namespace tarvix
