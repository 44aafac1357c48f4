// What every area's commands share: each service of the schema has its
// group in the real command tree, each method its command (unless the
// service's table skips it), deprecated services warn, and the input schema
// of every command is a valid JSON Schema that a sample built from it
// satisfies.
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "buf/validate/validate.pb.h"
#include "cli/api/engine/service_table.h"
#include "cli/usage/input_schema.h"
#include "sdk/schemadocs/service_deprecation.h"
#include "testing/areas/rows.h"
#include "testing/areas/schema.h"
#include "testing/areas/tree.h"
#include "testing/jsonschema/jsonschema.h"

namespace tarvix::areas {
namespace {

namespace pb = google::protobuf;
using nlohmann::json;

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += "\n  " + l;
  return out;
}

bool Skipped(const engine::ServiceTable& table, const std::string& method) {
  for (const auto& e : table.methods) {
    if (e.method == method) return e.skip;
  }
  return false;
}

TEST(AreaCommands, EveryMethodHasItsCommand) {
  const GeneratedTree& tree = TheGeneratedTree();
  std::map<std::string, std::string> noCommands;
  for (const AreaRows& a : AllAreas()) {
    for (const auto& row : a.noCommands) noCommands[row.service] = a.area;
  }
  const std::vector<std::string> services = SchemaServices();
  const std::set<std::string> known(services.begin(), services.end());
  std::map<std::string, int> groups;
  for (const ServiceCommands& s : tree.services) {
    EXPECT_FALSE(s.service.empty()) << s.group->CommandPath() << " has no method command";
    EXPECT_TRUE(known.count(s.service)) << s.group->CommandPath() << " serves " << s.service
                                         << ", which the schema does not declare";
    ++groups[s.service];
  }

  for (const std::string& id : services) {
    SCOPED_TRACE(id);
    const bool without = noCommands.count(id) > 0;
    const ServiceCommands* s = tree.Find(id);
    if (without) {
      EXPECT_EQ(s, nullptr) << "has commands, yet a row says it has none";
      continue;
    }
    ASSERT_NE(s, nullptr) << "has no command group (a service without commands needs a row that says why)";
    EXPECT_EQ(groups[id], 1) << "has more than one group";
    const pb::ServiceDescriptor* service = Service(id);
    ASSERT_NE(service, nullptr);
    ASSERT_NE(s->table, nullptr);
    std::set<const pb::MethodDescriptor*> commanded;
    for (const MethodCommand& m : s->methods) {
      EXPECT_EQ(m.method->service(), service) << m.command->CommandPath() << " calls " << m.method->full_name();
      EXPECT_TRUE(commanded.insert(m.method).second) << m.method->name() << " has two commands";
    }
    // A method whose command a hand-written one replaced keeps its place.
    for (const MethodCommand& m : s->replaced) {
      EXPECT_TRUE(commanded.insert(m.method).second) << m.method->name() << " is both replaced and in the group";
    }
    for (int i = 0; i < service->method_count(); ++i) {
      const pb::MethodDescriptor* m = service->method(i);
      EXPECT_NE(commanded.count(m) > 0, Skipped(*s->table, m->name()))
          << m->name() << (Skipped(*s->table, m->name()) ? ": skipped, yet has a command" : ": has no command");
    }
    for (const auto& e : s->table->methods) {
      EXPECT_NE(service->FindMethodByName(e.method), nullptr) << "the table names an unknown method " << e.method;
    }

    // A deprecated service warns before every command of its group, a
    // deprecated method before its own command.
    const bool deprecated = service->options().deprecated();
    EXPECT_EQ(s->group->annotations.count("deprecated") > 0, deprecated) << s->group->CommandPath();
    for (const MethodCommand& m : s->methods) {
      EXPECT_EQ(m.command->annotations.count("deprecated") > 0, m.method->options().deprecated())
          << m.command->CommandPath();
      EXPECT_EQ(m.command->annotations.count("deprecation_details") > 0 ? m.command->annotations.at("deprecation_details")
                                                                        : "",
                schemadocs::MethodDeprecationDetailsJSON(*m.method))
          << m.command->CommandPath();
    }
  }
  for (const auto& [service, area] : noCommands) EXPECT_TRUE(known.count(service)) << area << ": " << service << " is not in the schema";
}

TEST(AreaCommands, AnnotationsAreTheRowsTexts) {
  const GeneratedTree& tree = TheGeneratedTree();
  for (const AreaRows& a : AllAreas()) {
    for (const AnnotationRow& row : a.annotations) {
      SCOPED_TRACE(a.area + ": " + row.path + " " + row.key);
      command::Command* cmd = tree.root.get();
      std::string rest = row.path;
      while (cmd != nullptr && !rest.empty()) {
        const size_t blank = rest.find(' ');
        const std::string word = rest.substr(0, blank);
        rest = blank == std::string::npos ? "" : rest.substr(blank + 1);
        command::Command* next = nullptr;
        for (const auto& child : cmd->Commands()) {
          if (child->Name() == word) next = child.get();
        }
        cmd = next;
      }
      ASSERT_NE(cmd, nullptr) << "no such command";
      cmd->EnsureInit();
      auto it = cmd->annotations.find(row.key);
      ASSERT_NE(it, cmd->annotations.end()) << "no such annotation";
      EXPECT_EQ(it->second, row.value);
    }
  }
}

// Each command's --schema, checked by a validator of its own that knows only
// the keywords these schemas may use.
TEST(AreaCommands, EverySchemaIsValidAndASampleSatisfiesIt) {
  const GeneratedTree& tree = TheGeneratedTree();
  int checked = 0;
  for (const ServiceCommands& s : tree.services) {
    std::vector<command::Command*> commands = s.extras;
    for (const MethodCommand& m : s.methods) commands.push_back(m.command);
    for (command::Command* cmd : commands) {
      SCOPED_TRACE(cmd->CommandPath());
      Result<std::string> text = usage::InputSchemaJSON(*cmd);
      ASSERT_TRUE(text.ok()) << text.error().Message();
      const json schema = json::parse(*text, nullptr, false);
      ASSERT_FALSE(schema.is_discarded()) << *text;
      const auto problems = jsonschema::CheckSchema(schema);
      ASSERT_TRUE(problems.empty()) << "not a valid schema:" << Lines(problems);
      const json sample = jsonschema::Sample(schema);
      const auto errors = jsonschema::Validate(schema, sample);
      EXPECT_TRUE(errors.empty()) << "sample " << sample.dump() << " does not satisfy it:" << Lines(errors);
      // A closed object refuses a member it does not name.
      if (sample.is_object() && schema.value("additionalProperties", json(true)) == json(false)) {
        json unknown = sample;
        unknown["no_such_member"] = 1;
        EXPECT_FALSE(jsonschema::Validate(schema, unknown).empty()) << "an unknown member is accepted";
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

// The keywords a request schema is written with, and nothing else.
const std::set<std::string, std::less<>> kRequestKeywords = {
    "$defs",    "$ref",    "$schema",   "additionalProperties", "allOf",     "anyOf",    "contentEncoding",
    "description", "enum", "exclusiveMinimum", "format", "items",   "maxItems",  "maxLength", "maxProperties",
    "maximum",  "minItems", "minLength", "minimum",             "not",       "oneOf",    "pattern",
    "properties", "readOnly", "required", "type",              "uniqueItems", "x-tarvix-input"};

// Where a schema object uses a keyword outside the request form; the names
// under "properties" and "$defs" are fields and messages, not keywords.
void OddKeywords(const json& schema, const std::string& at, std::vector<std::string>& odd) {
  if (schema.is_array()) {
    for (size_t i = 0; i < schema.size(); ++i) OddKeywords(schema[i], at + "/" + std::to_string(i), odd);
    return;
  }
  if (!schema.is_object()) return;
  for (const auto& [key, value] : schema.items()) {
    if (!kRequestKeywords.contains(key)) odd.push_back(at + "/" + key);
    if (key == "properties" || key == "$defs") {
      for (const auto& [name, member] : value.items()) OddKeywords(member, at + "/" + key + "/" + name, odd);
    } else if (value.is_object() || value.is_array()) {
      if (key != "enum" && key != "required") OddKeywords(value, at + "/" + key, odd);
    }
  }
}

// The schema of one value of field f (an element of a list, a map's value),
// against what the field's type gives; the field's own keywords beside it
// (description, readOnly, rules) are not compared.
void CheckValue(const pb::FieldDescriptor& f, bool required, const json& schema, const std::string& at,
                std::vector<std::string>& wrong) {
  if (f.cpp_type() == pb::FieldDescriptor::CPPTYPE_ENUM) {
    json names = json::array();
    for (int i = 0; i < f.enum_type()->value_count(); ++i) {
      const pb::EnumValueDescriptor& v = *f.enum_type()->value(i);
      if (!(required && v.number() == 0)) names.push_back(v.name());
    }
    if (schema.value("enum", json()) != names || schema.value("type", "") != "string") {
      wrong.push_back(at + ": " + schema.dump() + ", want the names " + names.dump());
    }
    return;
  }
  if (f.cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) return;
  const std::string& type = f.message_type()->full_name();
  if (type == "google.protobuf.Duration" &&
      (schema.value("pattern", "") != "^-?[0-9]+(\\.[0-9]+)?s$" || schema.value("type", "") != "string")) {
    wrong.push_back(at + ": a duration written " + schema.dump());
  }
  if (type == "google.protobuf.Timestamp" &&
      (schema.value("format", "") != "date-time" || schema.value("type", "") != "string")) {
    wrong.push_back(at + ": a timestamp written " + schema.dump());
  }
}

// Each property of a message's schema against the message's field.
void CheckMessage(const pb::Descriptor& d, const json& schema, const std::string& at,
                  std::vector<std::string>& wrong) {
  const json& properties = schema.value("properties", json::object());
  for (int i = 0; i < d.field_count(); ++i) {
    const pb::FieldDescriptor& f = *d.field(i);
    const std::string place = at + "/properties/" + f.name();
    if (!properties.contains(f.name())) {
      wrong.push_back(place + ": missing");
      continue;
    }
    const json& p = properties[f.name()];
    const pb::FieldOptions& o = f.options();
    const bool required = o.HasExtension(buf::validate::field) && o.GetExtension(buf::validate::field).required();
    if (f.is_map()) {
      CheckValue(*f.message_type()->map_value(), false, p.value("additionalProperties", json()), place, wrong);
    } else if (f.is_repeated()) {
      CheckValue(f, required, p.value("items", json()), place + "/items", wrong);
    } else {
      CheckValue(f, required, p, place, wrong);
    }
  }
}

// Every request schema of the tree has the request form: only its keywords,
// an enum as its names in declaration order (the zero one left out where the
// field is required), a duration as the JSON mapping's seconds.
TEST(AreaCommands, EveryRequestSchemaHasTheRequestForm) {
  const GeneratedTree& tree = TheGeneratedTree();
  int checked = 0, enums = 0, durations = 0;
  for (const ServiceCommands& s : tree.services) {
    for (const MethodCommand& m : s.methods) {
      SCOPED_TRACE(m.command->CommandPath());
      Result<std::string> text = usage::InputSchemaJSON(*m.command);
      ASSERT_TRUE(text.ok()) << text.error().Message();
      const json schema = json::parse(*text);
      if (schema.value("x-tarvix-input", "") != "request") continue;
      std::vector<std::string> odd, wrong;
      OddKeywords(schema, "", odd);
      EXPECT_TRUE(odd.empty()) << "keywords outside the form:" << Lines(odd);
      CheckMessage(*m.method->input_type(), schema, "", wrong);
      const json defs = schema.value("$defs", json::object());
      for (const auto& [key, def] : defs.items()) {
        // The resource metadata's variant for the request carries a suffix.
        const std::string name = key.substr(0, key.find(':'));
        const pb::Descriptor* d = m.method->file()->pool()->FindMessageTypeByName(name);
        ASSERT_NE(d, nullptr) << key;
        CheckMessage(*d, def, "/$defs/" + key, wrong);
      }
      EXPECT_TRUE(wrong.empty()) << Lines(wrong);
      enums += static_cast<int>(text->find("\"enum\"") != std::string::npos);
      durations += static_cast<int>(text->find("(\\\\.[0-9]+)?s$") != std::string::npos);
      ++checked;
    }
  }
  EXPECT_GT(checked, 500);
  EXPECT_GT(enums, 50);
  EXPECT_GT(durations, 5);
}

}  // namespace
}  // namespace tarvix::areas
