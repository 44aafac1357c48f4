#include "sdk/config/config.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/text/quote.h"
#include "base/yaml/document.h"
#include "base/yaml/emit.h"
#include "base/yaml/mapping_edit.h"
#include "base/yaml/node_writer.h"
#include "base/yaml/plain_scalar.h"

namespace tarvix::config {

namespace {

using yamldoc::Node;

Error modelError(const Node& node, const std::string& what) { return yamldoc::FaultAt(node.Mark(), what); }

// Whether a node holds a setting's text: binary data (!!binary) does not.
bool holdsText(const Node& node) {
  return node.IsNull() || (node.IsScalar() && yamldoc::TagOf(node.Tag()) != yamldoc::YAMLTag::kBinary);
}

// A setting's text; the refusal names the setting by key.
Error notText(const Node& node, std::string_view key) {
  return modelError(node, fmt::format("{}: expected a text value", key));
}

// The fields a profile's keys name: all but the name ("-"), with their
// keys' lengths known, which every key of a file is compared with.
struct Setting {
  std::string_view key;
  const ProfileField* field;
};
const std::vector<Setting>& settings() {
  static const std::vector<Setting> all = [] {
    std::vector<Setting> out;
    for (const ProfileField& field : ProfileFields()) {
      if (std::string_view(field.key) != "-") out.push_back({field.key, &field});
    }
    return out;
  }();
  return all;
}

// The field a profile's key names; none for a key the model does not know
// (and for "-", which stands for the name).
const ProfileField* fieldOf(std::string_view key) {
  for (const Setting& setting : settings()) {
    if (key == setting.key) return setting.field;
  }
  return nullptr;
}

// Sets the fields of profile that node gives (the others stay as they are).
Error readProfile(const std::string& name, const Node& node, Profile& profile) {
  // An entry without a mapping behind it reads as a profile with no settings.
  if (node.IsNull()) return Error();
  if (!node.IsMapping()) return modelError(node, fmt::format("profiles: {}: expected a mapping", text::Quote(name)));
  // The settings a merge key brings ("<<: *base") are the profile's as much
  // as its own.
  std::vector<Node::Member> merged;
  auto entries = yamldoc::EntriesOf(node, merged);
  if (!entries.ok()) return entries.error();
  for (const auto& entry : **entries) {
    const ProfileField* known = entry.first.IsScalar() ? fieldOf(entry.first.Text()) : nullptr;
    if (known == nullptr) continue;
    if (!holdsText(entry.second)) {
      return notText(entry.second, fmt::format("profiles: {}: {}", text::Quote(name), known->key));
    }
    if (!entry.second.IsNull()) profile.*known->member = entry.second.Text();
  }
  return Error();
}

Result<std::shared_ptr<Profile>> parseProfile(const std::string& name, const Node& node) {
  auto profile = std::make_shared<Profile>();
  profile->Name = name;
  TARVIX_RETURN_IF_ERROR(readProfile(name, node, *profile));
  return profile;
}

Error parseDocument(const Node& root, Config& cfg) {
  if (root.IsNull()) return Error();
  if (!root.IsMapping()) return modelError(root, "expected a mapping at the top level");
  std::vector<Node::Member> merged;
  auto entries = yamldoc::EntriesOf(root, merged);
  if (!entries.ok()) return entries.error();
  for (const auto& entry : **entries) {
    const std::string key = entry.first.IsScalar() ? entry.first.Text() : std::string();
    if (key == "default") {
      if (!holdsText(entry.second)) return notText(entry.second, "default");
      cfg.Default = entry.second.IsNull() ? std::string() : entry.second.Text();
    } else if (key == "profiles") {
      const Node& profiles = entry.second;
      if (profiles.IsNull()) continue;
      if (!profiles.IsMapping()) return modelError(profiles, "profiles: expected a mapping");
      std::vector<Node::Member> mergedProfiles;
      auto named = yamldoc::EntriesOf(profiles, mergedProfiles);
      if (!named.ok()) return named.error();
      for (const auto& p : **named) {
        if (!p.first.IsScalar()) return modelError(p.first, "profiles: expected a profile name");
        auto profile = parseProfile(p.first.Text(), p.second);
        if (!profile.ok()) return profile.error();
        cfg.Profiles[p.first.Text()] = *profile;
      }
    }
  }
  return Error();
}

}  // namespace

Result<std::shared_ptr<Profile>> Config::GetProfile(const std::string& name) const {
  auto it = Profiles.find(name);
  if (it == Profiles.end()) {
    return NewGetProfileError(errors::New("unknown profile " + text::Quote(name)), Profiles);
  }
  return it->second;
}

Result<std::shared_ptr<Profile>> Config::GetDefaultProfile() const {
  if (Default.empty()) {
    if (Profiles.empty()) {
      return configerror::NewError(NewGetProfileError(errors::New("no profile configured"), Profiles));
    }
    if (Profiles.size() == 1) return Profiles.begin()->second;
    return configerror::NewError(
        NewGetProfileError(errors::New("malformed configuration: default profile is empty"), Profiles));
  }
  auto profile = GetProfile(Default);
  if (!profile.ok()) return configerror::NewError(profile.error());
  return profile;
}

bool Config::HasProfile(const std::string& name) const { return Profiles.contains(name); }

std::vector<std::string> Config::ProfileNames() const {
  std::vector<std::string> names;
  names.reserve(Profiles.size());
  for (const auto& [name, _] : Profiles) names.push_back(name);
  return names;
}

Error NewGetProfileError(const Error& cause, const ProfilesConfig& profiles) {
  std::vector<std::string> names;
  for (const auto& [name, _] : profiles) names.push_back(name);
  return NewGetProfileError(cause, std::move(names));
}

Error UnmarshalConfig(const std::string& data, Config& cfg) {
  auto root = yamldoc::LoadDocument(data, yamldoc::kProfilesFileLimits);
  if (!root.ok()) return root.error();
  // Which of two values of a key counts would be a guess, and a save
  // would keep only the one this reader took.
  TARVIX_RETURN_IF_ERROR(yamldoc::CheckUniqueKeys(*root));
  TARVIX_RETURN_IF_ERROR(parseDocument(*root, cfg));
  cfg.Document = std::make_shared<const Node>(*root);
  return Error();
}

namespace {

constexpr int kIndent = 4;

// Where a member stands in the written order of a mapping whose settings
// are keys: merge keys first, then the settings, in the order of keys, then
// the keys the model does not know.
ptrdiff_t rankIn(const std::vector<std::string_view>& keys, const Node& key) {
  if (yamldoc::IsMergeKey(key)) return -1;
  if (!key.IsScalar()) return std::ssize(keys);
  return std::find(keys.begin(), keys.end(), key.Text()) - keys.begin();
}

// Where a new member goes among the members of its mapping: after those
// that come before it in the written order.
yamldoc::MappingEdit::Order orderOf(const std::vector<std::string_view>& keys) {
  return [&keys](const Node& key, std::string_view name) {
    return rankIn(keys, key) <= std::find(keys.begin(), keys.end(), name) - keys.begin();
  };
}

const std::vector<std::string_view>& fieldKeys() {
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> out;
    for (const ProfileField& field : ProfileFields()) {
      if (std::string_view(field.key) != "-") out.push_back(field.key);
    }
    return out;
  }();
  return keys;
}

const std::vector<std::string_view>& topKeys() {
  static const std::vector<std::string_view> keys = {"default", "profiles"};
  return keys;
}

// Profiles by name, after the merge keys.
bool nameBefore(const Node& key, std::string_view name) {
  return yamldoc::IsMergeKey(key) || (key.IsScalar() && std::string_view(key.Text()) <= name);
}

// Whether map gives key itself, and not through a merge key.
bool ownsKey(const Node& map, std::string_view key) {
  for (const auto& [k, v] : map.Members()) {
    if (!yamldoc::IsMergeKey(k) && k.IsScalar() && k.Text() == key) return true;
  }
  return false;
}

Result<std::vector<Node::Member>> entriesOf(const Node* node) {
  if (node == nullptr || !node->IsMapping()) return std::vector<Node::Member>();
  return yamldoc::MergedEntries(*node);
}

// The document cfg.Document stands for, with what cfg changed in it.
class DocumentEdit {
 public:
  explicit DocumentEdit(const Config& cfg) : cfg_(cfg), root_(cfg.Document ? *cfg.Document : Node()) {
    for (const Node& node : yamldoc::SharedNodes(root_)) shared_.Add(node);
  }

