// End-to-end tests of the disk, disk-snapshot, filesystem and image commands:
// the real binary, built from the schema and the service tables, against
// the fake cloud.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/yaml/testing_documents.h"
#include "cli/api/e2e/e2e_testing.h"
#include "tarvix/common/v1/operation.pb.h"
#include "tarvix/compute/v1/image.pb.h"
#include "tarvix/compute/v1/disk_service.pb.h"
#include "tarvix/compute/v1/image_service.pb.h"

namespace tarvix {
namespace {

using nlohmann::json;

const char* const kDiskCreate = "/tarvix.compute.v1.DiskService/Create";
const char* const kDiskGet = "/tarvix.compute.v1.DiskService/Get";
const char* const kDiskList = "/tarvix.compute.v1.DiskService/List";
const char* const kDiskDelete = "/tarvix.compute.v1.DiskService/Delete";

constexpr const char* kProject = "project-e00computetest";

// TLS under the fake's own CA, with a profile that names an endpoint.
class ComputeDiskE2E : public GeneratedE2E {
 protected:
  ComputeDiskE2E()
      : GeneratedE2E({.tls = true,
                      .project = kProject,
                      .profileLines = {"endpoint: api.tarvix.test"},
                      .token = "e2e-static-token"}) {}

  // Creates a disk and returns its ID.
  std::string createDisk(const std::string& name) {
    json disk = runJSON({"compute", "disk", "create", "--name", name, "--type", "network_ssd", "--size-gibibytes",
                         "10"});
    return disk["metadata"].value("id", "");
  }
};

TEST_F(ComputeDiskE2E, DiskCreateGetListDelete) {
  json created = runJSON({"compute", "disk", "create", "--name", "data-1", "--type", "network_ssd",
                          "--size-gibibytes", "10", "--block-size-bytes", "4096", "--labels", "env=test"});
  const std::string id = created["metadata"].value("id", "");
  ASSERT_EQ(id.rfind("computedisk-", 0), 0u) << created.dump();
  EXPECT_EQ(created["metadata"]["name"], "data-1");

  // The flags became the request; the client filled the parent from the
  // profile.
  json create = lastRequest(kDiskCreate);
  EXPECT_EQ(create["metadata"]["parent_id"], kProject);
  EXPECT_EQ(create["metadata"]["name"], "data-1");
  EXPECT_EQ(create["metadata"]["labels"], json({{"env", "test"}}));
  EXPECT_EQ(create["spec"]["type"], "NETWORK_SSD");
  EXPECT_EQ(create["spec"]["size_gibibytes"], "10");
  EXPECT_EQ(create["spec"]["block_size_bytes"], "4096");
  EXPECT_FALSE(create["spec"].contains("disk_encryption")) << "no encryption flag, no message";
  EXPECT_FALSE(create["spec"].contains("source_image_id"));

  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* method;
    json wantRequest;
  };
  const Case reads[] = {
      {"get by positional ID", {"compute", "disk", "get", id}, kDiskGet, {{"id", id}}},
      {"get by --id", {"compute", "disk", "get", "--id", id}, kDiskGet, {{"id", id}}},
      {"get through the v1 alias", {"compute", "v1", "disk", "get", id}, kDiskGet, {{"id", id}}},
      {"get-by-name fills the parent",
       {"compute", "disk", "get-by-name", "--name", "data-1"},
       "/tarvix.compute.v1.DiskService/GetByName",
       {{"parent_id", kProject}, {"name", "data-1"}}},
  };
  for (const Case& c : reads) {
    json disk = runJSON(c.args);
    EXPECT_EQ(disk["metadata"]["id"], id) << c.name;
    EXPECT_EQ(disk["spec"]["size_gibibytes"], "10") << c.name;
    EXPECT_EQ(lastRequest(c.method), c.wantRequest) << c.name;
  }

  json list = runJSON({"compute", "disk", "list"});
  ASSERT_EQ(list["items"].size(), 1u) << list.dump();
  EXPECT_EQ(list["items"][0]["metadata"]["id"], id);
  EXPECT_EQ(lastRequest(kDiskList), json({{"parent_id", kProject}}));

