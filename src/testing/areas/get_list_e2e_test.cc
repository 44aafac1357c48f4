// A read and a list of each service's resource through the real binary and
// the fake cloud, for every service whose group has get and list commands
// (or, where listing is written by hand, the generated listing across
// regions): found in the command tree, with nothing listed by hand.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"
#include "sdk/schemadocs/resource_id.h"
#include "tarvix/annotations.pb.h"
#include "testing/areas/tree.h"

namespace tarvix::areas {
namespace {

namespace pb = google::protobuf;
using nlohmann::json;

// The words of a command's path below the program.
std::vector<std::string> Words(const command::Command& cmd) {
  std::vector<std::string> words;
  for (const command::Command* c = &cmd; c->Parent() != nullptr; c = c->Parent()) words.insert(words.begin(), c->Name());
  return words;
}

// A resource of the type whose metadata names a parent of the kind its
// schema asks for first (a project where it names none).
struct Resource {
  std::unique_ptr<pb::Message> message;
  std::string parent;
};

Resource MakeResource(const pb::Descriptor& type, const std::string& name) {
  Resource out;
  out.message.reset(pb::MessageFactory::generated_factory()->GetPrototype(&type)->New());
  const pb::FieldDescriptor* metadata = type.FindFieldByName("metadata");
  if (metadata == nullptr || metadata->message_type() == nullptr) return out;
  const auto& kinds = metadata->options().GetExtension(tvid).parent_resource();
  out.parent = (kinds.empty() || kinds[0] == "*" ? std::string("project") : kinds[0]) + "-e00areas";
  pb::Message* md = out.message->GetReflection()->MutableMessage(out.message.get(), metadata);
  const pb::Descriptor* mdType = md->GetDescriptor();
  md->GetReflection()->SetString(md, mdType->FindFieldByName("name"), name);
  md->GetReflection()->SetString(md, mdType->FindFieldByName("parent_id"), out.parent);
  return out;
}

using AreaGetListE2E = GeneratedE2E;

TEST_F(AreaGetListE2E, EveryServiceReadsAndListsItsResource) {
  const GeneratedTree& tree = TheGeneratedTree();
  int services = 0;
  for (const ServiceCommands& s : tree.services) {
    command::Command* get = s.CommandOf("Get");
    std::string listMethod = "List";
    command::Command* list = s.CommandOf(listMethod);
    if (list == nullptr) list = s.CommandOf(listMethod = "ListAggregated");
    if (get == nullptr || list == nullptr) continue;
    SCOPED_TRACE(s.service);
    const pb::MethodDescriptor* getMethod = nullptr;
    const pb::MethodDescriptor* listDescriptor = nullptr;
    for (const auto& m : s.methods) {
      if (m.command == get) getMethod = m.method;
      if (m.command == list) listDescriptor = m.method;
    }
    ASSERT_NE(getMethod, nullptr);
    ASSERT_NE(listDescriptor, nullptr);
    const pb::Descriptor& type = *getMethod->output_type();
    // The listing's repeated field of the resource: "items" in most
    // services, "clusters" or "backups" in some.
    std::string items;
    const pb::Descriptor& page = *listDescriptor->output_type();
    for (int i = 0; i < page.field_count() && items.empty(); ++i) {
      if (page.field(i)->is_repeated() && page.field(i)->message_type() == &type) items = page.field(i)->name();
    }
    ASSERT_FALSE(items.empty()) << page.full_name();
    // A view that wraps a resource (an account with its attributes) is not
    // a resource of its own: the fake stores none of it.
    if (type.FindFieldByName("metadata") == nullptr) continue;
    ++services;
    Resource resource = MakeResource(type, "areas-" + s.group->Name());
    // Its ID is of the kind the service serves (tenants and projects are
    // resources of one message, which the fake cannot tell apart).
    const std::vector<std::string> kinds = schemadocs::ServiceResourceTypes(*getMethod->service());
    if (!kinds.empty() && kinds.front() != "*") {
      pb::Message* md = resource.message->GetReflection()->MutableMessage(resource.message.get(),
                                                                          type.FindFieldByName("metadata"));
      md->GetReflection()->SetString(md, md->GetDescriptor()->FindFieldByName("id"),
                                     kinds.front() + "-e00areas" + std::to_string(services));
    }
    const std::string id = add(*resource.message);
    ASSERT_FALSE(id.empty());
    const std::string service = "/" + s.service + "/";

    std::vector<std::string> args = Words(*get);
    if (get->use.find("[id]") != std::string::npos) {
      args.push_back(id);
    } else {
      args.insert(args.end(), {"--id", id});
    }
    json got = runJSON(args);
    EXPECT_EQ(got["metadata"]["id"], id) << got.dump();
    EXPECT_EQ(got["metadata"]["name"], "areas-" + s.group->Name());
    EXPECT_EQ(lastRequest(service + "Get"), json({{"id", id}}));

    args = Words(*list);
    const bool scoped = list->Flags().Lookup("parent-id") != nullptr;
    if (scoped) args.insert(args.end(), {"--parent-id", resource.parent});
    json listed = runJSON(args);
    ASSERT_TRUE(listed.contains(items)) << listed.dump();
    // A list without a parent (the v1 tenants) also shows the resources of
    // the same type that other services of the run added.
    if (scoped) ASSERT_EQ(listed[items].size(), 1u) << listed.dump();
    bool found = false;
    for (const json& item : listed[items]) found = found || item["metadata"]["id"] == id;
    EXPECT_TRUE(found) << listed.dump();
    EXPECT_EQ(cloud_->CallsTo(service + listMethod).size(), 1u);
  }
  EXPECT_GT(services, 0);
}

}  // namespace
}  // namespace tarvix::areas
