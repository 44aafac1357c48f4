// End-to-end tests of the request documents the generated commands read: a
// document that is not JSON, or not of the request's shape, is refused before
// any call with its place and, for a value, its path, from whichever source it
// came; a document of no value is refused rather than sent as an empty
// request.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::request_documents_e2e {
namespace {

class RequestDocumentsE2E : public GeneratedE2E {};

struct Place {
  int line;
  int column;
};

// The CORS rules of a bucket, as malformed values: each is given as the
// --cors-rules flag and inside a whole request document from --file,
// standard input and the positional text.
TEST_F(RequestDocumentsE2E, MalformedDocumentsAreRefusedWithTheirPlaceFromEverySource) {
  // The rules' value starts at line 4, column 23 of the document.
  const std::string head =
      "{\n"
      "  \"metadata\": {\"parentId\": \"project-e00test\", \"name\": \"b\"},\n"
      "  \"spec\": {\n"
      "    \"cors\": {\"rules\": ";
  const std::string tail = "}\n  }\n}\n";
  const Place start{4, 23};
  struct Case {
    std::string name;
    std::string rules;
    bool syntax;         // a fault of the JSON text, which has no path
    std::string path;    // below the rules
    std::string reason;  // "{}" stands for the first of two places
    std::vector<Place> places;  // in the rules' text; the last is the fault's
  };
  const Case cases[] = {
      {"a missing comma", R"([{"allowedMethods": ["GET"] "allowedOrigins": ["*"]}])", true, "",
       "expected ',' or '}', found a string", {{1, 29}}},
      {"a missing value on a later line", "[\n  {\"allowedMethods\": }\n]", true, "", "expected a value, found '}'",
       {{2, 22}}},
      {"a word without quotes", R"([{"allowedMethods": [GET]}])", true, "",
       "expected a value, found a word without quotes", {{1, 22}}},
      {"the text cut short", R"([{"allowedMethods": ["GET")", true, "", "expected ',' or ']', found the end of the text",
       {{1, 27}}},
      {"an unknown field", R"([{"allowedMethods": ["GET"], "bogus": 1}])", false, "[0].bogus",
       "unknown field \"bogus\" in tarvix.storage.v1.CORSRule", {{1, 30}}},
      {"a string for an integer", R"([{"maxAgeSeconds": "soon"}])", false, "[0].maxAgeSeconds",
       "expected an integer, found a string", {{1, 20}}},
      {"a number for a string", "[\n  {\"id\": 7}\n]", false, "[0].id", "expected a string, found a number",
       {{2, 10}}},
      {"one string for a list", R"([{"allowedMethods": "GET"}])", false, "[0].allowedMethods",
       "expected a list, found a string", {{1, 21}}},
      {"one rule for the list", R"({"allowedMethods": ["GET"]})", false, "", "expected a list, found an object",
       {{1, 1}}},
      {"a key given twice", R"([{"id": "a", "id": "b"}])", false, "[0].id", "given twice (first at {})",
       {{1, 3}, {1, 14}}},
  };
  const std::vector<std::string> create = {"storage", "bucket", "create"};
  for (const Case& c : cases) {
    // Cut short, the document ends with the rules.
    const std::string document = head + c.rules + (c.name == "the text cut short" ? "" : tail);
    const std::string file = writeFile("bucket.json", document);
    struct Source {
      std::string name;
      std::vector<std::string> args;
      std::string stdinData;
      std::string prefix;
      std::string path;
      Place start;  // of the rules in the text read
    };
    const Source sources[] = {
        {"flag", concat(create, {"--name", "b", "--cors-rules", c.rules}), "", "read protojson from --cors-rules: ",
         "rules", {1, 1}},
        {"--file", concat(create, {"--file", file}), "", "read protojson from file specified by --file: ",
         "spec.cors.rules", start},
        {"stdin", concat(create, {"-"}), document, "read protojson from stdin: ", "spec.cors.rules", start},
        {"positional", concat(create, {document}), "", "read protojson from positional arguments: ",
         "spec.cors.rules", start},
    };
    for (const Source& s : sources) {
      std::vector<std::string> places;
      for (const Place& p : c.places) {
        const int column = p.line == 1 ? p.column + s.start.column - 1 : p.column;
        places.push_back(fmt::format("line {}, column {}", p.line + s.start.line - 1, column));
      }
      const std::string reason =
          places.size() == 2 ? fmt::format(fmt::runtime(c.reason), places.front()) : c.reason;
      const std::string want = c.syntax ? s.prefix + places.back() + ": " + reason
                                        : s.prefix + "field " + s.path + c.path + ": " + reason + " at " + places.back();
      cloud_->ClearJournal();
      auto r = run(s.args, s.stdinData);
      EXPECT_EQ(r.exitCode, 2) << c.name << " from " << s.name << ": " << r.err;
      EXPECT_EQ(r.err, "Error: " + want + "\n") << c.name << " from " << s.name;
      EXPECT_EQ(r.out, "") << c.name << " from " << s.name;
      EXPECT_TRUE(cloud_->Calls().empty()) << c.name << " from " << s.name << ": a call was made";
    }
  }
}

// Shapes the JSON mapping refuses, which a loose reading would send as
// something the user did not write.
TEST_F(RequestDocumentsE2E, ShapesTheMappingRefusesAreNotSent) {
  const std::vector<std::string> stream = {"logging", "stream", "create"};
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string stdinData;
    std::string want;  // the error line
  };
  std::vector<Case> cases;
  for (const std::string word : {"n", "y", "1", "YES", "true"}) {
    cases.push_back({"the string \"" + word + "\" for a bool", concat(stream, {"-"}),
                     R"({"metadata": {"name": "s"}, "spec": {"disabled": ")" + word + "\"}}",
                     "read protojson from stdin: field spec.disabled: expected true or false, found a string at line "
                     "1, column 50"});
  }
  cases.push_back({"a quoted YAML scalar for a bool", concat(stream, {"-"}),
                   "metadata: {name: s}\nspec:\n  disabled: \"yes\"\n",
                   "read protoyaml from stdin: field spec.disabled: expected true or false, found a quoted string at "
                   "line 3, column 13"});
  cases.push_back({"a name given twice", concat(stream, {"-"}), R"({"metadata": {"name": "a", "name": "b"}})",
                   "read protojson from stdin: field metadata.name: given twice (first at line 1, column 15) at line "
                   "1, column 28"});
  cases.push_back({"a field given by both its names", concat(stream, {"-"}),
                   "metadata:\n  parentId: p\n  parent_id: q\n  name: s\n",
                   "read protoyaml from stdin: field metadata.parent_id: given twice (first at line 2, column 3) at "
                   "line 3, column 3"});
  cases.push_back({"a label given twice", concat(stream, {"-"}), "metadata:\n  name: s\n  labels: {a: x, a: y}\n",
                   "read protoyaml from stdin: field metadata.labels[\"a\"]: given twice (first at line 3, column 12) "
                   "at line 3, column 18"});
  cases.push_back({"one rule in place of the list", {"storage", "bucket", "create", "-"},
                   R"({"metadata": {"name": "b"}, "spec": {"cors": {"rules": {"allowed_methods": "GET"}}}})",
                   "read protojson from stdin: field spec.cors.rules: expected a list, found an object at line 1, "
                   "column 56"});
  cases.push_back({"one method in place of the flag's list",
                   {"storage", "bucket", "create", "--name", "b", "--cors-rules", R"([{"allowedMethods":"GET"}])"}, "",
                   "read protojson from --cors-rules: field rules[0].allowedMethods: expected a list, found a string "
                   "at line 1, column 20"});
  cases.push_back({"an empty method in the flag's list, which the decoder dropped",
                   {"storage", "bucket", "create", "--name", "b", "--cors-rules",
                    R"([{"allowedMethods":["GET",null,"PUT"]}])"},
                   "",
                   "read protojson from --cors-rules: field rules[0].allowedMethods[1]: expected a string, found null "
                   "at line 1, column 27"});
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args, c.stdinData);
    EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
    EXPECT_EQ(r.err, "Error: " + c.want + "\n") << c.name;
    EXPECT_TRUE(cloud_->Calls().empty()) << c.name << ": a call was made";
  }

  // What the mapping allows stays: numbers as strings, enum numbers, null.
  cloud_->ClearJournal();
  auto r = run({"compute", "disk", "create", "-"},
               R"({"metadata": {"name": "d", "labels": null}, "spec": {"type": 1, "sizeGibibytes": "10"}})");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ASSERT_FALSE(cloud_->Calls().empty());
  EXPECT_TRUE(contains(cloud_->Calls().front().requestJSON, R"("size_gibibytes":"10")"))
      << cloud_->Calls().front().requestJSON;
}