  auto deleted = run({"compute", "disk", "delete", id});
  ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
  EXPECT_EQ(lastRequest(kDiskDelete), json({{"id", id}}));
  EXPECT_TRUE(runJSON({"compute", "disk", "list"}).value("items", json::array()).empty());
  auto gone = run({"compute", "disk", "get", id});
  EXPECT_NE(gone.exitCode, 0) << gone.out;
}

TEST_F(ComputeDiskE2E, DiskUpdate) {
  const std::string id = createDisk("data-2");
  ASSERT_FALSE(id.empty());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string stdinData;
  };
  const Case cases[] = {
      {"patch by flags", {"compute", "disk", "update", id, "--size-gibibytes", "20", "--forbid-deletion"}, ""},
  };
  for (const Case& c : cases) {
    auto r = run(c.args, c.stdinData);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
  }
  // The named fields go out; the read-back shows them applied.
  auto calls = cloud_->CallsTo("/tarvix.compute.v1.DiskService/Update");
  ASSERT_FALSE(calls.empty());
  json update = json::parse(calls.back().requestJSON);
  EXPECT_EQ(update["metadata"]["id"], id);
  EXPECT_FALSE(update["metadata"].contains("name"));
  EXPECT_EQ(update["spec"]["size_gibibytes"], "20");
  EXPECT_EQ(update["spec"]["forbid_deletion"], true);
  json disk = runJSON({"compute", "disk", "get", id});
  EXPECT_EQ(disk["spec"]["size_gibibytes"], "20");
  EXPECT_EQ(disk["spec"]["forbid_deletion"], true);
}

// A response whose text is not UTF-8 is the server's fault: the answer is
// not read, the call fails as an internal one whatever the format, and
// nothing is printed.
TEST_F(ComputeDiskE2E, AResponseThatIsNotUTF8IsAFailedCall) {
  cloud_->SetHandler(kDiskGet, [](const google::protobuf::Message&, google::protobuf::Message& response) {
    auto& disk = dynamic_cast<compute::v1::Disk&>(response);
    disk.mutable_metadata()->set_id("computedisk-e00x");
    disk.mutable_metadata()->set_name("n\xe9");
    return grpc::Status::OK;
  });
  for (const char* format : {"json", "yaml", "table", "jsonpath={.metadata.name}"}) {
    auto r = run({"compute", "disk", "get", "computedisk-e00x", "--format", format});
    EXPECT_EQ(r.exitCode, 5) << format << ": " << r.err;
    EXPECT_EQ(r.out, "") << format;
    // The report is all there is: protobuf's own line about the field goes
    // to the log, not the terminal.
    EXPECT_TRUE(r.err.starts_with("Error: rpc error: code = Internal desc = grpc: failed to unmarshal the received "
                                  "message: tarvix.compute.v1.Disk\n"))
        << format << ": " << r.err;
    EXPECT_FALSE(contains(r.err, "libprotobuf")) << format << ": " << r.err;
  }
}

// Answers piped for several questions reach each of them in turn: the
// editor loop asks whether to fix a broken document and then whether to
// perform the update, one line each.
TEST_F(ComputeDiskE2E, EditTakesOnePipedAnswerPerQuestion) {
  // The first run of the editor breaks the document, the second repairs it
  // with the name changed.
  const std::string editor = writeFile("break-then-fix.sh",
                                       "#!/bin/sh\n"
                                       "if [ ! -e \"$1.orig\" ]; then cp \"$1\" \"$1.orig\"; echo 'metadata: [' > \"$1\";\n"
                                       "else sed 's/name: piped-edit/name: renamed/' \"$1.orig\" > \"$1\"; fi\n",
                                       0700);
  struct Case {
    const char* name;
    std::string answers;
    int wantExit;
    size_t wantUpdates;
  };
  const Case cases[] = {
      {"fix, then perform", "y\ny\n", 0, 1},
      {"fix, then decline", "y\nn\n", 6, 0},
  };
  for (const Case& c : cases) {
    const std::string id = createDisk("piped-edit");
    ASSERT_FALSE(id.empty()) << c.name;
    cloud_->ClearJournal();
    auto r = run({"compute", "disk", "edit", id}, c.answers, {{"TARVIX_EDITOR", editor}});
    EXPECT_EQ(r.exitCode, c.wantExit) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(r.out, "Would you like to fix your input? [Y/n]: ")) << c.name << ": " << r.out;
    EXPECT_TRUE(contains(r.out, "+  name: renamed")) << c.name << ": " << r.out;
    EXPECT_TRUE(contains(r.out, "Do you want to perform this update? [Y/n]: ")) << c.name << ": " << r.out;
    auto updates = requests("/tarvix.compute.v1.DiskService/Update");
    ASSERT_EQ(updates.size(), c.wantUpdates) << c.name << ": " << r.err;
    if (!updates.empty()) EXPECT_EQ(updates[0]["metadata"]["name"], "renamed") << c.name;
  }
}

