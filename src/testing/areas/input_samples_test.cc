// Every input sample the CLI prints is taken as it stands. Help and the
// reference pages show, for every command that reads a request document, a
// sample of that document, and for every JSON-list flag a sample of its
// value; a user copies one, picks one of the alternatives it shows for each
// enum ("unspecified"|"network_ssd"), and sends it: as the positional
// argument, in a JSON file with --file, or written as YAML in such a file.
// The samples come from the help model of the real command tree, aliases
// included, so a sample of a newly generated command is covered as soon as
// it exists. The in-process checks read each sample the way the program
// does; the end-to-end test sends a few through the binary to a fake cloud.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/io/io.h"
#include "cli/aliasing/aliasing.h"
#include "cli/api/e2e/e2e_testing.h"
#include "cli/api/engine/command_state.h"
#include "cli/api/engine/families.h"
#include "cli/input/decode/input.h"
#include "cli/input/positional_args.h"
#include "cli/input/request_input.h"
#include "cli/output/marshal/yaml_writer.h"
#include "cli/usage/docgen.h"
#include "cli/usage/json_sample.h"
#include "testing/areas/tree.h"

namespace tarvix::areas::input_samples_test {
namespace {

namespace pb = google::protobuf;
using nlohmann::json;

// The options help and the reference pages print samples with.
const usage::MarshalOptions kSampleOptions{false, false, true, 2, false};

// The sample with each run of alternatives ("a"|"b"|"c") replaced by its
// choice-th one, the last where a run has fewer; alternatives: the most
// alternatives of one run.
std::string Choose(const std::string& sample, size_t choice, size_t& alternatives) {
  alternatives = 1;
  std::string out;
  size_t i = 0;
  // The end of the JSON string that starts at i.
  auto stringEnd = [&](size_t at) {
    size_t j = at + 1;
    while (j < sample.size() && sample[j] != '"') j += sample[j] == '\\' ? 2 : 1;
    return j + 1;
  };
  while (i < sample.size()) {
    if (sample[i] != '"') {
      out += sample[i++];
      continue;
    }
    std::vector<std::string> run;
    size_t end = stringEnd(i);
    run.push_back(sample.substr(i, end - i));
    while (end < sample.size() && sample[end] == '|' && end + 1 < sample.size() && sample[end + 1] == '"') {
      const size_t next = stringEnd(end + 1);
      run.push_back(sample.substr(end + 1, next - end - 1));
      end = next;
    }
    alternatives = std::max(alternatives, run.size());
    out += run[std::min(choice, run.size() - 1)];
    i = end;
  }
  return out;
}

// The JSON text as the CLI writes YAML.
void Emit(const json& v, marshal::JSONSink& sink) {
  switch (v.type()) {
    case json::value_t::object:
      sink.BeginObject();
      for (const auto& [key, member] : v.items()) {
        sink.Key(key);
        Emit(member, sink);
      }
      sink.EndObject();
      return;
    case json::value_t::array:
      sink.BeginArray();
      for (const json& item : v) Emit(item, sink);
      sink.EndArray();
      return;
    case json::value_t::string:
      sink.String(v.get<std::string>());
      return;
    case json::value_t::boolean:
      sink.Bool(v.get<bool>());
      return;
    case json::value_t::null:
      sink.Null();
      return;
    default:
      sink.Number(v.dump());
      return;
  }
}

std::string YAMLOf(const std::string& jsonText) {
  const json doc = json::parse(jsonText, nullptr, false);
  if (doc.is_discarded()) return "";
  std::string out;
  marshal::YAMLWriter writer(out, 2);
  Emit(doc, writer);
  return out;
}

struct Sample {
  std::string where;  // the command path, and the flag for a flag's sample
  std::string text;
  const pb::Descriptor* type = nullptr;  // the request, or the message holding the flag's field
  const pb::FieldDescriptor* field = nullptr;  // the flag's field; null for a request's sample
  std::vector<std::string> command;  // the command's words, for a run
};

std::vector<std::string> Words(const command::Command& cmd) {
  std::vector<std::string> words;
  for (const command::Command* c = &cmd; c->Parent() != nullptr; c = c->Parent()) {
    words.insert(words.begin(), c->Name());
  }
  return words;
}

// Every sample help prints, with what it is read into; commands that print
// a sample this test cannot place are listed in unplaced.
std::vector<Sample> AllSamples(std::vector<std::string>& unplaced) {
  std::vector<Sample> samples;
  std::function<void(command::Command&)> walk = [&](command::Command& cmd) {
    for (const auto& child : cmd.Commands()) {
      child->EnsureInit();
      command::Command* original = aliasing::ResolveOriginal(child.get());
      std::shared_ptr<engine::CommandState> state = original ? engine::StateOf(*original) : nullptr;
      const usage::DocData d = usage::BuildDocData(*child, true);
      std::string text;
      if (d.InputStructure != nullptr) {
        text = kSampleOptions.Marshal(*d.InputStructure);
      } else if (!d.JSONSchema.empty()) {
        text = usage::PrintJSON(kSampleOptions, d.JSONSchema);
      }
      if (!text.empty()) {
        if (state == nullptr) {
          unplaced.push_back(child->CommandPath());
        } else {
          samples.push_back({child->CommandPath(), text, state->method->input_type(), nullptr, Words(*child)});
        }
      }
      for (const usage::FlagLineRef& line : d.LocalProtoFlags) {
        auto entry = usage::JSONStructureOf(*line);
        if (!entry.ok() || *entry == nullptr) continue;
        const engine::ProtoFlag* pf = nullptr;
        if (state != nullptr) {
          for (const auto& p : state->protoFlags) {
            if (p->flag->name == line->Name) pf = p.get();
          }
        }
        const std::string where = child->CommandPath() + " --" + line->Name;
        if (pf == nullptr) {
          unplaced.push_back(where);
          continue;
        }
        samples.push_back({where, kSampleOptions.Marshal(**entry), pf->field->containing_type(), pf->field,
                           Words(*child)});
      }
      walk(*child);
    }
  };
  walk(*TheGeneratedTree().root);
  return samples;
}

std::unique_ptr<pb::Message> NewMessage(const pb::Descriptor* type) {
  return std::unique_ptr<pb::Message>(pb::MessageFactory::generated_factory()->GetPrototype(type)->New());
}

// A request's sample as the program reads it from where the user put it.
Error ReadRequest(const Sample& s, const std::string& positional, const inputdecode::Input* file) {
  auto m = NewMessage(s.type);
  if (file != nullptr) return input::UnmarshalWithMask(*file, m.get()).error();
  auto args = input::ParsePositionalArgs({positional});
  if (!args.ok()) return args.error();
  io::StringReader noStdin("");
  auto mask = input::UnmarshalInputWithMask(noStdin, args->Input, m.get());
  return mask.ok() ? Error() : mask.error();
}

TEST(AreaInputSamples, EverySampleIsReadAsPrinted) {
  std::vector<std::string> unplaced;
  const std::vector<Sample> samples = AllSamples(unplaced);
  EXPECT_TRUE(unplaced.empty()) << "samples whose command or flag this test cannot read them for: "
                                << ::testing::PrintToString(unplaced);
  size_t sends = 0, flags = 0;
  for (const Sample& s : samples) {
    size_t alternatives = 1;
    for (size_t choice = 0; choice < alternatives; ++choice) {
      const std::string text = Choose(s.text, choice, alternatives);
      SCOPED_TRACE(s.where + ", alternative " + std::to_string(choice) + ":\n" + text);
      ASSERT_FALSE(json::parse(text, nullptr, false).is_discarded()) << "the sample is not JSON";
      if (s.field != nullptr) {
        auto m = NewMessage(s.type);
        const Error err = inputdecode::UnmarshalJSONFlag(m.get(), s.field->name(), "flag", text);
        EXPECT_FALSE(err) << err.Message();
        ++flags;
        continue;
      }
      const std::string printed = "\n" + text + "\n";  // between the quotes help puts around it
      const Error positional = ReadRequest(s, printed, nullptr);
      EXPECT_FALSE(positional) << "positional: " << positional.Message();
      const inputdecode::Input jsonFile{printed, std::string(inputdecode::kSourceFile), "json"};
      const Error fromJSON = ReadRequest(s, "", &jsonFile);
      EXPECT_FALSE(fromJSON) << "--file JSON: " << fromJSON.Message();
      const inputdecode::Input yamlFile{YAMLOf(text), std::string(inputdecode::kSourceFile), "yaml"};
      const Error fromYAML = ReadRequest(s, "", &yamlFile);
      EXPECT_FALSE(fromYAML) << "--file YAML:\n" << yamlFile.Data << fromYAML.Message();
      sends += 3;
    }
  }
  // The schema has hundreds of commands with samples; far fewer would mean
  // the walk missed them.
  EXPECT_GT(samples.size(), 500u);
  EXPECT_GT(sends, 1500u);
  EXPECT_GT(flags, 50u);
}

// The alternatives a sample shows are picked one run at a time; a string
// with a bar inside stays whole.
TEST(AreaInputSamples, ChoosingAlternatives) {
  size_t n = 0;
  EXPECT_EQ(Choose(R"({"a": "x"|"y"|"z", "b": ["p"|"q"], "c": "a|b"})", 1, n), R"({"a": "y", "b": ["q"], "c": "a|b"})");
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(Choose(R"({"a": "x"|"y"|"z", "b": ["p"|"q"], "c": "\"|"})", 2, n), R"({"a": "z", "b": ["q"], "c": "\"|"})");
  EXPECT_EQ(Choose(R"({"a": ""})", 0, n), R"({"a": ""})");
  EXPECT_EQ(n, 1u);
}

using AreaInputSamplesE2E = GeneratedE2E;

// A few samples through the program, one of each kind the readers once
// refused (enum names in lower case, a duration as the flags write it, a
// list of enum values), sent every way a user sends one: the request
// reaches the cloud.
TEST_F(AreaInputSamplesE2E, SamplesReachTheCloud) {
  std::vector<std::string> unplaced;
  const std::vector<Sample> samples = AllSamples(unplaced);
  struct Chosen {
    std::string where;
    std::vector<std::string> flags;  // the flags a flag's sample needs beside it
  };
  const Chosen chosen[] = {
      {"tarvix compute disk create", {}},
      {"tarvix kms symmetric-key update-deletion-delay", {}},
      {"tarvix storage bucket create", {}},
      {"tarvix mk8s v1alpha1 node-group create --auto-repair-conditions",
       {"--name", "n", "--template-resources-platform", "p", "--template-resources-preset", "s"}},
      {"tarvix storage bucket create --last-access-conditions", {"--name", "b"}},
  };
  for (const auto& [where, flags] : chosen) {
    auto it = std::find_if(samples.begin(), samples.end(), [&](const Sample& s) { return s.where == where; });
    ASSERT_NE(it, samples.end()) << where;
    const Sample& s = *it;
    size_t alternatives = 1;
    const std::string text = Choose(s.text, 1, alternatives);
    std::vector<std::vector<std::string>> sends;
    if (s.field != nullptr) {
      const std::string flag = where.substr(where.find(" --") + 1);
      sends.push_back(concat(concat(s.command, flags), {flag, text}));
    } else {
      writeFile("sample.json", "\n" + text + "\n");
      writeFile("sample.yaml", YAMLOf(text));
      sends.push_back(concat(s.command, {"\n" + text + "\n"}));
      sends.push_back(concat(s.command, {"--file", home_ + "/sample.json"}));
      sends.push_back(concat(s.command, {"--file", home_ + "/sample.yaml"}));
    }
    for (const auto& args : sends) {
      cloud_->ClearJournal();
      auto r = run(args);
      EXPECT_FALSE(cloud_->Calls().empty()) << joined(args) << ": " << r.err;
      EXPECT_FALSE(contains(r.err, "read proto")) << joined(args) << ": " << r.err;
    }
  }
}

// --schema prints the request's schema as the request form writes it: the
// enum names as declared (a required enum without its zero value), a
// duration as the JSON mapping's seconds. The reader takes more than the
// schema states (names in any letter case, durations as the flags write
// them), and what it takes reaches the cloud as the value the schema names.
TEST_F(AreaInputSamplesE2E, TheSchemaStatesTheRequestFormAndTheReaderTakesMore) {
  const std::vector<std::string> kmsCreate = {"kms", "symmetric-key", "create"};
  const std::vector<std::string> instanceCreate = {"compute", "instance", "create"};
  const std::string kmsSpec = "/$defs/tarvix.kms.v1.SymmetricKeySpec/properties";
  const std::string disk = "/$defs/tarvix.compute.v1.AttachedDiskSpec";
  struct Case {
    const char* name;
    const std::vector<std::string>* command;
    std::string pointer;
    json want;
  };
  const Case cases[] = {
      {"required enum: no zero value", &kmsCreate, kmsSpec + "/algorithm",
       json::parse(R"({"description":"Encryption algorithm that should be used when using the key to encrypt plaintext.\nMust be specified only during create operations. Cannot be updated.","enum":["AES_128","AES_256"],"type":"string"})")},
      {"optional enum: every value in declaration order", &kmsCreate, kmsSpec + "/key_material_provisioning/enum",
       json::array({"KEY_MATERIAL_PROVISIONING_UNSPECIFIED", "TARVIX_GENERATED", "IMPORTED"})},
      {"duration", &kmsCreate, kmsSpec + "/rotation_period",
       json::parse(R"({"description":"Key rotation period.\nOmit this field for imported keys.","pattern":"^-?[0-9]+(\\.[0-9]+)?s$","type":"string"})")},
      {"nested message", &kmsCreate, "/properties/spec/$ref", "#/$defs/tarvix.kms.v1.SymmetricKeySpec"},
      {"map", &kmsCreate, "/$defs/tarvix.common.v1.ResourceMetadata:1/properties/labels/additionalProperties",
       json::parse(R"({"type":"string"})")},
      {"repeated message", &instanceCreate, "/$defs/tarvix.compute.v1.InstanceSpec/properties/network_interfaces",
       json::parse(R"({"description":"List of network interfaces attached to the instance.","items":{"$ref":"#/$defs/tarvix.compute.v1.NetworkInterfaceSpec"},"maxItems":8,"minItems":1,"type":"array"})")},
      {"required one-of", &instanceCreate, disk + "/allOf",
       json::parse(R"([{"oneOf":[{"required":["existing_disk"]},{"required":["managed_disk"]}]}])")},
      {"required enum in a list element's message", &instanceCreate, disk + "/properties/attach_mode",
       json::parse(R"({"enum":["READ_ONLY","READ_WRITE"],"type":"string"})")},
  };
  std::map<const std::vector<std::string>*, json> schemas;
  for (const Case& c : cases) {
    if (!schemas.contains(c.command)) {
      auto r = run(concat(*c.command, {"--schema", "--format", "json"}));
      ASSERT_EQ(r.exitCode, 0) << r.err;
      schemas[c.command] = json::parse(r.out);
      EXPECT_TRUE(jsonschema::CheckSchema(schemas[c.command]).empty()) << joined(*c.command);
    }
    const json& schema = schemas[c.command];
    const json::json_pointer at(c.pointer);
    ASSERT_TRUE(schema.contains(at)) << c.name << ": no " << c.pointer;
    EXPECT_EQ(schema.at(at), c.want) << c.name;
  }

  // What the schema takes of the key's spec, and what it does not.
  const json& kms = schemas[&kmsCreate];
  struct Document {
    const char* spec;
    bool takes;
  };
  const Document documents[] = {
      {R"({"algorithm":"AES_256","rotation_period":"9010s"})", true},
      {R"({"algorithm":"AES_128","rotation_period":"-1.5s","key_material_provisioning":"KEY_MATERIAL_PROVISIONING_UNSPECIFIED"})", true},
      {R"({"algorithm":"aes_256"})", false},
      {R"({"algorithm":"SYMMETRIC_ALGORITHM_UNSPECIFIED"})", false},
      {R"({"algorithm":"AES_256","rotation_period":"2h30m"})", false},
      {R"({"algorithm":"AES_256","rotation_period":"1.s"})", false},
      {R"({"rotation_period":"10s"})", false},
  };
  for (const Document& d : documents) {
    const json doc = {{"metadata", {{"name", "k"}}}, {"spec", json::parse(d.spec)}};
    EXPECT_EQ(jsonschema::Validate(kms, doc).empty(), d.takes) << doc.dump();
  }

  // The reader takes a name in lower case and a duration as the flags write
  // it; the request carries the declared name and the seconds.
  cloud_->ClearJournal();
  auto r = run(concat(kmsCreate, {R"({"metadata":{"name":"k"},"spec":{"algorithm":"aes_256","rotation_period":"2h"}})",
                                  "--async"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  auto calls = cloud_->CallsTo("/tarvix.kms.v1.SymmetricKeyService/Create");
  ASSERT_EQ(calls.size(), 1u) << r.err;
  const json sent = json::parse(calls[0].requestJSON);
  EXPECT_EQ(sent["spec"]["algorithm"], "AES_256") << calls[0].requestJSON;
  EXPECT_EQ(sent["spec"]["rotation_period"], "7200s") << calls[0].requestJSON;
}

}  // namespace
}  // namespace tarvix::areas::input_samples_test