// A document of no value ("null", "~", comments alone) is read as {} is,
// from every source: an update sends the full update of the empty document,
// a create the request of its flags.
TEST_F(RequestDocumentsE2E, ADocumentOfNoValueIsTheEmptyRequestFromEverySource) {
  const std::string id =
      add("tarvix.compute.v1.Disk", R"({"metadata":{"parent_id":"project-e00test","name":"keep"}})");
  const std::string update = "/tarvix.compute.v1.DiskService/Update";
  const std::string create = "/tarvix.compute.v1.DiskService/Create";
  // What {} sends: an update of the full, empty document; and a create of
  // the flags alone.
  // Each create names a disk of its own, a name the comparison leaves out.
  int disks = 0;
  auto sent = [&](std::vector<std::string> args, const std::string& stdinData, const std::string& method) {
    if (method == create) args = concat(args, {"--name", "d" + std::to_string(++disks)});
    cloud_->ClearJournal();
    auto r = run(args, stdinData);
    EXPECT_EQ(r.exitCode, 0) << joined(args) << ": " << r.err;
    EXPECT_EQ(cloud_->CallsTo(method).size(), 1u) << joined(args);
    nlohmann::json request = lastRequest(method);
    if (method == create && request.contains("metadata")) request["metadata"].erase("name");
    return std::make_pair(request, lastResetMask(method));
  };
  const auto fullUpdate = sent({"compute", "disk", "update", id, "{}"}, "", update);
  EXPECT_EQ(fullUpdate.first["metadata"]["id"], id) << fullUpdate.first.dump();
  const std::vector<std::string> flags = {"--size-gibibytes", "1", "--type", "network_ssd"};
  const auto fromFlags = sent(concat({"compute", "disk", "create"}, flags), "", create);
  EXPECT_EQ(fromFlags.first["spec"]["size_gibibytes"], "1") << fromFlags.first.dump();

  for (const std::string text : {"null\n", "~", "# the filter found nothing\n", "---\n# nothing\n...\n"}) {
    const std::string file = writeFile("empty.yaml", text);
    struct Source {
      std::string name;
      std::vector<std::string> args;
      std::string stdinData;  // only where the command reads it
      std::string method;
    };
    std::vector<Source> sources = {
        {"stdin", {"compute", "disk", "update", id, "-"}, text, update},
        {"file", {"compute", "disk", "update", id, "--file", file}, "", update},
        {"file of a create", concat({"compute", "disk", "create", "--file", file}, flags), "", create},
    };
    // A word that begins with a dash is a flag's.
    if (!text.starts_with("-")) {
      sources.push_back({"argument", {"compute", "disk", "update", id, text}, "", update});
      sources.push_back({"argument of a create", concat({"compute", "disk", "create", text}, flags), "", create});
    }
    for (const auto& [source, args, stdinData, method] : sources) {
      EXPECT_EQ(sent(args, stdinData, method), method == update ? fullUpdate : fromFlags) << source << " " << text;
    }
  }
  // The empty text is no document at all: an update of the flags alone.
  const auto patch = sent({"compute", "disk", "update", id, "", "--size-gibibytes", "2"}, "", update);
  EXPECT_EQ(patch.first, nlohmann::json::parse(R"({"metadata":{"id":")" + id + R"("},"spec":{"size_gibibytes":"2"}})"));
  EXPECT_EQ(patch.second, "") << "a patch resets nothing";
}