// Interactive create reads one piped line per prompt: texts, a list
// searched by typing, a yes/no question and the final action.
TEST_F(ComputeDiskE2E, InteractiveCreateTakesOnePipedAnswerPerPrompt) {
  const std::string answers =
      "\n"              // parent-id: the pre-filled profile's parent
      "piped-disk\n"    // name
      "team=ml\n"       // labels
      "\n"              // region: none
      "hdd\n"           // type: the search leaves NETWORK_HDD, Enter takes it
      "n\n"             // no optional fields
      "\n";             // Apply
  auto r = run({"compute", "disk", "create", "-i"}, answers);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "Select an action: Apply")) << r.out;
  json create = lastRequest(kDiskCreate);
  EXPECT_EQ(create["metadata"]["parent_id"], kProject) << create.dump();
  EXPECT_EQ(create["metadata"]["name"], "piped-disk") << create.dump();
  EXPECT_EQ(create["metadata"]["labels"], json({{"team", "ml"}})) << create.dump();
  EXPECT_EQ(create["spec"]["type"], "NETWORK_HDD") << create.dump();
}

// A piped answer that is not UTF-8 fails the entry as bad input, naming the
// prompt and showing the bytes: taking the next line in its place would give
// every later answer to the question before it. Nothing is sent.
TEST_F(ComputeDiskE2E, InteractiveCreateRefusesAPipedAnswerThatIsNotUTF8) {
  auto r = run({"compute", "disk", "create", "-i"}, "project-e00accept\nn\xe9\n\n\n\n\n\n\n");
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_TRUE(contains(r.err, "\nError: invalid UTF-8 in the answer to \"name (string)\": \"n\\xe9\"\n")) << r.err;
  EXPECT_TRUE(cloud_->CallsTo(kDiskCreate).empty()) << "the service was called";
}

// A piped answer a field's validator or a yes/no question refuses is shown
// the reason (or the choices) and the next line answers the question again,
// as at a terminal; a line that matches none of a list's choices ends the
// entry as bad input naming them, and nothing is sent.
TEST_F(ComputeDiskE2E, InteractiveCreateWithRefusedPipedAnswers) {
  const std::string rest(40, '\n');
  struct Case {
    const char* name;
    std::string answers;
    std::string shown;  // on standard output
    std::vector<std::string> field;
    nlohmann::json sent;
  };
  const Case cases[] = {
      {"a number that does not parse", "project-e00accept\ndisk-a\n\n\n\ny\n\n10G\n4096\n" + rest,
       "\u2717 could not parse int64 value: 10G\nsize-bytes (int64): 4096\n", {"spec", "size_bytes"}, "4096"},
      {"a map the validator refuses", "project-e00accept\ndisk-b\nteam\nteam=ml\n\nhdd\nn\n" + rest, "\u2717 ",
       {"metadata", "labels"}, {{"team", "ml"}}},
      {"a yes/no question", "project-e00accept\ndisk-c\n\n\n\nmaybe\nn\n" + rest,
       "Please choose one of: y, yes, n, no.\n", {"spec", "type"}, "NETWORK_SSD"},
      {"a yes/no answer that is not UTF-8", "project-e00accept\ndisk-d\n\n\n\nn\xe9\nn\n" + rest,
       "Please choose one of: y, yes, n, no.\n", {"spec", "type"}, "NETWORK_SSD"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run({"compute", "disk", "create", "-i", "--async"}, c.answers);
    EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(r.out, c.shown)) << c.name << ": " << r.out;
    nlohmann::json value = lastRequest(kDiskCreate);
    for (const std::string& key : c.field) value = value.value(key, nlohmann::json());
    EXPECT_EQ(value, c.sent) << c.name << ": " << lastRequest(kDiskCreate).dump();
  }

  cloud_->ClearJournal();
  auto r = run({"compute", "disk", "create", "-i"}, "project-e00accept\ndisk-a\n\n\nssd-fast\nhdd\nn\n\n");
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_TRUE(contains(r.err, "Error: invalid answer to \"type (required) (enum)\": the answer given matches none of "
                              "the choices: NETWORK_SSD, NETWORK_HDD, NETWORK_SSD_NON_REPLICATED, NETWORK_SSD_IO_M3\n"))
      << r.err;
  EXPECT_FALSE(contains(r.out, "Resource will be created")) << r.out;
  EXPECT_TRUE(cloud_->CallsTo(kDiskCreate).empty()) << "the service was called";
}

