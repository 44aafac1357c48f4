/*
 * Pins down how a request message turns into command-line flags and back into a request. One half
 * builds a command for a method of a test service and inspects it unparsed: flag names and order,
 * annotations, aliases, input schemas. The other half follows a run: ParseFlags takes the
 * arguments, StateOf gives the command's state, PrepareFlagsRequest finishes state->request, and
 * the result is compared with a message written in text format. Reset masks are taken from the
 * parsed flags without the preparation step. Parsed values live in the command and its state, so
 * table tests that parse build a new command for each case.
 */
#include "cli/api/engine/proto_flags.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "cli/flags/annotations.h"
#include "cli/flags/digit_alias.h"
#include "cli/flags/reset_mask.h"
#include "cli/api/engine/builder.h"
#include "cli/api/engine/engine_testing.h"
#include "cli/api/engine/families.h"
#include "cli/usage/annotations.h"
#include "sdk/schemadocs/service_shape.h"
#include "tarvix/enginetest/v1/gadget_service.pb.h"

namespace tarvix::engine {
namespace {

namespace pb = google::protobuf;

// Builds a new command from the gadget table on each call, so tests share no flag values. The
// method lookup is dereferenced unchecked: the name must be one the service shape knows.
command::CommandPtr commandOf(const std::string& method) {
  return BuildMethodCommand(testing::GadgetTable(), *schemadocs::FindServiceShape(testing::kGadgetService)->Method(method));
}

// Keeps the order that InOrder gives, since several tests compare positions and not just
// membership.
std::vector<std::string> names(command::Command& cmd) {
  std::vector<std::string> out;
  for (const auto& f : cmd.Flags().InOrder()) out.push_back(f->name);
  return out;
}

// Tells a missing flag from a missing annotation: the first gives "<no flag>", the second an empty
// list. A case that expects {} therefore still fails when its flag name is misspelled or the flag
// is gone.
std::vector<std::string> annotation(command::Command& cmd, const std::string& flag, const std::string& key) {
  auto f = cmd.Flags().Lookup(flag);
  if (!f) return {"<no flag>"};
  auto it = f->annotations.find(key);
  return it == f->annotations.end() ? std::vector<std::string>{} : it->second;
}

TEST(ProtoFlags, CreateFlagsInOrder) {
  auto cmd = commandOf("Create");
  // The comparison is of the whole list, so adding, dropping or moving a flag means editing it.
  // Names come from the field path without its leading metadata or spec:
  // spec.disk.managed.size_bytes becomes disk-managed-size-bytes, while metadata.parent_id is just
  // parent-id.
  EXPECT_EQ(names(*cmd), (std::vector<std::string>{
                             "async", "interactive",
                             "parent-id", "name", "resource-version", "labels", "region",
                             "mode", "priority", "zone", "tags", "aliases", "expires-at", "enabled", "secret",
                             "audit", "disk-device-id", "disk-existing-id", "disk-managed-kind", "disk-managed-size-bytes",
                             "disk-managed-size-kibibytes", "disk-managed-size-mebibytes", "disk-managed-size-gibibytes",
                             "ports", "preemption-action", "resources-platform", "resources-preset",
                             // keep_running, an empty member that means nothing, has none
                             "on-demand", "spot", "policy-id", "halt", "shutdown-script",
                             // the service checks creates before they are made
                             "no-preflight-check", "dry-run", "auto-approve"}));
  // No positional argument here, unlike the update command, whose use line carries [id].
  EXPECT_EQ(cmd->use, "create");
}

TEST(ProtoFlags, CreateAnnotations) {
  auto cmd = commandOf("Create");
  struct Case {
    std::string flag, key;
    std::vector<std::string> want;
  };
  // An empty want means the annotation must be absent. The exclusion rows show two nested oneofs:
  // disk-managed-size-bytes conflicts with the outer rival disk-existing-id and with its three
  // sibling sizes, whereas disk-managed-kind, which is in no inner oneof, conflicts with the outer
  // rival alone. Seen from disk-existing-id, the managed flags are folded into one group label
  // instead of being listed.
  const std::vector<Case> cases = {
      {"parent-id", flags::kAnnotationFieldMask, {"metadata.parent_id"}},
      {"parent-id", flags::kAnnotationRequiredFlag, {"true"}},
      {"name", flags::kAnnotationRequiredFlag, {"true"}},
      {"region", flags::kAnnotationRequiredFlag, {}},
      {"mode", flags::kAnnotationRequiredFlag, {"true"}},
      {"ports", flags::kAnnotationRequiredFlag, {"true"}},
      {"ports", flags::kAnnotationJSONList, {"true"}},
      {"preemption-action", flags::kAnnotationRequiredFlag, {}},
      {"resources-platform", flags::kAnnotationRequiredFlag, {"true"}},
      {"resources-preset", flags::kAnnotationRequiredFlag, {"true"}},
      {"resources-preset", flags::kAnnotationMutuallyExclusiveFlag, {}},
      {"disk-existing-id", flags::kAnnotationRequiredFlag, {}},
      {"disk-managed-size-bytes", flags::kAnnotationFieldMask, {"spec.disk.managed.size_bytes"}},
      {"disk-existing-id", flags::kAnnotationMutuallyExclusiveFlag, {"disk-managed-... flags group"}},
      {"disk-managed-kind", flags::kAnnotationMutuallyExclusiveFlag, {"disk-existing-id"}},
      {"disk-managed-size-bytes",
       flags::kAnnotationMutuallyExclusiveFlag,
       {"disk-existing-id", "disk-managed-size-gibibytes", "disk-managed-size-kibibytes",
        "disk-managed-size-mebibytes"}},
      {"on-demand", flags::kAnnotationMutuallyExclusiveFlag, {"policy-id", "spot"}},
      {"priority", kDeprecationDetailsAnnotation, {R"({"effectiveAt":"2026-05-11","description":"it does nothing."})"}},
      {"mode", kGeneratedFromProto, {"true"}},
      {"async", kGeneratedFromProto, {}},
  };
  for (const auto& c : cases) {
    // The flag and key are streamed because the rows share one assertion and would otherwise be
    // indistinguishable in a failure.
    EXPECT_EQ(annotation(*cmd, c.flag, c.key), c.want) << c.flag << " " << c.key;
  }
  // A required enum has no valid zero value; an optional one keeps it.
  EXPECT_EQ(cmd->Flags().Lookup("mode")->value->PossibleValuesSet().value(), (std::vector<std::string>{"fast", "slow"}));
  // PossibleValuesSet is read with value(), so the flag must offer a set at all; here the zero
  // value action_unspecified stays in it.
  EXPECT_EQ(cmd->Flags().Lookup("preemption-action")->value->PossibleValuesSet().value(),
            (std::vector<std::string>{"action_unspecified", "stop"}));
  // Set returns an error, which tests as true, so this expects the zero value of the required enum
  // to be refused when given and not just left out of the listed values.
  EXPECT_TRUE(cmd->Flags().Set("mode", "unspecified"));
}

TEST(ProtoFlags, UpdateFlags) {
  auto cmd = commandOf("Update");
  EXPECT_EQ(cmd->use, "update [id]");
  auto all = names(*cmd);
  // Gives the flag's index, or the size of the list when it is absent; the checks below use the
  // size as the mark of absence.
  auto pos = [&](const std::string& n) { return std::find(all.begin(), all.end(), n) - all.begin(); };
  for (const char* gone : {"zone", "region"}) EXPECT_EQ(pos(gone), static_cast<long>(all.size())) << gone;
  // Also proves that labels exists: were it absent, the right side would be size + 1, which pos
  // cannot return.
  EXPECT_EQ(pos("labels-add"), pos("labels") + 1);
  EXPECT_EQ(pos("labels-remove"), pos("labels") + 2);
  // Removing a key has to put the labels path into the reset mask even though the flag's value is
  // not empty; ResetMaskOfDefaultValue shows the effect.
  EXPECT_EQ(annotation(*cmd, "labels-remove", flags::kAnnotationForceReset), std::vector<std::string>{"true"});
  for (const auto& f : cmd->Flags().InOrder()) {
    // Counts the key itself, so even a required annotation holding some other value would fail.
    EXPECT_EQ(f->annotations.count(flags::kAnnotationRequiredFlag), 0u) << f->name;
  }
  // The framework rejects --labels with --labels-add.
  ASSERT_FALSE(cmd->ParseFlags({"--labels", "a=b", "--labels-add", "c=d"}));
  // Parsing accepts the two flags together; the conflict shows up only in this separate
  // validation, so code that parses a command must run both steps.
  EXPECT_TRUE(cmd->ValidateFlagGroups());
  // The fields of a deprecated message are deprecated with it.
  EXPECT_EQ(annotation(*cmd, "status-state", kDeprecationDetailsAnnotation),
            std::vector<std::string>{R"({"description":"'status' is ignored."})"});
}

// A method marked as an updater has the flags of an update.
TEST(ProtoFlags, UpdaterIsAnUpdate) {
  auto cmd = commandOf("Retune");
  for (const char* flag : {"patch", "full", "clear-mask", "diff", "labels-add", "labels-remove"}) {
    EXPECT_NE(cmd->Flags().Lookup(flag), nullptr) << flag;
  }
}

// The metadata's flags are unprefixed; where another field of the request
// takes the same name, that field keeps the flag, and the metadata field is
// left to an input document: out of the input structure, still in the
// request's JSON Schema.
TEST(ProtoFlags, MetadataGivesItsNameToOtherFields) {
  auto cmd = commandOf("Relocate");
  struct Case {
    std::string flag;
    std::vector<std::string> path;
  };
  const std::vector<Case> cases = {
      {"region", {"region"}},
      {"name", {"spec.name"}},
      {"note", {"spec.note"}},
      {"parent-id", {"metadata.parent_id"}},
      {"labels", {"metadata.labels"}},
  };
  // The mask path tells which field owns the flag: name leads to spec.name and region to the
  // top-level region, while parent-id and labels, which no other field claims, still lead into
  // metadata.
  for (const auto& c : cases) EXPECT_EQ(annotation(*cmd, c.flag, flags::kAnnotationFieldMask), c.path) << c.flag;
  auto all = names(*cmd);
  // Looking a flag up by name would not show a second one registered under the same name, so the
  // occurrences are counted.
  EXPECT_EQ(std::count(all.begin(), all.end(), "region"), 1);
  EXPECT_EQ(std::count(all.begin(), all.end(), "name"), 1);

  // The annotation has to be resolved before it is read, as the next line parses its text as JSON.
  usage::ResolveAnnotation(*cmd, kInputJSONSchemaAnnotation);
  const auto structure = nlohmann::json::parse(cmd->annotations[kInputJSONSchemaAnnotation]);
  const auto& metadata = structure["children"]["metadata"]["children"];
  EXPECT_TRUE(metadata.contains("parent_id")) << metadata.dump();
  EXPECT_FALSE(metadata.contains("region")) << metadata.dump();
  EXPECT_FALSE(metadata.contains("name")) << metadata.dump();
  EXPECT_TRUE(structure["children"].contains("region"));
  usage::ResolveAnnotation(*cmd, kInputSchemaAnnotation);
  const auto schema = nlohmann::json::parse(cmd->annotations[kInputSchemaAnnotation]);
  // Starts as false, so the check also fails when no definition for the metadata message is found.
  // The key is matched by prefix, which leaves room for a suffix after the message name.
  bool regionInDocument = false;
  for (const auto& [key, def] : schema["$defs"].items()) {
    if (key.starts_with("tarvix.common.v1.ResourceMetadata")) regionInDocument = def["properties"].contains("region");
  }
  EXPECT_TRUE(regionInDocument) << schema.dump();

  // A name on the command line is the spec's; the metadata's stays unset.
  ASSERT_FALSE(cmd->ParseFlags({"--name", "n", "--region", "r", "--parent-id", "p"}));
  auto state = StateOf(*cmd);
  ASSERT_NE(state, nullptr);
  std::vector<std::string> notices;
  // Must follow the parse, since it works from the flags that were given: nested messages without
  // any are removed, and the comparison below would see them otherwise.
  ASSERT_FALSE(PrepareFlagsRequest(*state, notices));
  enginetest::v1::RelocateGadgetRequest want;
  ASSERT_TRUE(pb::TextFormat::ParseFromString(R"(metadata { parent_id: "p" } region: "r" spec { name: "n" })", &want));
  EXPECT_TRUE(pb::util::MessageDifferencer::Equals(want, *state->request)) << state->request->ShortDebugString();
}

// An update's metadata labels that the spec's labels take bring no
// --labels-add or --labels-remove either.
TEST(ProtoFlags, MetadataLabelsTakenByAnUpdateSpec) {
  auto cmd = commandOf("Reshelve");
  // Both name and labels go to the spec here, so parent-id is the one flag of the three that still
  // reaches metadata.
  for (const auto& [flag, path] : std::vector<std::pair<std::string, std::string>>{
           {"name", "spec.name"}, {"labels", "spec.labels"}, {"parent-id", "metadata.parent_id"}}) {
    EXPECT_EQ(annotation(*cmd, flag, flags::kAnnotationFieldMask), std::vector<std::string>{path}) << flag;
  }
  auto all = names(*cmd);
  // The two flags edit metadata.labels, which has no flag of its own in this command; --labels
  // remains once, for the spec's map.
  for (const char* gone : {"labels-add", "labels-remove"}) {
    EXPECT_EQ(std::count(all.begin(), all.end(), gone), 0) << gone;
  }
  EXPECT_EQ(std::count(all.begin(), all.end(), "labels"), 1);
}

TEST(PrepareFlagsRequest, Cases) {
  // When error is set it is matched as a part of the message, and want and notices are not looked
  // at.
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string want;  // text format of the prepared flags request
    std::string error;
    std::vector<std::string> notices;
  };
  // A given flag keeps its parent message even if its own value ends up empty: --on-demand=false,
  // --audit=false, --ports [] and --aliases "" each leave "spec {}", while no flags at all leave
  // an empty request. Being given, not being true, is also what counts in a oneof, so
  // --on-demand=false with --spot is an error. The deprecation row builds its sentence from the
  // annotation: the effectiveAt date, then the description with its first letter capitalized.
  const std::vector<Case> cases = {
      {"nothing given: nothing sent", {}, "", "", {}},
      {"nested oneof member", {"--disk-managed-size-gibibytes", "5", "--disk-managed-kind", "ssd"},
       "spec { disk { managed { size_gibibytes: 5 kind: \"ssd\" } } }", "", {}},
      {"two members of one oneof", {"--disk-managed-size-bytes", "1", "--disk-managed-size-gibibytes", "2"}, "",
       "only one field from oneOf can be set", {}},
      {"two branches of the outer oneof", {"--disk-existing-id", "d", "--disk-managed-kind", "ssd"}, "",
       "only one field from oneOf can be set", {}},
      {"empty-message switch", {"--on-demand"}, "spec { on_demand {} }", "", {}},
      {"empty-message switch given false: spec stays, empty", {"--on-demand=false"}, "spec {}", "", {}},
      {"false switch still counts in its oneof", {"--on-demand=false", "--spot"}, "",
       "only one field from oneOf can be set", {}},
      {"message member", {"--policy-id", "p"}, "spec { policy { id: \"p\" } }", "", {}},
      {"scalar member", {"--halt"}, "spec { halt: true }", "", {}},
      {"presence switch", {"--audit"}, "spec { audit {} }", "", {}},
      {"presence switch given false: spec stays, empty", {"--audit=false"}, "spec {}", "", {}},
      {"json list", {"--ports", R"([{"number":80,"protocol":"tcp"}])"},
       "spec { ports { number: 80 protocol: \"tcp\" } }", "", {}},
      {"empty json list: spec stays, empty", {"--ports", "[]"}, "spec {}", "", {}},
      {"empty comma list: spec stays, empty", {"--aliases", ""}, "spec {}", "", {}},
      {"bad json list", {"--ports", "{"}, "", "--ports", {}},
      {"enum, map, timestamp, list",
       {"--mode", "FAST", "--tags", "a=b", "--expires-at", "2026-01-02T03:04:05Z", "--aliases", "x,y"},
       "spec { mode: FAST tags { key: \"a\" value: \"b\" } aliases: \"x\" aliases: \"y\" "
       "expires_at { seconds: 1767323045 } }",
       "", {}},
      {"deprecated flag", {"--priority", "3"}, "spec { priority: 3 }", "",
       {"--priority flag is deprecated and will be removed on 2026-05-11. It does nothing."}},
      {"metadata", {"--parent-id", "p", "--labels", "k=v"},
       "metadata { parent_id: \"p\" labels { key: \"k\" value: \"v\" } }", "", {}},
  };
  for (const auto& c : cases) {
    auto cmd = commandOf("Create");
    // The parse must succeed in the failing cases too. Two branches of one oneof, or the broken
    // JSON "{" for --ports, are accepted here and rejected by PrepareFlagsRequest, because the
    // JSON text is decoded only then.
    ASSERT_FALSE(cmd->ParseFlags(c.args)) << c.name;
    auto state = StateOf(*cmd);
    ASSERT_NE(state, nullptr);
    std::vector<std::string> notices;
    Error err = PrepareFlagsRequest(*state, notices);
    if (!c.error.empty()) {
      ASSERT_TRUE(err) << c.name;
      // A substring is enough, as the JSON case just requires that the message names the flag
      // --ports.
      EXPECT_NE(err.Message().find(c.error), std::string::npos) << c.name << ": " << err.Message();
      continue;
    }
    ASSERT_FALSE(err) << c.name << ": " << err.Message();
    enginetest::v1::CreateGadgetRequest want;
    ASSERT_TRUE(pb::TextFormat::ParseFromString(c.want, &want)) << c.name;
    // Equals distinguishes a nested message that is set but empty from one that is unset, which
    // the "spec {}" rows depend on.
    EXPECT_TRUE(pb::util::MessageDifferencer::Equals(want, *state->request))
        << c.name << ": got " << state->request->ShortDebugString();
    // Compared for each successful case, so a notice for a flag that is not deprecated would fail
    // as well.
    EXPECT_EQ(notices, c.notices) << c.name;
  }
}

TEST(ProtoFlags, ResetMaskOfDefaultValue) {
  auto cmd = commandOf("Update");
  // Three ways into the mask: an empty string, an empty JSON list, and --labels-remove, whose
  // force-reset annotation adds metadata.labels although its value "a" is not empty. The two paths
  // under spec are printed as one group, spec.(disk.device_id,ports).
  ASSERT_FALSE(cmd->ParseFlags({"--disk-device-id=", "--ports", "[]", "--labels-remove", "a"}));
  auto mask = flags::ResetMaskByFlags(cmd->Flags());
  ASSERT_TRUE(mask.ok()) << mask.error().Message();
  EXPECT_EQ((*mask)->String(), "Mask<metadata.labels,spec.(disk.device_id,ports)>");
}

// --- the link command: members whose empty value means something, an
// integer list and a name with digits ---

command::CommandPtr linkCommand() {
  // Uses a table and service of its own, so its request type is LinkGadgetRequest and not one of
  // the gadget requests.
  return BuildMethodCommand(testing::GadgetLinkTable(),
                            *schemadocs::FindServiceShape(testing::kGadgetLinkService)->Method("Link"));
}

TEST(ProtoFlags, LinkFlagsAndTheirAliases) {
  auto cmd = linkCommand();
  // A member's switch leads the member's flags.
  EXPECT_EQ(names(*cmd), (std::vector<std::string>{"async", "id", "ports", "ipv4-address", "lan", "lan-subnet-id",
                                                   "lan-cidr", "wan", "wan-pool-id"}));
  // The alias splits the name before its digit, ipv-4-address for ipv4-address. It is recorded as
  // hidden and does not appear among the flag names checked above.
  EXPECT_EQ(cmd->annotations.at(kFlagAliases), R"([{"alias":"ipv-4-address","flag":"ipv4-address","hidden":true}])");
  EXPECT_EQ(annotation(*cmd, "wan-pool-id", flags::kAnnotationMutuallyExclusiveFlag),
            (std::vector<std::string>{"lan", "lan-cidr", "lan-subnet-id"}));
  // A switch conflicts with the other member's switch and fields but not with its own member's
  // fields, so --lan and --lan-cidr may be given together.
  EXPECT_EQ(annotation(*cmd, "lan", flags::kAnnotationMutuallyExclusiveFlag),
            (std::vector<std::string>{"wan", "wan-pool-id"}));
  // The switch's path is the member itself, which lets --lan=false reset the whole member.
  EXPECT_EQ(annotation(*cmd, "lan", flags::kAnnotationFieldMask), std::vector<std::string>{"lan"});
  EXPECT_EQ(cmd->Flags().Lookup("ports")->value->Type(), "int32Slice");
}

TEST(ProtoFlags, DigitAliasesAnswerExactlyAndCanBeSwitchedOff) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    bool normalizationOff;
    bool parses;
  };
  // The older name is matched as a whole: a change of case or a shortened form is an unknown flag,
  // and turning normalization off removes the older name without touching the current one.
  const std::vector<Case> cases = {
      {"current name", {"--ipv4-address", "10.0.0.1"}, false, true},
      {"older name", {"--ipv-4-address", "10.0.0.1"}, false, true},
      {"older name with an equals sign", {"--ipv-4-address=10.0.0.1"}, false, true},
      {"case differs", {"--IPV-4-address", "10.0.0.1"}, false, false},
      {"a part left off", {"--ipv-4", "10.0.0.1"}, false, false},
      {"switched off: the older name is unknown", {"--ipv-4-address", "10.0.0.1"}, true, false},
      {"switched off: the current name still works", {"--ipv4-address", "10.0.0.1"}, true, true},
  };
  for (const Case& c : cases) {
    auto cmd = linkCommand();
    // Initialization happens before the switch below is changed, so the switch covers the parse
    // alone.
    cmd->EnsureInit();
    flags::flagAliasNormalizationOff = c.normalizationOff;
    Error err = cmd->ParseFlags(c.args);
    // The switch is a global that outlives this command; it is put back before the result is
    // checked, so neither later cases nor other tests inherit it.
    flags::flagAliasNormalizationOff = false;
    EXPECT_EQ(!err, c.parses) << c.name << ": " << (err ? err.Message() : "");
    // Reads the value through the current name even when the older one was typed, which shows that
    // both write to the same flag.
    if (!err) EXPECT_EQ(cmd->Flags().Lookup("ipv4-address")->value->String(), "10.0.0.1") << c.name;
  }
  // Both names of one flag set it twice; the later value wins.
  auto cmd = linkCommand();
  ASSERT_FALSE(cmd->ParseFlags({"--ipv4-address", "a", "--ipv-4-address", "b"}));
  EXPECT_EQ(cmd->Flags().Lookup("ipv4-address")->value->String(), "b");
}

