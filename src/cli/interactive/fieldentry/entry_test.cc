/*
 * Drives InteractiveInput with scripted answers keyed by question text and compares the resulting
 * request, the questions asked and the text printed. ScriptedPrompts stands in for the terminal; a
 * question with no scripted answer falls back to what Enter would give, such as the first option
 * of a list. Helpers parse the expected requests and supply answers for the required fields. Later
 * tests cover failures, the preview with its hidden secrets, and the label and name rules without
 * a dialogue.
 */
#include "cli/interactive/fieldentry/entry.h"

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "cli/errors/kinds.h"
#include "cli/interactive/errors/errors.h"
#include "cli/interactive/fieldentry/scripted_prompts_test.h"
#include "entrytest/entry_test.pb.h"

namespace tarvix::interactive {
namespace {

using entrytest::CreateThingRequest;
using Answers = std::map<std::string, std::deque<std::string>>;

// Bad text only records a failure and the message is still returned, so the comparison that
// follows may fail as well.
CreateThingRequest parse(const std::string& text) {
  CreateThingRequest m;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &m)) << text;
  return m;
}

// The renderer is the message's own short text, so the preview tests can build the expected output
// from a request.
EntryOptions options() {
  EntryOptions o;
  o.render = [](const google::protobuf::Message& m) -> Result<std::string> { return m.ShortDebugString(); };
  return o;
}

// The answers that fill every kind of field once, and the request they
// must give: the same as the flags --name web --labels env=prod,team=core
// --size LARGE ... would.
const Answers kFullAnswers = {
    {"name (string)", {"web"}},
    {"labels (map) string=string[,string=string]", {"env=prod,team=core"}},
    {"size (required) (enum)", {"LARGE"}},
    {"boot-disk-name (required) (string)", {"boot"}},
    {"start-at (required) (timestamp) 2006-01-02T15:04:05Z07:00", {"2026-01-02T03:04:05Z"}},
    {"Do you want to populate the optional fields?", {"y"}},
    {"Do you want to populate the extra-disks message ?", {"y"}},
    {"extra-disks-0-name (required) (string)", {"data"}},
    {"extra-disks-0-size-gib (int64)", {"100"}},
    {"Add another entry to the extra-disks list?", {"n"}},
    {"Select one of (network)", {"public-address (message)"}},
    {"public-address-static (bool)", {"true"}},
    {"ports (list) int64[,int64]", {"80,443"}},
    {"Choose an action for the named-disks (map) string=message[,string=message] map",
     {"Add new key-value pair", "End editing"}},
    {"key", {"logs"}},
    {"named-disks-logs-name (required) (string)", {"logs-disk"}},
    {"grace (duration) 2m30s", {"1m30s"}},
    {"Select one of (source (required))", {"image-id (string)"}},
    {"image-id (string)", {"img-1"}},
    {"limits (map) string=int32[,string=int32]", {"cpu=4"}},
    {"Select an action", {"Apply"}},
};

// The request that kFullAnswers must give. 2026-01-02T03:04:05Z is 1767323045 seconds since the
// Unix epoch, and 1m30s is 90 seconds. note has no scripted answer; as an optional string it is
// stored present and empty. Choosing public_address leaves subnet_id out.
const char* kFullRequest = R"pb(
  metadata { name: "web" labels { key: "env" value: "prod" } labels { key: "team" value: "core" } }
  spec {
    size: LARGE
    boot_disk { name: "boot" }
    extra_disks { name: "data" size_gib: 100 }
    public_address { static: true }
    ports: 80
    ports: 443
    named_disks { key: "logs" value { name: "logs-disk" } }
    start_at { seconds: 1767323045 }
    note: ""
    grace { seconds: 90 }
    image_id: "img-1"
    limits { key: "cpu" value: 4 }
  }
)pb";

// The required spec fields answered, for cases about other fields.
Answers withRequired(Answers a) {
  // Assignment replaces what a case gave for these three questions, so a case that needs other
  // answers to them cannot go through this helper.
  a["size (required) (enum)"] = {"SMALL"};
  a["boot-disk-name (required) (string)"] = {"b"};
  a["start-at (required) (timestamp) 2006-01-02T15:04:05Z07:00"] = {"2026-01-02T03:04:05Z"};
  return a;
}
// What the answers above store, as the inside of a spec block. Cases put an empty note beside it
// when the optional pass ran.
const std::string kRequired = R"pb(size: SMALL boot_disk { name: "b" } start_at { seconds: 1767323045 })pb";