// An answer line longer than a prompt takes is a failed read, whether the
// input never ends or a long line is piped: a question then counts as no, a
// field prompt fails, and nothing is sent.
TEST_F(ComputeDiskE2E, AnswerLinesOverTheBoundAreFailedReads) {
  const std::string kUpdate = "/tarvix.compute.v1.DiskService/Update";
  // A yes that would pass, padded with blanks to one byte over the bound.
  const std::string longYes = "y" + std::string(4095, ' ') + "\n";
  const std::string rename = writeFile("rename.sh", "#!/bin/sh\nsed -i 's/name: to-edit/name: edited/' \"$1\"\n", 0700);
  const std::string breaks = writeFile("break.sh", "#!/bin/sh\necho 'metadata: [' > \"$1\"\n", 0700);
  const std::string refused = "Error: read the answer: the line exceeds the size limit of 4096 bytes\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;  // {id} stands for the disk's ID
    std::string stdinPath;
    std::string stdinData;
    std::string editor;
    int wantExit;
    std::string wantErr;  // the error report's line
    const char* method;   // never called
  };
  const Case cases[] = {
      {"--diff question, endless input", {"compute", "disk", "update", "{id}", "--size-gibibytes", "9", "--diff"},
       "/dev/zero", "", rename, 6, "Error: update cancelled\n", kUpdate.c_str()},
      {"--diff question, a piped long line", {"compute", "disk", "update", "{id}", "--size-gibibytes", "9", "--diff"},
       "", longYes, rename, 6, "Error: update cancelled\n", kUpdate.c_str()},
      {"edit's update question, endless input", {"compute", "disk", "edit", "{id}"}, "/dev/zero", "", rename, 6,
       "Error: update cancelled\n", kUpdate.c_str()},
      {"edit's fix question, endless input", {"compute", "disk", "edit", "{id}"}, "/dev/zero", "", breaks, 6,
       "Error: edit cancelled\n", kUpdate.c_str()},
      {"edit's fix question, a piped long line", {"compute", "disk", "edit", "{id}"}, "", longYes, breaks, 6,
       "Error: edit cancelled\n", kUpdate.c_str()},
      {"interactive entry, endless input", {"compute", "disk", "create", "-i"}, "/dev/zero", "", rename, 5, refused,
       kDiskCreate},
      {"interactive entry, a piped long line", {"compute", "disk", "create", "-i"}, "", longYes, rename, 5, refused,
       kDiskCreate},
  };
  // Nothing is sent, so one disk serves every case.
  const std::string id = createDisk("to-edit");
  ASSERT_FALSE(id.empty());
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    std::vector<std::string> args = c.args;
    for (auto& a : args) {
      if (a == "{id}") a = id;
    }
    auto opts = options(args, c.stdinData, {{"TARVIX_EDITOR", c.editor}});
    opts.stdinPath = c.stdinPath;
    auto r = runWith(opts);
    EXPECT_EQ(r.exitCode, c.wantExit) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.wantErr)) << c.name << ": " << r.err;
    EXPECT_TRUE(cloud_->CallsTo(c.method).empty()) << c.name << ": the service was called";
  }
}

