// Rerunbench: what a Workbay takes over from a failed job, where its files
// go, and what the files hold.
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/custom/ai/create_workbay.h"
#include "cli/errors/kinds.h"
#include "tarvix/ai/v1/job.pb.h"
#include "tarvix/ai/v1/job_service.pb.h"

namespace tarvix::ai::create_workbay_from_job_test {
namespace {

v1::Job jobFromJSON(const std::string& json) {
  v1::Job job;
  auto st = google::protobuf::util::JsonStringToMessage(json, &job);
  EXPECT_TRUE(st.ok()) << st.ToString();
  return job;
}

// A failed job with something in every field that the copy reads.
const char* kJob = R"({
  "metadata": {"id": "aijob-e00job", "parent_id": "project-e00job", "name": "train"},
  "spec": {
    "image": "registry/train:1", "working_dir": "/app", "container_command": "python", "args": "train.py",
    "platform": "gpu-h100-sxm", "preset": "1gpu-16vcpu-200gb", "shm_size_bytes": "17179869184",
    "disk": {"type": "NETWORK_SSD_NON_REPLICATED", "size_bytes": "536870912000"},
    "subnet_id": "vpcsubnet-e00job", "public_ip": true, "ssh_authorized_keys": ["ssh-ed25519 AAAA k"],
    "environment_variables": [{"name": "PLAIN", "value": "v"},
                              {"name": "FROMSECRET", "value": "masked", "vaultcrate_secret": {"secret_id": "vcsec-e00s"}}],
    "ports": [{"container_port": 6006, "protocol": "TCP"}, {"container_port": 8080, "host_port": 80, "protocol": "HTTP"}],
    "volumes": [{"source": "computefilesystem-e00fs", "container_path": "/data", "mode": "READ_ONLY"},
                {"source": "s3://bucket", "container_path": "/s3", "mode": "READ_WRITE",
                 "s3_config": {"endpoint": "https://s3.example", "region": "r1",
                               "vaultcrate_secret": {"secret_id": "vcsec-e00s3", "version_id": "vcsecver-e00s3"}}}],
    "injected_files": [{"container_path": "/etc/app.conf", "content": "Y29uZg=="}],
    "registry_credentials": {"vaultcrate_secret_version": "vcsecver-e00reg"},
    "gpu": ["h100:1"], "preemptible": true, "restart_attempts": "3"
  },
  "status": {"state": "FAILED"}
})";

