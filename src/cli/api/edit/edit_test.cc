/*
 * Runs the edit commands end to end against a fake cloud, with small shell scripts in place of the
 * user's editor, and checks Document on its own with a vault message. Env starts the fake service
 * and creates one red widget; a run then reads it, hands the document to the script and takes its
 * prompt answers from a string. The tests judge a run by its output, its error, the calls the fake
 * recorded and the files left in TMPDIR. Settings reach the command through process variables, so
 * each ScopedEnv must be in place before the run and live until it ends.
 */
#include "cli/api/edit/edit.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/fs/testing_tempdir.h"
#include "cli/core/deps.h"
#include "cli/errors/kinds.h"
#include "cli/api/opending/testing_env.h"
#include "cli/api/runhooks/validate_only.h"
#include "sdk/schemadocs/service_shape.h"
#include "sdk/proto/fieldmask/grpcheader/sdk_hook.h"
#include "cli/input/decode/input.h"
#include "cli/output/format/outputformat.h"
#include "tarvix/edittest/v1/vault.pb.h"
#include "tarvix/fakecloudtest/v1/widget_service.pb.h"

namespace tarvix::edit {
namespace {

namespace w = fakecloudtest::v1;
using opending::testing::kWidgetService;

// Full gRPC paths, the form in which the fake takes its faults and looks up the calls it recorded.
constexpr char kCreate[] = "/tarvix.fakecloudtest.v1.WidgetService/Create";
constexpr char kUpdate[] = "/tarvix.fakecloudtest.v1.WidgetService/Update";
constexpr char kGet[] = "/tarvix.fakecloudtest.v1.WidgetService/Get";
constexpr char kGetByName[] = "/tarvix.fakecloudtest.v1.WidgetService/GetByName";

const schemadocs::ServiceShape& widgetService() { return *schemadocs::FindServiceShape(kWidgetService); }

// Sets a process variable for the scope of a test case.
struct ScopedEnv {
  std::string name;
  // The body reads the member, since the parameter n has been moved from by then. The last
  // argument of setenv makes it replace a value that is already there.
  ScopedEnv(std::string n, const std::string& value) : name(std::move(n)) { ::setenv(name.c_str(), value.c_str(), 1); }
  ~ScopedEnv() { ::unsetenv(name.c_str()); }
};

// Writes an executable shell script that finds the document's path in $1. The stream is a
// temporary, so the file is flushed and closed at the end of that statement, before it is made
// executable and run.
std::string script(const std::string& dir, const std::string& name, const std::string& body) {
  std::string path = dir + "/" + name + ".sh";
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

// The order of a directory listing is unspecified, so an index into the result means something
// only when there is exactly one file.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().string());
  return names;
}

using Outcome = opending::testing::CommandRun;

// A fake cloud holding a single widget, named box and coloured red, whose ID the tests pass to the
// edit command.
struct Env {
  sdk::testing::FakeCloudSDK cloud;
  std::string widgetID;

  Env() {
    // Registered before the SDK starts; Cycles expects an x-resetmask header on the updates.
    grpcheader::RegisterSDKResetMaskHook();
    auto started = sdk::testing::StartFakeCloudSDK(";no-tls-verify");
    // EXPECT is used because the ASSERT macros return from the function and can't be used in a
    // constructor.
    EXPECT_TRUE(started.ok()) << started.error().Message();
    cloud = std::move(*started);
    services::ServiceClient client(cloud.sdk, kWidgetService);
    w::CreateWidgetRequest req;
    req.mutable_metadata()->set_name("box");
    req.mutable_metadata()->set_parent_id("project-e00parent");
    req.mutable_spec()->set_color("red");
    // The widget is made through the client directly, so the only calls recorded for Get,
    // GetByName and Update are those of the command under test.
    auto op = client.InvokeOperation(Context::Background(), kCreate, req);
    EXPECT_TRUE(op.ok()) << op.error().Message();
    widgetID = (*op)->ResourceID();
  }