// Input that must never reach the service: each case fails before any
// call, with the status of its kind and a message that says what is wrong.
TEST_F(ComputeDiskE2E, MalformedInputFailsBeforeAnyCall) {
  const std::string kSpec = "spec: {type: network_ssd, size_gibibytes: 10}\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string stdinData;
    const char* method;
    int code;
    std::string want;  // in the error output
  };
  const Case cases[] = {
      {"a device as the document", {"compute", "disk", "create", "--file", "/dev/zero"}, "", kDiskCreate, 2,
       "Error: read /dev/zero: exceeds the size limit of 32 MiB"},
      {"a device as the configuration", {"compute", "disk", "get", "computedisk-x", "--config", "/dev/zero"}, "",
       kDiskGet, 4, "read /dev/zero: exceeds the size limit of 1 MiB"},
      {"an unclosed quote before the final line feed", {"compute", "disk", "create", "-"},
       "metadata:\n  name: \"abc\n  labels: {a: b}\n" + kSpec, kDiskCreate, 2,
       "found unexpected end of stream (while scanning a quoted scalar at line 2, column 9)"},
      // A tag ends at a blank: a reader that ended it at the quote took the
      // spec into the name.
      {"an unclosed quote right after a tag", {"compute", "disk", "create", "-"},
       "metadata:\n  name: !!str\"abc\n" + kSpec, kDiskCreate, 2,
       "line 2, column 14: did not find expected whitespace or line break (while scanning a tag at line 2, column 9)"},
      {"an unclosed single quote in the spec", {"compute", "disk", "create", "-"},
       "metadata: {name: a}\nspec:\n  type: 'network_ssd\n  size_gibibytes: 10\n", kDiskCreate, 2,
       "line 5, column 1: found unexpected end of stream (while scanning a quoted scalar at line 3, column 9)"},
      {"a second YAML document", {"compute", "disk", "create", "-"},
       "metadata: {name: a}\n" + kSpec + "---\nmetadata: {name: b}\n", kDiskCreate, 2,
       "line 4, column 1: a second document; the input must hold one"},
      {"data after a NUL byte in JSON", {"compute", "disk", "create", "-"},
       std::string("{\"metadata\": {\"name\": \"a\"}}\0{\"spec\": {}}", 40), kDiskCreate, 2,
       "Error: read protojson from stdin: line 1, column 28: unexpected NUL byte\n"},
      {"a NUL byte in YAML", {"compute", "disk", "create", "-"},
       "metadata: {name: a}\n" + kSpec + '\0' + "1\n", kDiskCreate, 2,
       "Error: read protoyaml from stdin: line 3, column 1: unexpected NUL byte"},
      // Text that is no UTF-8, UTF-16 or UTF-32 is refused, not sent as
      // U+FFFD; the bytes are not shown.
      {"invalid UTF-8 in YAML", {"compute", "disk", "create", "-"}, "metadata: {name: \"a\xff\"}\n" + kSpec,
       kDiskCreate, 2, "Error: read protoyaml from stdin: line 1, column 20: invalid UTF-8\n"},
      {"a lone surrogate in UTF-16", {"compute", "disk", "create", "-"},
       yamldoc::testing::WideText(kSpec + "metadata: {name: a", 2, false) + std::string("\x00\xD8", 2) +
           yamldoc::testing::WideText("}\n", 2, false, false),
       kDiskCreate, 2, "Error: read protoyaml from stdin: line 2, column 19: invalid UTF-16\n"},
      {"invalid UTF-8 in JSON", {"compute", "disk", "create", "-"}, "{\"metadata\": {\"name\": \"a\xff\"}}",
       kDiskCreate, 2, "Error: read protojson from stdin: line 1, column 25: invalid UTF-8\n"},
      {"JSON in UTF-16LE without a byte order mark", {"compute", "disk", "create", "-"},
       yamldoc::testing::WideText(R"({"metadata": {"name": "a"}})", 2, false, false), kDiskCreate, 2,
       "Error: read protojson from stdin: the text is neither UTF-8 nor UTF-16 or UTF-32 that starts with a byte "
       "order mark (it looks like UTF-16LE without one): convert it to UTF-8 or add the mark\n"},
      {"invalid UTF-8 in a document argument", {"compute", "disk", "create", "metadata: {name: \"a\xc3\"}"}, "",
       kDiskCreate, 2, "Error: read protoyaml from positional arguments: line 1, column 20: invalid UTF-8\n"},
      {"an integer below int64", {"compute", "disk", "create", "-"},
       "metadata: {name: a}\nspec: {type: network_ssd, size_gibibytes: -9223372036854775809}\n", kDiskCreate, 2,
       "field spec.size_gibibytes: -9223372036854775809 is out of the int64 range at line 2, column 43"},
      {"a fraction for an integer", {"compute", "disk", "create", "-"},
       R"({"metadata": {"name": "a"}, "spec": {"type": "NETWORK_SSD", "sizeGibibytes": 1e-400}})", kDiskCreate, 2,
       "field spec.sizeGibibytes: 1e-400 is not an integer at line 1, column 78"},
      {"invalid UTF-8 in --name", {"compute", "disk", "create", "--name", "bad\xffname", "--type", "network_ssd",
       "--size-gibibytes", "1"}, "", kDiskCreate, 2, "\"--name\" flag: invalid UTF-8"},
      {"invalid UTF-8 in --labels", {"compute", "disk", "create", "--name", "n", "--labels", "a=\xff", "--type",
       "network_ssd", "--size-gibibytes", "1"}, "", kDiskCreate, 2, "\"--labels\" flag: invalid UTF-8"},
      {"invalid UTF-8 in --page-token", {"compute", "disk", "list", "--page-token", "\xfftoken"}, "", kDiskList, 2,
       "\"--page-token\" flag: invalid UTF-8"},
      {"a bool flag given yes", {"compute", "disk", "create", "--name", "n", "--type", "network_ssd",
       "--size-gibibytes", "1", "--forbid-deletion=yes"}, "", kDiskCreate, 2,
       "Error: invalid argument \"yes\" for \"--forbid-deletion\" flag: a boolean flag takes true or false\n"},
      {"a hand-written bool flag given yes", {"compute", "disk", "create", "--name", "n", "--type", "network_ssd",
       "--size-gibibytes", "1", "--async=yes"}, "", kDiskCreate, 2,
       "Error: invalid argument \"yes\" for \"--async\" flag: a boolean flag takes true or false\n"},
      {"invalid UTF-8 in a positional ID", {"compute", "disk", "get", "id\xff"}, "", kDiskGet, 2,
       "invalid UTF-8 in the resource ID argument \"id\\xff\""},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args, c.stdinData);
    EXPECT_EQ(r.exitCode, c.code) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.want), std::string::npos) << c.name << ": " << r.err;
    EXPECT_TRUE(cloud_->CallsTo(c.method).empty()) << c.name << ": the service was called";
  }
}