// A document of blanks alone is no request at all, from any source and for
// a create as for an update: refused before any call, where the empty text
// is no document and sends the flags' request.
TEST_F(RequestDocumentsE2E, ABlankDocumentIsRefusedFromEverySource) {
  const std::string id =
      add("tarvix.compute.v1.Disk", R"({"metadata":{"parent_id":"project-e00test","name":"keep"}})");
  const std::string blankFile = writeFile("blank.yaml", " \n\t\n");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string stdinData;
  };
  const std::vector<std::string> create = {"compute", "disk", "create", "--name", "d", "--size-gibibytes", "1"};
  const std::vector<std::string> update = {"compute", "disk", "update", id, "--size-gibibytes", "2"};
  const Case cases[] = {
      {"a create's blank --file", concat(create, {"--file", blankFile}), ""},
      {"a create's blank standard input", concat(create, {"-"}), "\n  \n"},
      {"a create's empty standard input", concat(create, {"-"}), ""},
      {"a create's blank argument", concat(create, {" "}), ""},
      {"a create's argument of line breaks and tabs", concat(create, {"\n\t\n"}), ""},
      {"an update's blank --file", concat(update, {"--file", blankFile}), ""},
      {"an update's blank standard input", concat(update, {"-"}), " \n"},
      {"an update's blank argument", concat(update, {" "}), ""},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args, c.stdinData);
    EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
    EXPECT_EQ(r.err, "Error: unknown input type: \n") << c.name;
    EXPECT_TRUE(cloud_->Calls().empty()) << c.name << ": a call was made";
  }
}

