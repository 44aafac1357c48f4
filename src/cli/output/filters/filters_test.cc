/*
 * Checks the schema questions and both walks against test types whose options and shapes are
 * known. Field checks look a field up by name and compare the answers with a table. The clearing
 * tests fill a message with singular, repeated and map fields, clean it and examine what remains.
 * The recursion test adds chains of types built at run time, which allow lengths on either side of
 * the depth limit.
 */
#include "cli/output/filters/filters.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/struct.pb.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <string>

#include "filterstest/filters_test.pb.h"
#include "google/rpc/status.pb.h"
#include "sdk/schemadocs/schema_pool.h"
#include "tarvix/annotations.pb.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/common/v1/operation.pb.h"

namespace tarvix::filters {
namespace {

using filterstest::Behaviors;

// Gives null for a name the schema does not hold, so the table test asserts on the result first;
// the checks answer false for null, and a misspelt name would pass where false is expected.
const google::protobuf::FieldDescriptor* field(const std::string& name) {
  return Behaviors::descriptor()->FindFieldByName(name);
}

TEST(FieldChecksTest, AnswersFromTheSchemaOptions) {
  struct Case {
    std::string field;
    bool outputOnly, required, deprecated;
  };
  // Immutable and identifier fields carry no output-only behaviour and must answer false, while
  // both output-only variants answer true.
  const Case cases[] = {
      {"output_only", true, false, false}, {"public_output_only", true, false, false},
      {"immutable", false, false, false},  {"identifier", false, false, false},
      {"required", false, true, false},    {"not_required", false, false, false},
      {"plain", false, false, false},      {"old", false, false, true},
      {"not_old", false, false, false},
  };
  for (const auto& c : cases) {
    const auto* f = field(c.field);
    ASSERT_NE(f, nullptr) << c.field;
    EXPECT_EQ(IsOutputOnly(f), c.outputOnly) << c.field;
    EXPECT_EQ(IsRequired(f), c.required) << c.field;
    EXPECT_EQ(IsFieldDeprecated(f), c.deprecated) << c.field;
  }
  EXPECT_TRUE(hasBehavior(field("immutable"), tarvix::IMMUTABLE));
  EXPECT_FALSE(hasBehavior(field("plain"), tarvix::IMMUTABLE));
  EXPECT_FALSE(IsOutputOnly(nullptr));
  EXPECT_FALSE(IsRequired(nullptr));

  EXPECT_TRUE(IsOneofRequired(Behaviors::descriptor()->FindOneofByName("choice")));
  EXPECT_FALSE(IsOneofRequired(Behaviors::descriptor()->FindOneofByName("free")));
  EXPECT_TRUE(IsRequired(common::v1::ResourceMetadata::descriptor()->FindFieldByName("parent_id")));
}

TEST(FieldChecksTest, WellKnownTypes) {
  struct Case {
    std::string type;
    bool wellKnown;
  };
  // Struct and StringValue share the google.protobuf package with the first three but are not well
  // known in the sense used here, so the package name alone must not decide.
  const Case cases[] = {
      {"google.protobuf.Timestamp", true}, {"google.protobuf.Duration", true},     {"google.protobuf.Any", true},
      {"google.protobuf.Struct", false},   {"google.protobuf.StringValue", false}, {"google.rpc.Status", false},
  };
  for (const auto& c : cases) {
    const auto* d = schemadocs::FindMessageType(c.type);
    // IsWellKnown is false for null, so without this check a failed lookup would pass the rows
    // that expect false.
    ASSERT_NE(d, nullptr) << c.type;
    EXPECT_EQ(IsWellKnown(d), c.wellKnown) << c.type;
  }
}

TEST(RemoveOutputOnlyFieldsTest, ClearsThroughoutTheMessage) {
  filterstest::Resource r;
  auto* md = r.mutable_metadata();
  md->set_id("id1");
  md->set_parent_id("p1");
  md->set_region("eu");
  md->mutable_created_at()->set_seconds(10);
  md->mutable_updated_at()->set_seconds(20);
  r.mutable_spec()->set_name("spec");
  r.mutable_spec()->set_state("running");
  r.mutable_status()->set_phase("ready");
  for (auto name : {"x", "y"}) {
    auto* item = r.add_items();
    item->set_name(name);
    item->set_state("busy");
  }
  (*r.mutable_by_name())["k"].set_state("gone");
  (*r.mutable_by_name())["k"].set_name("kept");
  (*r.mutable_tags())["t"] = "v";

  // status is missing here as a whole, not just its phase, and Equals tells an unset message from
  // an empty one. The items keep their number and order and lose only their state; the map entry
  // keeps its name, and the plain string map is untouched.
  filterstest::Resource want;
  want.mutable_metadata()->set_id("id1");
  want.mutable_metadata()->set_parent_id("p1");
  want.mutable_metadata()->set_region("eu");
  want.mutable_spec()->set_name("spec");
  want.add_items()->set_name("x");
  want.add_items()->set_name("y");
  (*want.mutable_by_name())["k"].set_name("kept");
  (*want.mutable_tags())["t"] = "v";

  RemoveOutputOnlyFields(&r);
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(r, want)) << r.DebugString();
  RemoveOutputOnlyFields(nullptr);  // nothing to do, no crash
}

TEST(CleanProtoFieldsTest, PredicateSeesEveryPopulatedField) {
  filterstest::Resource r;
  r.mutable_spec()->set_name("a");
  r.add_items()->set_name("b");
  (*r.mutable_tags())["t"] = "v";
  // The map goes to the predicate as one field, so matching "tags" empties it in one step, while
  // "name" is matched separately inside spec and inside the list element.
  cleanProtoFields(&r, [](const google::protobuf::FieldDescriptor* f, const google::protobuf::Message&) {
    return f->name() == "name" || f->name() == "tags";
  });
  // Clearing the last field of a message does not unset the message, and a list element is emptied
  // but not removed.
  EXPECT_TRUE(r.has_spec());
  EXPECT_EQ(r.spec().name(), "");
  ASSERT_EQ(r.items_size(), 1);
  EXPECT_EQ(r.items(0).name(), "");
  EXPECT_TRUE(r.tags().empty());
}

// A chain of message types T0 -> T1 -> ... -> Tn -> T0 built at run time.
const google::protobuf::Descriptor* buildChain(google::protobuf::DescriptorPool& pool, int length) {
  google::protobuf::FileDescriptorProto file;
  file.set_name("chain_" + std::to_string(length) + ".proto");
  // Both chains go into one pool, where full names must be unique. The length in the file name and
  // package keeps chain200.T0 apart from chain300.T0.
  const std::string package = "chain" + std::to_string(length);
  file.set_package(package);
  file.set_syntax("proto3");
  for (int i = 0; i < length; ++i) {
    auto* m = file.add_message_type();
    m->set_name("T" + std::to_string(i));
    auto* f = m->add_field();
    f->set_name("next");
    f->set_number(1);
    f->set_label(google::protobuf::FieldDescriptorProto::LABEL_OPTIONAL);
    f->set_type(google::protobuf::FieldDescriptorProto::TYPE_MESSAGE);
    // The leading dot marks a fully qualified name. The remainder closes the ring: with length
    // 200, T199 points to T0.
    f->set_type_name("." + package + ".T" + std::to_string((i + 1) % length));
  }
  // BuildFile gives null when the definition is rejected. The descriptors belong to the pool, so
  // the result is valid only as long as the pool lives.
  const auto* built = pool.BuildFile(file);
  return built == nullptr ? nullptr : built->message_type(0);
}

TEST(TraverseMessageTest, FindsRecursiveTypes) {
  google::protobuf::DescriptorPool pool;
  struct Case {
    std::string name;
    const google::protobuf::Descriptor* type;
    bool recursive;
  };
  // Struct leads back to itself through its map entry and Value, while Any has no message fields
  // and ends the walk. In the chain of 200, T0 comes up again at depth 200, below the limit of
  // 256. In the chain of 300 the last type recorded is T255, so the way back to T0 is not seen.
  const Case cases[] = {
      {"struct through value and list", google::protobuf::Struct::descriptor(), true},
      {"status through any", google::rpc::Status::descriptor(), false},
      {"self list", filterstest::SelfList::descriptor(), true},
      {"back through a nested type", filterstest::Holder::descriptor(), true},
      {"operation", common::v1::Operation::descriptor(), false},
      {"chain of 200 types", buildChain(pool, 200), true},
      {"chain of 300 types goes past the depth limit", buildChain(pool, 300), false},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.type, nullptr) << c.name;
    auto [recursive, visited] = traverseMessage(c.type, 0, {});
    EXPECT_EQ(recursive, c.recursive) << c.name;
    // The starting type is in the set whether or not it is recursive, even when the limit cut the
    // walk short.
    EXPECT_EQ(visited.count(c.type->full_name()), 1u) << c.name;
  }
  // Started at the limit, the walk reports recursion without looking.
  auto [atLimit, set] = traverseMessage(google::rpc::Status::descriptor(), 256, {});
  EXPECT_TRUE(atLimit);
  // The limit is tested before the name is recorded, so the set comes back just as it was passed
  // in.
  EXPECT_TRUE(set.empty());
}

}  // namespace
}  // namespace tarvix::filters