// A YAML document may hold U+0085 and U+00A0 as their escapes, as other
// YAML writers write them; they reach the service as these characters.
TEST_F(ComputeDiskE2E, NextLineAndNoBreakSpaceEscapesInYAML) {
  auto r = run({"compute", "disk", "create", "-"},
               "metadata:\n  name: \"a\\Nb\"\n  labels: {\"k\\_\": \"v\\N\"}\n"
               "spec: {type: network_ssd, size_gibibytes: 10}\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json create = lastRequest(kDiskCreate);
  EXPECT_EQ(create["metadata"]["name"], "a\xC2\x85" "b");
  EXPECT_EQ(create["metadata"]["labels"], json({{"k\xC2\xA0", "v\xC2\x85"}}));
}

// Timeouts past what the clock can add mean no deadline, not one in the
// past.
TEST_F(ComputeDiskE2E, TimeoutsBeyondTheClockMeanNoDeadline) {
  const std::string id = createDisk("long-wait");
  ASSERT_FALSE(id.empty());
  for (const std::string flag : {"--timeout", "--per-retry-timeout", "--auth-timeout"}) {
    for (const std::string value : {"9223372036854775807ns", "2562047h"}) {
      auto r = run({"compute", "disk", "get", id, flag, value});
      EXPECT_EQ(r.exitCode, 0) << flag << " " << value << ": " << r.err;
    }
  }
}

TEST_F(ComputeDiskE2E, SnapshotFromDiskAndImageFromSnapshot) {
  const std::string diskID = createDisk("boot-src");
  ASSERT_FALSE(diskID.empty());

  json snapshot = runJSON({"compute", "disk-snapshot", "create", "--name", "snap-1", "--source-disk-id", diskID,
                           "--description", "before upgrade"});
  const std::string snapshotID = snapshot["metadata"].value("id", "");
  ASSERT_FALSE(snapshotID.empty()) << snapshot.dump();
  EXPECT_EQ(lastRequest("/tarvix.compute.v1.DiskSnapshotService/Create"),
            json({{"metadata", {{"parent_id", kProject}, {"name", "snap-1"}}},
                  {"spec", {{"source_disk_id", diskID}, {"description", "before upgrade"}}}}));

  // list-by-disk is one page; its request gets no parent.
  json byDisk = runJSON({"compute", "disk-snapshot", "list-by-disk", "--disk-id", diskID});
  EXPECT_EQ(lastRequest("/tarvix.compute.v1.DiskSnapshotService/ListByDisk"), json({{"disk_id", diskID}}));
  (void)byDisk;
  json snapshots = runJSON({"compute", "disk-snapshot", "list"});
  ASSERT_EQ(snapshots["items"].size(), 1u) << snapshots.dump();
  EXPECT_EQ(lastRequest("/tarvix.compute.v1.DiskSnapshotService/List"), json({{"parent_id", kProject}}));

  json image = runJSON({"compute", "image", "create", "--name", "img-1", "--source-disk-snapshot-id", snapshotID,
                        "--image-family", "ubuntu22", "--cpu-architecture", "amd64", "--recommended-platforms",
                        "cpu-a,cpu-b", "--recommended-platforms", "cpu-c", "--unsupported-presets",
                        R"([{"platform":"gpu-x","preset":"1gpu","reason":"no driver"}])"});
  const std::string imageID = image["metadata"].value("id", "");
  ASSERT_FALSE(imageID.empty()) << image.dump();
  json create = lastRequest("/tarvix.compute.v1.ImageService/Create");
  EXPECT_EQ(create["spec"]["source_disk_snapshot_id"], snapshotID);
  EXPECT_EQ(create["spec"]["image_family"], "ubuntu22");
  EXPECT_EQ(create["spec"]["cpu_architecture"], "AMD64");
  EXPECT_EQ(create["spec"]["recommended_platforms"], json({"cpu-a", "cpu-b", "cpu-c"}));
  EXPECT_EQ(create["spec"]["unsupported_presets"],
            json::parse(R"([{"platform":"gpu-x","preset":"1gpu","reason":"no driver"}])"));

  json got = runJSON({"compute", "image", "get", imageID});
  EXPECT_EQ(got["metadata"]["name"], "img-1");
  json images = runJSON({"compute", "image", "list"});
  EXPECT_EQ(images["items"].size(), 1u) << images.dump();

  // Two members of the image's source group: refused before anything is sent.
  cloud_->ClearJournal();
  auto both = run({"compute", "image", "create", "--name", "x", "--source-disk-id", diskID,
                   "--source-disk-snapshot-id", snapshotID});
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_NE(both.err.find("only one field from oneOf can be set"), std::string::npos) << both.err;
  EXPECT_TRUE(cloud_->Calls().empty());
}

TEST_F(ComputeDiskE2E, FilesystemLifecycle) {
  json fs = runJSON({"compute", "filesystem", "create", "--name", "shared", "--type", "weka", "--size-gibibytes",
                     "100"});
  const std::string id = fs["metadata"].value("id", "");
  ASSERT_FALSE(id.empty()) << fs.dump();
  json create = lastRequest("/tarvix.compute.v1.FilesystemService/Create");
  EXPECT_EQ(create["spec"]["type"], "WEKA");
  EXPECT_EQ(create["spec"]["size_gibibytes"], "100");
  EXPECT_EQ(create["metadata"]["parent_id"], kProject);

  EXPECT_EQ(runJSON({"compute", "filesystem", "get", id})["metadata"]["name"], "shared");
  EXPECT_EQ(runJSON({"compute", "filesystem", "list"})["items"].size(), 1u);
  auto deleted = run({"compute", "filesystem", "delete", "--id", id});
  ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
  EXPECT_EQ(lastRequest("/tarvix.compute.v1.FilesystemService/Delete"), json({{"id", id}}));

  // A type of another service's enum is refused by the flag parser.
  auto wrong = run({"compute", "filesystem", "create", "--name", "x", "--type", "network_ssd_io_m3"});
  EXPECT_EQ(wrong.exitCode, 2) << wrong.err;
}

TEST_F(ComputeDiskE2E, ImageLatestByFamily) {
  cloud_->SetHandler("/tarvix.compute.v1.ImageService/GetLatestByFamily",
                     [](const google::protobuf::Message& req, google::protobuf::Message& res) {
                       const auto& request = dynamic_cast<const compute::v1::GetImageLatestByFamilyRequest&>(req);
                       auto& image = dynamic_cast<compute::v1::Image&>(res);
                       image.mutable_metadata()->set_id("computeimage-e00latest");
                       image.mutable_metadata()->set_name(request.image_family() + "-v3");
                       image.mutable_spec()->set_image_family(request.image_family());
                       return grpc::Status::OK;
                     });
  struct Case {
    const char* name;
    std::vector<std::string> args;
    json wantRequest;
  };
  const Case cases[] = {
      {"no parent fill from the profile", {"--image-family", "ubuntu22"}, {{"image_family", "ubuntu22"}}},
      {"explicit parent",
       {"--image-family", "ubuntu22", "--parent-id", "project-e00public"},
       {{"image_family", "ubuntu22"}, {"parent_id", "project-e00public"}}},
      {"document overridden by a flag", {R"({"image_family":"debian","parent_id":"p1"})", "--image-family", "ubuntu22"},
       {{"image_family", "ubuntu22"}, {"parent_id", "p1"}}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"compute", "image", "get-latest-by-family"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    json image = runJSON(args);
    EXPECT_EQ(image["metadata"]["name"], "ubuntu22-v3") << c.name;
    EXPECT_EQ(lastRequest("/tarvix.compute.v1.ImageService/GetLatestByFamily"), c.wantRequest) << c.name;
  }
}

TEST_F(ComputeDiskE2E, ImageListPublicPages) {
  cloud_->SetHandler("/tarvix.compute.v1.ImageService/ListPublic",
                     [](const google::protobuf::Message& req, google::protobuf::Message& res) {
                       const auto& request = dynamic_cast<const compute::v1::ListPublicRequest&>(req);
                       auto& page = dynamic_cast<compute::v1::ListImagesResponse&>(res);
                       const bool first = request.page_token().empty();
                       page.add_items()->mutable_metadata()->set_name(request.region() + (first ? "-a" : "-b"));
                       if (first) page.set_next_page_token("page-2");
                       return grpc::Status::OK;
                     });
  json first = runJSON({"compute", "image", "list-public", "--region", "eu-north1", "--page-size", "1"});
  EXPECT_EQ(first["items"][0]["metadata"]["name"], "eu-north1-a");
  ASSERT_EQ(first["next_page_token"], "page-2");
  EXPECT_EQ(lastRequest("/tarvix.compute.v1.ImageService/ListPublic"),
            json({{"region", "eu-north1"}, {"page_size", "1"}}));

  json second = runJSON({"compute", "image", "list-public", "--region", "eu-north1", "--page-token", "page-2"});
  EXPECT_EQ(second["items"][0]["metadata"]["name"], "eu-north1-b");
  EXPECT_FALSE(second.contains("next_page_token"));
  EXPECT_EQ(lastRequest("/tarvix.compute.v1.ImageService/ListPublic"),
            json({{"region", "eu-north1"}, {"page_token", "page-2"}}));

  // One page per run: no paging flags of the list commands; no region is
  // sent as it is.
  for (const char* flag : {"--all", "--interactive", "-i"}) {
    auto r = run({"compute", "image", "list-public", "--region", "eu-north1", flag});
    EXPECT_EQ(r.exitCode, 2) << flag << ": " << r.err;
  }
  runJSON({"compute", "image", "list-public"});
  EXPECT_EQ(lastRequest("/tarvix.compute.v1.ImageService/ListPublic"), json::object());
}

// A service that hands out a fresh token with every page never ends a walk
// of every page: the walk stops once the pages add up to more than it
// holds, with an error and nothing printed, whatever the format.
TEST_F(ComputeDiskE2E, AListThatNeverEndsStopsAtItsLimit) {
  // Pages of nearly 4 MB, the most a reply may carry, each with a token of
  // the same length.
  compute::v1::ListDisksResponse page;
  auto* disk = page.add_items();
  disk->mutable_metadata()->set_id("computedisk-e00endless");
  (*disk->mutable_metadata()->mutable_labels())["filler"] = std::string(4000000, 'x');
  page.set_next_page_token("p000000");
  const size_t pageBytes = page.ByteSizeLong();
  answerEndlessly(kDiskList, page);
  const size_t limit = size_t{256} << 20;
  for (const char* format : {"json", "table"}) {
    cloud_->ClearJournal();
    auto r = run({"compute", "disk", "list", "--all", "--format", format});
    EXPECT_EQ(r.exitCode, 1) << format << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "list: the service's pages add up to more than 256 MiB; stopping at the limit of one "
                                "listing"))
        << format << ": " << r.err;
    EXPECT_EQ(r.out, "") << format;
    EXPECT_EQ(cloud_->CallsTo(kDiskList).size(), limit / pageBytes + 1)
        << format << ": the page past the limit ends the walk";
  }
}