TEST(ProtoFlags, Int32Lists) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::vector<int32_t> want;
    // Defaults to true, so the accepted rows leave it out.
    bool parses = true;
  };
  // One bad item rejects the whole argument: in "22,2147483648" the second number is one above the
  // int32 maximum, and the valid 22 does not rescue it. Empty text is an empty list, but an empty
  // item between commas is an error.
  const std::vector<Case> cases = {
      {"one value", {"--ports", "22"}, {22}},
      {"comma-separated", {"--ports", "443,8443"}, {443, 8443}},
      {"repeated: later uses append", {"--ports", "22", "--ports", "443,8443"}, {22, 443, 8443}},
      {"the bounds of int32", {"--ports=-2147483648,2147483647"}, {INT32_MIN, INT32_MAX}},
      {"empty text: an empty list", {"--ports="}, {}},
      {"not a number", {"--ports", "http"}, {}, false},
      {"beyond int32", {"--ports", "22,2147483648"}, {}, false},
      {"an empty item", {"--ports", "22,,23"}, {}, false},
  };
  for (const Case& c : cases) {
    auto cmd = linkCommand();
    Error err = cmd->ParseFlags(c.args);
    // Unlike malformed JSON lists, bad integers are already caught by the parse.
    ASSERT_EQ(!err, c.parses) << c.name << ": " << (err ? err.Message() : "");
    if (!c.parses) continue;
    auto state = StateOf(*cmd);
    // The request is read straight after the parse, without PrepareFlagsRequest, so this list must
    // be stored in the request while parsing. The cast relies on linkCommand building a
    // LinkGadgetRequest.
    const auto& request = static_cast<const enginetest::v1::LinkGadgetRequest&>(*state->request);
    EXPECT_EQ(std::vector<int32_t>(request.ports().begin(), request.ports().end()), c.want) << c.name;
  }
}

