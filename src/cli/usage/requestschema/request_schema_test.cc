/*
 * Builds request schemas from protobuf descriptors and compares parts of the JSON with literal
 * expectations. The tests go through generate(), which also checks the exact form of the text, so
 * the assertions can work on a parsed document. One test uses a compiled-in message and a golden
 * file, one a message that RuntimeSchema parses from .proto sources, and the last varies only the
 * request kind. A descriptor from RuntimeSchema belongs to that object's pool, so the object has
 * to outlive its use.
 */
#include "cli/usage/requestschema/request_schema.h"

#include <google/protobuf/compiler/importer.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor_database.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/usage/requestschema/request_schema_testing.h"
#include "tarvix/usagetest/v1/request.pb.h"

namespace tarvix::usage {
namespace {

using nlohmann::json;

// A failure is recorded with EXPECT and a null document returned, because gtest's ASSERT macros
// need a function that returns void.
json generate(const google::protobuf::Descriptor& d, const RequestSchemaOptions& opts) {
  auto text = GenerateRequestSchema(d, opts);
  EXPECT_TRUE(text.ok());
  if (!text.ok()) return json();
  // nlohmann::json keeps object members in a std::map, so dump() writes them in key order without
  // blanks. Text in another order or with extra whitespace parses to the same document but fails
  // the comparison.
  json doc = json::parse(*text);
  // Compact, keys sorted.
  EXPECT_EQ(*text, doc.dump());
  return doc;
}

TEST(RequestSchemaTest, EveryFieldKind) {
  RequestSchemaOptions opts;
  opts.kind = RequestKind::kCreate;
  // Only one field gets a comment, of two lines, so the line break must survive into the
  // description. For the others the empty string must leave out the member altogether, as the
  // exact match on payload shows.
  opts.fieldComment = [](const google::protobuf::FieldDescriptor& f) {
    return f.name() == "name" ? std::string("The name.\nUnique in the project.") : std::string();
  };
  json s = generate(*usagetest::v1::CreateThingRequest::descriptor(), opts);
  std::string golden = testutil::ReadTestData("create_thing_request.json");
  // An update run replaces the golden text with the current output, so the comparison below then
  // holds by itself. The assertions after it still check the schema.
  if (const char* update = std::getenv("TARVIX_UPDATE_GOLDEN"); update != nullptr && *update != '\0') {
    testutil::WriteTestData("create_thing_request.json", s.dump(2) + "\n");
    golden = s.dump(2) + "\n";
  }
  // Both sides are compared as parsed documents, so the indentation of the stored file does not
  // matter. This comes before the lookups below because operator[] on the non-const s inserts a
  // null for a missing key.
  EXPECT_EQ(s, json::parse(golden));

  // This reference stays valid when later lookups in s insert keys, since std::map does not move
  // its nodes.
  const json& p = s["properties"];
  EXPECT_EQ(s["x-tarvix-input"], "request");
  EXPECT_EQ(s["additionalProperties"], false);
  EXPECT_FALSE(s.contains("required"));
  EXPECT_EQ(p["name"], json::parse(R"({"type":"string","description":"The name.\nUnique in the project."})"));
  EXPECT_EQ(p["payload"], json::parse(R"({"type":"string","contentEncoding":"base64"})"));
  EXPECT_EQ(p["count"], json::parse(R"({"type":"integer","minimum":-2147483648,"maximum":2147483647})"));
  // Read as uint64_t because 2^64-1 does not fit a signed 64-bit integer. The number form comes
  // first in the anyOf and the decimal string second, as the next line checks for big.
  EXPECT_EQ(p["ubig"]["anyOf"][0]["maximum"].get<uint64_t>(), UINT64_MAX);
  EXPECT_EQ(p["big"]["anyOf"][1], json::parse(R"({"type":"string","pattern":"^-?[0-9]+$"})"));
  EXPECT_EQ(p["share"], p["ratio"]);
  EXPECT_EQ(p["kind"], json::parse(R"({"type":"string","enum":["KIND_UNSPECIFIED","SMALL","LARGE"]})"));
  // The raw string holds a JSON escape, so the parsed pattern has a single backslash before the
  // dot. It takes "3s" and "-1.5s" but not "1.5" or "1.s".
  EXPECT_EQ(p["ttl"], json::parse(R"({"type":"string","pattern":"^-?[0-9]+(\\.[0-9]+)?s$"})"));
  EXPECT_EQ(p["wrapped"], p["big"]) << "a wrapper reads as its value";
  // One definition, referred to wherever the message is used.
  EXPECT_EQ(p["boot_disk"], json::parse(R"({"$ref":"#/$defs/tarvix.usagetest.v1.Disk"})"));
  EXPECT_EQ(p["data_disks"]["items"], p["boot_disk"]);
  EXPECT_EQ(p["named_disks"]["additionalProperties"], p["boot_disk"]);
  // Node contains itself; referring back to its own definition is what keeps the schema finite.
  EXPECT_EQ(s["$defs"]["tarvix.usagetest.v1.Node"]["properties"]["children"]["items"]["$ref"],
            "#/$defs/tarvix.usagetest.v1.Node");
  EXPECT_EQ(s["$defs"]["google.protobuf.Empty"], json::parse(R"({"type":"object","properties":{},"additionalProperties":false})"));
  // Read-only: output-only always, identifiers in create requests; immutable
  // fields only in update requests.
  const json& meta = s["$defs"]["tarvix.usagetest.v1.Meta"]["properties"];
  EXPECT_EQ(meta["id"]["readOnly"], true);
  EXPECT_EQ(meta["created_at"], json::parse(R"({"type":"string","format":"date-time","readOnly":true})"));
  EXPECT_FALSE(s["$defs"]["tarvix.usagetest.v1.Disk"]["properties"]["kind"].contains("readOnly"));
  // The one-of group may also be left out; the optional scalar makes no group.
  EXPECT_EQ(s["allOf"], json::parse(R"([{"oneOf":[{"required":["size_gibibytes"]},{"required":["size_tebibytes"]},)"
                                    R"({"not":{"anyOf":[{"required":["size_gibibytes"]},{"required":["size_tebibytes"]}]}}]}])"));
  EXPECT_TRUE(text::HasPrefix(s["description"].get<std::string>(), "Use proto field names"));
}

TEST(RequestSchemaTest, ValidationRules) {
  testutil::RuntimeSchema runtime;
  // A null result means the file did not load or the name is not in it. The assertion below has to
  // stop the test then, since generate() is given *d.
  const google::protobuf::Descriptor* d = runtime.Message("tarvix/usagetest/v1/validated.proto",
                                                                "tarvix.usagetest.v1.validated.UpdateThingRequest");
  ASSERT_NE(d, nullptr) << runtime.Errors();
  RequestSchemaOptions opts;
  opts.kind = RequestKind::kUpdate;
  // The path runs from the request, so it covers parent_id under metadata only. template_metadata
  // has the same message type and must still require the field.
  opts.filledElsewhere = {"metadata.parent_id"};
  json s = generate(*d, opts);
  const json& p = s["properties"];

  EXPECT_EQ(s["required"], json::array({"metadata", "size", "tags"}));
  EXPECT_EQ(p["size"]["enum"], json::array({"S", "M"})) << "a required enum has no zero value";
  EXPECT_EQ(p["optional_size"]["enum"], json::array({"SIZE_UNSPECIFIED", "S", "M"}));
  EXPECT_EQ(p["replicas"], json::parse(R"({"type":"integer","minimum":1,"maximum":10})"));
  // The exclusive bound takes the place of the type's own minimum while its 32-bit maximum stays:
  // 0 is refused and 1 accepted.
  EXPECT_EQ(p["positive"], json::parse(R"({"type":"integer","exclusiveMinimum":0,"maximum":2147483647})"));
  EXPECT_EQ(p["zones"], json::parse(R"({"type":"array","maxItems":3,"uniqueItems":true,"items":{"type":"string","minLength":2}})"));
  EXPECT_EQ(p["tags"]["minItems"], 1);
  EXPECT_EQ(p["labels"]["maxProperties"], 5);
  EXPECT_EQ(p["ratio"]["minimum"], 0.0);
  EXPECT_EQ(p["ratio"]["maximum"], 1.0);
  // The bounds stand beside the anyOf. In JSON Schema they apply to numbers only, so they do not
  // restrict a string.
  EXPECT_TRUE(p["ratio"].contains("anyOf"));
  EXPECT_EQ(p["status"]["readOnly"], true);
  // With a single branch, an input without disk_id matches nothing and is refused. The group of
  // CreateThingRequest has one more branch for "neither": there an empty input matches once, while
  // giving both sizes matches two branches and fails the oneOf.
  EXPECT_EQ(s["allOf"], json::parse(R"([{"oneOf":[{"required":["disk_id"]}]}])"));

  // The metadata whose parent comes from elsewhere and the one whose parent
  // does not are two variants of one message.
  EXPECT_EQ(p["metadata"]["$ref"], "#/$defs/tarvix.usagetest.v1.validated.Meta");
  // The suffix keeps the second variant apart from the first, which has the plain name. Sharing
  // one definition would either demand parent_id in metadata or drop the demand here.
  EXPECT_EQ(p["template_metadata"]["$ref"], "#/$defs/tarvix.usagetest.v1.validated.Meta:1");
  const json& meta = s["$defs"]["tarvix.usagetest.v1.validated.Meta"];
  EXPECT_FALSE(meta.contains("required"));
  EXPECT_EQ(s["$defs"]["tarvix.usagetest.v1.validated.Meta:1"]["required"], json::array({"parent_id"}));
  EXPECT_EQ(meta["properties"]["id"]["readOnly"], true) << "immutable in an update request";
  EXPECT_EQ(meta["properties"]["name"],
            json::parse(R"({"type":"string","minLength":1,"maxLength":63,"pattern":"^[a-z][-a-z0-9]*$",)"
                        R"("description":"The name of the thing.\nUnique in its parent."})"));
  EXPECT_EQ(meta["properties"]["resource_version"]["minimum"], 0);
  EXPECT_TRUE(meta["properties"]["resource_version"].contains("anyOf"));
  EXPECT_TRUE(text::HasSuffix(s["description"].get<std::string>(),
                              "check required fields in the combined request. Supply required identifiers in the body "
                              "or on the command line, where supported. Use --patch with a partial body."));
}

// The endings are matched as suffixes, so kOther and kCreate also prove that no update or
// preflight advice follows. The message is the same in each case, which leaves the kind as the
// only difference.
TEST(RequestSchemaTest, Descriptions) {
  struct Case {
    RequestKind kind;
    const char* ending;
  };
  const Case cases[] = {
      {RequestKind::kOther, "check required fields in the combined request."},
      {RequestKind::kCreate, "check required fields in the combined request."},
      {RequestKind::kUpdate, "where supported. Use --patch with a partial body."},
      {RequestKind::kPreflight, "where supported. The required preflight inputs depend on the action."},
  };
  for (const Case& c : cases) {
    RequestSchemaOptions opts;
    opts.kind = c.kind;
    json s = generate(*usagetest::v1::Disk::descriptor(), opts);
    EXPECT_TRUE(text::HasSuffix(s["description"].get<std::string>(), c.ending)) << c.ending;
  }
}

}  // namespace
}  // namespace tarvix::usage