TEST_F(ComputeDiskE2E, ListOperationsByParent) {
  for (const char* service : {"DiskService", "FilesystemService", "ImageService"}) {
    cloud_->SetHandler(std::string("/tarvix.compute.v1.") + service + "/ListOperationsByParent",
                       [](const google::protobuf::Message&, google::protobuf::Message& res) {
                         auto& page = dynamic_cast<common::v1::ListOperationsResponse&>(res);
                         page.add_operations()->set_id("computeoperation-e00one");
                         return grpc::Status::OK;
                       });
  }
  struct Case {
    const char* group;
    const char* service;
  };
  const Case cases[] = {{"disk", "DiskService"}, {"filesystem", "FilesystemService"}, {"image", "ImageService"}};
  for (const Case& c : cases) {
    json page = runJSON({"compute", c.group, "list-operations-by-parent", "--parent-id", kProject, "--page-size",
                         "5", "--page-token", "t1"});
    EXPECT_EQ(page["operations"][0]["id"], "computeoperation-e00one") << c.group;
    EXPECT_EQ(lastRequest(std::string("/tarvix.compute.v1.") + c.service + "/ListOperationsByParent"),
              json({{"parent_id", kProject}, {"page_size", "5"}, {"page_token", "t1"}}))
        << c.group;
  }
  // Disk snapshots keep no such listing.
  auto none = run({"compute", "disk-snapshot", "list-operations-by-parent", "--parent-id", kProject});
  EXPECT_NE(none.exitCode, 0);
}

TEST_F(ComputeDiskE2E, PerServiceListFlags) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int wantExit;
    const char* wantErr;  // a piece of standard error; empty for none
  };
  const Case cases[] = {
      {"disk list keeps the deprecated --filter",
       {"compute", "disk", "list", "--filter", "x"},
       0,
       "--filter flag is deprecated and will be removed on 2025-06-16"},
      {"disk-snapshot list has no --filter", {"compute", "disk-snapshot", "list", "--filter", "x"}, 2, ""},
      {"list-aggregated has no --filter", {"compute", "disk", "list-aggregated", "--filter", "x"}, 2, ""},
      {"list-by-disk has no --all", {"compute", "disk-snapshot", "list-by-disk", "--all"}, 2, ""},
      {"an unknown word under a service", {"compute", "disk", "foo"}, 2, ""},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, c.wantExit) << c.name << ": " << r.err;
    if (*c.wantErr) EXPECT_NE(r.err.find(c.wantErr), std::string::npos) << c.name << ": " << r.err;
  }
  EXPECT_EQ(lastRequest(kDiskList)["filter"], "x") << "a deprecated flag is still sent";
}

}  // namespace
}  // namespace tarvix
