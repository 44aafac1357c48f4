// End-to-end tests of `ai job run`: the real binary in a project directory
// against the fake cloud, what reaches the journal, the streams, the exit
// code and the temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>
#include <mutex>
#include <random>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/text/base64.h"
#include "cli/api/e2e/e2e_testing.h"
#include "cli/output/table/golden_testing.h"
#include "testing/fakecloud/test_pki.h"
#include "testing/logfake/log_server.h"
#include "testing/tlsfake/tls_server.h"

namespace tarvix::ai::run_e2e_test {
namespace {

using nlohmann::json;

// The start of a gRPC method path. Adding a method name, as in kJob + "Create", gives the key
// under which the fake cloud journals calls and takes handlers and faults.
const std::string kJob = "/tarvix.ai.v1.JobService/";
const std::string kBucket = "/tarvix.storage.v1.BucketService/";
// The ID inside the scripted documents of job(). A job that the fake creates gets an ID of its
// own, which is why the log test uses another one.
const std::string kJobID = "aijob-e00runtest";

// Runs the real binary in a project directory of its own, with the fake cloud of the base class as
// its server. A test writes its input with put, scripts the job's states with jobStates if it
// follows a job, starts runJob, and then looks at the exit code, the two streams and the journaled
// requests. The journal grows over the whole test unless it is cleared.
class AIRunE2E : public GeneratedE2E {
 protected:
  void SetUp() override {
    GeneratedE2E::SetUp();
    proj_ = home_ + "/proj";
    tmp_ = home_ + "/tmp";
    std::filesystem::create_directories(proj_);
    std::filesystem::create_directories(tmp_);
  }

  // TMPDIR of every run points to this directory, so whatever a command leaves behind shows up
  // here, also when a signal ended it. The check comes before the base class tears down.
  void TearDown() override {
    EXPECT_TRUE(std::filesystem::is_empty(tmp_)) << "a temporary file was left behind";
    GeneratedE2E::TearDown();
  }

  // Writes a file below the project directory (creating its directories).
  std::string put(const std::string& rel, const std::string& content) {
    const std::string path = proj_ + "/" + rel;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary and is closed at the end of this statement, so a command started
    // next reads the whole content.
    std::ofstream(path) << content;
    return path;
  }

  // How `tarvix ai job run ARGS` runs in the project directory.
  testing::ProcessOptions jobOptions(std::vector<std::string> args, std::map<std::string, std::string> extra = {},
                                     std::function<void(int)> whileRunning = nullptr) {
    testing::ProcessOptions opts;
    opts.args = concat({"ai", "job", "run"}, args);
    opts.env = testing::IsolatedEnv(home_);
    // Resolves the service names to the fake cloud's address, over a plain connection.
    opts.env["ZORP_OVERRIDE_RESOLVERS"] = "*=" + cloud_->Address() + ";insecure";
    opts.env["TARVIX_IAM_TOKEN"] = setup_.token;
    opts.env["TMPDIR"] = tmp_;
    // Applied after the defaults above, so a test can replace them: the test of the hidden token
    // sets its own TARVIX_IAM_TOKEN this way.
    for (auto& [k, v] : extra) opts.env[k] = v;
    opts.workDir = proj_;
    opts.whileRunning = std::move(whileRunning);
    return opts;
  }

  testing::ProcessResult runJob(std::vector<std::string> args, std::map<std::string, std::string> extra = {},
                                std::function<void(int)> whileRunning = nullptr) {
    // whileRunning is given the process ID of the running command, which is how the Ctrl+C test
    // sends its signals.
    return testing::RunProcess(testing::TarvixBinary(), jobOptions(std::move(args), std::move(extra),
                                                                   std::move(whileRunning)));
  }

  // Job gets answer these documents in turn, the last one from then on.
  void jobStates(std::vector<std::string> docs) {
    // The handler outlives this function and answers on the server's threads, so the counter is
    // shared and atomic.
    auto n = std::make_shared<std::atomic<size_t>>(0);
    cloud_->SetHandler(kJob + "Get", [docs, n](const google::protobuf::Message&, google::protobuf::Message& response) {
      // With two documents the index runs 0, 1, 1 and so on. The list must not be empty, because
      // size() - 1 would then wrap around to a huge number.
      const size_t i = std::min(n->fetch_add(1), docs.size() - 1);
      auto st = schemadocs::JsonToMessage(docs[i], &response);
      return st.ok() ? grpc::Status::OK : grpc::Status(grpc::StatusCode::INTERNAL, std::string(st.message()));
    });
  }

  // status holds further JSON members without a leading comma, such as "exit_code":"42"; they are
  // placed after state inside the status object.
  static std::string job(const std::string& state, const std::string& status = "") {
    return R"({"metadata":{"id":")" + kJobID + R"(","parent_id":"project-e00test"},"status":{"state":")" + state +
           "\"" + (status.empty() ? "" : "," + status) + "}}";
  }

  // Counts from the start of the test or the last ClearJournal, so a test that submits twice has
  // to clear in between. EXPECT_EQ lets the test go on, so an empty document is returned when
  // there was no request at all.
  json onlyRequest(const std::string& method) {
    auto all = requests(method);
    EXPECT_EQ(all.size(), 1u) << method;
    return all.empty() ? json() : all.back();
  }

  // Unpacks the base64 archive in the file b64 into out as the job's runner
  // does (Python's tarfile with the "data" filter), also leaving it as
  // b64.tgz; prints the sorted member names.
  testing::ProcessResult unpack(const std::string& b64, const std::string& out) {
    // The assertion on the member names runs before anything is extracted. If it fails, Python
    // ends with a nonzero code and the name appears in its error output, so callers check exitCode
    // first.
    const std::string py = "import base64,sys,tarfile,io\n"
                           "data = base64.b64decode(open(sys.argv[1]).read())\n"
                           "open(sys.argv[1] + '.tgz', 'wb').write(data)\n"
                           "with tarfile.open(fileobj=io.BytesIO(data)) as t:\n"
                           "    for m in t.getmembers():\n"
                           "        assert m.isfile() and not m.name.startswith('/') and '..' not in m.name, m.name\n"
                           "    try:\n"
                           "        t.extractall(sys.argv[2], filter='data')\n"
                           "    except TypeError:\n"
                           "        t.extractall(sys.argv[2])  # a Python without extraction filters\n"
                           "    print(' '.join(sorted(m.name for m in t.getmembers())))\n";
    testing::ProcessOptions opts;
    // With -c, Python puts "-c" itself in sys.argv[0], so the archive file is argv[1] and the
    // target directory argv[2].
    opts.args = {"-c", py, b64, out};
    opts.env = testing::IsolatedEnv(home_);
    // Without this, Python could choose an ASCII output encoding from the bare environment and
    // fail to print a name such as café.py.
    opts.env["PYTHONIOENCODING"] = "utf-8";
    return testing::RunProcess("/usr/bin/python3", opts);
  }