// Each case runs a whole dialogue to Apply and compares the complete request, so a field written
// by mistake fails the case as much as a missing one.
TEST(EntryTest, WalkProducesTheRequest) {
  struct Case {
    std::string name;
    std::string start;  // the request before the entry
    Answers answers;
    std::string want;
    std::vector<std::string> mustAsk;     // questions asked, in this order
    std::vector<std::string> neverAsked;  // prefixes of questions never asked
  };
  // In the list case the two stored disks are visited in turn: a is declined and stays, b becomes
  // b2, and the add question gets n. In the ports case 7,8,9 replaces 1,2 and is not appended. In
  // the correction case size has one answer per round, SMALL then LARGE, while name is scripted
  // once and keeps web. That case declines the optional fields both times, so note is never asked
  // and is absent from the expected request.
  std::vector<Case> cases = {
      {"every kind of field",
       "",
       kFullAnswers,
       kFullRequest,
       {"input name (string) []", "select size (required) (enum) [SMALL|LARGE]",
        "confirm Do you want to populate the optional fields?",
        "select Select one of (network) [subnet-id (string)|public-address (message)|do not set any]",
        "select public-address-static (bool) [false|true]",
        "select Select one of (source (required)) [image-id (string)|snapshot-id (string)]"},
       {"input id", "input resource-version", "input status-text", "input old-name", "select sizes",
        "input subnet-id"}},
      {"existing list elements are offered for change, then another is asked",
       R"pb(spec { extra_disks { name: "a" } extra_disks { name: "b" } })pb",
       withRequired({{"Do you want to populate the optional fields?", {"y"}},
        {"Change values for the 0 element of the extra-disks list", {"n"}},
        {"Change values for the 1 element of the extra-disks list", {"y"}},
        {"extra-disks-1-name (required) (string)", {"b2"}},
        {"Add another entry to the extra-disks list?", {"n"}},
        {"Select one of (network)", {"do not set any"}},
        {"Select an action", {"Apply"}}}),
       "spec { " + kRequired + R"pb( note: "" extra_disks { name: "a" } extra_disks { name: "b2" } })pb",
       {"confirm Change values for the 0 element of the extra-disks list",
        "confirm Change values for the 1 element of the extra-disks list",
        "input extra-disks-1-name (required) (string) [b]", "confirm Add another entry to the extra-disks list?"},
       {}},
      {"do not set any keeps the member already set",
       R"pb(spec { subnet_id: "s-1" })pb",
       withRequired({{"Do you want to populate the optional fields?", {"y"}},
        {"Do you want to populate the extra-disks message ?", {"n"}},
        {"Select one of (network)", {"do not set any"}},
        {"Select an action", {"Apply"}}}),
       "spec { " + kRequired + R"pb( note: "" subnet_id: "s-1" })pb",
       {},
       {"input subnet-id"}},
      // An empty answer to the member chosen leaves the request as it was.
      {"the cursor starts on the first option whatever was given before: Enter takes it",
       R"pb(spec { size: LARGE public_address { static: true } snapshot_id: "snap-1" })pb",
       {{"boot-disk-name (required) (string)", {"b"}},
        {"start-at (required) (timestamp) 2006-01-02T15:04:05Z07:00", {"2026-01-02T03:04:05Z"}},
        {"Do you want to populate the optional fields?", {"y"}},
        {"Do you want to populate the extra-disks message ?", {"n"}}},
       R"pb(spec {
              size: SMALL
              boot_disk { name: "b" }
              start_at { seconds: 1767323045 }
              public_address { static: true }
              snapshot_id: "snap-1"
              note: ""
            })pb",
       {"select size (required) (enum) [SMALL|LARGE]",
        "select Select one of (network) [subnet-id (string)|public-address (message)|do not set any]",
        "input subnet-id (string) []",
        "select Select one of (source (required)) [image-id (string)|snapshot-id (string)]",
        "input image-id (string) []"},
       {"input snapshot-id", "input public-address"}},
      {"a list answer replaces the list; an empty answer keeps it",
       R"pb(spec { ports: 1 ports: 2 })pb",
       withRequired({{"Do you want to populate the optional fields?", {"y"}},
        {"Do you want to populate the extra-disks message ?", {"n"}},
        {"Select one of (network)", {"do not set any"}},
        {"ports (list) int64[,int64]", {"7,8,9"}},
        {"limits (map) string=int32[,string=int32]", {""}},
        {"Select an action", {"Apply"}}}),
       "spec { " + kRequired + R"pb( note: "" ports: 7 ports: 8 ports: 9 })pb",
       {"input ports (list) int64[,int64] [1,2]"},
       {}},
      {"correct the values shows the current values and skips filled required fields in the optional pass",
       "",
       {{"name (string)", {"web"}},
        {"size (required) (enum)", {"SMALL", "LARGE"}},
        {"boot-disk-name (required) (string)", {"boot"}},
        {"start-at (required) (timestamp) 2006-01-02T15:04:05Z07:00", {"2026-01-02T03:04:05Z"}},
        {"Do you want to populate the optional fields?", {"n", "n"}},
        {"Select an action", {"Correct the values", "Apply"}}},
       R"pb(metadata { name: "web" }
            spec { size: LARGE boot_disk { name: "boot" } start_at { seconds: 1767323045 } })pb",
       {"input name (string) []", "input name (string) [web]",
        "input start-at (required) (timestamp) 2006-01-02T15:04:05Z07:00 [2026-01-02T03:04:05Z]"},
       {}},
  };
  for (const auto& c : cases) {
    CreateThingRequest req = parse(c.start);
    ScriptedPrompts p(c.answers);
    Error err = InteractiveInput(p, req, options());
    ASSERT_FALSE(err) << c.name << ": " << err.Message();
    CreateThingRequest want = parse(c.want);
    // Presence counts as well as values: a note holding an empty text differs from no note.
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(req, want))
        << c.name << "\n got: " << req.ShortDebugString() << "\nwant: " << want.ShortDebugString();
    // One past the last match. The listed questions must appear in this order, but others may come
    // between them.
    size_t at = 0;
    for (const auto& q : c.mustAsk) {
      // The match is on the full recorded line, with the current value or the options in brackets,
      // so it also checks what the prompt was given: [web] for the name in the second round.
      auto it = std::find(p.asked.begin() + static_cast<long>(at), p.asked.end(), q);
      EXPECT_NE(it, p.asked.end()) << c.name << ": not asked (in order): " << q;
      if (it != p.asked.end()) at = static_cast<size_t>(it - p.asked.begin()) + 1;
    }
    for (const auto& prefix : c.neverAsked) {
      // A result of 0 means the question begins with the prefix; searching back from position 0
      // cannot match further in.
      for (const auto& q : p.asked) EXPECT_NE(q.rfind(prefix, 0), 0u) << c.name << ": asked " << q;
    }
    // The note is given once per round, so only the start of the warnings is compared.
    EXPECT_EQ(p.warned.substr(0, kFileNote.size()), kFileNote) << c.name;
  }
}