  Result<Node> Run() {
    yamldoc::MappingEdit top(root_, false, orderOf(topKeys()));
    auto entries = entriesOf(&root_);
    if (!entries.ok()) return entries.error();
    const Node* readDefault = yamldoc::FindMember(*entries, "default");
    const std::string wasDefault = readDefault != nullptr && readDefault->IsScalar() ? readDefault->Text() : "";
    if (cfg_.Default != wasDefault) {
      if (cfg_.Default.empty()) {
        TARVIX_RETURN_IF_ERROR(top.Remove("default"));
      } else {
        top.Set("default", Node::String(cfg_.Default));
      }
    }
    const Node* read = yamldoc::FindMember(*entries, "profiles");
    const Node profiles = read != nullptr ? *read : Node();
    yamldoc::MappingEdit edit(profiles, read != nullptr && (!ownsKey(root_, "profiles") || isShared(profiles)),
                              nameBefore);
    TARVIX_RETURN_IF_ERROR(editProfiles(profiles, edit));
    if (edit.Changed()) top.Set("profiles", edit.Result());
    return top.Result();
  }

 private:
  bool isShared(const Node& node) const { return shared_.Find(node).has_value(); }

  Error editProfiles(const Node& profiles, yamldoc::MappingEdit& edit) {
    auto named = entriesOf(&profiles);
    if (!named.ok()) return named.error();
    std::unordered_map<std::string_view, const Node*> read;
    for (const auto& [key, node] : *named) {
      if (!key.IsScalar()) continue;
      read.emplace(key.Text(), &node);
      if (!cfg_.Profiles.contains(key.Text())) TARVIX_RETURN_IF_ERROR(edit.Remove(key.Text()));
    }
    std::unordered_set<std::string_view> own;
    for (const auto& [key, node] : profiles.Members()) {
      if (key.IsScalar() && !yamldoc::IsMergeKey(key)) own.insert(key.Text());
    }
    const Profile empty;
    // The profile as the file gives it, read into one record for all.
    Profile was;
    std::vector<const ProfileField*> changed;
    for (const auto& [name, profile] : cfg_.Profiles) {
      const Profile& now = profile != nullptr ? *profile : empty;
      const auto at = read.find(name);
      const Node* node = at != read.end() ? at->second : nullptr;
      for (const Setting& setting : settings()) (was.*setting.field->member).clear();
      if (node != nullptr) TARVIX_RETURN_IF_ERROR(readProfile(name, *node, was));
      changed.clear();
      for (const Setting& setting : settings()) {
        if (now.*setting.field->member != was.*setting.field->member) changed.push_back(setting.field);
      }
      if (node != nullptr && changed.empty()) continue;
      const bool shared = node != nullptr && (!own.contains(name) || isShared(*node));
      yamldoc::MappingEdit fields(node != nullptr ? *node : Node(), shared, orderOf(fieldKeys()));
      for (const ProfileField* field : changed) {
        const std::string& value = now.*field->member;
        if (value.empty()) {
          TARVIX_RETURN_IF_ERROR(fields.Remove(field->key));
        } else {
          fields.Set(field->key, Node::String(value));
        }
      }
      edit.Set(name, fields.Result());
    }
    return nullptr;
  }