  std::string proj_, tmp_;
};

TEST_F(AIRunE2E, ArgumentErrorsComeBeforeTheBanner) {
  put("a.py", "print(1)\n");
  put("b.py", "print(2)\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // These mistakes can be seen in the arguments alone, so the command ends before it prints its
  // banner. The second group below needs the configuration or the file system and comes after the
  // banner.
  const std::vector<Case> cases = {
      {{"a.py", "b.py"}, "expected at most one script file before `--`, got 2"},
      {{"--init", "a.py"}, "--init creates config files and does not accept a script or script arguments"},
      {{"--init", "--", "x"}, "--init creates config files and does not accept a script or script arguments"},
  };
  for (const Case& c : cases) {
    auto r = runJob(c.args);
    EXPECT_EQ(r.exitCode, 3) << joined(c.args) << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_FALSE(contains(r.err, "BETA")) << "no banner before an argument error";
    EXPECT_EQ(r.out, "");
  }
  // After the banner: the checks of the inputs.
  const std::vector<Case> later = {
      {{"a.py", "--cpu", "amd:16", "--timeout", "299s"}, "timeout must be between 5m0s and 168h0m0s, got 4m59s"},
      {{"a.py"}, "select hardware with --gpu, --cpu, or a platform and preset in flags or tarvix.yaml"},
      {{"a.py", "--platform", "p"}, "preset is required; pass --preset or set preset: in tarvix.yaml"},
      {{"a.py", "--cpu", "amd:16", "--no-output", "--output", "auto"}, "use either --output or --no-output, not both"},
      {{"missing.py", "--cpu", "amd:16"}, "not a file: missing.py"},
      {{"--cpu", "amd:16"}, "script file is required; pass <file.py>, set entry in tarvix.yaml, or create a "
                            "template with --init"},
  };
  // The first of these rows is one second under the limit: 299s is printed back as 4m59s against
  // the least allowed 5m0s.
  for (const Case& c : later) {
    auto r = runJob(c.args);
    EXPECT_EQ(r.exitCode, 3) << joined(c.args) << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_TRUE(contains(r.err, "BETA")) << r.err;
  }
  // Looks at every call to the fake, not just at Create, so even a lookup made for a refused run
  // would fail the test. The journal covers both groups.
  EXPECT_TRUE(cloud_->Calls().empty()) << "no call for a refused run";
}

// What the CLI refuses before anything is submitted keeps the code of its
// kind: flag-parse errors and unknown flags are bad input (2), invalid
// arguments 3, and the flag framework's refusal of flags that exclude each
// other, of no kind of its own, 1.
TEST_F(AIRunE2E, InputRefusedBeforeSubmittingExitsByItsKind) {
  put("a.py", "print(1)\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  // gpu, cpu and platform exclude each other, and so do gpu, cpu and preset. That leaves platform
  // with preset as a pair that may be given together. The last row is refused with 3 and not 2,
  // because that pair is checked by the command and not by a flag group.
  const std::vector<Case> cases = {
      {{"a.py", "--cpu", "amd:16", "--gpu", "h100"}, 2,
       "if any flags in the group [gpu cpu platform] are set none of the others can be; [cpu gpu] were all set"},
      {{"a.py", "--gpu", "h100", "--preset", "p"}, 2, "if any flags in the group [gpu cpu preset] are set"},
      {{"a.py", "--cpu", "amd:16", "--bogus"}, 2, "unknown flag: --bogus"},
      {{"a.py", "--cpu", "amd:16", "--timeout", "soon"}, 2, "invalid argument \"soon\" for \"--timeout\" flag"},
      {{"a.py", "--cpu", "amd:16", "--volume", "nonsense"}, 3, "volume"},
      {{"a.py", "--cpu", "amd:16", "--disk-size", "lots"}, 3, "disk"},
      {{"a.py", "--on-demand", "--preemptible", "--cpu", "amd:16"}, 3, "--on-demand cannot be combined with --preemptible"},
  };
  for (const Case& c : cases) {
    auto r = runJob(c.args);
    EXPECT_EQ(r.exitCode, c.code) << joined(c.args) << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << joined(c.args) << ": " << r.err;
    EXPECT_EQ(r.out, "") << joined(c.args);
  }
  // The journal is not cleared between rows, so this covers every one of them.
  EXPECT_TRUE(requests(kJob + "Create").empty()) << "nothing submitted";
}

// Each spelling of a setting in tarvix.yaml is read, and two of them given
// together are refused: the later would replace the earlier without a word.
TEST_F(AIRunE2E, TwoSpellingsOfOneSettingAreRefused) {
  put("a.py", "print(1)\n");
  // The arguments stay the same for both runs; the configuration file is what differs. The dry run
  // still sends a Create request, whose content can be checked.
  const std::vector<std::string> args = {"a.py", "--cpu", "amd:16", "--no-output", "--dry-run"};
  put("tarvix.yaml", "Disk_Size: 200Gi\n");
  auto r = runJob(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // 200Gi is 200 * 1024 * 1024 * 1024 = 214748364800 bytes. The number is a string because the
  // JSON form of protobuf writes 64-bit integers that way.
  EXPECT_EQ(onlyRequest(kJob + "Create")["spec"]["disk"]["size_bytes"], "214748364800");

  // Without this the Create request of the first run would still be counted by the last check.
  cloud_->ClearJournal();
  // The values differ, so taking either one silently would change the disk. The message names the
  // second spelling and says where the first one stands.
  put("tarvix.yaml", "disk-size: 100Gi\nDisk_Size: 200Gi\n");
  r = runJob(args);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_TRUE(contains(r.err, "parse config " + proj_ +
                                  "/tarvix.yaml: field Disk_Size: given twice (first at line 1, column 1) at line 2, "
                                  "column 1\n"))
      << r.err;
  EXPECT_TRUE(requests(kJob + "Create").empty()) << "nothing submitted";
}

TEST_F(AIRunE2E, InitWritesTheStarterFilesWithoutBanner) {
  auto r = runJob({"--init"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The whole of standard error is compared, so a banner, or any other extra text, would fail
  // here.
  EXPECT_EQ(r.err, "[tarvix-run] created " + proj_ + "/tarvix.yaml\n[tarvix-run] created " + proj_ +
                       "/.tarvixignore\n");
  EXPECT_EQ(r.out, "");
  std::ifstream config(proj_ + "/tarvix.yaml"), ignore(proj_ + "/.tarvixignore");
  const std::string configText((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
  const std::string ignoreText((std::istreambuf_iterator<char>(ignore)), std::istreambuf_iterator<char>());
  output::testing::ExpectMatchesGolden("src/cli/custom/ai/testdata", "run_init_tarvix.yaml", configText);
  output::testing::ExpectMatchesGolden("src/cli/custom/ai/testdata", "run_init_tarvixignore", ignoreText);
}

TEST_F(AIRunE2E, HelpAndBanner) {
  auto help = runJob({"--help"});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  output::testing::ExpectMatchesGolden("src/cli/custom/ai/testdata", "run_help.txt", plain(help.out));
  put("main.py", "print(1)\n");
  // --show-context ends the run after the preview, so the banner can be produced without a job.
  auto r = runJob({"main.py", "--cpu", "amd:16", "--show-context"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Cut before the first "[tarvix-run]" so that the golden file holds the banner alone and not the
  // package summary after it.
  output::testing::ExpectMatchesGolden("src/cli/custom/ai/testdata", "run_banner.txt",
                                       r.err.substr(0, r.err.find("[tarvix-run]")));
}

// The input kind comes from the extension in any letter case; anything else
// is a Python script.
TEST_F(AIRunE2E, InputKinds) {
  put("TASK.YML", "name: hello\nworkdir: .\nresources:\n  accelerators: H100:1\nsetup: echo s\nrun: echo hi\n");
  put("Train.SBATCH", "#!/bin/bash\n#SBATCH --time=1:00:00\necho train\n");
  put("job.sh", "echo job\n");
  // No hardware flag is given: the selection comes from accelerators: H100:1 in the file and is
  // shown in lower case. The setup key adds a phase of its own before run.
  auto task = runJob({"TASK.YML", "--show-context"});
  ASSERT_EQ(task.exitCode, 0) << task.err;
  EXPECT_TRUE(contains(task.err, "[tarvix-run] requested hardware gpu=h100:1 cpu= platform= preset=; phases: setup "
                                 "then run\n"))
      << task.err;
  // Here the timeout comes from the script, whose #SBATCH --time=1:00:00 is shown as
  // timeout=1h0m0s, while the hardware comes from the flag.
  auto batch = runJob({"Train.SBATCH", "--cpu", "amd:16", "--show-context"});
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  EXPECT_TRUE(contains(batch.err, "[tarvix-run] gpu= cpu=amd:16 platform= preset= timeout=1h0m0s\n")) << batch.err;
  EXPECT_TRUE(contains(batch.err, "gzip (inline; archives over 64 KiB use the project bucket)\n")) << batch.err;
  // A .sh file is neither a task nor a batch script, so it is handled like a Python script. The
  // summary shows the difference: the archive has a fixed limit of 64 KiB, with no project bucket
  // for larger ones, and there is no timeout line.
  auto script = runJob({"job.sh", "--cpu", "amd:16", "--show-context"});
  ASSERT_EQ(script.exitCode, 0) << script.err;
  EXPECT_TRUE(contains(script.err, "gzip (limit 64 KiB)\n")) << script.err;
  EXPECT_FALSE(contains(script.err, "timeout=")) << script.err;
  for (const auto* r : {&task, &batch, &script}) EXPECT_EQ(r->out, "");
  EXPECT_TRUE(cloud_->Calls().empty());
}

// The configuration and ignore files the run finds in the folder are read
// only when they are regular files: a FIFO among them fails the run at once
// instead of holding it. A configuration named with --run-config is read as
// it is, a pipe included.
TEST_F(AIRunE2E, FIFOsAmongTheFilesItFindsAreRefused) {
  put("main.py", "print(1)\n");
  put("task.yaml", "name: t\nresources:\n  accelerators: H100:1\nrun: echo hi\n");
  struct Case {
    std::string fifo;
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"tarvix.yaml", {"main.py", "--cpu", "amd:16", "--show-context"},
       "read config " + proj_ + "/tarvix.yaml: read " + proj_ + "/tarvix.yaml: not a regular file"},
      {".tarvixignore", {"main.py", "--cpu", "amd:16", "--show-context"},
       "read .tarvixignore: read " + proj_ + "/.tarvixignore: not a regular file"},
      {".gitignore", {"task.yaml", "--show-context"}, "read .gitignore: read "},
  };
  // The third row goes through the task path, so both kinds of input are covered for the ignore
  // files.
  for (const Case& c : cases) {
    const std::string path = proj_ + "/" + c.fifo;
    // Nothing ever writes to this pipe. Opening it for reading in the ordinary way would wait for
    // a writer, and the test would hang instead of failing.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << c.fifo;
    auto r = runJob(c.args);
    EXPECT_EQ(r.exitCode, 3) << c.fifo << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.says)) << c.fifo << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.fifo + ": not a regular file")) << c.fifo << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.fifo;
    ::unlink(path.c_str());
  }
  EXPECT_TRUE(cloud_->Calls().empty());

  const std::string named = home_ + "/run-config";
  ASSERT_EQ(::mkfifo(named.c_str(), 0600), 0);
  // Opening a pipe for writing waits until someone opens it for reading, and runJob below blocks
  // this thread until the command ends. The writer therefore needs a thread of its own.
  std::thread writer([&] { std::ofstream(named) << "entry: " << proj_ << "/main.py\n"; });
  auto r = runJob({"--run-config", named, "--cpu", "amd:16", "--show-context"});
  // The writer can finish only if the command has opened the pipe, so this join also depends on
  // the file really being read.
  writer.join();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The package root is home_, where the named configuration lies, although its entry points to a
  // script in the project directory below.
  EXPECT_TRUE(contains(r.err, "would package from " + home_ + ":")) << "the folder of the file's entry: " << r.err;
}

// The request of a dry run: the runner with the quoted script arguments, the
// timeout, and the archive and runner as injected files; the archive unpacks
// with Python's data filter and with tar to the packaged files.
TEST_F(AIRunE2E, DryRunSendsThePackage) {
  put("src/main.py", "import util\n");
  put("src/util.py", "X = 1\n");
  // Matches a credential rule, which gives the count of 1 in the message and keeps the file out of
  // the archive.
  put("src/.env", "SECRET=1\n");
  // Each argument after -- tries another case of quoting: plain words stay as they are, "a b" is
  // quoted for its blank, the empty argument becomes "" so that it is not lost, and the quote in
  // q"uote gets a backslash.
  auto r = runJob({"src/main.py", "--cpu", "amd:16", "--no-output", "--dry-run", "--", "--epochs", "10", "a b", "",
                   "q\"uote"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "valid: true\nresource_created: false\nresource_kind: job\n");
  EXPECT_TRUE(contains(r.err, "[tarvix-run] Files excluded by credential rules: 1. Use --show-context to see the "
                              "paths. To include one file, pass --include-secret-file PATH.\n"))
      << r.err;
  json req = onlyRequest(kJob + "Create");
  EXPECT_EQ(req["dry_run"], true);
  const json& spec = req["spec"];
  EXPECT_EQ(spec["container_command"], "/bin/sh");
  EXPECT_EQ(spec["args"], R"(/app/.tarvix-run.sh --epochs 10 "a b" "" q\"uote)");
  // No timeout was given, so this is the default of one hour.
  EXPECT_EQ(spec["timeout"], "3600s");
  EXPECT_EQ(spec["image"], "python:3.12-slim");
  EXPECT_EQ(spec["cpu"], json({"amd:16"}));
  // Taken from the script's name: main.py gives run-main.
  EXPECT_EQ(req["metadata"]["name"], "run-main");
  EXPECT_FALSE(spec.contains("environment_variables")) << "--no-output sets no TARVIX_OUTPUT_DIR";
  // The archive comes first and the runner second; the indexes here and in the later tests rely on
  // that order.
  ASSERT_EQ(spec["injected_files"].size(), 2u);
  EXPECT_EQ(spec["injected_files"][0]["container_path"], "/app/.tarvix-code.tar.gz");
  EXPECT_EQ(spec["injected_files"][1]["container_path"], "/app/.tarvix-run.sh");

  // The content is a bytes field, which JSON carries as base64, so it can be written out as it is
  // for unpack to decode.
  const std::string b64 = writeFile("archive.b64", spec["injected_files"][0]["content"].get<std::string>());
  const std::string out = home_ + "/unpacked";
  auto pyr = unpack(b64, out);
  ASSERT_EQ(pyr.exitCode, 0) << pyr.err;
  // The names are relative to src, the folder of the script, and not to the directory where the
  // command was started.
  EXPECT_EQ(pyr.out, "main.py util.py\n");
  std::ifstream unpacked(out + "/util.py");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(unpacked)), std::istreambuf_iterator<char>()), "X = 1\n");
  testing::ProcessOptions tar;
  // unpack has left the decoded archive under this name.
  tar.args = {"-tzf", b64 + ".tgz"};
  tar.env = testing::IsolatedEnv(home_);
  auto tr = testing::RunProcess("/usr/bin/tar", tar);
  ASSERT_EQ(tr.exitCode, 0) << tr.err;
  // tar lists members in the order of the archive, whereas unpack sorts them before printing. This
  // is the check that the archive itself is in sorted order.
  EXPECT_EQ(tr.out, "main.py\nutil.py\n");

  // The structured form follows the format's kind; text gives the line.
  cloud_->ClearJournal();
  auto text = runJob({"src/main.py", "--cpu", "amd:16", "--no-output", "--dry-run", "--format", "text", "--name", "t"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, "Job validation succeeded; no resource was created.\n");
}

// What a task file and a run configuration send, read as each is read: the
// task's aliases and merge keys resolved as YAML resolves them, the
// configuration's texts as written, a null's "~" too.
TEST_F(AIRunE2E, TaskAliasesAndConfigTextsReachTheRequest) {
  put("task/task.yaml",
      "name: &n aliased\n"
      "resources: {accelerators: H100:1}\n"
      "envs: {<<: {K1: \"1\", K2: \"2\"}, K1: \"7\", A: &v x, B: *v, JOB: *n}\n"
      "setup: &r echo hi\n"
      "run: *r\n");
  // The task lies in a folder of its own and the command is started one level above it, as a user
  // might do with a path on the command line.
  auto task = runJob({"task/task.yaml", "--dry-run", "--no-output"});
  ASSERT_EQ(task.exitCode, 0) << task.err;
  json req = onlyRequest(kJob + "Create");
  EXPECT_EQ(req["metadata"]["name"], "aliased");
  const json& spec = req["spec"];
  // K1 is 7, because the mapping's own key beats the merged 1, and K2 comes from the merge. The
  // order is that of the sorted entries, so JOB stands before K1 although it is written last.
  EXPECT_EQ(spec["environment_variables"], json::parse(R"([{"name":"A","value":"x"},{"name":"B","value":"x"},
      {"name":"JOB","value":"aliased"},{"name":"K1","value":"7"},{"name":"K2","value":"2"}])"));
  ASSERT_EQ(spec["injected_files"].size(), 2u);
  auto runner = text::DecodeBase64(spec["injected_files"][1]["content"].get<std::string>());
  ASSERT_TRUE(runner.ok());
  // setup and run are the same text through an alias, so this line has to occur twice. The second
  // search starts behind the first match; otherwise it would find the same one again.
  const std::string line = "bash -e -o pipefail -c 'echo hi'";
  const size_t setup = runner->find(line);
  ASSERT_NE(setup, std::string::npos) << *runner;
  EXPECT_NE(runner->find(line, setup + line.size()), std::string::npos) << "run as setup: " << *runner;

  cloud_->ClearJournal();
  put("main.py", "print(1)\n");
  put("tarvix.yaml", "entry: main.py\nname: ~\nenv: {A: ~, B: null, C: \"\"}\n");
  auto config = runJob({"--cpu", "amd:16", "--dry-run", "--no-output"});
  ASSERT_EQ(config.exitCode, 0) << config.err;
  json sent = onlyRequest(kJob + "Create");
  EXPECT_EQ(sent["metadata"]["name"], "~");
  // The empty value of C is left out of the JSON, as protobuf does with a field that has its
  // default value; the name alone shows that the variable was sent.
  EXPECT_EQ(sent["spec"]["environment_variables"],
            json::parse(R"([{"name":"A","value":"~"},{"name":"B","value":"null"},{"name":"C"}])"));
}

TEST_F(AIRunE2E, FileNamesOutsideASCII) {
  put("src/main.py", "print(1)\n");
  // The bytes c3 a9 are the UTF-8 form of é. The name used further down has the single byte e9,
  // which is Latin-1 for the same letter and not valid UTF-8.
  put("src/caf\xc3\xa9.py", "X = 1\n");
  auto utf8 = runJob({"src/main.py", "--cpu", "amd:16", "--no-output", "--dry-run"});
  ASSERT_EQ(utf8.exitCode, 0) << utf8.err;
  json spec = onlyRequest(kJob + "Create")["spec"];
  const std::string b64 = writeFile("names.b64", spec["injected_files"][0]["content"].get<std::string>());
  auto unpacked = unpack(b64, home_ + "/names");
  ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
  EXPECT_EQ(unpacked.out, "caf\xc3\xa9.py main.py\n");
  // Looks for the exact bytes on disk, since the printed list alone would not show how Python
  // named the extracted file.
  EXPECT_TRUE(std::filesystem::exists(home_ + "/names/caf\xc3\xa9.py"));

  // A Latin-1 name is refused before anything is sent, and named.
  cloud_->ClearJournal();
  // The valid name is still in the folder and has just been accepted, so the refusal can come from
  // this file alone.
  put("src/caf\xe9.py", "Y = 2\n");
  auto latin1 = runJob({"src/main.py", "--cpu", "amd:16", "--no-output", "--dry-run"});
  EXPECT_EQ(latin1.exitCode, 3) << latin1.err;
  EXPECT_TRUE(contains(latin1.err, "file name \"caf\\xe9.py\" is not valid UTF-8; rename the file or exclude it "
                                   "with a .tarvixignore rule"))
      << latin1.err;
  EXPECT_TRUE(requests(kJob + "Create").empty());

  // Excluded by a rule, it no longer stands in the way.
  put("src/.tarvixignore", "caf\xe9.py\n");
  // The rule holds the same raw byte e9 as the file name, so excluding the file has to work
  // without either of them being valid UTF-8.
  auto excluded = runJob({"src/main.py", "--cpu", "amd:16", "--no-output", "--dry-run"});
  EXPECT_EQ(excluded.exitCode, 0) << excluded.err;
}

// The managed bucket is created by the first run and reused by the next;
// each run mounts its own path at /outputs and sets TARVIX_OUTPUT_DIR.
TEST_F(AIRunE2E, DetachWithTheManagedBucket) {
  put("main.py", "print(1)\n");
  auto first = runJob({"main.py", "--cpu", "amd:16", "--detach"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, "");
  // An ASSERT, because the request is indexed right after it.
  ASSERT_EQ(requests(kBucket + "Create").size(), 1u);
  // The bucket of all defaults: an empty spec.
  EXPECT_EQ(requests(kBucket + "Create")[0],
            json::parse(R"({"metadata":{"parent_id":"project-e00test","name":"tarvix-run-project-e00test"},"spec":{}})"));
  json spec = onlyRequest(kJob + "Create")["spec"];
  EXPECT_EQ(spec["environment_variables"], json::parse(R"([{"name":"TARVIX_OUTPUT_DIR","value":"/outputs"}])"));
  ASSERT_EQ(spec["volumes"].size(), 1u);
  const json& volume = spec["volumes"][0];
  EXPECT_EQ(volume["container_path"], "/outputs");
  EXPECT_EQ(volume["mode"], "READ_WRITE");
  const std::string path = volume["source_path"];
  // Has to hold before the length is compared: the rest of the path is then known to be the run ID
  // and the closing slash, 26 + 1 = 27 characters.
  ASSERT_TRUE(path.starts_with("runs/run-main/")) << path;
  EXPECT_EQ(path.size(), std::string("runs/run-main/").size() + 27) << "a 26-character run ID and /";
  const auto ids = cloud_->State().ResourceIDs("tarvix.storage.v1.Bucket");
  ASSERT_EQ(ids.size(), 1u);
  // Ties the mount to the bucket that the run has just created: the job names it by ID, not by
  // name.
  EXPECT_EQ(volume["source"], ids[0]);
  const size_t at = first.err.find("Job ID: ");
  ASSERT_NE(at, std::string::npos) << first.err;
  // "Job ID: " is 8 characters long, so the ID starts at at + 8 and ends before the line break.
  // The hint compared below has to repeat this same ID.
  const std::string jobID = first.err.substr(at + 8, first.err.find('\n', at) - at - 8);
  EXPECT_TRUE(contains(first.err, "[tarvix-run] detached; follow: tarvix ai job logs " + jobID + " --follow\n[tarvix-run] "
                                  "artifacts: tarvix-run-project-e00test/" + path + " mounted at /outputs "
                                  "(TARVIX_OUTPUT_DIR)\n"))
      << first.err;

  cloud_->ClearJournal();
  // The second run changes two more things. A value for TARVIX_OUTPUT_DIR from --env replaces the
  // default instead of being added beside it, and a --format makes the detached run print the
  // job's ID on standard output, where the first run printed nothing.
  auto second = runJob({"main.py", "--cpu", "amd:16", "--detach", "--name", "second", "--env", "TARVIX_OUTPUT_DIR=/data/out", "--format",
                        "jsonpath={.resource_id}"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_TRUE(second.out.starts_with("aijob-")) << second.out;
  EXPECT_TRUE(requests(kBucket + "Create").empty()) << "the bucket is reused";
  json spec2 = onlyRequest(kJob + "Create")["spec"];
  EXPECT_EQ(spec2["environment_variables"], json::parse(R"([{"name":"TARVIX_OUTPUT_DIR","value":"/data/out"}])"));
  // The bucket is shared between runs, so separate paths are what keeps one run's output apart
  // from another's.
  EXPECT_NE(spec2["volumes"][0]["source_path"], path) << "every run has its own path";
}

// The terminal state decides the exit code; only a container code from 1 to
// 255 with no other details code passes through.
TEST_F(AIRunE2E, ForegroundExitCodes) {
  put("main.py", "print(1)\n");
  struct Case {
    std::string state, status;
    int code;
  };
  // A 42 passes through with ContainerFailed or with no code, but OutOfMemory turns it into 1. The
  // values 0, 256, 300 and -1 lie outside 1 to 255 and become 1 as well. A process exit status
  // keeps just the low eight bits, so passing 256 on would end as 0 and a failed job would look
  // successful. CANCELLED and ERROR have codes of their own, whatever the container returned.
  const std::vector<Case> cases = {
      {"COMPLETED", "", 0},
      {"FAILED", R"("exit_code":"42","state_details":{"code":"ContainerFailed","message":"exit"})", 42},
      {"FAILED", R"("exit_code":"42")", 42},
      {"FAILED", R"("exit_code":"42","state_details":{"code":"OutOfMemory"})", 1},
      {"FAILED", R"("exit_code":"0")", 1},
      {"FAILED", R"("exit_code":"256")", 1},
      {"FAILED", R"("exit_code":"300")", 1},
      {"FAILED", R"("exit_code":"-1")", 1},
      {"FAILED", "", 1},
      {"CANCELLED", R"("exit_code":"1")", 6},
      {"ERROR", R"("exit_code":"42")", 5},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A single document, so the first poll already sees the final state and the run does not have
    // to wait for changes.
    jobStates({job(c.state, c.status)});
    auto r = runJob({"main.py", "--cpu", "amd:16", "--no-output", "--name", "case-" + std::to_string(++n)});
    EXPECT_EQ(r.exitCode, c.code) << c.state << " " << c.status << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "[tarvix-run] " + c.state + "\n")) << r.err;
    // No log address is set in this test. The missing log is reported, but the exit code still
    // comes from the job.
    EXPECT_TRUE(contains(r.err, "[tarvix-run] log streaming unavailable: ")) << r.err;
    EXPECT_EQ(r.out, "");
  }
  jobStates({job("FAILED", R"("exit_code":"42","state_details":{"code":"ContainerFailed","message":"exit"})")});
  auto r = runJob({"main.py", "--cpu", "amd:16", "--no-output", "--name", "details"});
  EXPECT_TRUE(contains(r.err, "job FAILED (ContainerFailed: exit)")) << r.err;
  // Covers all the runs of this test: a job that ended badly is not cancelled afterwards.
  EXPECT_TRUE(requests(kJob + "Cancel").empty());
}

// State lines for every change; polls that fail three times in a row go on,
// a fourth failure in a row ends following with its error.
TEST_F(AIRunE2E, ForegroundStatesAndFailedPolls) {
  put("main.py", "print(1)\n");
  // The unspecified state comes first to show that it gets no line of its own, while each real
  // change after it does.
  jobStates({job("STATE_UNSPECIFIED"), job("PROVISIONING"), job("RUNNING"), job("COMPLETED")});
  auto r = runJob({"main.py", "--cpu", "amd:16", "--no-output"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "[tarvix-run] PROVISIONING\n[tarvix-run] RUNNING\n[tarvix-run] COMPLETED\n")) << r.err;
  EXPECT_FALSE(contains(r.err, "STATE_UNSPECIFIED")) << r.err;

  jobStates({job("COMPLETED")});
  fakecloud::Fault down;
  down.code = grpc::StatusCode::PERMISSION_DENIED;
  down.message = "poll refused";
  // Three failures in a row are as many as the run puts up with.
  down.times = 3;
  cloud_->InjectFault(kJob + "Get", down);
  // Clears the polls of the first run, so that the count below belongs to this one.
  cloud_->ClearJournal();
  auto recovered = runJob({"main.py", "--cpu", "amd:16", "--no-output", "--name", "recovered"});
  EXPECT_EQ(recovered.exitCode, 0) << recovered.err;
  // Three refused polls and a fourth that is answered with COMPLETED: 3 + 1 = 4. A further poll
  // after the final state would make it five.
  EXPECT_EQ(requests(kJob + "Get").size(), 4u);

  cloud_->ClearFaults();
  // One more than before. The fourth refusal ends the following, so the COMPLETED that is ready
  // behind it is never seen.
  down.times = 4;
  cloud_->InjectFault(kJob + "Get", down);
  auto failed = runJob({"main.py", "--cpu", "amd:16", "--no-output", "--name", "failed"});
  // Just not zero: what matters is that the poll's own error comes out and that no final state is
  // claimed.
  EXPECT_NE(failed.exitCode, 0) << failed.err;
  EXPECT_TRUE(contains(failed.err, "poll refused")) << failed.err;
  EXPECT_FALSE(contains(failed.err, "[tarvix-run] COMPLETED")) << failed.err;
}

// The storage endpoint of staged archives: a loopback TLS server that
// records each PUT (head and body) and answers as told.
class StagingServer {
 public:
  struct Received {
    std::string head, body;
  };
  explicit StagingServer(const fakecloud::TestPKI& pki)
      : server_(pki, [this](SSL* ssl, int) {
          Received got;
          got.head = tlsfake::ReadRequestHead(ssl);
          const size_t at = got.head.find("Content-Length: ");
          // "Content-Length: " is 16 characters long, and stoul stops at the line break after the
          // digits. Without the header the body is taken to be empty.
          size_t length = at == std::string::npos ? 0 : std::stoul(got.head.substr(at + 16));
          got.body.resize(length);
          size_t done = 0;
          while (done < length) {
            // One read may return less than was asked for, so the loop goes on until the announced
            // length is there or the connection ends.
            const int n = SSL_read(ssl, got.body.data() + done, static_cast<int>(length - done));
            if (n <= 0) break;
            done += static_cast<size_t>(n);
          }
          // Trimmed to what really arrived, so a body that stopped early shows up as shorter than
          // its Content-Length.
          got.body.resize(done);
          std::string status, headers, body;
          {
            // The handler runs on a thread of the server while the test calls answer and received,
            // so the shared fields are touched under the lock. The answer is copied and sent after
            // the lock is released. The request is recorded before the response goes out, so it is
            // in the list by the time the command has its answer.
            std::lock_guard<std::mutex> lock(mu_);
            received_.push_back(std::move(got));
            status = status_;
            headers = headers_;
            body = body_;
          }
          tlsfake::WriteResponse(ssl, status, headers, body);
        }) {}

  // Holds for the requests that follow, until it is called again. Each line in headers has to
  // bring its own \r\n, as the Location line below does.
  void answer(std::string status, std::string headers = "", std::string body = "") {
    std::lock_guard<std::mutex> lock(mu_);
    status_ = std::move(status);
    headers_ = std::move(headers);
    body_ = std::move(body);
  }
  // Returns a copy, so the caller can look at it while the server goes on recording.
  std::vector<Received> received() {
    std::lock_guard<std::mutex> lock(mu_);
    return received_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mu_);
    received_.clear();
  }
  std::string origin() const { return "https://" + server_.Addr(); }

 private:
  std::mutex mu_;
  std::string status_ = "200 OK", headers_, body_;
  std::vector<Received> received_;
  // Declared last on purpose of order: members are destroyed from the last to the first, so the
  // server goes while the mutex and the list that its handler uses still exist.
  tlsfake::TLSServer server_;
};

// substr(11) drops "project-e00", so project-e00test gives the ID storagebucket-e00stagetest,
// which the upload test expects as the source of the mount. A project ID shorter than that would
// make substr throw.
std::string stagingBucket(const std::string& project, const std::string& spec, const std::string& domain) {
  return R"({"metadata":{"id":"storagebucket-e00stage)" + project.substr(11) + R"(","parent_id":")" + project +
         R"(","name":"tarvix-stage-)" + project + R"("},"spec":)" + spec + R"(,"status":{"domain_name":")" + domain +
         "\"}}";
}

// Meets each condition for staging: versioning is off, and an enabled rule expires everything
// under workdirs/ after 8 days, the smallest number accepted. StagingBucketChecks spoils these one
// at a time.
const std::string kSuitable =
    R"({"versioning_policy":"DISABLED","lifecycle_configuration":{"rules":[{"id":"r","status":"ENABLED",
        "filter":{"prefix":"workdirs/"},"expiration":{"days":8}}]}})";