TEST(EntryTest, EndingsAndFailures) {
  struct Case {
    std::string name;
    Answers answers;
    std::function<bool(const Error&)> check;
  };
  // The interrupt at the list comes back through populateField, which wraps it as an internal
  // error; errors::Is must still find it in the chain. For yesterday the whole message is
  // compared, so a prefix added on the way up would fail the case.
  const std::vector<Case> cases = {
      {"abort", withRequired({{"Select an action", {"Abort"}}}),
       [](const Error& e) { return errors::As<clierrors::CancelledByUserError>(e) && e.Message() == "cancelled by the user"; }},
      {"Ctrl+C at a select list is an internal error that stays an interrupt",
       {{"size (required) (enum)", {"^C"}}},
       [](const Error& e) { return errors::As<clierrors::InternalError>(e) && errors::Is(e, ErrInterrupt()); }},
      {"Ctrl+C at a field prompt", {{"name (string)", {"^C"}}},
       [](const Error& e) { return errors::Is(e, ErrInterrupt()); }},
      {"a value the field cannot take ends the entry",
       {{"size (required) (enum)", {"SMALL"}},
        {"boot-disk-name (required) (string)", {"b"}},
        {"start-at (required) (timestamp) 2006-01-02T15:04:05Z07:00", {"yesterday"}}},
       [](const Error& e) { return e.Message() == "could not parse timestamp value: yesterday"; }},
  };
  for (const auto& c : cases) {
    CreateThingRequest req;
    ScriptedPrompts p(c.answers);
    Error err = InteractiveInput(p, req, options());
    ASSERT_TRUE(err) << c.name;
    EXPECT_TRUE(c.check(err)) << c.name << ": " << err.Message();
  }
}

TEST(EntryTest, PreviewAndHeadings) {
  CreateThingRequest req;
  // Color stays off in these options, so the headings and the preview can be searched for as plain
  // text.
  ScriptedPrompts p({{"size (required) (enum)", {"SMALL"}}, {"boot-disk-name (required) (string)", {"b"}},
                     {"start-at (required) (timestamp) 2006-01-02T15:04:05Z07:00", {"2026-01-02T03:04:05Z"}}});
  EntryOptions o = options();
  o.shortDescription = "Creates a thing";
  // Called with the label up to its first space, so "name (string)" arrives as name. Other flags
  // give an empty text, for which no usage line is printed.
  o.flagUsage = [](std::string_view flag) { return flag == "name" ? std::string("Human-readable name.") : ""; };
  ASSERT_FALSE(InteractiveInput(p, req, o));
  // The description has 15 characters, which makes 17 with its two line breaks.
  EXPECT_EQ(p.printed.substr(0, 17), "Creates a thing\n\n");
  EXPECT_NE(p.printed.find("Human-readable name.\n"), std::string::npos);
  EXPECT_NE(p.printed.find("Populate required fields\n"), std::string::npos);
  // The preview is rendered from a copy with set secrets hidden; with none set here it must equal
  // the text of the request itself.
  EXPECT_NE(p.printed.find("\nResource will be created:\n\n" + req.ShortDebugString() + "\n"), std::string::npos)
      << p.printed;
}

