#include "cli/api/engine/proto_flags.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/duration.pb.h>
#include <google/protobuf/message.h>
#include <google/protobuf/timestamp.pb.h>

#include <algorithm>
#include <list>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>

#include "cli/deprecation/deprecation.h"
#include "cli/errors/kinds.h"
#include "cli/flags/annotations.h"
#include "cli/flags/duration_flag.h"
#include "cli/flags/enum_flag.h"
#include "cli/flags/reset_mask.h"
#include "cli/flags/slice_enum_flag.h"
#include "cli/flags/string_to_string_flag.h"
#include "cli/flags/timestamp_flag.h"
#include "cli/api/engine/field_values.h"
#include "cli/api/engine/handles.h"
#include "cli/api/engine/service_table.h"
#include "cli/api/inschema/schema_options.h"
#include "cli/api/opending/service_calls.h"
#include "cli/api/updaterun/update_run.h"
#include "cli/input/decode/input.h"
#include "sdk/proto/redact/sanitize.h"
#include "sdk/schemadocs/schema_pool.h"
#include "tarvix/annotations.pb.h"

namespace tarvix::engine {

namespace pb = google::protobuf;
using FD = pb::FieldDescriptor;

std::string EscapeJSONForAnnotation(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (char c : json) {
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// prefix, sep and part in one allocation; part alone without a prefix.
std::string joined(const std::string& prefix, char sep, const std::string& part) {
  if (prefix.empty()) return part;
  std::string out;
  out.reserve(prefix.size() + 1 + part.size());
  out.append(prefix).append(1, sep).append(part);
  return out;
}

std::string joinName(const std::string& prefix, const std::string& part) { return joined(prefix, '-', part); }
std::string joinPath(const std::string& prefix, const std::string& part) { return joined(prefix, '.', part); }

bool isTimestamp(const pb::Descriptor& d) { return d.full_name() == "google.protobuf.Timestamp"; }
bool isDuration(const pb::Descriptor& d) { return d.full_name() == "google.protobuf.Duration"; }

// A message field that gives flags of its own fields (not one flag itself).
bool recursesInto(const FD& f) {
  if (f.cpp_type() != FD::CPPTYPE_MESSAGE || f.is_repeated()) return false;
  const pb::Descriptor& d = *f.message_type();
  return !isTimestamp(d) && !isDuration(d) && d.field_count() > 0;
}

// A singular message outside a oneof whose presence is a setting: an empty
// message, or one whose empty value has a meaning. It gets a switch of its
// own and is listed with the other message fields.
bool givesNoFlag(const FD& f);

bool hasPresenceSwitch(const FD& f) {
  if (f.cpp_type() != FD::CPPTYPE_MESSAGE || f.is_repeated() || f.real_containing_oneof() != nullptr) return false;
  if (givesNoFlag(f)) return false;
  const pb::Descriptor& d = *f.message_type();
  if (isTimestamp(d) || isDuration(d)) return false;
  return d.field_count() == 0 || IsMeaningfulEmptyValue(f);
}

// A field listed among the message fields, by name.
bool nestedMessage(const FD& f) { return recursesInto(f) || hasPresenceSwitch(f); }

bool emptyMessage(const FD& f) {
  if (f.cpp_type() != FD::CPPTYPE_MESSAGE || f.is_repeated()) return false;
  const pb::Descriptor& d = *f.message_type();
  return !isTimestamp(d) && !isDuration(d) && d.field_count() == 0;
}

// An empty message that gives no flag at all. A spec without fields holds
// no settings, so a switch for it would say nothing; a oneof member without
// fields whose empty value means nothing particular is chosen in a document
// only (its switch would read as a setting of its own).
bool givesNoFlag(const FD& f) {
  if (!emptyMessage(f) || IsMeaningfulEmptyValue(f)) return false;
  return f.real_containing_oneof() != nullptr || f.name() == "spec";
}

// The field whose deprecation a flag of f carries: f itself, else the
// deprecated message field it sits in (a deprecated message deprecates
// every field it holds).
const FD* deprecationOf(const FD& f, const FD* inherited) {
  return f.options().HasExtension(tarvix::field_deprecation_details) ? &f : inherited;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class Builder {
 public:
  explicit Builder(CommandState& st) : st_(st) {
    if (st.entry) {
      suppressed_.insert(st.entry->suppressedFlags.begin(), st.entry->suppressedFlags.end());
      hidden_.insert(st.entry->hiddenFlags.begin(), st.entry->hiddenFlags.end());
    }
  }

  void Build() {
    const size_t protoFlags = st_.protoFlags.size(), suppressedFields = st_.suppressedFields.size();
    buildRequest();
    if (!dropTakenMetadataFlags()) {
      // Built again knowing the names taken: what the first pass made goes.
      st_.protoFlags.resize(protoFlags);
      st_.suppressedFields.resize(suppressedFields);
      st_.hasIDFlag = false;
      exclusions_.clear();
      exclusionNames_.clear();
      owned_.insert(ownedList_.begin(), ownedList_.end());
      ownedKnown_ = true;
      buildRequest();
    }
    std::unordered_set<std::string_view> named;
    named.reserve(st_.root->flags.size());
    for (ProtoFlag* pf : st_.root->flags) {
      if (named.insert(pf->flag->name).second) st_.flags.push_back(pf->flag);
    }
    // The flags of one branch list the same groups and mostly follow one
    // another: their names are sorted once.
    std::vector<std::string_view> names;
    const std::vector<const std::vector<std::string>*>* sorted = nullptr;
    for (auto& [flag, groups] : exclusions_) {
      if (sorted == nullptr || *sorted != groups) {
        names.clear();
        for (const std::vector<std::string>* group : groups) names.insert(names.end(), group->begin(), group->end());
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        sorted = &groups;
      }
      flag->annotations[flags::kAnnotationMutuallyExclusiveFlag] = std::vector<std::string>(names.begin(), names.end());
    }
  }

 private:
  bool selected(const FD& f) const {
    if (IsOutputOnly(f)) return false;
    if (st_.mode == MethodMode::kUpdate && IsImmutable(f)) return false;
    if (st_.mode == MethodMode::kCreate && IsIdentifier(f)) return false;
    return true;
  }

  void buildRequest() {
    const pb::Descriptor& type = *st_.method->input_type();
    st_.request.reset(prototypeOf(type).New());
    st_.root = std::make_unique<MessageNode>();
    st_.root->message = st_.request.get();
    buildNode(*st_.root, 0, true, false);
  }

  // The resource metadata gives its fields' flags unprefixed, so one of
  // them can meet a flag of another field of the request (spec.region, or a
  // request's own region, against metadata.region). The other field keeps
  // the name: it is what the command is about, while the metadata field
  // still comes from an input document. The first pass notes the names that
  // fields outside the metadata take and the metadata's fields; when they
  // meet, the metadata's flags of taken names are left out: taken out of
  // the tree where each is a plain field of a metadata message reached
  // through message fields only, else by building the request again knowing
  // the names. Most requests meet none.
  struct MetadataField {
    std::string name;
    const FD* field = nullptr;
    MessageNode* node = nullptr;
    ProtoFlag* flag = nullptr;  // none: the field gives no flag
  };

  // False when a flag to leave out is not a plain one (nothing changed then).
  bool dropTakenMetadataFlags() {
    if (metadataFields_.empty()) return true;
    std::unordered_set<std::string_view> metadataNames, takenNames;
    for (const MetadataField& m : metadataFields_) metadataNames.insert(m.name);
    for (const std::string& name : ownedList_) {
      if (metadataNames.count(name)) takenNames.insert(name);
    }
    std::vector<const MetadataField*> taken;
    for (const MetadataField& m : metadataFields_) {
      if (takenNames.count(m.name)) taken.push_back(&m);
    }
    if (taken.empty()) return true;
    std::vector<std::vector<MessageNode*>> paths(taken.size());
    for (size_t i = 0; i < taken.size(); ++i) {
      const MetadataField& m = *taken[i];
      if (m.flag == nullptr) continue;
      const bool plain = std::find(m.node->leaves.begin(), m.node->leaves.end(), m.flag) != m.node->leaves.end();
      // An update's labels flag brought --labels-add and --labels-remove.
      const bool labels = st_.mode == MethodMode::kUpdate && m.field->name() == "labels";
      if (!plain || labels || !pathTo(*st_.root, m.node, paths[i])) return false;
    }
    bool id = false;
    for (size_t i = 0; i < taken.size(); ++i) {
      const MetadataField& m = *taken[i];
      st_.suppressedFields.emplace_back(m.field->full_name());
      if (m.flag == nullptr) continue;
      id = id || m.flag->flag->name == "id";
      auto drop = [&](std::vector<ProtoFlag*>& list) { list.erase(std::find(list.begin(), list.end(), m.flag)); };
      drop(m.node->leaves);
      for (MessageNode* n : paths[i]) drop(n->flags);
      st_.protoFlags.erase(std::find_if(st_.protoFlags.begin(), st_.protoFlags.end(),
                                        [&](const std::unique_ptr<ProtoFlag>& pf) { return pf.get() == m.flag; }));
    }
    if (id) {
      st_.hasIDFlag = std::any_of(st_.protoFlags.begin(), st_.protoFlags.end(),
                                  [](const std::unique_ptr<ProtoFlag>& pf) { return pf->flag->name == "id"; });
    }
    return true;
  }

  // The nodes from `from` down to target through message fields only.
  static bool pathTo(MessageNode& from, const MessageNode* target, std::vector<MessageNode*>& path) {
    path.push_back(&from);
    if (&from == target) return true;
    for (const auto& child : from.children) {
      if (pathTo(*child, target, path)) return true;
    }
    path.pop_back();
    return false;
  }

  static bool inResourceMetadata(const MessageNode& node) {
    return node.field != nullptr && node.field->name() == "metadata" && node.field->message_type() != nullptr &&
           IsResourceMetadata(*node.field->message_type());
  }

  std::string childPrefix(const MessageNode& node, const FD& f) const {
    if (f.name() == "spec") return node.flagPrefix;
    if (f.name() == "metadata" && IsResourceMetadata(*f.message_type())) return node.flagPrefix;
    return joinName(node.flagPrefix, KebabCase(f.name()));
  }

  // The message that node.message holds.
  const pb::Descriptor& typeOf(const MessageNode& node) const {
    return node.field != nullptr ? *node.field->message_type() : *st_.method->input_type();
  }

  // The message of field f of parent, made in it.
  // Made from the schema's own default instance, as the reflection's
  // MutableMessage would make it from the generated factory's.
  pb::Message* mutableChild(pb::Message* parent, const FD& f) const {
    const pb::Message* proto = schemadocs::GeneratedPrototype(*f.message_type());
    if (proto == nullptr) return parent->GetReflection()->MutableMessage(parent, &f);
    pb::Message* child = proto->New(parent->GetArena());
    parent->GetReflection()->SetAllocatedMessage(parent, child, &f);
    return child;
  }

  static const pb::Message& prototypeOf(const pb::Descriptor& type) {
    const pb::Message* proto = schemadocs::GeneratedPrototype(type);
    return proto != nullptr ? *proto : *pb::MessageFactory::generated_factory()->GetPrototype(&type);
  }

  // The flags of node's message and below, listed on node.flags in their
  // order. A name given twice among a message's own leaves is a fault of
  // the schema's table; each flag is listed once per message above it, not
  // copied into a flag set there.
  void buildNode(MessageNode& node, int depth, bool pathRequired, bool inMulti) {
    const pb::Descriptor& type = typeOf(node);
    // Own leaf fields, declaration order.
    for (int i = 0; i < type.field_count(); ++i) {
      const FD& f = *type.field(i);
      if (!selected(f) || f.real_containing_oneof() != nullptr || nestedMessage(f) || givesNoFlag(f)) continue;
      if (f.cpp_type() == FD::CPPTYPE_MESSAGE && f.is_repeated() && !f.is_map()) continue;
      bool required = !inMulti && pathRequired && IsValidationRequired(f);
      if (depth == 1 && st_.mode == MethodMode::kCreate && f.name() == "name" && IsResourceMetadata(type) &&
          !unnamedResource()) {
        required = true;
      }
      ProtoFlag* pf = leaf(node, true, node.message, f, KebabCase(f.name()), required);
      if (!pf) continue;
      node.leaves.push_back(pf);
      node.flags.push_back(pf);
      if (st_.mode == MethodMode::kUpdate && f.name() == "labels" && IsResourceMetadata(type) && depth == 1) {
        addLabelFlags(node, *pf);
      }
    }
    // Singular and repeated message fields, by field name.
    std::vector<const FD*> nested;
    for (int i = 0; i < type.field_count(); ++i) {
      const FD& f = *type.field(i);
      if (!selected(f) || f.real_containing_oneof() != nullptr) continue;
      if (nestedMessage(f) || (f.cpp_type() == FD::CPPTYPE_MESSAGE && f.is_repeated() && !f.is_map())) {
        nested.push_back(&f);
      }
    }
    std::sort(nested.begin(), nested.end(), [](const FD* a, const FD* b) { return a->name() < b->name(); });
    for (const FD* f : nested) {
      if (f->is_repeated()) {
        bool required = !inMulti && pathRequired && IsValidationRequired(*f);
        ProtoFlag* pf = leaf(node, false, node.message, *f, KebabCase(f->name()), required);
        if (!pf) continue;
        node.lists.push_back(pf);
        node.flags.push_back(pf);
        continue;
      }
      bool childRequired = depth == 0 ? pathRequired : pathRequired && IsValidationRequired(*f);
      auto child = std::make_unique<MessageNode>();
      child->field = f;
      child->message = mutableChild(node.message, *f);
      child->path = joinPath(node.path, f->name());
      child->flagPrefix = childPrefix(node, *f);
      child->deprecatedBy = deprecationOf(*f, node.deprecatedBy);
      child->secret = node.secret || redact::IsSecretField(*f);
      child->required = st_.mode != MethodMode::kUpdate && !inMulti && IsValidationRequired(*f) &&
                        (depth == 0 || pathRequired);
      if (hasPresenceSwitch(*f)) {
        // Defined first, so it leads the message's flags. Kept or dropped
        // by the preparation, never by an apply of its own.
        child->presence = leaf(node, false, node.message, *f, KebabCase(f->name()), false);
        if (child->presence) {
          child->presence->apply = nullptr;
          child->leaves.push_back(child->presence);
          child->flags.push_back(child->presence);
        }
      }
      if (recursesInto(*f)) buildNode(*child, depth + 1, childRequired, inMulti);
      node.flags.insert(node.flags.end(), child->flags.begin(), child->flags.end());
      node.children.push_back(std::move(child));
    }
    // Oneofs, declaration order.
    for (int i = 0; i < type.oneof_decl_count(); ++i) {
      const pb::OneofDescriptor& o = *type.oneof_decl(i);
      if (o.is_synthetic()) continue;
      bool oneofRequired = IsValidationRequired(o);
      std::vector<const FD*> members;
      for (int j = 0; j < o.field_count(); ++j) {
        if (selected(*o.field(j))) members.push_back(o.field(j));
      }
      if (members.empty()) continue;
      if (o.field_count() == 1) {
        singleMember(node, *members.front(), depth, pathRequired && oneofRequired, inMulti);
        continue;
      }
      multiOneof(node, o, members, depth, pathRequired, oneofRequired);
    }
  }

  void singleMember(MessageNode& node, const FD& f, int depth, bool required, bool inMulti) {
    if (recursesInto(f)) {
      auto child = std::make_unique<MessageNode>();
      child->field = &f;
      child->message = mutableChild(node.message, f);
      child->path = joinPath(node.path, f.name());
      child->flagPrefix = childPrefix(node, f);
      child->deprecatedBy = deprecationOf(f, node.deprecatedBy);
      child->secret = node.secret || redact::IsSecretField(f);
      child->required = st_.mode != MethodMode::kUpdate && !inMulti && required;
      buildNode(*child, depth + 1, depth == 0 ? true : required, inMulti);
      node.flags.insert(node.flags.end(), child->flags.begin(), child->flags.end());
      node.singleMessages.push_back(std::move(child));
      return;
    }
    const bool presence = f.cpp_type() == FD::CPPTYPE_MESSAGE && !isTimestamp(*f.message_type()) &&
                          !isDuration(*f.message_type());
    ProtoFlag* pf = leaf(node, false, node.message, f, KebabCase(f.name()), !inMulti && required && !presence);
    if (!pf) return;
    if (presence) pf->oneofRequired = !inMulti && required && st_.mode != MethodMode::kUpdate;
    node.singleMembers.push_back(pf);
    node.flags.push_back(pf);
  }

  void multiOneof(MessageNode& node, const pb::OneofDescriptor& o, const std::vector<const FD*>& members, int depth,
                  bool pathRequired, bool oneofRequired) {
    OneofNode on;
    on.oneof = &o;
    on.required = st_.mode != MethodMode::kUpdate && oneofRequired && pathRequired;
    const pb::Message* proto = node.message;
    for (const FD* m : members) {
      if (givesNoFlag(*m)) continue;
      auto b = std::make_unique<BranchNode>();
      b->member = m;
      b->wrapper.reset(proto->New());
      b->flagPrefix = joinName(node.flagPrefix, KebabCase(m->name()));
      if (recursesInto(*m)) {
        auto child = std::make_unique<MessageNode>();
        child->field = m;
        child->message = mutableChild(b->wrapper.get(), *m);
        child->path = joinPath(node.path, m->name());
        child->flagPrefix = b->flagPrefix;
        child->deprecatedBy = deprecationOf(*m, node.deprecatedBy);
        child->secret = node.secret || redact::IsSecretField(*m);
        if (IsMeaningfulEmptyValue(*m)) {
          // A member whose empty value means something: a yes/no switch,
          // first among the member's flags, selects it with no field given;
          // given false it drops the member. The run decides, not an apply.
          child->presence = leaf(node, false, b->wrapper.get(), *m, KebabCase(m->name()), false);
          if (child->presence) {
            child->presence->apply = nullptr;
            child->leaves.push_back(child->presence);
            child->flags.push_back(child->presence);
          }
        }
        buildNode(*child, depth + 1, false, true);
        b->flags = child->flags;
        b->message = std::move(child);
      } else {
        b->leaf = leaf(node, false, b->wrapper.get(), *m, KebabCase(m->name()), false);
        if (b->leaf) b->flags.push_back(b->leaf);
      }
      if (b->flags.empty()) continue;
      node.flags.insert(node.flags.end(), b->flags.begin(), b->flags.end());
      on.branches.push_back(std::move(b));
    }
    if (on.branches.empty()) return;
    // Each flag of a branch names the other branches' flags: each branch's
    // names are made once and listed by every flag of the other branches.
    std::vector<std::vector<command::Flag*>> unique;
    std::vector<const std::vector<std::string>*> names;
    for (const auto& b : on.branches) {
      unique.push_back(firstOfEachName(b->flags));
      std::vector<std::string>& group = exclusionNames_.emplace_back();
      if (unique.back().size() <= 3) {
        for (const command::Flag* f : unique.back()) group.push_back(f->name);
      } else {
        group.push_back(b->flagPrefix + "-... flags group");
      }
      names.push_back(&group);
    }
    for (size_t i = 0; i < on.branches.size(); ++i) {
      for (command::Flag* f : unique[i]) {
        auto& groups = exclusions_[f];
        for (size_t j = 0; j < on.branches.size(); ++j) {
          if (j != i) groups.push_back(names[j]);
        }
      }
    }
    node.oneofs.push_back(std::move(on));
  }

  bool unnamedResource() const { return inschema::ResourceUnnamed(*st_.method->service()); }

  // Stops on a second own leaf of node with this name.
  static void checkOwnName(const MessageNode& node, const std::string& name) {
    for (const ProtoFlag* pf : node.leaves) {
      if (pf->flag->name == name) Fatal("flag set flag redefined: " + name);
    }
  }

  // One flag for field f of owner; own: one of node's own leaves, whose
  // names must differ.
  ProtoFlag* leaf(MessageNode& node, bool own, pb::Message* owner, const FD& f, const std::string& part,
                  bool required) {
    std::string name = joinName(node.flagPrefix, part);
    const bool metadata = inResourceMetadata(node);
    MetadataField* noted = nullptr;
    const bool suppressed = suppressed_.count(name) != 0;
    if (!ownedKnown_ && !suppressed) {
      if (metadata) {
        noted = &metadataFields_.emplace_back(MetadataField{name, &f, &node, nullptr});
      } else {
        ownedList_.push_back(name);
      }
    }
    if (suppressed || (metadata && ownedKnown_ && owned_.count(name))) {
      st_.suppressedFields.emplace_back(f.full_name());
      return nullptr;
    }
    if (own) checkOwnName(node, name);
    auto pf = std::make_unique<ProtoFlag>();
    pf->field = &f;
    pf->owner = owner;
    pf->path = joinPath(node.path, f.name());
    pf->required = required && st_.mode != MethodMode::kUpdate;
    std::string usage = Comment(f.full_name());
    bool jsonList = false;

    if (f.is_map()) {
      const FD* key = f.message_type()->map_key();
      const FD* value = f.message_type()->map_value();
      if (key->type() != FD::TYPE_STRING || value->type() != FD::TYPE_STRING) return nullptr;
      auto values = std::make_shared<std::map<std::string, std::string>>();
      pf->flag = define(std::make_shared<flags::StringToStringFlag>(values.get()), name, std::move(usage));
      pf->apply = [values, owner, fp = &f]() -> Error {
        const pb::Reflection* rr = owner->GetReflection();
        rr->ClearField(owner, fp);
        for (const auto& [k, v] : *values) {
          pb::Message* e = rr->AddMessage(owner, fp);
          e->GetReflection()->SetString(e, fp->message_type()->map_key(), k);
          e->GetReflection()->SetString(e, fp->message_type()->map_value(), v);
        }
        return nullptr;
      };
    } else if (f.cpp_type() == FD::CPPTYPE_ENUM) {
      std::vector<flags::EnumValue> values;
      const pb::EnumDescriptor* e = f.enum_type();
      values.reserve(static_cast<size_t>(e->value_count()));
      for (int i = 0; i < e->value_count(); ++i) {
        if (pf->required && e->value(i)->number() == 0) continue;
        values.push_back({e->value(i)->number(), lower(e->value(i)->name()), ""});
      }
      if (f.is_repeated()) {
        auto v = std::make_shared<flags::SliceEnumFlag>(values);
        pf->flag = define(v, name, std::move(usage));
        pf->apply = [v, owner, fp = &f]() -> Error {
          owner->GetReflection()->ClearField(owner, fp);
          for (int32_t n : v->Numbers()) owner->GetReflection()->AddEnumValue(owner, fp, n);
          return nullptr;
        };
      } else {
        auto v = std::make_shared<flags::EnumFlag>(values);
        pf->flag = define(v, name, std::move(usage));
        pf->enumValue = v;
        pf->apply = [v, owner, fp = &f]() -> Error {
          owner->GetReflection()->SetEnumValue(owner, fp, v->Number());
          return nullptr;
        };
      }
    } else if (f.cpp_type() == FD::CPPTYPE_MESSAGE && f.is_repeated()) {
      auto v = std::make_shared<JSONListValue>();
      pf->flag = define(v, name, std::move(usage));
      jsonList = true;
      pf->apply = [v, owner, fp = &f, name]() -> Error {
        // An empty list leaves the field to the reset mask.
        if (v->Value().empty() || v->Value() == "[]") return nullptr;
        std::unique_ptr<pb::Message> fresh(owner->New());
        TARVIX_RETURN_IF_ERROR(inputdecode::UnmarshalJSONFlag(fresh.get(), fp->name(), name, v->Value()));
        owner->GetReflection()->ClearField(owner, fp);
        owner->GetReflection()->SwapFields(fresh.get(), owner, {fp});
        return nullptr;
      };
    } else if (f.cpp_type() == FD::CPPTYPE_MESSAGE && isTimestamp(*f.message_type())) {
      auto v = std::make_shared<flags::TimestampFlag>();
      pf->flag = define(v, name, std::move(usage));
      pf->apply = [v, owner, fp = &f]() -> Error {
        if (v->Value()) owner->GetReflection()->MutableMessage(owner, fp)->CopyFrom(*v->Value());
        return nullptr;
      };
    } else if (f.cpp_type() == FD::CPPTYPE_MESSAGE && isDuration(*f.message_type())) {
      auto v = std::make_shared<flags::DurationFlag>();
      pf->flag = define(v, name, std::move(usage));
      pf->apply = [v, owner, fp = &f]() -> Error {
        if (v->Value()) owner->GetReflection()->MutableMessage(owner, fp)->CopyFrom(*v->Value());
        return nullptr;
      };
    } else if (f.cpp_type() == FD::CPPTYPE_MESSAGE) {
      // A message with no fields: a switch that keeps or drops it. The
      // value holds its own storage: a presence switch drops apply, while
      // the flag goes on being set and read.
      auto on = command::NewOwnedBoolValue();
      pf->flag = define(on, name, std::move(usage));
      pf->apply = [on, owner, fp = &f]() -> Error {
        if (on->String() == "true") {
          owner->GetReflection()->MutableMessage(owner, fp);
        } else {
          owner->GetReflection()->ClearField(owner, fp);
        }
        return nullptr;
      };
    } else if (IsBindableField(f)) {
      pf->flag = define(NewFieldValue(owner, &f), name, std::move(usage));
      if (f.cpp_type() == FD::CPPTYPE_BOOL && !f.is_repeated()) pf->flag->noOptDefVal = "true";
    } else {
      return nullptr;
    }
    pf->flag->annotations[flags::kAnnotationFieldMask] = {pf->path};
    // A JSON list holds a secret where its elements carry one, as the log
    // of the request hides it there.
    if (node.secret || redact::IsSecretField(f) || (jsonList && redact::HoldsSecretField(*f.message_type()))) {
      pf->flag->sensitive = command::Sensitive::kValue;
    }
    if (pf->required) pf->flag->annotations[flags::kAnnotationRequiredFlag] = {"true"};
    if (jsonList) pf->flag->annotations[flags::kAnnotationJSONList] = {"true"};
    pf->deprecatedBy = deprecationOf(f, node.deprecatedBy);
    std::string deprecation = pf->deprecatedBy ? DeprecationDetailsJSON(*pf->deprecatedBy) : std::string();
    if (!deprecation.empty()) pf->flag->annotations[kDeprecationDetailsAnnotation] = {EscapeJSONForAnnotation(deprecation)};
    if (hidden_.count(name)) pf->flag->hidden = true;
    if (name == "id") st_.hasIDFlag = true;
    ProtoFlag* raw = pf.get();
    st_.protoFlags.push_back(std::move(pf));
    if (noted != nullptr) noted->flag = raw;
    return raw;
  }

  static command::FlagPtr define(std::shared_ptr<command::FlagValue> value, std::string name, std::string usage) {
    return command::NewFlag(std::move(value), std::move(name), std::string(), std::move(usage));
  }

  // The first flag of each name, in order.
  static std::vector<command::Flag*> firstOfEachName(const std::vector<ProtoFlag*>& flags) {
    std::vector<command::Flag*> out;
    for (const ProtoFlag* pf : flags) {
      const std::string& name = pf->flag->name;
      bool seen = std::any_of(out.begin(), out.end(), [&](const command::Flag* f) { return f->name == name; });
      if (!seen) out.push_back(pf->flag.get());
    }
    return out;
  }

  // --labels-add and --labels-remove, right after --labels among node's
  // own leaves, when the service can read the labels they start from.
  void addLabelFlags(MessageNode& node, const ProtoFlag& labels) {
    if (!opending::DescribeService(*st_.method->service()).get) return;
    command::FlagSet defined;
    updaterun::AddLabelFlags(defined, &st_.labels, Comment(labels.field->full_name()));
    for (const char* name : {updaterun::kLabelsAddFlag, updaterun::kLabelsRemoveFlag}) {
      auto pf = std::make_unique<ProtoFlag>();
      pf->path = labels.path;
      pf->flag = defined.Lookup(name);
      checkOwnName(node, pf->flag->name);
      pf->flag->annotations[flags::kAnnotationFieldMask] = {labels.path};
      node.leaves.push_back(pf.get());
      node.flags.push_back(pf.get());
      st_.protoFlags.push_back(std::move(pf));
    }
  }

  CommandState& st_;
  std::set<std::string> suppressed_, hidden_;
  // Flag names taken by fields outside the resource metadata (see
  // dropTakenMetadataFlags) as the first pass lists them, the metadata's
  // fields of that pass (stable storage), and the set a second pass reads.
  std::vector<std::string> ownedList_;
  std::list<MetadataField> metadataFields_;
  std::set<std::string> owned_;
  bool ownedKnown_ = false;
  // The names that the flags of each oneof branch are shown exclusive with
  // (stable storage), and for each flag the groups it lists.
  std::list<std::vector<std::string>> exclusionNames_;
  std::map<command::Flag*, std::vector<const std::vector<std::string>*>> exclusions_;
};

// --- run-time preparation ---

class Preparer {
 public:
  Preparer(CommandState& st, std::vector<std::string>& notices) : st_(st), notices_(notices) {}

  // Depth first: oneof groups, then message fields (by name), then the
  // remaining fields, each in schema order.
  Error Node(MessageNode& node) {
    for (auto& on : node.oneofs) {
      BranchNode* chosen = nullptr;
      for (auto& b : on.branches) {
        if (!anyChanged(b->flags)) continue;
        if (chosen) return clierrors::NewBadInputError(errors::New("only one field from oneOf can be set"));
        chosen = b.get();
      }
      if (!chosen) continue;
      // The member's switch given false drops the member, whatever else of
      // it was given; the reset mask clears it from an input document.
      if (chosen->message && chosen->message->presence && chosen->message->presence->flag->changed &&
          chosen->message->presence->flag->value->String() != "true") {
        continue;
      }
      if (chosen->message) TARVIX_RETURN_IF_ERROR(Node(*chosen->message));
      if (chosen->leaf) TARVIX_RETURN_IF_ERROR(apply(chosen->leaf));
      // The member is copied, not moved: the branch's flags read their
      // values back from the wrapper (the reset mask compares them with
      // their defaults after this preparation).
      const pb::Reflection* r = chosen->wrapper->GetReflection();
      if (r->HasField(*chosen->wrapper, chosen->member)) {
        std::unique_ptr<pb::Message> copy(chosen->wrapper->New());
        copy->CopyFrom(*chosen->wrapper);
        r->SwapFields(copy.get(), node.message, {chosen->member});
      }
    }
    for (auto& child : node.singleMessages) TARVIX_RETURN_IF_ERROR(Child(node, *child));
    for (ProtoFlag* pf : node.singleMembers) TARVIX_RETURN_IF_ERROR(apply(pf));
    size_t c = 0, l = 0;
    while (c < node.children.size() || l < node.lists.size()) {
      bool takeChild = l >= node.lists.size() ||
                       (c < node.children.size() && node.children[c]->field->name() < node.lists[l]->field->name());
      if (takeChild) {
        TARVIX_RETURN_IF_ERROR(Child(node, *node.children[c++]));
      } else {
        TARVIX_RETURN_IF_ERROR(apply(node.lists[l++]));
      }
    }
    for (ProtoFlag* pf : node.leaves) TARVIX_RETURN_IF_ERROR(apply(pf));
    return nullptr;
  }

 private:
  Error Child(MessageNode& parent, MessageNode& child) {
    TARVIX_RETURN_IF_ERROR(Node(child));
    bool keep = anyChanged(child.flags);
    // A presence switch given false drops the message with all its values.
    if (child.presence && child.presence->flag->changed && child.presence->flag->value->String() != "true") {
      keep = false;
    }
    if (!keep) {
      child.dropped.reset(parent.message->GetReflection()->ReleaseMessage(parent.message, child.field));
    }
    return nullptr;
  }

  static bool anyChanged(const std::vector<ProtoFlag*>& flags) {
    return std::any_of(flags.begin(), flags.end(), [](const ProtoFlag* pf) { return pf->flag->changed; });
  }

  Error apply(ProtoFlag* pf) {
    if (!pf->flag->changed) return nullptr;
    std::string details;
    if (auto it = pf->flag->annotations.find(kDeprecationDetailsAnnotation); it != pf->flag->annotations.end() &&
                                                                           !it->second.empty()) {
      details = it->second.front();
    }
    if (!details.empty()) {
      notices_.push_back("--" + pf->flag->name + " flag is deprecated" + cli::DeprecationInfoSuffix(details));
    }
    if (pf->enumValue) {
      std::string msg = static_cast<flags::EnumFlag&>(*pf->enumValue).DeprecationMessage();
      if (!msg.empty()) notices_.push_back(msg);
    }
    if (pf->apply) return pf->apply();
    return nullptr;
  }

  CommandState& st_;
  std::vector<std::string>& notices_;
};

}  // namespace

void BuildProtoFlags(CommandState& state) {
  Builder b(state);
  b.Build();
}

Error PrepareFlagsRequest(CommandState& state, std::vector<std::string>& notices) {
  if (!state.root) return nullptr;
  Preparer p(state, notices);
  return p.Node(*state.root);
}

}  // namespace tarvix::engine