// A workdir too large to inject goes to the staging bucket by one PUT to its
// storage endpoint: the bearer token in Authorization, a Content-Length body
// equal to the archive, no redirect followed; the job mounts its location.
TEST_F(AIRunE2E, StagingUploadsTheArchive) {
  auto pki = fakecloud::GenerateTestPKI();
  ASSERT_TRUE(pki.ok());
  // Named in SSL_CERT_FILE below, so that the command accepts the certificate of the loopback
  // server.
  writeFile("staging-ca.pem", pki->caCertPEM);
  StagingServer storage(*pki);
  // Random bytes hardly compress, so 90000 of them stay above the 64 KiB that fit into the
  // request, and the run has to stage the archive. The fixed seed gives the same bytes each time.
  std::string noise(90000, '\0');
  std::mt19937 gen(7);
  for (char& c : noise) c = static_cast<char>(gen());
  put("data.bin", noise);
  put("train.sbatch", "#!/bin/bash\necho train\n");
  add("tarvix.storage.v1.Bucket", stagingBucket(kE2EProject, kSuitable, "storage.eu-north1.tarvix.cloud"));
  // The token is checked with the profile service before it is used.
  answer("/tarvix.iam.v1.ProfileService/Get", "{}");
  // The bucket names a storage endpoint under tarvix.cloud, and this variable has the upload go to
  // the loopback server instead.
  const std::map<std::string, std::string> env = {{"TARVIX_TEST_STAGING_ORIGIN", storage.origin()},
                                                  {"SSL_CERT_FILE", home_ + "/staging-ca.pem"}};
  // A batch script, because the archive of a Python script has a fixed limit of 64 KiB. Naming an
  // output bucket keeps the managed one out of this test.
  const std::vector<std::string> base = {"train.sbatch", "--cpu", "amd:16", "--output", "my-bucket", "--detach"};

  auto r = runJob(concat(base, {"--name", "ok"}), env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "gzip (project bucket)\n")) << r.err;
  auto got = storage.received();
  ASSERT_EQ(got.size(), 1u);
  const std::string& head = got[0].head;
  const std::string requestLine = head.substr(0, head.find("\r\n"));
  EXPECT_TRUE(requestLine.starts_with("PUT /tarvix-stage-project-e00test/workdirs/")) << requestLine;
  EXPECT_TRUE(requestLine.ends_with("/code.tar.gz HTTP/1.1")) << requestLine;
  EXPECT_TRUE(contains(head, "\r\nAuthorization: Bearer test-token\r\n")) << head;
  // The body has been trimmed to the bytes received, so this also shows that the upload was
  // complete.
  EXPECT_TRUE(contains(head, "\r\nContent-Length: " + std::to_string(got[0].body.size()) + "\r\n")) << head;
  EXPECT_TRUE(contains(head, "\r\nHost: storage.eu-north1.tarvix.cloud") || contains(head, "\r\nHost: 127.0.0.1"))
      << head;
  // Headers that an HTTP client may add by itself; the request has to go out without them.
  for (const char* absent : {"Expect:", "Transfer-Encoding:", "Content-Type:", "Cookie:"}) {
    EXPECT_FALSE(contains(head, absent)) << head;
  }
  // 65536 bytes are 64 KiB: the archive really was too large to inject.
  EXPECT_GT(got[0].body.size(), 65536u);
  EXPECT_EQ(got[0].body.substr(0, 2), "\x1f\x8b") << "a gzip archive";
  json spec = onlyRequest(kJob + "Create")["spec"];
  ASSERT_EQ(spec["volumes"].size(), 2u);
  // The output volume comes first and the staged archive second; the dry run at the end uses the
  // same index.
  EXPECT_EQ(spec["volumes"][0], json::parse(R"({"source":"my-bucket","source_path":"runs/ok/",
                                                "container_path":"/outputs","mode":"READ_WRITE"})"));
  const json& staged = spec["volumes"][1];
  EXPECT_EQ(staged["source"], "storagebucket-e00stagetest");
  EXPECT_EQ(staged["container_path"], "/mnt/tarvix-workdir");
  EXPECT_EQ(staged["mode"], "READ_ONLY");
  const std::string prefix = staged["source_path"];
  // The prefix ends in a slash, so adding the file name gives the uploaded path. The job thus
  // mounts the very folder that received the archive.
  EXPECT_TRUE(contains(requestLine, "/" + prefix + "code.tar.gz")) << prefix;
  // The archive is not sent a second time inside the request.
  ASSERT_EQ(spec["injected_files"].size(), 1u) << "only the runner is injected";

  // A storage endpoint under the platform's domain with a port takes the
  // upload too.
  add("tarvix.storage.v1.Bucket", stagingBucket("project-e00port", kSuitable, "storage.eu-north1.tarvix.cloud:8443"));
  // Forgets the first upload, so the count below is that of this run.
  storage.clear();
  // The other project has its own staging bucket, whose endpoint carries the port.
  auto ported = runJob(concat(base, {"--name", "ported", "--parent-id", "project-e00port"}), env);
  ASSERT_EQ(ported.exitCode, 0) << ported.err;
  ASSERT_EQ(storage.received().size(), 1u);
  EXPECT_TRUE(storage.received()[0].head.starts_with("PUT /tarvix-stage-project-e00port/workdirs/"))
      << storage.received()[0].head;

  // Refusals: the status text, with the code of a short S3 error document.
  struct Refusal {
    std::string status, headers, body, message;
  };
  // The code is taken from the short error document of the first row. The redirect leads to an
  // address that must not be contacted, so its status is reported like any other refusal. The
  // third body is padded to several thousand characters, and the line break in the expected
  // message shows that its code is left out.
  const std::vector<Refusal> refusals = {
      {"403 Forbidden", "", "<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code></Error>",
       "stage workdir: 403 Forbidden (AccessDenied)"},
      {"307 Temporary Redirect", "Location: https://127.0.0.1:1/elsewhere\r\n", "",
       "stage workdir: 307 Temporary Redirect"},
      {"500 Internal Server Error", "",
       "<Error><Code>Slow</Code>" + std::string(5000 - 36, ' ') + "</Error>", "stage workdir: 500 Internal Server Error\n"},
  };
  int n = 0;
  for (const Refusal& f : refusals) {
    storage.clear();
    cloud_->ClearJournal();
    storage.answer(f.status, f.headers, f.body);
    // The answer set above applies to this run; each run has its own name.
    auto refused = runJob(concat(base, {"--name", "refused-" + std::to_string(++n)}), env);
    EXPECT_EQ(refused.exitCode, 1) << f.status << ": " << refused.err;
    EXPECT_TRUE(contains(refused.err, f.message)) << refused.err;
    EXPECT_EQ(storage.received().size(), 1u) << "one request, no redirect followed, no retry";
    // The upload comes before the job, so a failed upload leaves no job behind that would wait for
    // its files.
    EXPECT_TRUE(requests(kJob + "Create").empty());
  }

  // A dry run uploads nothing but sends the same read-only mount.
  storage.clear();
  cloud_->ClearJournal();
  auto dry = runJob({"train.sbatch", "--cpu", "amd:16", "--output", "my-bucket", "--dry-run", "--name", "dry"}, env);
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  // The preview of the request is complete although the archive was not stored anywhere.
  EXPECT_TRUE(storage.received().empty());
  EXPECT_EQ(onlyRequest(kJob + "Create")["spec"]["volumes"][1]["container_path"], "/mnt/tarvix-workdir");
}

