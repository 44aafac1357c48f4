// What every area's commands share: each service of the schema has its
// group in the real command tree, each method its command (unless the
// service's table skips it), deprecated services warn, and the input schema
// of every command is a valid JSON Schema that a sample built from it
// satisfies.
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

}  // namespace
}  // namespace tarvix::areas