TEST(ApplyFromJobTest, CopyRules) {
  struct Case {
    std::string name;
    std::function<void(workbayRunImpl&)> flags;  // what the user gave
    std::function<void(v1::Job&)> job;           // changes to kJob
    std::function<void(const workbayRunImpl&)> check;
    std::string err;
  };
  auto none = [](auto&) {};
  const std::vector<Case> cases = {
      {"everything unset is taken", none, none,
       [](const workbayRunImpl& r) {
         EXPECT_EQ(r.ParentID, "project-e00job");
         EXPECT_EQ(r.Image, "registry/train:1");
         EXPECT_EQ(r.WorkingDir, "/app");
         EXPECT_EQ(r.Platform, "gpu-h100-sxm");
         EXPECT_EQ(r.Preset, "1gpu-16vcpu-200gb");
         EXPECT_EQ(r.ShmSizeString, "16Gi");
         EXPECT_EQ(r.DiskSizeString, "500Gi");
         EXPECT_EQ(r.diskType, 3);
         EXPECT_EQ(r.SubnetID, "vpcsubnet-e00job");
         EXPECT_TRUE(r.Public);
         EXPECT_EQ(r.SSHKeyStrings, std::vector<std::string>{"ssh-ed25519 AAAA k"});
         ASSERT_EQ(r.envs.size(), 2u);
         EXPECT_EQ(r.envs[0].Value, "v");
         EXPECT_FALSE(r.envs[0].VaultCrateSecret);
         ASSERT_TRUE(r.envs[1].VaultCrateSecret);
         EXPECT_EQ(r.envs[1].Value, "masked") << "both kept; the request sends only the reference";
         EXPECT_EQ(r.envs[1].VaultCrateSecret->SecretID, "vcsec-e00s");
         ASSERT_EQ(r.ports.size(), 2u);
         EXPECT_EQ(r.ports[0].Protocol, "tcp");
         EXPECT_EQ(r.ports[1].HostPort, 80);
         EXPECT_EQ(r.ports[1].Protocol, "http");
         ASSERT_EQ(r.volumes.size(), 2u);
         EXPECT_EQ(r.volumes[0].Mode, "ro");
         EXPECT_EQ(r.volumes[1].Mode, "rw");
         ASSERT_NE(r.volumes[1].S3, nullptr);
         EXPECT_EQ(r.volumes[1].S3->Bucket, "bucket");
         EXPECT_EQ(r.volumes[1].S3->VaultCrateSecretVersionID, "vcsecver-e00s3");
         ASSERT_EQ(r.files.size(), 1u);
         EXPECT_EQ(r.files[0].Content, "conf");
         EXPECT_EQ(r.registrySecretVersion, "vcsecver-e00reg");
         EXPECT_TRUE(r.ContainerCommand.empty()) << "the job's command goes into a file instead";
         EXPECT_TRUE(r.GPU.empty());
         EXPECT_TRUE(r.Name.empty());
       },
       ""},
      {"what the user set stays",
       [](workbayRunImpl& r) {
         r.ParentID = "project-e00mine";
         r.WorkingDir = "/mine";
         r.ShmSizeString = "1Gi";
         r.DiskSizeString = "1Ti";
         r.SubnetID = "vpcsubnet-e00mine";
         r.publicGiven = true;
         r.SSHKeyStrings = {"mine"};
         r.Platform = "cpu-d3";
       },
       none,
       [](const workbayRunImpl& r) {
         EXPECT_EQ(r.ParentID, "project-e00mine");
         EXPECT_EQ(r.WorkingDir, "/mine");
         EXPECT_EQ(r.ShmSizeString, "1Gi");
         EXPECT_EQ(r.DiskSizeString, "1Ti");
         EXPECT_EQ(r.diskType, 3) << "the disk type comes along even with --disk-size";
         EXPECT_EQ(r.SubnetID, "vpcsubnet-e00mine");
         EXPECT_FALSE(r.Public);
         EXPECT_EQ(r.SSHKeyStrings, std::vector<std::string>{"mine"});
         EXPECT_EQ(r.Platform, "cpu-d3");
         EXPECT_EQ(r.Preset, "1gpu-16vcpu-200gb") << "platform and preset are taken one by one";
       },
       ""},
      {"a GPU selector takes neither platform nor preset", [](workbayRunImpl& r) { r.GPU = "h200"; }, none,
       [](const workbayRunImpl& r) {
         EXPECT_TRUE(r.Platform.empty());
         EXPECT_TRUE(r.Preset.empty());
       },
       ""},
      {"one --env drops every job variable", [](workbayRunImpl& r) { r.EnvStrings = {"A=1"}; }, none,
       [](const workbayRunImpl& r) { EXPECT_TRUE(r.envs.empty()); }, ""},
      {"--container-port and --volume drop the job's",
       [](workbayRunImpl& r) {
         r.ContainerPortStrings = {"80"};
         r.VolumeStrings = {"x:/x"};
       },
       none,
       [](const workbayRunImpl& r) {
         EXPECT_TRUE(r.ports.empty());
         EXPECT_TRUE(r.volumes.empty());
       },
       ""},
      {"a known region keeps the subnet off", [](workbayRunImpl& r) { r.Region = "eu-west1"; },
       [](v1::Job& j) { j.mutable_spec()->clear_volumes(); },
       [](const workbayRunImpl& r) { EXPECT_TRUE(r.SubnetID.empty()); }, ""},
      {"a filesystem cannot follow into a known region", [](workbayRunImpl& r) { r.Region = "eu-west1"; }, none,
       nullptr, "cannot inherit filesystem \"computefilesystem-e00fs\" in region \"eu-west1\". Use --volume to select "
                "compatible volumes"},
      {"zero sizes are not copied", none,
       [](v1::Job& j) {
         j.mutable_spec()->set_shm_size_bytes(0);
         j.mutable_spec()->mutable_disk()->set_size_bytes(0);
       },
       [](const workbayRunImpl& r) {
         EXPECT_TRUE(r.ShmSizeString.empty());
         EXPECT_TRUE(r.DiskSizeString.empty());
       },
       ""},
      {"an odd size is written in plain bytes", none, [](v1::Job& j) { j.mutable_spec()->set_shm_size_bytes(1000); },
       [](const workbayRunImpl& r) { EXPECT_EQ(r.ShmSizeString, "1000"); }, ""},
      {"an unknown port protocol", none, [](v1::Job& j) { j.mutable_spec()->mutable_ports(0)->set_protocol(
                                                             static_cast<v1::JobSpec::Port::Protocol>(9)); },
       nullptr, "source job uses unsupported port protocol 9"},
      {"inline S3 keys", none,
       [](v1::Job& j) {
         j.mutable_spec()->mutable_volumes(1)->mutable_s3_config()->mutable_credentials()->set_access_key_id("k");
       },
       nullptr, "source job S3 volume \"/s3\" uses inline credentials that cannot be copied safely to a Workbay. "
                "Migrate the credentials to a KeyHoard secret"},
      {"a file without content", none,
       [](v1::Job& j) { j.mutable_spec()->mutable_injected_files(0)->clear_content(); }, nullptr,
       "source Job injected file \"/etc/app.conf\" has no retrievable content; ensure "
       "resource.aijob.getSensitiveData is granted"},
      {"inline registry credentials", none,
       [](v1::Job& j) {
         auto* c = j.mutable_spec()->mutable_registry_credentials();
         c->clear_vaultcrate_secret_version();
         c->set_username("u");
         c->set_password("p");
       },
       nullptr, "source job \"aijob-e00job\" uses inline registry credentials, which cannot be copied safely to a "
                "Workbay; use --registry-secret"},
      {"--image ignores the job's registry credentials, inline or not",
       [](workbayRunImpl& r) { r.Image = "other:1"; },
       [](v1::Job& j) { j.mutable_spec()->mutable_registry_credentials()->set_password("p"); },
       [](const workbayRunImpl& r) {
         EXPECT_EQ(r.Image, "other:1");
         EXPECT_TRUE(r.registrySecretVersion.empty());
       },
       ""},
      {"--registry-secret avoids the inline credentials error", [](workbayRunImpl& r) { r.RegistrySecret = "reg"; },
       [](v1::Job& j) {
         auto* c = j.mutable_spec()->mutable_registry_credentials();
         c->clear_vaultcrate_secret_version();
         c->set_password("p");
       },
       [](const workbayRunImpl& r) { EXPECT_TRUE(r.registrySecretVersion.empty()); }, ""},
      {"empty registry credentials are none", none,
       [](v1::Job& j) { j.mutable_spec()->mutable_registry_credentials()->Clear(); },
       [](const workbayRunImpl& r) { EXPECT_TRUE(r.registrySecretVersion.empty()); }, ""},
      {"a job without a spec", none, [](v1::Job& j) { j.clear_spec(); }, nullptr,
       "source job \"aijob-e00job\" has no specification"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    v1::Job job = jobFromJSON(kJob);
    c.job(job);
    workbayRunImpl r;
    c.flags(r);
    const Error err = r.applyFromJob(job);
    if (!c.err.empty()) {
      EXPECT_EQ(err.Message(), c.err);
      EXPECT_NE(errors::As<clierrors::InvalidArgumentError>(err), nullptr);
      continue;
    }
    ASSERT_FALSE(err) << err.Message();
    c.check(r);
  }
}

TEST(ContainerPathsOverlapTest, Table) {
  struct Case {
    std::string a, b;
    bool want;
  };
  const std::vector<Case> cases = {
      {"/data", "/data", true},        {"/data", "/data/x", true},   {"/data/x", "/data", true},
      {"/data", "/database", false},   {"/", "/anything", true},     {"/a//b/", "/a/b", true},
      {"/a/./b", "/a/b/c", true},      {"/a/../b", "/b", true},      {"", "/a", false},
      {"/a", "", false},               {"/ab", "/a", false},         {"/workspace", "/work", false},
  };
  for (const Case& c : cases) EXPECT_EQ(containerPathsOverlap(c.a, c.b), c.want) << c.a << " " << c.b;
}

TEST(RerunbenchNameTest, CutToTheNameLimit) {
  v1::Job job;
  std::string name;
  for (int i = 0; i < 1000; ++i) name += "é";  // 2,000 bytes
  job.mutable_metadata()->set_name(name);
  const std::string prefix = rerunbenchNamePrefix(job);
  EXPECT_EQ(prefix.size(), 1002u + 12u);
  EXPECT_EQ(prefix.substr(0, 1002), name.substr(0, 1002));
  EXPECT_TRUE(prefix.ends_with("-rerunbench-"));

  job.mutable_metadata()->set_name("  \t ");
  job.mutable_metadata()->set_id("aijob-e00x");
  EXPECT_EQ(rerunbenchNamePrefix(job), "aijob-e00x-rerunbench-");
  job.mutable_metadata()->set_name(" train ");
  EXPECT_EQ(rerunbenchNamePrefix(job), "train-rerunbench-");
}

TEST(RerunbenchRouteTest, Table) {
  struct Case {
    std::string name;
    std::vector<Port> ports;
    int given;
    int wantRoute;
    size_t wantPorts;
  };
  const std::vector<Case> cases = {
      {"a given route stays", {{6006, 0, "tcp"}}, 9000, 9000, 1},
      {"the first HTTP port", {{6006, 0, "tcp"}, {8080, 80, "HTTP"}, {9090, 0, "http"}}, 0, 8080, 3},
      {"an empty protocol is HTTP", {{7000, 0, ""}}, 0, 7000, 1},
      {"no HTTP port: 8888 is added", {{6006, 0, "tcp"}}, 0, 8888, 2},
      {"8888 used as a container port", {{8888, 0, "tcp"}}, 0, 8889, 2},
      {"8888 used as a host port", {{6006, 8888, "udp"}, {8889, 0, "tcp"}}, 0, 8890, 3},
  };
  for (const Case& c : cases) {
    workbayRunImpl r;
    r.ports = c.ports;
    r.PrimaryRoutePort = c.given;
    r.resolveRerunbenchRoute();
    EXPECT_EQ(r.PrimaryRoutePort, c.wantRoute) << c.name;
    ASSERT_EQ(r.ports.size(), c.wantPorts) << c.name;
    if (c.wantPorts > c.ports.size()) {
      EXPECT_EQ(r.ports.back().ContainerPort, c.wantRoute) << c.name;
      EXPECT_EQ(r.ports.back().HostPort, c.wantRoute) << c.name;
      EXPECT_EQ(r.ports.back().Protocol, "http") << c.name;
    }
  }
}

TEST(RerunbenchWorkspaceTest, Table) {
  struct Case {
    std::string name;
    std::string workspace;
    bool given;
    std::vector<Volume> volumes;
    std::vector<FileInjection> files;
    std::string want, err;
  };
  std::vector<Volume> blockAll;
  for (int i = 0; i < 1000; ++i) {
    blockAll.push_back({"v", "", i == 0 ? "/tarvix-workbay-workspace" : "/tarvix-workbay-workspace-" + std::to_string(i), "rw", nullptr});
  }
  blockAll.push_back({"v", "", "/workspace", "rw", nullptr});
  const std::vector<Case> cases = {
      {"no conflict", "/workspace", false, {{"v", "", "/data", "rw", nullptr}}, {}, "/workspace", ""},
      {"a volume at the default moves it", "/workspace", false, {{"v", "", "/workspace", "rw", nullptr}}, {},
       "/tarvix-workbay-workspace", ""},
      {"the next candidate when the first is taken too", "/workspace", false,
       {{"v", "", "/workspace/sub", "rw", nullptr}},
       {{"/tarvix-workbay-workspace/f", "x"}}, "/tarvix-workbay-workspace-1", ""},
      {"a given path that overlaps is refused", "/workspace", true, {{"v", "", "/workspace", "rw", nullptr}}, {}, "",
       "--workspace-path \"/workspace\" overlaps volume path \"/workspace\"; choose a non-overlapping absolute path"},
      {"a file overlapping a given path", "/ws", true, {}, {{"/ws/f", "x"}}, "",
       "--workspace-path \"/ws\" overlaps injected file path \"/ws/f\"; choose a non-overlapping absolute path"},
      {"a volume at the root leaves no path", "/workspace", false, {{"v", "", "/", "rw", nullptr}}, {}, "",
       "source Job volume \"/\" leaves no valid path for the Workbay workspace"},
      {"a file at the root leaves no path", "/workspace", false, {}, {{"//", "x"}}, "",
       "injected file path \"//\" leaves no valid path for the Workbay workspace"},
      {"the search is bounded", "/workspace", false, blockAll, {}, "",
       "no free Workbay workspace path among the first 1000 candidates of \"/tarvix-workbay-workspace\""},
  };
  for (const Case& c : cases) {
    workbayRunImpl r;
    r.WorkspacePath = c.workspace;
    r.volumes = c.volumes;
    r.files = c.files;
    const Error err = r.resolveRerunbenchWorkspacePath(c.given);
    EXPECT_EQ(err.Message(), c.err) << c.name;
    if (c.err.empty()) EXPECT_EQ(r.WorkspacePath, c.want) << c.name;
  }
}

TEST(AvailableRerunbenchDirectoryTest, Table) {
  struct Case {
    std::string name;
    std::vector<Volume> volumes;
    std::vector<FileInjection> files;
    std::string workspace, want, err;
  };
  std::vector<FileInjection> blockAll;
  for (int i = 0; i < 1000; ++i) {
    blockAll.push_back({(i == 0 ? std::string("/tarvix-rerunbench") : "/tarvix-rerunbench-" + std::to_string(i)) +
                            "/rerunbench",
                        "x"});
  }
  const std::vector<Case> cases = {
      {"the first candidate", {}, {}, "/workspace", "/tarvix-rerunbench", ""},
      {"a job file at one of the four paths", {}, {{"/tarvix-rerunbench/failure.json", "x"}}, "/workspace",
       "/tarvix-rerunbench-1", ""},
      {"a volume under the directory but off the four paths does not move it",
       {{"v", "", "/tarvix-rerunbench/data", "rw", nullptr}}, {}, "/workspace", "/tarvix-rerunbench", ""},
      {"a workspace over the directory", {}, {}, "/tarvix-rerunbench", "/tarvix-rerunbench-1", ""},
      {"a volume at the root", {{"v", "", "/.", "rw", nullptr}}, {}, "/workspace", "",
       "a Workbay volume cannot be mounted at the container root"},
      {"a file at the root", {}, {{"/", "x"}}, "/workspace", "", "an injected file cannot target the container root"},
      {"a workspace at the root is refused before the search", {}, {}, "//", "",
       "workspace path \"//\" overlaps every Rerunbench path; choose a non-overlapping absolute path"},
      {"the search is bounded", {}, blockAll, "/workspace", "",
       "no free Rerunbench directory among the first 1000 candidates of \"/tarvix-rerunbench\""},
  };
  for (const Case& c : cases) {
    auto got = availableRerunbenchDirectory(c.volumes, c.files, c.workspace);
    if (!c.err.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), c.err) << c.name;
      EXPECT_NE(errors::As<clierrors::InvalidArgumentError>(got.error()), nullptr) << c.name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

TEST(MergeFileInjectionsTest, ReplacesInPlaceAndAppends) {
  const std::vector<FileInjection> base = {{"/a", "1"}, {"/b", "2"}};
  const std::vector<FileInjection> added = {{"/c", "3"}, {"//b/", "4"}, {"/c", "5"}};
  const auto got = mergeFileInjections(base, added);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].Content, "1");
  EXPECT_EQ(got[1].ContainerPath, "//b/");
  EXPECT_EQ(got[1].Content, "4");
  EXPECT_EQ(got[2].Content, "5") << "a later added file replaces an earlier one";
}