// A missing staging bucket is created with its expiry rule (and a bucket
// without a storage endpoint yet stops the run); an unsuitable one is
// refused; a dry run does not create one.
TEST_F(AIRunE2E, StagingBucketChecks) {
  // Too random to compress below 64 KiB, so every run in this test needs the staging bucket.
  std::string noise(90000, '\0');
  std::mt19937 gen(9);
  for (char& c : noise) c = static_cast<char>(gen());
  put("data.bin", noise);
  put("train.sbatch", "echo train\n");
  const std::vector<std::string> base = {"train.sbatch", "--cpu", "amd:16", "--output", "my-bucket"};

  // No bucket was added for this project, so the dry run has to stop: creating one would be a
  // lasting change.
  auto dry = runJob(concat(base, {"--dry-run", "--parent-id", "project-e00fresh"}));
  EXPECT_NE(dry.exitCode, 0) << dry.err;
  EXPECT_TRUE(contains(dry.err, "staging bucket \"tarvix-stage-project-e00fresh\" is absent; dry-run cannot create "
                                "it. Reduce the compressed workdir to 64 KiB to validate without staging: "))
      << dry.err;
  EXPECT_TRUE(requests(kBucket + "Create").empty());

  // The same project without --dry-run. The bucket is created now, but the fake gives it no domain
  // name, so the run ends before there is an address to upload to.
  auto fresh = runJob(concat(base, {"--parent-id", "project-e00fresh"}));
  EXPECT_EQ(fresh.exitCode, 1) << fresh.err;
  EXPECT_TRUE(contains(fresh.err, "staging bucket \"tarvix-stage-project-e00fresh\" has no storage endpoint yet; "
                                  "retry the run in a moment"))
      << fresh.err;
  // The dry run must not have created anything, so this is the one request of both runs. The rule
  // it sends satisfies the conditions that existing buckets are tested against below.
  EXPECT_EQ(onlyRequest(kBucket + "Create"), json::parse(R"({"metadata":{"parent_id":"project-e00fresh",
      "name":"tarvix-stage-project-e00fresh"},"spec":{"versioning_policy":"DISABLED","lifecycle_configuration":
      {"rules":[{"id":"tarvix-run-expire-workdirs","status":"ENABLED","filter":{"prefix":"workdirs/"},
      "expiration":{"days":8}}]}}})"));

  // Each entry breaks one condition of a suitable bucket: versioning is on, the files expire after
  // 7 days instead of 8, or the rule covers just a part of workdirs/.
  const std::vector<std::string> unsuitable = {
      R"({"versioning_policy":"ENABLED","lifecycle_configuration":{"rules":[{"status":"ENABLED",
          "filter":{"prefix":"workdirs/"},"expiration":{"days":8}}]}})",
      R"({"versioning_policy":"DISABLED","lifecycle_configuration":{"rules":[{"status":"ENABLED",
          "filter":{"prefix":"workdirs/"},"expiration":{"days":7}}]}})",
      R"({"versioning_policy":"DISABLED","lifecycle_configuration":{"rules":[{"status":"ENABLED",
          "filter":{"prefix":"workdirs/sub/"},"expiration":{"days":8}}]}})",
  };
  int n = 0;
  for (const std::string& spec : unsuitable) {
    // Each row gets a project of its own, because the staging bucket is found by a name made from
    // the project.
    const std::string project = "project-e00bad" + std::to_string(++n);
    add("tarvix.storage.v1.Bucket", stagingBucket(project, spec, "storage.tarvix.cloud"));
    auto r = runJob(concat(base, {"--parent-id", project}));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "cannot stage this workdir: ask the bucket owner to verify that versioning is "
                                "disabled and configure an enabled expiration rule of at least 8 days for all "
                                "objects under workdirs/"))
        << r.err;
  }

  // The token goes only to the platform's own storage: a name under the
  // API's domain, and at most a port after it.
  struct Refused {
    std::string endpoint, message;
  };
  // Starts with the quote that closes the port in the message, so "whose port \"0" + noPort reads:
  // whose port "0" is not a number from 1 to 65535.
  const std::string noPort = "\" is not a number from 1 to 65535 without leading zeros";
  const Refused refused[] = {
      {"storage.example.com", "names storage endpoint \"storage.example.com\" outside tarvix.cloud"},
      {"storage.example.com:443", "names storage endpoint \"storage.example.com:443\" outside tarvix.cloud"},
      {"storage.tarvix.cloud:0", "whose port \"0" + noPort},
      {"storage.tarvix.cloud:65536", "whose port \"65536" + noPort},
      {"storage.tarvix.cloud:08443", "whose port \"08443" + noPort},
      {"storage.tarvix.cloud:8443@evil.example", "whose port \"8443@evil.example" + noPort},
      {"storage.tarvix.cloud:x", "whose port \"x" + noPort},
      {"storage.tarvix.cloud:8443/up?to=evil", "whose port \"8443/up?to=evil" + noPort},
  };
  n = 0;
  for (const Refused& f : refused) {
    const std::string project = "project-e00evil" + std::to_string(++n);
    // The bucket's settings are the suitable ones, so the endpoint is the one thing that can be
    // refused.
    add("tarvix.storage.v1.Bucket", stagingBucket(project, kSuitable, f.endpoint));
    auto r = runJob(concat(base, {"--parent-id", project}));
    EXPECT_EQ(r.exitCode, 1) << f.endpoint << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "staging bucket \"tarvix-stage-" + project + "\" ")) << r.err;
    EXPECT_TRUE(contains(r.err, f.message)) << r.err;
    EXPECT_TRUE(requests(kJob + "Create").empty()) << f.endpoint;
  }
}

