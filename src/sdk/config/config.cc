#include "sdk/config/config.h"

#include <fmt/format.h>

#include <algorithm>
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

// A setting's text; binary data (!!binary) is none.
Result<std::string> scalarText(const Node& node, const std::string& key) {
  if (node.IsNull()) return std::string();
  if (!node.IsScalar() || yamldoc::TagOf(node.Tag()) == yamldoc::YAMLTag::kBinary) {
    return modelError(node, fmt::format("{}: expected a text value", key));
  }
  return node.Text();
}

// The field a profile's key names; none for a key the model does not know
// (and for "-", which stands for the name).
const ProfileField* fieldOf(std::string_view key) {
  for (const ProfileField& field : ProfileFields()) {
    if (key == field.key && key != "-") return &field;
  }
  return nullptr;
}

Result<std::shared_ptr<Profile>> parseProfile(const std::string& name, const Node& node) {
  auto profile = std::make_shared<Profile>();
  profile->Name = name;
  // An entry without a mapping behind it reads as a profile with no settings.
  if (node.IsNull()) return profile;
  if (!node.IsMapping()) return modelError(node, fmt::format("profiles: {}: expected a mapping", text::Quote(name)));
  // The settings a merge key brings ("<<: *base") are the profile's as much
  // as its own.
  auto entries = yamldoc::MergedEntries(node);
  if (!entries.ok()) return entries.error();
  for (const auto& entry : *entries) {
    const ProfileField* known = entry.first.IsScalar() ? fieldOf(entry.first.Text()) : nullptr;
    if (known == nullptr) continue;
    auto value = scalarText(entry.second, fmt::format("profiles: {}: {}", text::Quote(name), known->key));
    if (!value.ok()) return value.error();
    (*profile).*known->member = *value;
  }
  return profile;
}

Error parseDocument(const Node& root, Config& cfg) {
  if (root.IsNull()) return Error();
  if (!root.IsMapping()) return modelError(root, "expected a mapping at the top level");
  auto entries = yamldoc::MergedEntries(root);
  if (!entries.ok()) return entries.error();
  for (const auto& entry : *entries) {
    const std::string key = entry.first.IsScalar() ? entry.first.Text() : std::string();
    if (key == "default") {
      auto value = scalarText(entry.second, "default");
      if (!value.ok()) return value.error();
      cfg.Default = *value;
    } else if (key == "profiles") {
      const Node& profiles = entry.second;
      if (profiles.IsNull()) continue;
      if (!profiles.IsMapping()) return modelError(profiles, "profiles: expected a mapping");
      auto named = yamldoc::MergedEntries(profiles);
      if (!named.ok()) return named.error();
      for (const auto& p : *named) {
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

// Where a new member goes among the members of its mapping: after those
// that come before it in the written order, so that a file in that order
// stays in it. Merge keys come first, then the keys in the order given,
// then the keys the model does not know, in the file's order.
yamldoc::MappingEdit::Order orderOf(const std::vector<std::string_view>& keys) {
  return [&keys](const Node& key, std::string_view name) {
    if (yamldoc::IsMergeKey(key)) return true;
    const auto rank = [&keys](std::string_view k) { return std::find(keys.begin(), keys.end(), k) - keys.begin(); };
    return (key.IsScalar() ? rank(key.Text()) : std::ssize(keys)) <= rank(name);
  };
}

const std::vector<std::string_view>& fieldKeys() {
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> out;
    for (const ProfileField& field : ProfileFields()) out.push_back(field.key);
    return out;
  }();
  return keys;
}

const std::vector<std::string_view>& topKeys() {
  static const std::vector<std::string_view> keys = {"default", "profiles"};
  return keys;
}

// Profiles by name.
bool nameBefore(const Node& key, std::string_view name) {
  return yamldoc::IsMergeKey(key) || (key.IsScalar() && std::string_view(key.Text()) <= name);
}

// The entry of the merged view whose key is the text key; none when none.
const Node* entryOf(const std::vector<Node::Member>& entries, std::string_view key) {
  for (const auto& [k, v] : entries) {
    if (k.IsScalar() && k.Text() == key) return &v;
  }
  return nullptr;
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
    const Node* readDefault = entryOf(*entries, "default");
    const std::string wasDefault = readDefault != nullptr && readDefault->IsScalar() ? readDefault->Text() : "";
    if (cfg_.Default != wasDefault) {
      if (cfg_.Default.empty()) {
        TARVIX_RETURN_IF_ERROR(top.Remove("default"));
      } else {
        top.Set("default", Node::String(cfg_.Default));
      }
    }
    const Node* read = entryOf(*entries, "profiles");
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
    for (const auto& [name, profile] : cfg_.Profiles) {
      const Profile empty;
      const Profile& now = profile != nullptr ? *profile : empty;
      const auto at = read.find(name);
      const Node* node = at != read.end() ? at->second : nullptr;
      auto was = node != nullptr ? parseProfile(name, *node) : Result<std::shared_ptr<Profile>>(std::make_shared<Profile>());
      if (!was.ok()) return was.error();
      std::vector<const ProfileField*> changed;
      for (const ProfileField& field : ProfileFields()) {
        if (std::string_view(field.key) != "-" && now.*field.member != (**was).*field.member) changed.push_back(&field);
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
  auto root = DocumentEdit(cfg).Run();
  if (!root.ok()) return root.error();
  return yamldoc::WriteDocument(*root, kIndent, kProfilesFileSizeLimit);
}

Result<std::string> MarshalProfile(const Profile& profile) {
  yamldoc::Writer out(yamldoc::Writer::Options{.indent = kIndent});
  writeProfile(out, profile);
  return out.Finish();
}

}  // namespace tarvix::config