  // Builds a fresh command for each run, so no flag values carry over. The first element of args
  // must be the command word that fits byName: "edit" or "edit-by-name".
  Outcome run(bool byName, const command::Args& args, const std::string& answers) {
    return opending::testing::RunUnderRoot(NewEditCommand(widgetService(), byName), args, cloud.sdk, answers);
  }
};

TEST(EditCommandTest, Cycles) {
  fs::testing::TempDir scripts, tmp;
  // The edited document is written under TMPDIR, so pointing it at a private directory lets the
  // test count what a run leaves behind.
  ScopedEnv tmpdir("TMPDIR", tmp.path());
  const std::string recolor = script(scripts.path(), "recolor", "sed -i 's/color: red/color: blue/' \"$1\"");
  const std::string noop = script(scripts.path(), "noop", "exit 0");
  // The anchor and the two spaces pick the id key directly under a top-level section; a line such
  // as "  parent_id: x" doesn't match.
  const std::string changeID = script(scripts.path(), "changeid", "sed -i 's/^  id: .*/  id: widget-other/' \"$1\"");
  // Replaces the document with an unclosed YAML mapping, which can't be decoded.
  const std::string broken = script(scripts.path(), "broken", "echo '{not: [yaml' > \"$1\"");
  const std::string failing = script(scripts.path(), "failing", "exit 4");

  enum Want { kUpdated, kAsync, kError };
  struct Case {
    std::string name;
    std::string editor;
    std::string answers;
    // Called once the widget exists and before the command runs, which is when a fault for Update
    // can be injected without touching the creation.
    std::function<void(Env&)> setup;
    command::Args extra;
    Want want;
    std::string wantErr;
    // A negative number leaves the count unchecked, as in the case of the unavailable service.
    int wantUpdates;
    bool wantFileKept;
    std::string wantWarning;
  };
  auto none = [](Env&) {};
  // In answers, a blank line accepts what a prompt offers, "n" declines it, and an empty string is
  // end of input at the first prompt.
  const Case cases[] = {
      {"edited document is sent", recolor, "\n", none, {}, kUpdated, "", 1, false, ""},
      {"async prints the ID and removes the file", recolor, "\n", none, {"--async"}, kAsync, "", 1, false, ""},
      {"unchanged document changes nothing", noop, "\n", none, {}, kError, "nothing to update", 0, true,
       "A copy of your changes has been stored to "},
      {"declined diff", recolor, "n\n", none, {}, kError, "update cancelled", 0, true,
       "A copy of your changes has been stored to "},
      {"changed ID and no fix", changeID, "n\n", none, {}, kError, "edit cancelled", 0, true,
       "it is forbidden to change the resource id. Use the current one: "},
      {"undecodable document at end of input", broken, "", none, {}, kError, "edit cancelled", 0, true,
       "edited resource is invalid: "},
      {"refused update reopens the editor", recolor, "\n\n\n",
       [](Env& e) {
         // The fault fires once: the first Update is refused as busy and the second passes, which
         // gives the two expected calls. The three blank lines answer the prompts met on the way.
         e.cloud.fake->InjectFault(kUpdate,
                                   {.code = grpc::StatusCode::FAILED_PRECONDITION, .message = "busy", .times = 1});
       },
       {}, kUpdated, "", 2, false, "service error: "},
      {"unavailable service ends the run", recolor, "\n",
       [](Env& e) { e.cloud.fake->InjectFault(kUpdate, {.code = grpc::StatusCode::UNAVAILABLE, .message = "down"}); },
       {}, kError, "down", -1, true, "A copy of your changes has been stored to "},
      {"failing editor", failing, "", none, {}, kError, "there was a problem with the editor \"" + failing + "\"", 0,
       true, "A copy of your changes has been stored to "},
  };
  for (const auto& c : cases) {
    // Emptied for every case, or a file kept by the previous one would be counted again below.
    std::filesystem::remove_all(tmp.path());
    std::filesystem::create_directories(tmp.path());
    // A new cloud per case, so recorded calls and injected faults start from nothing and the
    // widget is red again.
    Env env;
    c.setup(env);
    ScopedEnv editor("TARVIX_EDITOR", c.editor);
    command::Args args = {"edit", env.widgetID};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Outcome r = env.run(false, args, c.answers);

    auto updates = env.cloud.fake->CallsTo(kUpdate);
    if (c.wantUpdates >= 0) EXPECT_EQ(static_cast<int>(updates.size()), c.wantUpdates) << c.name;
    switch (c.want) {
      case kUpdated:
        ASSERT_FALSE(r.err) << c.name << ": " << r.err.Message();
        // An added line of the diff: the plus sign, then the two spaces that indent a key of the
        // spec in YAML.
        EXPECT_NE(r.out.find("+  color: blue"), std::string::npos) << c.name << ": the diff\n" << r.out;
        EXPECT_NE(r.out.rfind("color: blue"), r.out.find("+  color: blue")) << c.name << ": the re-read resource";
        ASSERT_FALSE(updates.empty());
        // The last update is the one that was accepted; the refused case records two.
        EXPECT_NE(updates.back().requestJSON.find("blue"), std::string::npos) << c.name;
        EXPECT_FALSE(updates.back().Values("x-resetmask").empty()) << c.name << ": the whole-request mask";
        break;
      case kAsync:
        ASSERT_FALSE(r.err) << c.name << ": " << r.err.Message();
        {
          // Takes the last word of the output. With "question? op-1\n" the newline is dropped,
          // then everything up to the last newline, then up to the last space, leaving "op-1".
          // Where rfind finds nothing, npos + 1 wraps to 0 and the whole text stays.
          ASSERT_TRUE(r.out.ends_with("\n")) << c.name;
          std::string last = r.out.substr(0, r.out.size() - 1);
          last = last.substr(last.rfind('\n') + 1);
          last = last.substr(last.rfind(' ') + 1);  // after the prompt's question on the same line
          EXPECT_FALSE(last.empty()) << c.name << ": " << r.out;
          // A colon would point to a printed "key: value" document instead of a bare ID.
          EXPECT_EQ(last.find(':'), std::string::npos) << c.name << ": only the operation ID, " << last;
        }
        // The one Get fetched the resource for the editor. Without --async a finished update is
        // followed by another read, to print the result.
        EXPECT_EQ(env.cloud.fake->CallsTo(kGet).size(), 1u) << c.name << ": no second read";
        break;
      case kError:
        ASSERT_TRUE(r.err) << c.name;
        EXPECT_NE(r.err.Message().find(c.wantErr), std::string::npos) << c.name << ": " << r.err.Message();
        break;
    }
    // These checks find their cases by name, so a row renamed in the table must be renamed here
    // too, or its check is silently skipped.
    if (c.name == "changed ID and no fix" || c.name == "undecodable document at end of input") {
      EXPECT_NE(errors::As<clierrors::CancelledByUserError>(r.err), nullptr) << c.name;
    }
    if (c.name == "unchanged document changes nothing") {
      EXPECT_NE(errors::As<clierrors::InvalidArgumentError>(r.err), nullptr) << c.name;
    }
    auto files = filesIn(tmp.path());
    EXPECT_EQ(files.size(), c.wantFileKept ? 1u : 0u) << c.name;
    if (c.wantFileKept && files.size() == 1) {
      EXPECT_TRUE(files[0].ends_with("-edit.yaml")) << c.name << ": " << files[0];
      // rfind with position 0 looks only at the start, so this tests that the file name begins
      // with the widget's ID and a dash.
      EXPECT_EQ(std::filesystem::path(files[0]).filename().string().rfind(env.widgetID + "-", 0), 0u) << c.name;
      EXPECT_NE(r.errText.find("A copy of your changes has been stored to \"" + files[0] + "\""), std::string::npos)
          << c.name << ": " << r.errText;
    }
    if (!c.wantWarning.empty()) EXPECT_NE(r.errText.find(c.wantWarning), std::string::npos) << c.name << ": " << r.errText;
    EXPECT_EQ(::getenv("TARVIX_EDITOR") != nullptr, true) << c.name << ": the test's own value stays";
  }
}

TEST(EditCommandTest, EditorFlagAndByName) {
  fs::testing::TempDir scripts, tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.path());
  // Besides renaming the widget, the script records the TARVIX_EDITOR it was given in a file next
  // to itself, outside TMPDIR.
  const std::string rename =
      script(scripts.path(), "rename", "sed -i 's/^  name: box$/  name: crate/' \"$1\"; echo \"$TARVIX_EDITOR\" > " +
                                           scripts.path() + "/seen");
  Env env;
  // Both variables name programs that don't exist, so the run can succeed only if the --editor
  // flag is the one used.
  ScopedEnv fallback("EDITOR", "no-such-editor-for-tarvix");
  ScopedEnv inherited("TARVIX_EDITOR", "no-such-inherited-editor-for-tarvix");
  Outcome r = env.run(true, {"edit-by-name", "--parent-id", "project-e00parent", "--name", "box", "--editor", rename},
                      "\n");
  ASSERT_FALSE(r.err) << r.err.Message() << "\n" << r.errText;
  EXPECT_NE(r.out.find("name: crate"), std::string::npos) << r.out;
  auto reads = env.cloud.fake->CallsTo(kGetByName);
  ASSERT_EQ(reads.size(), 2u);
  // The read after the update must ask for the new name; the flags still say "box", which no
  // longer names the widget.
  EXPECT_NE(reads[1].requestJSON.find("crate"), std::string::npos) << reads[1].requestJSON;
  // --editor wins over the inherited value and reaches the editor through
  // the editor's own environment; the CLI's environment is never changed.
  EXPECT_STREQ(::getenv("TARVIX_EDITOR"), "no-such-inherited-editor-for-tarvix");
  std::ifstream seen(scripts.path() + "/seen");
  std::string line;
  std::getline(seen, line);
  EXPECT_EQ(line, rename);
}

// The assistant's validate-only mode is not consulted: the resource is read
// and nothing is sent until the user answers yes; end of input answers no.
TEST(EditCommandTest, ValidateOnlyModeIsNotConsulted) {
  fs::testing::TempDir scripts, tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.path());
  ScopedEnv mode("TARVIX_AI_ASSISTANT_EXTERNAL_DATA", "{\"validate_only\": true}");
  ScopedEnv editor("TARVIX_EDITOR", script(scripts.path(), "recolor", "sed -i 's/color: red/color: blue/' \"$1\""));
  int checked = 0;
  // Counts its calls and refuses every request, so consulting it even once would show in the
  // counter and fail the accepted update.
  runhooks::SetRequestValidator([&checked](const google::protobuf::Message&, const mask::Mask*) -> Error {
    ++checked;
    return errors::New("refused by the check");
  });
  struct Case {
    std::string name;
    bool byName;
    std::string answers;
    std::string wantErr;
    size_t wantUpdates;
  };
  const Case cases[] = {
      {"yes sends the update", false, "y\n", "", 1},
      {"end of input declines", false, "", "update cancelled", 0},
      {"by name, end of input declines", true, "", "update cancelled", 0},
  };
  for (const auto& c : cases) {
    Env env;
    command::Args args = {"edit", env.widgetID};
    if (c.byName) args = {"edit-by-name", "--parent-id", "project-e00parent", "--name", "box"};
    Outcome r = env.run(c.byName, args, c.answers);
    EXPECT_EQ(r.err.Message(), c.wantErr) << c.name;
    if (!c.wantErr.empty()) EXPECT_NE(errors::As<clierrors::CancelledByUserError>(r.err), nullptr) << c.name;
    EXPECT_NE(r.out.find("Do you want to perform this update?"), std::string::npos) << c.name << ": " << r.out;
    // One read to fill the editor, and one more after an update that was sent: 1 when declined, 2
    // when accepted.
    EXPECT_EQ(env.cloud.fake->CallsTo(c.byName ? kGetByName : kGet).size(), c.wantUpdates + 1) << c.name;
    EXPECT_EQ(env.cloud.fake->CallsTo(kUpdate).size(), c.wantUpdates) << c.name;
  }
  EXPECT_EQ(checked, 0);
  // The validator is process-wide and refers to the local counter, so it has to be removed before
  // the test returns.
  runhooks::SetRequestValidator(nullptr);
}