// The preview shows what was typed for a secret as hidden, and leaves out
// a secret that was not set, as the request does; the request keeps what
// was typed.
TEST(EntryTest, PreviewHidesSecrets) {
  struct Case {
    const char* name;
    Answers answers;
    const char* wantRequest;
    const char* wantShown;
  };
  // In the first case the question about optional fields has no answer and defaults to no, so
  // recovery_code is never asked and must be missing from the preview, not shown as hidden.
  const Case cases[] = {
      {"one secret of two set",
       {{"token (required) (string)", {"typed-secret-value"}}},
       R"pb(spec { token: "typed-secret-value" })pb",
       R"(spec { token: "**HIDDEN**" })"},
      {"both set",
       {{"token (required) (string)", {"typed-secret-value"}},
        {"Do you want to populate the optional fields?", {"y"}},
        {"recovery-code (string)", {"typed-recovery-code"}}},
       R"pb(spec { token: "typed-secret-value" recovery_code: "typed-recovery-code" })pb",
       R"(spec { token: "**HIDDEN**" recovery_code: "**HIDDEN**" })"},
  };
  for (const Case& c : cases) {
    entrytest::CreateSecretRequest req;
    Answers answers = c.answers;
    answers["Select an action"] = {"Apply"};
    ScriptedPrompts p(answers);
    ASSERT_FALSE(InteractiveInput(p, req, options())) << c.name;
    entrytest::CreateSecretRequest want;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.wantRequest, &want)) << c.name;
    // The request must still hold the typed text. Hiding the secrets in it, and not in a copy,
    // would pass the preview check below but fail here.
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(req, want)) << c.name << ": " << req.DebugString();
    EXPECT_NE(p.printed.find("\nResource will be created:\n\n" + std::string(c.wantShown) + "\n"), std::string::npos)
        << c.name << ": " << p.printed;
    // Both secrets begin with typed-, so one search covers them, and it looks through everything
    // printed, not just the preview.
    EXPECT_EQ(p.printed.find("typed-"), std::string::npos) << c.name << ": " << p.printed;
  }
}

TEST(EntryTest, SchemaRules) {
  const auto* spec = entrytest::Spec::descriptor();
  struct Case {
    std::string field;
    std::string label;
    bool skipped;
  };
  // Labels are checked for skipped fields too, because labelFromField does not consult
  // mustBeSkipped. sizes is skipped as a repeated enum, while ports, a repeated number, is asked.
  const std::vector<Case> cases = {
      {"start_at", "start-at (required) (timestamp) 2006-01-02T15:04:05Z07:00", false},
      {"ports", "ports (list) int64[,int64]", false},
      {"limits", "limits (map) string=int32[,string=int32]", false},
      {"note", "note (optional) (string)", false},
      {"grace", "grace (duration) 2m30s", false},
      {"status_text", "status-text (string)", true},
      {"sizes", "sizes (list) enum[,enum]", true},
      {"old_name", "old-name (string)", true},
  };
  for (const auto& c : cases) {
    const auto* f = spec->FindFieldByName(c.field);
    ASSERT_NE(f, nullptr) << c.field;
    // The spec element is passed in and must leave no trace in the label.
    EXPECT_EQ(labelFromField({"spec"}, f), c.label) << c.field;
    EXPECT_EQ(mustBeSkipped(f), c.skipped) << c.field;
  }
  struct Kebab {
    std::string in, want;
  };
  // HTTPServer breaks only before the S, where a run of capitals meets a small letter; a digit
  // causes no break, so ipv4 stays whole. The outer underscores of __a..b__ give no dash and the
  // two dots give one.
  for (const auto& k : std::vector<Kebab>{{"cloud_init_user_data", "cloud-init-user-data"},
                                          {"CloudInitUserData", "cloud-init-user-data"},
                                          {"HTTPServer", "http-server"},
                                          {"ipv4_address", "ipv4-address"},
                                          {"__a..b__", "a-b"}}) {
    EXPECT_EQ(toKebab(k.in), k.want) << k.in;
  }
  EXPECT_EQ(flagName({"metadata", "labels", "env"}), "labels-env");
}

}  // namespace
}  // namespace tarvix::interactive