// Waits until the fake has received a call of the method.
void awaitCall(fakecloud::FakeCloud& cloud, const std::string& method) {
  // Waits at most 3000 * 10 ms, about 30 seconds. It returns without an error when the time is up,
  // and the checks of the test then show what is missing.
  for (int i = 0; i < 3000 && cloud.CallsTo(method).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Waits until the file holds text.
void awaitText(const std::string& path, const std::string& text) {
  // The file is opened anew each time, since the command is still writing to it. As with
  // awaitCall, it gives up quietly after about 30 seconds.
  for (int i = 0; i < 3000; ++i) {
    std::ifstream in(path);
    if (std::string((std::istreambuf_iterator<char>(in)), {}).find(text) != std::string::npos) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Ctrl+C while following stops following only, also when pressed again:
// while following still stops, and after the command has returned with its
// report, up to the exit. Ctrl+C before that ends the process as usual. The
// package's temporary files are gone either way (checked after every test).
TEST_F(AIRunE2E, CtrlC) {
  put("main.py", "print(1)\n");
  // The job stays in this state for good, so nothing but the signal can end the following.
  jobStates({job("RUNNING")});
  const std::string stopping = "\n[tarvix-run] interrupted; the job keeps running.\n  follow: tarvix ai job logs ";
  const std::string reported = "interrupted; job aijob-";
  // Each later press waits for its text on standard error first.
  const std::vector<std::vector<std::string>> laterPresses = {{}, {stopping}, {stopping, reported}};
  int n = 0;
  for (const auto& later : laterPresses) {
    // awaitCall looks at the journal, so the Get of an earlier round would make it return before
    // this run has begun to follow.
    cloud_->ClearJournal();
    const std::string errPath = home_ + "/ctrl-c-" + std::to_string(++n) + ".err";
    // The function refers to errPath and later by reference; both live until RunProcess has
    // returned.
    auto opts = jobOptions({"main.py", "--cpu", "amd:16", "--no-output", "--name", "ctrl-c-" + std::to_string(n)}, {},
                           [&](int pid) {
                             // The first Get shows that following has begun. A signal before that
                             // would end the process, as the last part of this test expects.
                             awaitCall(*cloud_, kJob + "Get");
                             ::kill(pid, SIGINT);
                             for (const std::string& text : later) {
                               // Waiting for the text puts each press into a phase of its own: the
                               // second while following is being stopped, the third after the
                               // report has been printed. Sent at once, the signals could merge
                               // into one.
                               awaitText(errPath, text);
                               ::kill(pid, SIGINT);
                             }
                           });
    // Standard error goes to a file so that the function above can read it while the command is
    // still running.
    opts.stderrPath = errPath;
    auto r = testing::RunProcess(testing::TarvixBinary(), opts);
    std::ifstream in(errPath);
    const std::string err((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(r.exitCode, 6) << later.size() + 1 << " presses: " << err;
    EXPECT_TRUE(contains(err, stopping)) << err;
    EXPECT_TRUE(contains(err, reported)) << err;
    EXPECT_TRUE(requests(kJob + "Cancel").empty()) << "the job is never cancelled";
  }

  // Before following: the create call is held until the signal came.
  fakecloud::Fault slow;
  // Keeps the create call open long enough for the signal to arrive while it is under way; the
  // fault is used up by this one call.
  slow.delay = std::chrono::seconds(5);
  slow.times = 1;
  cloud_->InjectFault(kJob + "Create", slow);
  cloud_->ClearJournal();
  auto early = runJob({"main.py", "--cpu", "amd:16", "--no-output", "--name", "early"}, {}, [&](int pid) {
    awaitCall(*cloud_, kJob + "Create");
    ::kill(pid, SIGINT);
  });
  // The process was ended by the signal itself and did not return an exit code, in contrast to the
  // runs above with their 6.
  EXPECT_EQ(early.signal, SIGINT) << early.err;
}

// The preview of one tree: secrets at any depth and their exemptions, links
// neither packed nor listed, the project ignore file; no call, nothing on
// standard output.
TEST_F(AIRunE2E, ShowContextSummary) {
  put("main.py", "import lib\n");
  put("lib/util.py", "X = 1\n");
  put(".tarvixignore", "data/\n");
  put("data/big.csv", "1,2\n");
  put("lib/deep/.env", "A=1\n");
  put("lib/.env.example", "A=\n");
  put("keys/id_rsa", "key\n");
  put("notes with blank.txt", "n\n");
  // Links to a file and to a directory: the summary compared below contains neither link.py nor
  // linkdir, not even among the excluded paths.
  std::filesystem::create_symlink("main.py", proj_ + "/link.py");
  std::filesystem::create_directory_symlink("lib", proj_ + "/linkdir");
  auto r = runJob({"main.py", "--cpu", "amd:16", "--show-context"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(cloud_->Calls().empty());
  // Drops the banner in front of the summary.
  std::string summary = r.err.substr(r.err.find("[tarvix-run]"));
  // Replaces the first occurrence, the one in the heading; the other paths are relative to it.
  summary.replace(summary.find(proj_), proj_.size(), "ROOT");
  // The compressed size follows the files' times, which differ per run.
  const size_t gz = summary.rfind(" B gzip");
  ASSERT_NE(gz, std::string::npos) << summary;
  // Finds the ", " in front of the size, so that just the number between it and " B gzip" is
  // replaced: "4 files, 700 B gzip" becomes "4 files, N B gzip".
  const size_t num = summary.rfind(", ", gz) + 2;
  summary.replace(num, gz - num, "N");
  // lib/.env.example is packed while lib/deep/.env is not, so the rule for .env does not catch
  // names that merely begin with it. The excluded data folder is listed once as a whole, and a
  // name with blanks is quoted.
  EXPECT_EQ(summary,
            "[tarvix-run] would package from ROOT:\n"
            "         3 B  lib/.env.example\n"
            "         6 B  lib/util.py\n"
            "        11 B  main.py\n"
            "         2 B  \"notes with blank.txt\"\n"
            "[tarvix-run] excluded paths:\n"
            "  .tarvixignore: control file \".tarvixignore\"\n"
            "  data: .tarvixignore rule \"data/\"\n"
            "  keys/id_rsa: secret default \"id_rsa\"\n"
            "  lib/deep/.env: secret default \".env\"\n"
            "[tarvix-run] 4 files, N B gzip (limit 64 KiB)\n");

  // A root that is itself a link packages nothing, so the entry is missing.
  std::filesystem::create_directory_symlink(proj_, home_ + "/linked");
  auto linked = runJob({home_ + "/linked/main.py", "--cpu", "amd:16", "--show-context"});
  EXPECT_EQ(linked.exitCode, 3) << linked.err;
  EXPECT_TRUE(contains(linked.err, "the packaged context does not include the entry script \"main.py\"")) << linked.err;
}

// In the foreground, standard output carries the job's log lines and
// nothing else.
TEST_F(AIRunE2E, ForegroundStreamsTheLog) {
  put("main.py", "print(1)\n");
  // Nanoseconds since the epoch, as the log entries carry them. The two lines below are placed 60
  // and 30 seconds in the past, so they are there before the run asks for them.
  const uint64_t now = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  logfake::DataSet data;
  // The fake's first resource: the job created below.
  data.streams.push_back({{{"__bucket__", "default"}, {"vmapp_id", "aijob-e00fake000000000001"}},
                          {{now - 60'000'000'000ULL, "epoch 1"}, {now - 30'000'000'000ULL, "epoch 2"}}});
  logfake::LogServer logs(data);
  ASSERT_FALSE(logs.Start());
  // The job is still running at the first poll and finished at the next, so the log is read across
  // the end of the job.
  jobStates({job("RUNNING"), job("COMPLETED")});
  answer("/tarvix.iam.v1.ProfileService/Get", "{}");
  auto r = runJob({"main.py", "--cpu", "amd:16", "--no-output"}, {{"TARVIX_TEST_LOGS_URL", logs.URL()}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "epoch 1\nepoch 2\n");
  // The same ID as in the label of the stream; if the fake numbered its resources differently, no
  // log lines would be found.
  EXPECT_TRUE(contains(r.err, "Job ID: aijob-e00fake000000000001\n")) << r.err;
  EXPECT_FALSE(contains(r.err, "log stream")) << r.err;
}

// The log API's error may quote the token the run sent: the line that says
// the stream stopped shows it hidden whole, although it is not one word.
TEST_F(AIRunE2E, AFailedLogStreamHidesTheEchoedToken) {
  put("main.py", "print(1)\n");
  // The ! divides the token, so hiding that stopped at the end of a word would leave the second
  // half readable.
  const std::string token = "abc!defSECRETONE";
  logfake::LogServer logs(logfake::DataSet{});
  // The reply repeats the token twice, once in the middle of a sentence and once behind Bearer,
  // and both places have to be hidden.
  logs.SetReply("/query_range",
                {.status = 401, .body = "token " + token + " rejected; header was Authorization: Bearer " + token});
  ASSERT_FALSE(logs.Start());
  jobStates({job("RUNNING"), job("COMPLETED")});
  answer("/tarvix.iam.v1.ProfileService/Get", "{}");
  // The token replaces the one set by jobOptions, so it is the one the run really sends.
  auto r = runJob({"main.py", "--cpu", "amd:16", "--no-output"},
                  {{"TARVIX_TEST_LOGS_URL", logs.URL()}, {"TARVIX_IAM_TOKEN", token}});
  EXPECT_TRUE(contains(r.err, "[tarvix-run] log stream stopped: failed to get logs: status - 401 Unauthorized, "
                              "body - token **HIDDEN** rejected; header was Authorization: Bearer **HIDDEN**\n"))
      << r.err;
  // Searches for the half behind the !, which would remain if just the first part were replaced.
  EXPECT_FALSE(contains(r.err, "SECRETONE")) << r.err;
  // The files the command writes its own log to are held to the same rule as its error output.
  EXPECT_FALSE(contains(logFiles(), "SECRETONE"));
}

}  // namespace
}  // namespace tarvix::ai::run_e2e_test