// The document leaves out the secrets the service reports and keeps the
// ones the user sets: the issued PIN and the access token, which the user
// sets nowhere, lose their keys; an entry's value and a chain's link key,
// which the user sets in the spec, keep theirs, emptied in the status.
// Read back, the document gives the resource without the reported secrets.
TEST(EditDocumentTest, LeavesOutTheSecretsTheServiceReports) {
  namespace v = edittest::v1;
  // Values begin with "user-" or "reported-" according to who sets them, so a plain text search
  // can tell which ones reached the document.
  v::Vault vault;
  v::VaultSpec& spec = *vault.mutable_spec();
  spec.set_password("user-password");
  spec.add_entries()->set_value("user-entry");
  (*spec.mutable_by_name())["k"].set_value("user-map-value");
  spec.set_issued_pin("reported-pin");
  spec.mutable_chain()->set_link_key("user-link-outer");
  spec.mutable_chain()->mutable_next()->set_link_key("user-link");
  v::VaultStatus& status = *vault.mutable_status();
  status.set_access_token("reported-token");
  status.add_reported()->set_value("reported-entry");
  status.mutable_chain()->mutable_next()->set_link_key("reported-link");
  status.set_state("ACTIVE");
  // Copied after everything is filled in, then stripped of the reported secrets alone. The
  // reported entry itself stays in the list with its value cleared.
  v::Vault want = vault;
  want.mutable_spec()->clear_issued_pin();
  want.mutable_status()->clear_access_token();
  want.mutable_status()->mutable_reported(0)->clear_value();
  want.mutable_status()->mutable_chain()->mutable_next()->clear_link_key();

  struct Case {
    std::string format;
    bool readsBack;
    // Parts the document must contain, here the emptied keys, and names of keys it must not
    // contain at all.
    std::vector<std::string> shown, notShown;
  };
  const std::vector<std::string> userSet = {"user-password", "user-entry", "user-map-value", "user-link-outer",
                                            "user-link", "ACTIVE"};
  const std::vector<std::string> reported = {"reported-pin", "reported-token", "reported-entry", "reported-link"};
  const Case cases[] = {
      {"yaml", true, {"\n      value: \"\"\n", "\n      link_key: \"\"\n"}, {"issued_pin", "access_token"}},
      {"json", true, {"\"value\": \"\"", "\"link_key\": \"\""}, {"issued_pin", "access_token"}},
      {"text", false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    cli::OutputFormat format;
    ASSERT_FALSE(format.Set(c.format));
    auto document = Document(vault, format);
    ASSERT_TRUE(document.ok()) << document.error().Message();
    for (const auto& part : userSet) EXPECT_NE(document->find(part), std::string::npos) << part << "\n" << *document;
    for (const auto& part : c.shown) EXPECT_NE(document->find(part), std::string::npos) << part << "\n" << *document;
    for (const auto& part : reported) EXPECT_EQ(document->find(part), std::string::npos) << part << "\n" << *document;
    for (const auto& part : c.notShown) EXPECT_EQ(document->find(part), std::string::npos) << part << "\n" << *document;
    if (!c.readsBack) continue;
    v::Vault saved;
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    ASSERT_FALSE((inputdecode::Input{*document, "external editor", c.format}.Unmarshal(&saved))) << *document;
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(saved, want)) << saved.ShortDebugString();
  }
}

TEST(EditCommandTest, Shape) {
  auto edit = NewEditCommand(widgetService(), false);
  auto byName = NewEditCommand(widgetService(), true);
  ASSERT_TRUE(edit && byName);
  EXPECT_EQ(edit->use, "edit [id]");
  EXPECT_EQ(byName->use, "edit-by-name");
  // Looks the flags up without running the command; no cloud is needed.
  for (const char* flag : {"editor", "id", "async"}) EXPECT_NE(edit->Flags().Lookup(flag), nullptr) << flag;
  for (const char* flag : {"parent-id", "name", "region"}) EXPECT_NE(byName->Flags().Lookup(flag), nullptr) << flag;
}

}  // namespace
}  // namespace tarvix::edit