TEST(RerunbenchFilesTest, TheFourFiles) {
  v1::Job job = jobFromJSON(kJob);
  job.mutable_spec()->mutable_registry_credentials()->set_password("registry-canary");
  job.mutable_spec()->mutable_environment_variables(0)->set_value("env-canary");
  job.mutable_spec()->mutable_injected_files(0)->set_content("file-canary");
  auto files = rerunbenchFiles(job, "/tarvix-rerunbench-1", "/workspace");
  ASSERT_TRUE(files.ok()) << files.error().Message();
  ASSERT_EQ(files->size(), 4u);
  const std::vector<std::string> paths = {"/tarvix-rerunbench-1/failure.json", "/tarvix-rerunbench-1/rerun-job.json",
                                          "/tarvix-rerunbench-1/original-command.sh",
                                          "/tarvix-rerunbench-1/rerunbench"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ((*files)[i].ContainerPath, paths[i]);

  const std::string& failure = (*files)[0].Content;
  EXPECT_EQ(failure,
            "{\n  \"metadata\": {\n    \"id\": \"aijob-e00job\",\n    \"parent_id\": \"project-e00job\",\n    \"name\": "
            "\"train\"\n  },\n  \"status\": {\n    \"state\": \"FAILED\"\n  }\n}");

  const std::string& manifest = (*files)[1].Content;
  v1::CreateJobRequest request;
  ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(manifest, &request).ok()) << manifest;
  EXPECT_EQ(request.metadata().parent_id(), "project-e00job");
  EXPECT_EQ(request.metadata().name(), "train-rerun");
  EXPECT_EQ(request.metadata().id(), "");
  EXPECT_EQ(request.spec().image(), "registry/train:1");
  EXPECT_EQ(request.spec().environment_variables(0).value(), "**HIDDEN**");
  EXPECT_EQ(request.spec().injected_files(0).content(), "**HIDDEN**");
  for (const char* canary : {"registry-canary", "env-canary", "file-canary", "ZmlsZS1jYW5hcnk="}) {
    EXPECT_EQ(manifest.find(canary), std::string::npos) << canary;
  }
  EXPECT_FALSE(manifest.ends_with("\n"));

  EXPECT_EQ((*files)[2].Content, "#!/bin/sh\ncd /app || exit $?\npython train.py\n");
  EXPECT_TRUE((*files)[3].Content.starts_with("#!/bin/sh\nmkdir -p /workspace/rerunbench || exit $?\n"));

  v1::Job unnamed = job;
  unnamed.mutable_metadata()->clear_name();
  auto again = rerunbenchFiles(unnamed, "/tarvix-rerunbench", "/workspace");
  ASSERT_TRUE(again.ok());
  ASSERT_TRUE(google::protobuf::util::JsonStringToMessage((*again)[1].Content, &request).ok());
  EXPECT_EQ(request.metadata().name(), "-rerun");
}