  const Config& cfg_;
  const Node root_;
  yamldoc::NodeSet shared_;
};

// The document in the order a save writes it: at the top, the merge keys,
// "default", "profiles", then the keys the model does not know; the
// profiles by name; in each profile the merge keys, the settings in the
// order of ProfileFields(), then the keys the model does not know. Every
// node read as a profile is written so, wherever it stands, and so is
// every use of it. An empty setting is left out, "default" too, where no
// reading can tell: in a mapping that nothing else uses and that no merge
// key brings the key to, the model reads it as unset either way.
class WrittenOrder {
 public:
  explicit WrittenOrder(const Node& root) : root_(root) {}

  Result<Node> Run() {
    if (!root_.IsMapping()) return root_;
    roles_.emplace(root_.Identity(), Role::kTop);
    std::vector<Node::Member> merged;
    auto top = yamldoc::EntriesOf(root_, merged);
    if (!top.ok()) return top.error();
    const Node* profiles = yamldoc::FindMember(**top, "profiles");
    if (profiles != nullptr && profiles->IsMapping()) {
      roles_.emplace(profiles->Identity(), Role::kProfiles);
      std::vector<Node::Member> mergedProfiles;
      auto named = yamldoc::EntriesOf(*profiles, mergedProfiles);
      if (!named.ok()) return named.error();
      for (const auto& [name, profile] : **named) {
        if (profile.IsMapping()) roles_.emplace(profile.Identity(), Role::kProfile);
      }
    }
    return yamldoc::RebuildMappings(root_, [this](const Node& map, const std::vector<Node::Member>& members) {
      return ordered(map, members);
    });
  }

 private:
  enum class Role { kTop, kProfiles, kProfile };

  // A member's place in the written order: by its rank, then, in the
  // profiles, by its name; members of one place in the file's order.
  struct Place {
    ptrdiff_t rank;
    std::string_view name;
    size_t member;
  };