TEST(PrepareFlagsRequest, MeaningfulEmptyMembers) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string want;  // text format of the prepared flags request
    std::string error;
  };
  // The switch decides whether its member exists. With --lan=false and --lan-subnet-id s, the
  // subnet is dropped and the request stays empty; with --lan-subnet-id alone the member is
  // selected without the switch. The oneof check looks at which flags were given, so --lan=false
  // still clashes with --wan-pool-id.
  const std::vector<Case> cases = {
      {"the switch alone selects an empty member", {"--lan"}, "lan {}", ""},
      {"a field selects its member", {"--lan-subnet-id", "s"}, "lan { subnet_id: \"s\" }", ""},
      {"switch and field", {"--lan", "--lan-cidr", "/28"}, "lan { cidr: \"/28\" }", ""},
      {"given false: no member, whatever else was given", {"--lan=false", "--lan-subnet-id", "s"}, "", ""},
      {"switches of two members", {"--lan", "--wan"}, "", "only one field from oneOf can be set"},
      {"a false switch still counts in the oneof", {"--lan=false", "--wan-pool-id", "p"}, "",
       "only one field from oneOf can be set"},
  };
  for (const Case& c : cases) {
    auto cmd = linkCommand();
    ASSERT_FALSE(cmd->ParseFlags(c.args)) << c.name;
    auto state = StateOf(*cmd);
    std::vector<std::string> notices;
    Error err = PrepareFlagsRequest(*state, notices);
    if (!c.error.empty()) {
      ASSERT_TRUE(err) << c.name;
      // Here the whole message is compared, not a part of it.
      EXPECT_EQ(err.Message(), c.error) << c.name;
      continue;
    }
    ASSERT_FALSE(err) << c.name << ": " << err.Message();
    enginetest::v1::LinkGadgetRequest want;
    ASSERT_TRUE(pb::TextFormat::ParseFromString(c.want, &want)) << c.name;
    EXPECT_TRUE(pb::util::MessageDifferencer::Equals(want, *state->request))
        << c.name << ": got " << state->request->ShortDebugString();
  }
  // Given false, the member's path enters the reset mask, so the merge
  // clears the member of an input document.
  auto cmd = linkCommand();
  ASSERT_FALSE(cmd->ParseFlags({"--lan=false"}));
  auto mask = flags::ResetMaskByFlags(cmd->Flags());
  ASSERT_TRUE(mask.ok()) << mask.error().Message();
  // The mask holds the member's path and not the paths of its fields, subnet_id and cidr.
  EXPECT_EQ((*mask)->String(), "Mask<lan>");
}

}  // namespace
}  // namespace tarvix::engine