// Enum names and durations as help and the flags write them, and integers as
// the input schema allows them, are sent as the values they name, from a JSON
// document, a YAML file and a JSON-list flag; a value that is none is refused
// in words that say what would do.
TEST_F(RequestDocumentsE2E, ValuesAsHelpWritesThemAreSent) {
  const std::string yaml = writeFile("delay.yaml", "id: kms-e00key\ndeletion_delay: 2h30m10s\n");
  const std::vector<std::string> nodeGroup = {"mk8s", "v1alpha1", "node-group", "create", "--name", "n",
                                              "--template-resources-platform", "p", "--template-resources-preset", "s"};
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string method;
    std::string sent;  // a part of the request as the fake received it
  };
  const Case cases[] = {
      {"a lower-case enum in a JSON document",
       {"compute", "disk", "create", R"({"metadata":{"name":"d"},"spec":{"size_gibibytes":1,"type":"network_ssd"}})"},
       "/tarvix.compute.v1.DiskService/Create", R"("type":"NETWORK_SSD")"},
      {"a 64-bit integer as digits with leading zeros, as the input schema allows",
       {"compute", "disk", "create",
        R"({"metadata":{"name":"d"},"spec":{"size_bytes":"01073741824","type":"network_ssd"}})"},
       "/tarvix.compute.v1.DiskService/Create", R"("size_bytes":"1073741824")"},
      {"a duration in a YAML file", {"kms", "symmetric-key", "update-deletion-delay", "--file", yaml},
       "/tarvix.kms.v1.SymmetricKeyService/UpdateDeletionDelay", R"("deletion_delay":"9010s")"},
      {"a duration in a JSON-list flag",
       concat(nodeGroup, {"--auto-repair-conditions", R"([{"type":"Ready","status":"false","timeout":"2h30m10s"}])"}),
       "/tarvix.mk8s.v1alpha1.NodeGroupService/Create", R"({"type":"Ready","status":"FALSE","timeout":"9010s"})"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args);
    const auto calls = cloud_->CallsTo(c.method);
    ASSERT_FALSE(calls.empty()) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(calls.front().requestJSON, c.sent)) << c.name << ": " << calls.front().requestJSON;
  }

  cloud_->ClearJournal();
  auto r = run(
      concat(nodeGroup, {"--auto-repair-conditions", R"([{"type":"Ready","status":"FALSE","timeout":"2h30"}])"}));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(contains(r.err, "Error: read protojson from --auto-repair-conditions: field conditions[0].timeout: "
                              "\"2h30\" is no duration such as \"2h30m10s\" or \"9010s\" at line 1, column 45\n"))
      << r.err;
  r = run({"compute", "disk", "create", R"({"metadata":{"name":"d"},"spec":{"type":"network"}})"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(contains(r.err, "Error: read protojson from positional arguments: field spec.type: \"network\" is no "
                              "value of tarvix.compute.v1.DiskSpec.DiskType (possible values: unspecified|network_ssd|"
                              "network_hdd|network_ssd_non_replicated|network_ssd_io_m3) at line 1, column 41\n"))
      << r.err;
  EXPECT_TRUE(cloud_->Calls().empty());
}

// Documents under the size limit that would take gigabytes to hold are
// refused as soon as what is wrong shows; one that really needs more memory
// than the process may take fails in words, never with an abort.
TEST_F(RequestDocumentsE2E, LargeDocumentsFailInWords) {
  std::string zeros;
  for (int i = 0; i < 2'000'000; ++i) zeros += "0,";
  zeros += "0";
  struct Case {
    std::string name;
    std::string document;
    std::string want;  // the error after "read proto... from file specified by --file: "
  };
  // A label of 100 KB and many aliases of it: a small file that stood for a
  // request of 200 MB (or 2 GB), which was built, logged and sent.
  const auto aliases = [](int n) {
    std::string text = "metadata: {name: &L \"" + std::string(100'000, 'x') + "\", labels: {";
    for (int i = 0; i < n; ++i) text += (i == 0 ? "k" : ", k") + std::to_string(i) + ": *L";
    return text + "}}\n";
  };
  const std::string brackets(5'000'000, '[');
  std::string emptyItems = "{}";
  for (int i = 1; i < 1'000'000; ++i) emptyItems += ",{}";
  std::string jsonLabels = "\"k0\": \"\"";
  for (int i = 1; i < 1'000'000; ++i) jsonLabels += ",\"k" + std::to_string(i) + "\": \"\"";
  std::string directives;
  for (int i = 0; i < 200'000; ++i) directives += fmt::format("%TAG !t{}! tag:example.com,2000:t{}/\n", i, i);
  const Case cases[] = {
      // A list where a message is due ends the reading at its bracket.
      {"megabytes of brackets", "metadata: " + brackets,
       "field metadata: expected a mapping, found a sequence at line 1, column 11"},
      {"megabytes of brackets where anything may stand", "metadata: {labels: {a: b}}\nspec:\n  x: " + brackets,
       "line 3, column 404: the document nests too deeply"},
      {"2,000 aliases of a large label", aliases(2'000),
       "line 1, column 103270: the document expands too much through aliases"},
      {"20,000 aliases of a large label", aliases(20'000),
       "line 1, column 103270: the document expands too much through aliases"},
      // What follows a block scalar less indented than its text ends it.
      {"brackets after a block scalar", "metadata: |\n    x\n  " + brackets,
       "line 3, column 3: did not find expected key (while parsing a block mapping at line 1, column 1)"},
      {"brackets after a block scalar of a complex key", "? |\n    x\n  " + brackets,
       "line 3, column 3: did not find expected key (while parsing a block mapping at line 1, column 1)"},
      // A tag ends at a blank, and nothing but a blank may follow it.
      {"brackets after a glued tag", "metadata: !t" + brackets,
       "line 1, column 13: did not find expected whitespace or line break (while scanning a tag at line 1, column 11)"},
      // A flow that may be a key inside a flow: 15M items took 4 GB before
      // the refusal for their type, when the reader read them ahead.
      {"a long list in a list", "spec: {network_interfaces: [[" + zeros + "]]}\n",
       "field spec.network_interfaces[0]: expected a mapping, found a sequence at line 1, column 29"},
      {"a long list in a tagged list", "spec:\n  network_interfaces: [!t [" + zeros + "]]\n",
       "field spec.network_interfaces[0]: expected a mapping, found a sequence at line 2, column 24"},
      // Each item is small; 10M of them took 3 GB, and a request of 20 MB
      // was sent.
      {"a million empty items", "spec: {network_interfaces: [" + emptyItems + "]}\n",
       "line 1, column 1500014: the document holds too many nodes"},
      // The same list and as many labels in JSON are counted as YAML's
      // nodes are (10M items took 3 GB and were sent).
      {"a million empty items in JSON", "{\"spec\": {\"network_interfaces\": [" + emptyItems + "]}}",
       "line 1, column 1500019: the document holds too many nodes"},
      {"a million labels in JSON", "{\"metadata\": {\"labels\": {" + jsonLabels + "}}}",
       "line 1, column 3388885: the document holds too many nodes"},
      // A list where a mapping is due ends the reading at its bracket.
      {"a long YAML list for the metadata", "metadata: [" + zeros + "]",
       "field metadata: expected a mapping, found a sequence at line 1, column 11"},
      {"a long JSON list", "[" + zeros + "]", "expected an object, found a list at line 1, column 1"},
      {"a long YAML list", "--- [" + zeros + "]", "expected a mapping, found a sequence at line 1, column 5"},
      // Each directive was compared with every one before it: 200,000 (7 MB)
      // took 46 seconds.
      {"200,000 directives", directives + "---\nmetadata: {name: vm}\n",
       "line 65, column 1: the document holds too many directives"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    const std::string file = writeFile("large.txt", c.document);
    auto r = run({"compute", "instance", "create", "--file", file});
    EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
    EXPECT_TRUE(r.err.starts_with("Error: read proto") && r.err.ends_with(": " + c.want + "\n")) << c.name << ": "
                                                                                                   << r.err;
    EXPECT_TRUE(cloud_->Calls().empty()) << c.name << ": a call was made";
  }
}

// A script or a description may hold more brackets than a document may
// nest, never closed: in a scalar's text they are text, and the request
// goes out with the text as the YAML reader reads it.
TEST_F(RequestDocumentsE2E, BracketsInAScalarsTextAreSentAsText) {
  const std::string open(500, '[');
  struct Case {
    std::string name;
    std::string userData;  // the document's lines below "  cloud_init_user_data:"
    std::string want;      // the text sent
  };
  const Case cases[] = {
      {"a literal", " |\n    " + open + "\n    x\n", open + "\nx\n"},
      {"a literal with its indentation given", " |2\n     " + open + "\n", " " + open + "\n"},
      {"a kept literal", " |+\n    " + open + "\n\n", open + "\n\n"},
      {"a stripped literal", " |-\n    " + open + "\n", open},
      {"a folded scalar", " >\n    " + open + "\n    " + open + "\n", open + " " + open + "\n"},
      {"a stripped folded scalar", " >-\n    " + open + "\n", open},
      {"a literal with CRLF line ends", " |\r\n    " + open + "\r\n", open + "\n"},
      {"a plain scalar's second line", " a\n    " + open + "\n", "a " + open},
      {"a block scalar's header", " | # " + open + "\n    x\n", "x\n"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    const std::string file = writeFile("instance.yaml", "metadata: {name: vm}\nspec:\n  cloud_init_user_data:" +
                                                            c.userData + "  hostname: vm\n");
    auto r = run({"compute", "instance", "create", "--parent-id", "project-e00test", "--file", file});
    const nlohmann::json sent = lastRequest("/tarvix.compute.v1.InstanceService/Create");
    ASSERT_TRUE(sent.is_object()) << c.name << ": " << r.err;
    EXPECT_EQ(sent["spec"]["cloud_init_user_data"], c.want) << c.name;
    EXPECT_EQ(sent["spec"]["hostname"], "vm") << c.name;
  }
}

// Merge keys in a request document are resolved as PyYAML resolves them,
// the merge tag on a key of no text too; a tag of the file's own on a key
// of nothing stays refused before any call.
TEST_F(RequestDocumentsE2E, MergeKeysAreResolvedAsPyYAMLResolvesThem) {
  struct Case {
    std::string name;
    std::string spec;  // the lines of "spec:" after its type
  };
  const Case cases[] = {
      {"the merge tag on a key of no text", "  !!merge : {size_gibibytes: 9}\n"},
      {"a merge key under the non-specific tag", "  ! <<: {size_gibibytes: 9}\n"},
      {"an own key over a merge of a list", "  <<: [{size_gibibytes: 9}, {size_gibibytes: 7, type: NETWORK_HDD}]\n"},
  };
  int disks = 0;
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    // A disk of its own name each: the fake keeps those made.
    const std::string file = writeFile(
        "m1.yaml", "metadata: {name: m" + std::to_string(++disks) + "}\nspec:\n  type: NETWORK_SSD\n" + c.spec);
    auto r = run({"compute", "disk", "create", "--parent-id", "project-e00test", "--file", file, "--async"});
    EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    const nlohmann::json sent = lastRequest("/tarvix.compute.v1.DiskService/Create");
    ASSERT_TRUE(sent.is_object()) << c.name << ": " << r.err;
    EXPECT_EQ(sent["spec"]["size_gibibytes"], "9") << c.name << ": " << sent.dump();
    EXPECT_EQ(sent["spec"]["type"], "NETWORK_SSD") << c.name << ": " << sent.dump();
  }
  cloud_->ClearJournal();
  const std::string file = writeFile("m1.yaml", "metadata: {name: m1}\nspec:\n  type: NETWORK_SSD\n  !t : 9\n");
  auto r = run({"compute", "disk", "create", "--parent-id", "project-e00test", "--file", file, "--async"});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_TRUE(contains(r.err, ": line 4, column 3: a tag without a value (a tag ends at a blank: write one between "
                              "it and its value)\n"))
      << r.err;
  EXPECT_TRUE(cloud_->Calls().empty());
}

TEST_F(RequestDocumentsE2E, ADocumentThatNeedsMoreMemoryThanThereIsFailsInWords) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
  // 240,000 labels of 100 bytes are a legal document, within the nodes a
  // request may hold, that takes more than 256 MiB to read; a run of a
  // small one needs less than 150 MiB of address space.
  std::string labels = "metadata:\n  labels:\n";
  for (int i = 0; i < 240'000; ++i) labels += fmt::format("    k{}: {}\n", i, std::string(100, 'v'));
  const std::string file = writeFile("labels.yaml", labels);
  testing::ProcessOptions opts = options({"compute", "instance", "create", "--file", file});
  opts.addressSpaceLimit = size_t{256} << 20;
  cloud_->ClearJournal();
  auto r = runWith(opts);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(r.err,
            "Error: read protoyaml from file specified by --file: the document needs more memory than the process "
            "may take\n");
  EXPECT_TRUE(cloud_->Calls().empty()) << "a call was made";
}

}  // namespace
}  // namespace tarvix::request_documents_e2e
