// What each area states of its schema through its rows: the members and
// their order, and the options and comments that the command layer, the SDK
// and the log redaction read from the descriptors.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "buf/validate/validate.pb.h"
#include "sdk/proto/redact/sanitize.h"
#include "sdk/schemadocs/schemadocs.h"
#include "tarvix/annotations.pb.h"
#include "testing/areas/rows.h"
#include "testing/areas/schema.h"

namespace tarvix::areas {
namespace {

namespace pb = google::protobuf;

// Copies the repeated field in its order, so the comparisons below are sensitive to order as well
// as content.
Strings Of(const pb::RepeatedPtrField<std::string>& list) { return {list.begin(), list.end()}; }

// Runs check on every row of one kind of every area; failures name the area
// and the row.
template <class Row>
void ForEachRow(std::vector<Row> AreaRows::*kind, std::string Row::*name, const std::function<void(const Row&)>& check) {
  // The two member pointers select which row list of an area to walk and which field names the
  // row. Callers spell out Row because it can't be deduced from a lambda passed as std::function.
  // A failed ASSERT inside check returns from that one call, so the remaining rows still run.
  for (const AreaRows& area : AllAreas()) {
    for (const Row& row : area.*kind) {
      // The trace lasts for one iteration, so a failure inside check carries the name of its own
      // row only.
      SCOPED_TRACE(area.area + ": " + row.*name);
      check(row);
    }
  }
}

TEST(AreaOptions, MembersInDeclarationOrder) {
  ForEachRow<MemberRow>(&AreaRows::members, &MemberRow::container, [](const MemberRow& row) {
    Strings want, got;
    for (const auto& m : row.members) want.push_back(m.name);
    // A container is looked up as a service first; only when that yields null is it taken for a
    // message.
    if (const pb::ServiceDescriptor* s = Service(row.container)) {
      for (int i = 0; i < s->method_count(); ++i) got.push_back(s->method(i)->name());
      EXPECT_EQ(got, want);
      return;
    }
    const pb::Descriptor* m = Message(row.container);
    ASSERT_NE(m, nullptr) << "neither a service nor a message";
    for (int i = 0; i < m->field_count(); ++i) got.push_back(m->field(i)->name());
    // This has to be an ASSERT: the loop below indexes row.members by field position, which is in
    // range only when both lists have the same length.
    ASSERT_EQ(got, want);
    for (int i = 0; i < m->field_count(); ++i) {
      const pb::FieldDescriptor& f = *m->field(i);
      const MemberRow::Member& member = row.members[i];
      if (member.number) EXPECT_EQ(f.number(), *member.number) << f.name();
      if (member.oneof) {
        // An empty oneof in the row demands that the field be in none. A proto3 optional field
        // sits in a synthetic oneof, so for a field "size" the name compared would be "_size".
        EXPECT_EQ(f.containing_oneof() ? f.containing_oneof()->name() : "", *member.oneof) << f.name();
      }
    }
  });
}

TEST(AreaOptions, Methods) {
  ForEachRow<MethodRow>(&AreaRows::methods, &MethodRow::method, [](const MethodRow& row) {
    const pb::MethodDescriptor* m = Method(row.method);
    ASSERT_NE(m, nullptr);
    if (row.input) EXPECT_EQ(m->input_type()->full_name(), *row.input);
    if (row.output) EXPECT_EQ(m->output_type()->full_name(), *row.output);
    // Stating one of the three flags fixes the whole list, with unstated flags counting as false.
    // With only paginated set to true, want is {METHOD_PAGINATED}, and a method that also declares
    // METHOD_UPDATER fails. Declared behaviors must follow the order of the pushes below.
    if (row.paginated || row.updater || row.withoutGet) {
      std::vector<int> behaviors, want;
      for (int i = 0; i < m->options().ExtensionSize(method_behavior); ++i) {
        behaviors.push_back(m->options().GetExtension(method_behavior, i));
      }
      if (row.paginated.value_or(false)) want.push_back(METHOD_PAGINATED);
      if (row.updater.value_or(false)) want.push_back(METHOD_UPDATER);
      if (row.withoutGet.value_or(false)) want.push_back(METHOD_WITHOUT_GET);
      EXPECT_EQ(behaviors, want);
    }
    if (row.requestFields) {
      const auto& opts = m->options();
      // Equal counts are required before the loop indexes the row's list with the option's index.
      ASSERT_EQ(opts.ExtensionSize(request_fields), static_cast<int>(row.requestFields->size()));
      for (int i = 0; i < opts.ExtensionSize(request_fields); ++i) {
        const SubfieldSettings& s = opts.GetExtension(request_fields, i);
        EXPECT_EQ(s.field_path(), (*row.requestFields)[i].path);
        EXPECT_EQ(Of(s.tvid().resource()), (*row.requestFields)[i].kinds);
        // Tests presence, not value: a setting that spells out is_required as false fails too.
        EXPECT_FALSE(s.has_is_required());
      }
    }
  });
}

TEST(AreaOptions, Fields) {
  ForEachRow<FieldRow>(&AreaRows::fields, &FieldRow::field, [](const FieldRow& row) {
    const pb::FieldDescriptor* f = Field(row.field);
    ASSERT_NE(f, nullptr);
    const pb::FieldOptions& opts = f->options();
    if (row.number) EXPECT_EQ(f->number(), *row.number);
    if (row.behaviors) {
      Behaviors got;
      for (int i = 0; i < opts.ExtensionSize(field_behavior); ++i) got.push_back(opts.GetExtension(field_behavior, i));
      EXPECT_EQ(got, *row.behaviors);
    }
    // An unset extension reads as its default message, so an empty list in the row matches a field
    // without the option.
    if (row.idKinds) EXPECT_EQ(Of(opts.GetExtension(tvid).resource()), *row.idKinds);
    if (row.parentKinds) EXPECT_EQ(Of(opts.GetExtension(tvid).parent_resource()), *row.parentKinds);
    // Three cases: an unset ownIDKind checks nothing, an empty one demands no subfield settings,
    // and a named kind demands exactly one setting, on the path "id", with that single kind.
    if (row.ownIDKind) {
      const int n = opts.ExtensionSize(subfield_settings);
      if (row.ownIDKind->empty()) {
        EXPECT_EQ(n, 0);
      } else {
        ASSERT_EQ(n, 1);
        const SubfieldSettings& s = opts.GetExtension(subfield_settings, 0);
        EXPECT_EQ(s.field_path(), "id");
        EXPECT_EQ(Of(s.tvid().resource()), Strings{*row.ownIDKind});
        EXPECT_FALSE(s.has_is_required());
      }
    }
    if (row.required) EXPECT_EQ(opts.GetExtension(buf::validate::field).required(), *row.required);
    if (row.presence) {
      EXPECT_EQ(f->has_presence(), *row.presence);
      // Presence stated as true means the field is declared optional, which protobuf models as a
      // synthetic oneof. A plain message field also has presence but is in no oneof, so it would
      // fail here.
      if (*row.presence) {
        ASSERT_NE(f->containing_oneof(), nullptr);
        EXPECT_TRUE(f->containing_oneof()->is_synthetic());
      }
    }
    if (row.messageType) {
      // message_type() is null for scalar and enum fields, so this guards the dereference below.
      ASSERT_NE(f->message_type(), nullptr);
      EXPECT_EQ(f->message_type()->full_name(), *row.messageType);
    }
  });
}

TEST(AreaOptions, FieldDeprecations) {
  ForEachRow<FieldDeprecationRow>(&AreaRows::fieldDeprecations, &FieldDeprecationRow::field, [](const FieldDeprecationRow& row) {
    const pb::FieldDescriptor* f = Field(row.field);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->options().deprecated());
    const DeprecationDetails& d = f->options().GetExtension(field_deprecation_details);
    if (row.effectiveAt) EXPECT_EQ(d.effective_at(), *row.effectiveAt);
    // Compared for every row, unlike the two optional parts around it; a field without the details
    // option reads as an empty description.
    EXPECT_EQ(d.description(), row.description);
    if (row.descriptionCLI) EXPECT_EQ(d.description_cli(), *row.descriptionCLI);
  });
}

TEST(AreaOptions, EnumValues) {
  ForEachRow<EnumRow>(&AreaRows::enums, &EnumRow::name, [](const EnumRow& row) {
    const pb::EnumDescriptor* e = Enum(row.name);
    ASSERT_NE(e, nullptr);
    std::vector<std::pair<std::string, int>> got;
    // Values are collected in declaration order, not by number, so adding, renumbering or moving a
    // value fails until the row follows.
    for (int i = 0; i < e->value_count(); ++i) got.emplace_back(e->value(i)->name(), e->value(i)->number());
    EXPECT_EQ(got, row.values);
  });
}

TEST(AreaOptions, Oneofs) {
  ForEachRow<OneofRow>(&AreaRows::oneofs, &OneofRow::oneof, [](const OneofRow& row) {
    const pb::OneofDescriptor* o = Oneof(row.oneof);
    ASSERT_NE(o, nullptr);
    // Rows here name oneofs written in the schema, not those protobuf creates for optional fields.
    EXPECT_FALSE(o->is_synthetic());
    if (row.members) {
      Strings got;
      for (int i = 0; i < o->field_count(); ++i) got.push_back(o->field(i)->name());
      EXPECT_EQ(got, *row.members);
    }
    EXPECT_EQ(o->options().GetExtension(buf::validate::oneof).required(), row.required);
    // Only whether some behavior is declared is compared, not which: one or two entries both count
    // as true.
    if (row.behaviors) EXPECT_EQ(o->options().ExtensionSize(oneof_behavior) > 0, *row.behaviors);
  });
}

TEST(AreaOptions, CommentsThatCommandsShow) {
  using Match = CommentRow::Match;
  ForEachRow<CommentRow>(&AreaRows::comments, &CommentRow::element, [](const CommentRow& row) {
    Result<std::string> got = schemadocs::LeadingComment(row.element);
    // The text is dereferenced below, so a failed lookup must end this row's check here.
    ASSERT_TRUE(got.ok()) << got.error().Message();
    switch (row.match) {
      case Match::kWhole:
        EXPECT_EQ(*got, row.text);
        break;
      case Match::kPrefix:
        EXPECT_TRUE(got->starts_with(row.text)) << *got;
        break;
      case Match::kContains:
        EXPECT_NE(got->find(row.text), std::string::npos) << *got;
        break;
    }
    // The byte length applies whatever the match kind, so a prefix row can also catch a change in
    // the tail that alters its length.
    if (row.size) EXPECT_EQ(got->size(), *row.size) << *got;
  });
}

TEST(AreaOptions, TypesTheRedactionWalkerEnters) {
  ForEachRow<RedactsRow>(&AreaRows::redacts, &RedactsRow::message, [](const RedactsRow& row) {
    const pb::Descriptor* d = Message(row.message);
    ASSERT_NE(d, nullptr);
    // Rows state both outcomes, so a type that wrongly gains redaction fails just as one that
    // loses it.
    EXPECT_EQ(redact::HasSanitize(*d), row.redacts);
  });
}

}  // namespace
}  // namespace tarvix::areas
