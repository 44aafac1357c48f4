#include "sdk/config/config.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/text/quote.h"
#include "base/yaml/document.h"
#include "base/yaml/emit.h"
#include "base/yaml/node_writer.h"
#include "base/yaml/plain_scalar.h"

namespace tarvix::config {

struct OtherKeys {
  // In the order of the file.
  std::vector<yamldoc::Node::Member> entries;
};

namespace {

using yamldoc::Node;

// The members collected, or none.
std::shared_ptr<const OtherKeys> keptOrNone(OtherKeys&& others) {
  if (others.entries.empty()) return nullptr;
  return std::make_shared<const OtherKeys>(std::move(others));
}

// Writes the members as the file wrote them.
void writeOthers(yamldoc::Writer& out, const std::shared_ptr<const OtherKeys>& others) {
  if (others == nullptr) return;
  for (const auto& [key, value] : others->entries) yamldoc::WriteMember(out, key, value);
}

// Whether a member the writer keeps has a tag that the document must be
// written with verbatim tags for.
bool othersNeedVerbatimTags(const std::shared_ptr<const OtherKeys>& others) {
  if (others == nullptr) return false;
  for (const auto& [key, value] : others->entries) {
    if (yamldoc::NeedsVerbatimTags(key) || yamldoc::NeedsVerbatimTags(value)) return true;
  }
  return false;
}

Error modelError(const Node& node, const std::string& what) { return yamldoc::FaultAt(node.Mark(), what); }

// A setting's text; binary data (!!binary) is none.
Result<std::string> scalarText(const Node& node, const std::string& key) {
  if (node.IsNull()) return std::string();
  if (!node.IsScalar() || yamldoc::TagOf(node.Tag()) == yamldoc::YAMLTag::kBinary) {
    return modelError(node, fmt::format("{}: expected a text value", key));
  }
  return node.Text();
}

Result<std::shared_ptr<Profile>> parseProfile(const std::string& name, const Node& node) {
  auto profile = std::make_shared<Profile>();
  profile->Name = name;
  // An entry without a mapping behind it reads as a profile with no settings.
  if (node.IsNull()) return profile;
  if (!node.IsMapping()) return modelError(node, fmt::format("profiles: {}: expected a mapping", text::Quote(name)));
  // The settings a merge key brings ("<<: *base") are the profile's as much
  // as its own: a save writes them out, where it dropped them.
  auto entries = yamldoc::MergedEntries(node);
  if (!entries.ok()) return entries.error();
  OtherKeys others;
  for (const auto& entry : *entries) {
    const ProfileField* known = nullptr;
    if (entry.first.IsScalar()) {
      for (const ProfileField& field : ProfileFields()) {
        if (entry.first.Text() == field.key && std::string_view(field.key) != "-") known = &field;
      }
    }
    if (known == nullptr) {
      others.entries.push_back(entry);
      continue;
    }
    auto value = scalarText(entry.second, fmt::format("profiles: {}: {}", text::Quote(name), known->key));
    if (!value.ok()) return value.error();
    (*profile).*known->member = *value;
  }
  profile->Others = keptOrNone(std::move(others));
  return profile;
}

Error parseDocument(const Node& root, Config& cfg) {
  if (root.IsNull()) return Error();
  if (!root.IsMapping()) return modelError(root, "expected a mapping at the top level");
  auto entries = yamldoc::MergedEntries(root);
  if (!entries.ok()) return entries.error();
  OtherKeys others;
  for (const auto& entry : *entries) {
    const std::string key = entry.first.IsScalar() ? entry.first.Text() : std::string();
    if (!entry.first.IsScalar() || (key != "default" && key != "profiles")) {
      others.entries.push_back(entry);
    } else if (key == "default") {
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
  cfg.Others = keptOrNone(std::move(others));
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
  if (const auto shared = yamldoc::SharedNodes(*root); !shared.empty()) {
    const yamldoc::Place at = shared.front().Mark();
    cfg.AliasedAt = fmt::format("line {}, column {}", at.line, at.column);
  }
  return parseDocument(*root, cfg);
}

namespace {

// One profile's non-empty fields in declaration order, then, with others,
// the keys the model does not know; "{}" when it has none.
void writeProfile(yamldoc::Writer& out, const Profile* profile, bool others) {
  std::vector<const ProfileField*> set;
  if (profile != nullptr) {
    for (const ProfileField& field : ProfileFields()) {
      if (std::string_view(field.key) != "-" && !((*profile).*field.member).empty()) set.push_back(&field);
    }
  }
  const bool hasOthers = others && profile != nullptr && profile->Others != nullptr;
  if (set.empty() && !hasOthers) {
    out.BeginMapping(true);
    out.EndMapping();
    return;
  }
  out.BeginMapping();
  for (const ProfileField* field : set) {
    out.String(field->key);
    out.String((*profile).*field->member);
  }
  if (hasOthers) writeOthers(out, profile->Others);
  out.EndMapping();
}

// Whether any member the writer keeps needs verbatim tags.
bool needsVerbatimTags(const Config& cfg) {
  if (othersNeedVerbatimTags(cfg.Others)) return true;
  for (const auto& [name, profile] : cfg.Profiles) {
    if (profile != nullptr && othersNeedVerbatimTags(profile->Others)) return true;
  }
  return false;
}

constexpr int kIndent = 4;

}  // namespace

Result<std::string> MarshalConfig(const Config& cfg) {
  yamldoc::Writer out(yamldoc::Writer::Options{
      .indent = kIndent, .verbatimTags = needsVerbatimTags(cfg), .sizeLimit = kProfilesFileSizeLimit});
  out.BeginMapping();
  if (!cfg.Default.empty()) {
    out.String("default");
    out.String(cfg.Default);
  }
  out.String("profiles");
  if (cfg.Profiles.empty()) {
    out.BeginMapping(true);
    out.EndMapping();
  } else {
    out.BeginMapping();
    for (const auto& [name, profile] : cfg.Profiles) {  // a std::map: sorted by name
      out.String(name);
      writeProfile(out, profile.get(), true);
    }
    out.EndMapping();
  }
  writeOthers(out, cfg.Others);
  out.EndMapping();
  return out.Finish();
}

Result<std::string> MarshalProfile(const Profile& profile) {
  yamldoc::Writer out(yamldoc::Writer::Options{.indent = kIndent});
  writeProfile(out, &profile, false);
  return out.Finish();
}

}  // namespace tarvix::config
