// End-to-end tests of the compute instance commands that change resources:
// the real binary in an isolated home directory, every service sent to the
// fake cloud on loopback, and the journal of the fake checked for what was
// sent (and what was not).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "tarvix/common/v1/operation.pb.h"
#include "tarvix/compute/v1/instance.pb.h"
#include "tarvix/compute/v1/instance_service.pb.h"
#include "testing/fakecloud/fakecloud.h"
#include "testing/fakecloud/store.h"
#include "cli/api/e2e/e2e_testing.h"
#include "testing/process/process.h"

namespace tarvix::compute_instance_e2e_test {
namespace {

namespace sfs = std::filesystem;
using testing::ProcessResult;

constexpr char kGet[] = "/tarvix.compute.v1.InstanceService/Get";
constexpr char kUpdate[] = "/tarvix.compute.v1.InstanceService/Update";
constexpr char kCreate[] = "/tarvix.compute.v1.InstanceService/Create";
constexpr char kDelete[] = "/tarvix.compute.v1.InstanceService/Delete";

// A profile of federation sign-in, overridden by the static token.
class ComputeInstanceE2E : public GeneratedE2E {
 protected:
  ComputeInstanceE2E() : GeneratedE2E({.profileLines = {"auth-type: federation"}}) {}

  // An instance named "old" labelled team=a and env=dev; its ID.
  std::string addInstance() {
    compute::v1::Instance instance;
    instance.mutable_metadata()->set_parent_id(kE2EProject);
    instance.mutable_metadata()->set_name("old");
    (*instance.mutable_metadata()->mutable_labels())["team"] = "a";
    (*instance.mutable_metadata()->mutable_labels())["env"] = "dev";
    instance.mutable_spec()->set_hostname("host-old");
    return add(instance);
  }
};

std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }


// Patch updates: what the flags set goes in the request, what they empty or
// remove goes in the X-ResetMask header, and the current resource is read
// only when labels are edited on top of it.
TEST_F(ComputeInstanceE2E, UpdatePatchSendsTheResetMaskHeader) {
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string wantMask;                 // the header's value
    std::vector<std::string> inRequest;   // parts of the request's JSON
    std::vector<std::string> notInRequest;
    size_t reads;                         // Get calls before the update
    // The instance as the service keeps it afterwards: name, labels, hostname.
    std::string wantName;
    std::map<std::string, std::string> wantLabels;
    std::string wantHostname;
  };
  const std::map<std::string, std::string> labels = {{"team", "a"}, {"env", "dev"}};
  const std::vector<Case> cases = {
      {"a new name", {"--name", "x"}, "", {"\"name\":\"x\""}, {"labels"}, 0, "x", labels, "host-old"},
      {"a name emptied", {"--name="}, "metadata.name", {}, {"\"name\""}, 0, "", labels, "host-old"},
      {"a label removed", {"--labels-remove", "team"}, "metadata.labels", {"\"env\":\"dev\""}, {"team"}, 1, "old",
       {{"env", "dev"}}, "host-old"},
      {"a label added", {"--labels-add", "tier=gold"}, "",
       {"\"team\":\"a\"", "\"env\":\"dev\"", "\"tier\":\"gold\""}, {}, 1, "old",
       {{"team", "a"}, {"env", "dev"}, {"tier", "gold"}}, "host-old"},
      {"a mask path given", {"--clear-mask", "spec.hostname"}, "spec.hostname", {}, {"hostname"}, 0, "old", labels,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = addInstance();
    std::vector<std::string> args = {"compute", "instance", "update", id};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto updates = cloud_->CallsTo(kUpdate);
    ASSERT_EQ(updates.size(), 1u);
    ASSERT_EQ(updates[0].Values("x-resetmask").size(), 1u);
    EXPECT_EQ(updates[0].Value("x-resetmask"), c.wantMask);
    for (const auto& part : c.inRequest) EXPECT_TRUE(contains(updates[0].requestJSON, part)) << updates[0].requestJSON;
    for (const auto& part : c.notInRequest) {
      EXPECT_FALSE(contains(updates[0].requestJSON, part)) << updates[0].requestJSON;
    }
    EXPECT_TRUE(contains(updates[0].requestJSON, id)) << updates[0].requestJSON;
    // The reads of the labels before the update, then the one after the
    // wait, which shares the update's call context and so its header.
    auto gets = cloud_->CallsTo(kGet);
    ASSERT_EQ(gets.size(), c.reads + 1);
    EXPECT_EQ(gets.back().Value("x-resetmask"), c.wantMask);
    EXPECT_TRUE(contains(r.out, id)) << "the instance read again: " << r.out;
    auto stored = cloud_->State().Resource(id);
    ASSERT_NE(stored, nullptr);
    const auto& instance = dynamic_cast<const compute::v1::Instance&>(*stored);
    EXPECT_EQ(instance.metadata().name(), c.wantName);
    const std::map<std::string, std::string> gotLabels(instance.metadata().labels().begin(),
                                                       instance.metadata().labels().end());
    EXPECT_EQ(gotLabels, c.wantLabels);
    EXPECT_EQ(instance.spec().hostname(), c.wantHostname);
  }
}

// With a document and no mode flag the update is full: the request is the
// document, and the mask the client derives from it resets what it leaves
// out. --patch with the same document sends the document's fields as the
// mask instead.
TEST_F(ComputeInstanceE2E, UpdateWithADocument) {
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::vector<std::string> maskParts;
    std::vector<std::string> maskLacks;
  };
  const std::vector<Case> cases = {
      {"full by default", {}, {"metadata", "spec"}, {}},
      {"--full", {"--full"}, {"metadata", "spec"}, {}},
      {"--patch", {"--patch"}, {"metadata.(id,name),spec.hostname"}, {"resources", "labels"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = addInstance();
    const std::string doc =
        writeFile("doc.yaml", "metadata:\n  id: " + id + "\n  name: from-doc\nspec:\n  hostname: doc-host\n");
    std::vector<std::string> args = {"compute", "instance", "update", "--file", doc};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto updates = cloud_->CallsTo(kUpdate);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_TRUE(contains(updates[0].requestJSON, "from-doc")) << updates[0].requestJSON;
    EXPECT_TRUE(contains(updates[0].requestJSON, "doc-host")) << updates[0].requestJSON;
    const std::string mask = updates[0].Value("x-resetmask");
    for (const auto& part : c.maskParts) EXPECT_TRUE(contains(mask, part)) << mask;
    for (const auto& part : c.maskLacks) EXPECT_FALSE(contains(mask, part)) << mask;
  }

  // The keys a YAML merge key brings are the document's, in the request and
  // in the mask alike.
  cloud_->ClearJournal();
  const std::string id = addInstance();
  const std::string merged = writeFile(
      "merged.yaml", "metadata:\n  id: " + id + "\n  name: from-doc\nspec:\n  <<: {hostname: merged-host}\n");
  auto r = run({"compute", "instance", "update", "--file", merged, "--patch"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto updates = cloud_->CallsTo(kUpdate);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_TRUE(contains(updates[0].requestJSON, "merged-host")) << updates[0].requestJSON;
  EXPECT_EQ(updates[0].Value("x-resetmask"), "metadata.(id,name),spec.hostname");
}

// A reset mask whose text a request header cannot carry (gRPC sends
// printable ASCII only, and the text form writes keys past ASCII and DEL as
// they are) is the user's input refused before any call, the read of the
// labels or of the diff included, naming the path. Full mode sends the
// same label, as its mask names no label keys.
TEST_F(ComputeInstanceE2E, UpdateRefusesAResetMaskTheHeaderCannotCarry) {
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string document;  // the --file document, after the instance's ID
    std::string path;      // the path refused; none: the update is sent
  };
  const std::string snowman = "metadata.labels.\"\u00fc\u2603\"";
  const std::vector<Case> cases = {
      {"--clear-mask past ASCII", {"--clear-mask", snowman}, "", "metadata.labels.\"ü☃\""},
      // Standard error shows the DEL escaped.
      {"--clear-mask with DEL", {"--clear-mask", "metadata.labels.\"a\\u007fb\""}, "", "metadata.labels.\"a\\x7fb\""},
      {"below a key past ASCII", {"--clear-mask", "spec.\"é\".(x,y)"}, "", "spec.\"é\".x"},
      {"before the read of the labels", {"--clear-mask", snowman, "--labels-add", "tier=gold"}, "",
       "metadata.labels.\"ü☃\""},
      {"before the read of the diff", {"--clear-mask", snowman, "--diff"}, "", "metadata.labels.\"ü☃\""},
      {"a key of the document in patch mode", {"--patch"}, "  labels:\n    \"ü☃\": x\n", "metadata.labels.\"ü☃\""},
      {"a key of the document in full mode", {}, "  labels:\n    \"ü☃\": x\n", ""},
      {"escaped control characters", {"--clear-mask", "metadata.labels.\"a\\nb\""}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = addInstance();
    std::vector<std::string> args = {"compute", "instance", "update"};
    if (c.document.empty()) {
      args.push_back(id);
    } else {
      args.push_back("--file");
      args.push_back(writeFile("doc.yaml", "metadata:\n  id: " + id + "\n" + c.document));
    }
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = run(args, "y\n");
    if (c.path.empty()) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(cloud_->CallsTo(kUpdate).size(), 1u);
      continue;
    }
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.err, "Error: cannot send the path " + c.path +
                         " in the X-ResetMask header: a header value holds printable ASCII only\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(cloud_->Calls().empty()) << cloud_->Calls().front().method;
  }
}

// --diff reads the instance, shows the change and asks; declining or an
// empty change sends nothing.
TEST_F(ComputeInstanceE2E, UpdateDiffAsksBeforeSending) {
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string answer;
    int wantExit;
    std::string wantErr;
    size_t wantUpdates;
  };
  const std::vector<Case> cases = {
      {"declined", {"--name", "x"}, "n\n", 6, "update cancelled", 0},
      {"no change", {"--name", "old"}, "y\n", 3, "nothing to update", 0},
      {"accepted", {"--name", "x"}, "y\n", 0, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = addInstance();
    std::vector<std::string> args = {"compute", "instance", "update", id, "--diff"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = run(args, c.answer);
    EXPECT_EQ(r.exitCode, c.wantExit) << r.err;
    if (!c.wantErr.empty()) {
      EXPECT_TRUE(contains(r.err, c.wantErr)) << r.err;
    }
    EXPECT_EQ(cloud_->CallsTo(kUpdate).size(), c.wantUpdates);
    EXPECT_GE(cloud_->CallsTo(kGet).size(), 1u) << "the current instance is read for the diff";
    if (c.wantExit != 3) {
      EXPECT_TRUE(contains(r.out + r.err, "old")) << "the diff shows the old name";
    }
  }
}

// Without a terminal a wait has no progress view to read Ctrl+C from: a
// SIGINT while it polls ends the process by the signal, as it ends any
// other program (a shell reports 130).
TEST_F(ComputeInstanceE2E, AWaitWithoutATerminalEndsByTheSignal) {
  const std::string id = addInstance();
  fakecloud::OperationBehavior running;
  running.pollsBeforeDone = 1000000;
  cloud_->SetOperationBehavior(kUpdate, running);
  auto opts = options({"compute", "instance", "update", id, "--name", "new"});
  opts.whileRunning = [this](int pid) {
    for (int i = 0; i < 3000 && cloud_->CallsTo("/tarvix.common.v1.OperationService/Get").empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGINT);
  };
  auto r = runWith(opts);
  EXPECT_EQ(r.signal, SIGINT) << r.exitCode << ": " << r.err;
  EXPECT_FALSE(cloud_->CallsTo("/tarvix.common.v1.OperationService/Get").empty()) << "the wait had begun";
  EXPECT_EQ(r.out, "");
}

// edit: the scripted editor changes the document, which is sent as an
// update; a failing update keeps the edited copy.
TEST_F(ComputeInstanceE2E, EditSendsTheEditedDocument) {
  const std::string editor = writeFile("editor.sh",
                                       "#!/bin/sh\n"
                                       "sed 's/name: old/name: edited/' \"$1\" > \"$1.new\" && mv \"$1.new\" \"$1\"\n",
                                       0700);
  {
    SCOPED_TRACE("the update is sent");
    const std::string id = addInstance();
    auto r = run({"compute", "instance", "edit", id}, "y\n", {{"TARVIX_EDITOR", editor}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto updates = cloud_->CallsTo(kUpdate);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_TRUE(contains(updates[0].requestJSON, "\"name\":\"edited\"")) << updates[0].requestJSON;
    EXPECT_TRUE(contains(r.out, "edited")) << r.out;
  }
  {
    SCOPED_TRACE("a failing update keeps the copy");
    const std::string id = addInstance();
    fakecloud::Fault broken;
    broken.code = grpc::StatusCode::INTERNAL;
    broken.message = "broken";
    cloud_->InjectFault(kUpdate, broken);
    auto r = run({"compute", "instance", "edit", id}, "y\n", {{"TARVIX_EDITOR", editor}});
    cloud_->ClearFaults();
    EXPECT_NE(r.exitCode, 0);
    const std::string note = "A copy of your changes has been stored to \"";
    auto at = r.err.find(note);
    ASSERT_NE(at, std::string::npos) << r.err;
    std::string path = r.err.substr(at + note.size());
    path = path.substr(0, path.find('"'));
    std::ifstream kept(path);
    std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(contains(content, "name: edited")) << path;
    sfs::remove(path);
  }
}

// Cloud-init data is a secret the user sets: the edit document holds it as
// stored, in both forms that read back, and the complete update sends it
// back, so an edit of another field keeps it. Changed in the document, the
// new value is sent; taken out of it, the update's reset mask (the client's
// own, naming every unset field) clears it. The diff shows none of it.
TEST_F(ComputeInstanceE2E, EditSendsUserSetSecretsBackWithTheCompleteUpdate) {
  const std::string stored = "#cloud-config\npassword: stored-secret-2718\n";
  const std::string storedYAML = "  cloud_init_user_data: |\n    #cloud-config\n    password: stored-secret-2718\n";
  const std::string storedJSON = R"("cloud_init_user_data": "#cloud-config\npassword: stored-secret-2718\n")";
  struct Case {
    std::string name, format;
    std::string edit;  // sed script of the editor
    std::string diffShows;
    std::string wantName, want;  // the instance's name and cloud-init data afterwards
  };
  const std::vector<Case> cases = {
      {"yaml, another field edited", "yaml", "s/name: old/name: edited/", "+  name: edited", "edited", stored},
      {"json, another field edited", "json", "s/\"name\": \"old\"/\"name\": \"edited\"/", "+    \"name\": \"edited\"",
       "edited", stored},
      {"yaml, the data changed", "yaml", "/^  cloud_init_user_data:/,/^    password:/c\\  cloud_init_user_data: fresh",
       "Only hidden values change.", "old", "fresh"},
      {"json, the data taken out", "json", "/\"cloud_init_user_data\":/d", "+    \"cloud_init_user_data\": \"\"",
       "old", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    compute::v1::Instance instance;
    instance.mutable_metadata()->set_parent_id(kE2EProject);
    instance.mutable_metadata()->set_name("old");
    instance.mutable_spec()->set_hostname("host-old");
    instance.mutable_spec()->set_cloud_init_user_data(stored);
    const std::string id = add(instance);
    const std::string copy = home_ + "/edited." + c.format;
    const std::string editor = writeFile("editor.sh",
                                         "#!/bin/sh\ncp \"$1\" " + copy + "\nsed -i '" + c.edit + "' \"$1\"\n", 0700);
    cloud_->ClearJournal();
    auto r = run({"compute", "instance", "edit", id, "--format", c.format}, "y\n", {{"TARVIX_EDITOR", editor}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(copy);
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(contains(document, c.format == "yaml" ? storedYAML : storedJSON)) << document;
    const std::string diff = r.out.substr(0, r.out.find("Do you want to perform this update?"));
    EXPECT_TRUE(contains(diff, c.diffShows)) << diff;
    EXPECT_FALSE(contains(diff + r.err, "stored-secret-2718")) << diff << r.err;

    auto updates = cloud_->CallsTo(kUpdate);
    ASSERT_EQ(updates.size(), 1u);
    compute::v1::UpdateInstanceRequest sent;
    ASSERT_TRUE(sent.ParseFromString(updates[0].requestBytes));
    EXPECT_EQ(sent.spec().cloud_init_user_data(), c.want);
    // One reset mask, the complete update's: it names the data only where
    // the document left it unset.
    const auto masks = updates[0].Values("x-resetmask");
    ASSERT_EQ(masks.size(), 1u) << ::testing::PrintToString(masks);
    EXPECT_EQ(contains(masks[0], "cloud_init_user_data"), c.want.empty()) << masks[0];
    auto kept = cloud_->State().Resource(id);
    ASSERT_NE(kept, nullptr);
    const auto& after = dynamic_cast<const compute::v1::Instance&>(*kept);
    EXPECT_EQ(after.metadata().name(), c.wantName);
    EXPECT_EQ(after.spec().cloud_init_user_data(), c.want);
  }
}

// edit writes the document in the --format given and reads it back in that
// form. Only yaml and json can be read, so with any other form every pass
// warns that the document is invalid and asks whether to fix it, until the
// user says no: the resource is read once, the editor reopens the same
// file each time, nothing is updated, and the copy is kept. json goes round
// like yaml.
TEST_F(ComputeInstanceE2E, EditInAFormItCannotReadBackAsksUntilTheUserStops) {
  const std::string tmp = home_ + "/tmp";
  sfs::create_directories(tmp);
  const std::string log = home_ + "/editor-log";
  // Each run of the editor appends the file's path and what it holds.
  const std::string editor = writeFile("editor.sh",
                                       "#!/bin/sh\n"
                                       "{ echo \"== $1\"; cat \"$1\"; echo; } >> '" + log + "'\n"
                                       "sed 's/\"name\": \"old\"/\"name\": \"edited\"/' \"$1\" > \"$1.new\" && "
                                       "mv \"$1.new\" \"$1\"\n",
                                       0700);
  const std::string id = addInstance();
  auto readLog = [&] {
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  struct Case {
    std::string format, kind;
    std::string answers;  // to the fix question
    size_t passes;
    std::string document;  // a part of what the editor is given
  };
  const Case cases[] = {
      {"table", "table", "y\ny\nn\n", 3, "METADATA.NAME"},
      {"table(metadata.id,metadata.name)", "table", "n\n", 1, "old"},
      {"text", "text", "\nn\n", 2, "name:\"old\""},
      {"jsonpath={.metadata.name}", "jsonpath", "y\nn\n", 2, "old"},
      {"jsonpath", "jsonpath", "n\n", 1, ""},
      // End of input counts as no.
      {"table", "table", "", 1, "METADATA.ID"},
  };
  for (const Case& c : cases) {
    const std::string name = c.format + " answered " + std::to_string(c.passes);
    cloud_->ClearJournal();
    sfs::remove(log);
    auto r = run({"compute", "instance", "edit", id, "--format", c.format}, c.answers,
                 {{"TARVIX_EDITOR", editor}, {"TMPDIR", tmp}});
    EXPECT_EQ(r.exitCode, 6) << name << ": " << r.err;
    const std::string warning = "edited resource is invalid: unknown input type: " + c.kind + "\n";
    std::string expectedErr;
    for (size_t i = 0; i < c.passes; ++i) expectedErr += warning;
    // The run ends with the kept copy named, then the cancellation.
    const std::string runErr = r.err.substr(std::min(r.err.find(warning), r.err.size()));
    const std::string kept = "A copy of your changes has been stored to \"";
    ASSERT_EQ(runErr.substr(0, expectedErr.size() + kept.size()), expectedErr + kept) << name << ": " << r.err;
    EXPECT_TRUE(r.err.ends_with("-edit." + c.kind + "\"\nError: edit cancelled\n")) << name << ": " << r.err;
    std::string questions;
    for (size_t i = 0; i < c.passes; ++i) questions += "Would you like to fix your input? [Y/n]: ";
    EXPECT_EQ(r.out, questions) << name;

    // One file, reopened on every pass, holding the rendering.
    const std::string seen = readLog();
    const std::string path = seen.substr(3, seen.find('\n') - 3);
    EXPECT_TRUE(path.starts_with(tmp + "/" + id + "-") && path.ends_with("-edit." + c.kind)) << name << ": " << path;
    size_t runs = 0;
    for (size_t at = seen.find("== " + path + "\n"); at != std::string::npos; at = seen.find("== " + path + "\n", at + 1)) {
      ++runs;
    }
    EXPECT_EQ(runs, c.passes) << name << ": " << seen;
    EXPECT_TRUE(contains(seen, c.document)) << name << ": " << seen;
    EXPECT_TRUE(sfs::exists(path)) << name;
    sfs::remove(path);

    EXPECT_EQ(cloud_->CallsTo(kGet).size(), 1u) << name;
    EXPECT_TRUE(cloud_->CallsTo(kUpdate).empty()) << name;
  }

  cloud_->ClearJournal();
  auto r = run({"compute", "instance", "edit", id, "--format", "json"}, "y\n",
               {{"TARVIX_EDITOR", editor}, {"TMPDIR", tmp}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(contains(readLog(), "-edit.json\n{")) << readLog();
  auto updates = cloud_->CallsTo(kUpdate);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_TRUE(contains(updates[0].requestJSON, "\"name\":\"edited\"")) << updates[0].requestJSON;
  // The diff and the question come first on standard output, the resource
  // after them.
  const std::string question = "Do you want to perform this update? [Y/n]: ";
  const auto at = r.out.find(question);
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_EQ(nlohmann::json::parse(r.out.substr(at + question.size()), nullptr, false)["metadata"]["name"], "edited")
      << r.out;
  // A successful update leaves no copy behind.
  EXPECT_TRUE(sfs::is_empty(tmp));
}

// The operation group: get, list and wait over the operations the instance
// commands started; waiting on a delete prints the operation and reads
// nothing.
TEST_F(ComputeInstanceE2E, OperationGroup) {
  const std::string id = addInstance();
  auto stopped = run({"compute", "instance", "stop", id, "--async"});
  ASSERT_EQ(stopped.exitCode, 0) << stopped.err;
  const std::string stopOp = firstLine(stopped.out);
  ASSERT_FALSE(stopOp.empty());

  auto got = run({"compute", "instance", "operation", "get", stopOp});
  ASSERT_EQ(got.exitCode, 0) << got.err;
  EXPECT_TRUE(contains(got.out, stopOp)) << got.out;
  EXPECT_TRUE(contains(got.out, id)) << got.out;

  auto listed = run({"compute", "instance", "operation", "list", "--resource-id", id});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_TRUE(contains(listed.out, stopOp)) << listed.out;

  cloud_->ClearJournal();
  auto waited = run({"compute", "instance", "operation", "wait", stopOp});
  ASSERT_EQ(waited.exitCode, 0) << waited.err;
  EXPECT_EQ(cloud_->CallsTo(kGet).size(), 1u) << "the instance read again";
  EXPECT_TRUE(contains(waited.out, "old")) << waited.out;

  auto deleted = run({"compute", "instance", "delete", id, "--async"});
  ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
  const std::string deleteOp = firstLine(deleted.out);
  ASSERT_EQ(cloud_->CallsTo(kDelete).size(), 1u);
  cloud_->ClearJournal();
  // The deleted instance is read back; the service no longer has it, so
  // the operation is the outcome.
  auto afterDelete = run({"compute", "instance", "operation", "wait", deleteOp});
  ASSERT_EQ(afterDelete.exitCode, 0) << afterDelete.err;
  EXPECT_TRUE(contains(afterDelete.out, deleteOp)) << afterDelete.out;
  EXPECT_EQ(cloud_->CallsTo(kGet).size(), 1u);
}

// delete without --async waits and prints the finished operation, never a
// read of the deleted instance.
TEST_F(ComputeInstanceE2E, DeleteWaitsAndPrintsTheOperation) {
  const std::string id = addInstance();
  auto r = run({"compute", "instance", "delete", id});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "waiting for operation")) << r.err;
  EXPECT_TRUE(cloud_->CallsTo(kGet).empty());
  EXPECT_TRUE(contains(r.out, id)) << r.out;
}

// The assistant's validate-only mode: every command checks its request and
// sends nothing, not even the reads of update.
TEST_F(ComputeInstanceE2E, ValidateOnlySendsNothing) {
  const std::map<std::string, std::string> mode = {{"TARVIX_AI_ASSISTANT_EXTERNAL_DATA", R"({"validate_only":true})"}};
  const std::string id = addInstance();
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int wantExit;
  };
  const std::string parent = "project-e00test";
  const std::vector<Case> cases = {
      {"an invalid hostname", {"compute", "instance", "create", "--name", "n", "--hostname", "a"}, 2},
      {"a valid update", {"compute", "instance", "update", id, "--parent-id", parent, "--name", "x"}, 0},
      {"an update that edits labels",
       {"compute", "instance", "update", id, "--parent-id", parent, "--labels-remove", "team"},
       0},
      {"an invalid update", {"compute", "instance", "update", id, "--parent-id", parent, "--hostname", "Bad_Host"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run(c.args, {}, mode);
    EXPECT_EQ(r.exitCode, c.wantExit) << r.err;
    EXPECT_EQ(r.out, "");
    if (c.wantExit == 2) {
      EXPECT_TRUE(contains(r.err, "validation failed: ")) << r.err;
      EXPECT_TRUE(contains(r.err, "hostname")) << r.err;
    }
    EXPECT_TRUE(cloud_->Calls().empty()) << cloud_->Calls().front().method;
  }
  EXPECT_TRUE(cloud_->CallsTo(kCreate).empty());
}

}  // namespace
}  // namespace tarvix::compute_instance_e2e_test