  static Place placeOf(Role role, const Node& key, size_t member) {
    if (role != Role::kProfiles) return {rankIn(role == Role::kTop ? topKeys() : fieldKeys(), key), {}, member};
    if (yamldoc::IsMergeKey(key)) return {0, {}, member};
    return {1, key.Text(), member};
  }

  // The keys that stand for a setting: a profile's keys that the table
  // names, and "default".
  static bool isSetting(Role role, const Node& key) {
    if (!key.IsScalar() || yamldoc::IsMergeKey(key)) return false;
    if (role == Role::kProfile) return fieldOf(key.Text()) != nullptr;
    return role == Role::kTop && key.Text() == "default";
  }

  static bool isEmpty(const Node& value) { return value.IsNull() || (value.IsScalar() && value.Text().empty()); }

  // Adds node and the nodes below it to set, each once.
  static void addBelow(const Node& node, yamldoc::NodeSet& set) {
    if (set.Find(node)) return;
    set.Add(node);
    for (const Node& item : node.Items()) addBelow(item, set);
    for (const auto& [key, value] : node.Members()) {
      addBelow(key, set);
      addBelow(value, set);
    }
  }

  // Whether an own member of map under key that reads as empty may be left
  // out without any reading telling: map stands in one place only, not
  // below a node the document uses again either, and no merge key of it
  // brings key.
  bool mayLeaveOut(const Node& map, const std::vector<Node::Member>& members, std::string_view key) {
    // Few files have an empty setting: what the document uses again is
    // looked for at the first.
    if (!usedAgain_) {
      usedAgain_.emplace();
      for (const Node& node : yamldoc::SharedNodes(root_)) addBelow(node, *usedAgain_);
    }
    if (usedAgain_->Find(map)) return false;
    std::vector<Node::Member> merges;
    for (const auto& member : members) {
      if (yamldoc::IsMergeKey(member.first)) merges.push_back(member);
    }
    if (merges.empty()) return true;
    auto brought = yamldoc::MergedEntries(Node::Mapping(std::move(merges)));
    return brought.ok() && yamldoc::FindMember(*brought, key) == nullptr;
  }

  std::optional<std::vector<Node::Member>> ordered(const Node& map, const std::vector<Node::Member>& members) {
    const auto role = roles_.find(map.Identity());
    if (role == roles_.end()) return std::nullopt;
    std::vector<Place>& places = places_;
    places.clear();
    for (size_t i = 0; i < members.size(); ++i) {
      const auto& [key, value] = members[i];
      if (isSetting(role->second, key) && isEmpty(value) && mayLeaveOut(map, members, key.Text())) continue;
      places.push_back(placeOf(role->second, key, i));
    }
    const auto before = [](const Place& a, const Place& b) {
      return a.rank != b.rank ? a.rank < b.rank : a.name < b.name;
    };
    if (places.size() == members.size() && std::is_sorted(places.begin(), places.end(), before)) return std::nullopt;
    std::stable_sort(places.begin(), places.end(), before);
    std::vector<Node::Member> out;
    out.reserve(places.size());
    for (const Place& place : places) out.push_back(members[place.member]);
    return out;
  }

  const Node root_;
  // The nodes the document uses in more than one place, and those below
  // them.
  std::optional<yamldoc::NodeSet> usedAgain_;
  std::unordered_map<const void*, Role> roles_;
  // The places of the members of the mapping ordered last, kept for the
  // next.
  std::vector<Place> places_;
};

// One profile's non-empty fields in declaration order; "{}" when it has
// none.
void writeProfile(yamldoc::Writer& out, const Profile& profile) {
  std::vector<const ProfileField*> set;
  for (const ProfileField& field : ProfileFields()) {
    if (std::string_view(field.key) != "-" && !(profile.*field.member).empty()) set.push_back(&field);
  }
  out.BeginMapping(set.empty());
  for (const ProfileField* field : set) {
    out.String(field->key);
    out.String(profile.*field->member);
  }
  out.EndMapping();
}

}  // namespace

Result<std::string> MarshalConfig(const Config& cfg) {
  auto edited = DocumentEdit(cfg).Run();
  if (!edited.ok()) return edited.error();
  auto root = WrittenOrder(*edited).Run();
  if (!root.ok()) return root.error();
  return yamldoc::WriteDocument(*root, kIndent, kProfilesFileSizeLimit);
}

Result<std::string> MarshalProfile(const Profile& profile) {
  yamldoc::Writer out(yamldoc::Writer::Options{.indent = kIndent});
  writeProfile(out, profile);
  return out.Finish();
}

}  // namespace tarvix::config