TEST(RerunbenchFilesTest, AFileOverTheLimit) {
  v1::Job job = jobFromJSON(kJob);
  job.mutable_spec()->set_args(std::string(70000, 'x'));
  auto files = rerunbenchFiles(job, "/tarvix-rerunbench", "/workspace");
  ASSERT_FALSE(files.ok());
  // The manifest comes before the command in the order of the check.
  EXPECT_TRUE(files.error().Message().starts_with("generated Rerunbench file \"/tarvix-rerunbench/rerun-job.json\" is "))
      << files.error().Message();
  EXPECT_TRUE(files.error().Message().ends_with(" bytes, exceeds the 65536 byte injected-file limit"));
}

TEST(AddRerunbenchFilesTest, CountAndBootstrap) {
  v1::Job job = jobFromJSON(kJob);
  for (size_t jobFiles : {12u, 13u}) {
    workbayRunImpl r;
    r.sourceJob = std::make_shared<v1::Job>(job);
    r.WorkspacePath = "/workspace";
    for (size_t i = 0; i < jobFiles; ++i) r.files.push_back({"/f" + std::to_string(i), "x"});
    const Error err = r.addRerunbenchFiles();
    if (jobFiles == 13) {
      EXPECT_EQ(err.Message(), "source Job and Rerunbench require 17 injected files, but a Workbay supports at most 16");
      continue;
    }
    ASSERT_FALSE(err) << err.Message();
    EXPECT_EQ(r.files.size(), 16u);
    EXPECT_EQ(r.rerunbenchDirectory, "/tarvix-rerunbench");
    EXPECT_EQ(r.ContainerCommand, "sh");
    EXPECT_TRUE(r.ContainerArgs.starts_with("-c \"mkdir -p /workspace/rerunbench || exit $?\n")) << r.ContainerArgs;
    EXPECT_TRUE(r.ContainerArgs.ends_with("\nwhile :; do sleep 3600; done\"")) << r.ContainerArgs;
  }
  workbayRunImpl own;
  own.sourceJob = std::make_shared<v1::Job>(job);
  own.WorkspacePath = "/workspace";
  own.ContainerArgs = "--mine";
  ASSERT_FALSE(own.addRerunbenchFiles());
  EXPECT_EQ(own.ContainerCommand, "") << "a command of the user's own is kept";
  EXPECT_EQ(own.ContainerArgs, "--mine");
}

TEST(RerunbenchSummaryTest, Lines) {
  v1::Job job;
  job.mutable_metadata()->set_id("aijob-e00x");
  EXPECT_EQ(rerunbenchSummary(job, "/workspace", "/tarvix-rerunbench"),
            "Rerunbench source Job: aijob-e00x\n"
            "Persistent workspace: /workspace\n"
            "Original command: /tarvix-rerunbench/original-command.sh\n"
            "Editable command: /workspace/rerunbench/command.sh\n"
            "Failure details: /tarvix-rerunbench/failure.json\n"
            "Sanitized rerun baseline: /tarvix-rerunbench/rerun-job.json\n"
            "Editable rerun manifest: /workspace/rerunbench/rerun-job.json\n"
            "Run editable command after SSH: sh /tarvix-rerunbench/rerunbench run\n");
}

}  // namespace
}  // namespace tarvix::ai::create_workbay_from_job_test
