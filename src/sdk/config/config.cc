#include "sdk/config/config.h"

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>

#include "base/text/quote.h"
#include "base/yaml/document.h"
#include "base/yaml/emit.h"
#include "base/yaml/node_writer.h"
#include "base/yaml/plain_scalar.h"
#include "base/yaml/reader_text.h"

namespace tarvix::config {

struct OtherKeys {
  // In the order of the file.
  std::vector<std::pair<YAML::Node, YAML::Node>> entries;
};

namespace {

// The members collected, or none.
std::shared_ptr<const OtherKeys> keptOrNone(OtherKeys&& others) {
  if (others.entries.empty()) return nullptr;
  return std::make_shared<const OtherKeys>(std::move(others));
}

// Writes the members as the file wrote them.
void emitOthers(YAML::Emitter& out, const std::shared_ptr<const OtherKeys>& others) {
  if (others == nullptr) return;
  for (const auto& [key, value] : others->entries) yamldoc::EmitMember(out, key, value);
}

// "line 3, column 5: <what>" at a place of the document.
Error errorAt(const YAML::Mark& mark, const std::string& what) {
  if (mark.is_null() || mark.line < 0) return errors::New(what);
  return errors::New(fmt::format("line {}, column {}: {}", mark.line + 1, mark.column + 1, what));
}

Error modelError(const YAML::Node& node, const std::string& what) { return errorAt(node.Mark(), what); }

// A setting's text; binary data (!!binary) is none.
Result<std::string> scalarText(const YAML::Node& node, const std::string& key) {
  if (node.IsNull()) return std::string();
  if (!node.IsScalar() || yamldoc::TagOf(node.Tag()) == yamldoc::YAMLTag::kBinary) {
    return modelError(node, fmt::format("{}: expected a text value", key));
  }
  return node.Scalar();
}

Result<std::shared_ptr<Profile>> parseProfile(const std::string& name, const YAML::Node& node) {
  auto profile = std::make_shared<Profile>();
  profile->Name = name;
  // An entry without a mapping behind it reads as a profile with no settings.
  if (node.IsNull()) return profile;
  if (!node.IsMap()) return modelError(node, fmt::format("profiles: {}: expected a mapping", text::Quote(name)));
  // The settings a merge key brings ("<<: *base") are the profile's as much
  // as its own: a save writes them out, where it dropped them.
  auto entries = yamldoc::MergedEntries(node);
  if (!entries.ok()) return entries.error();
  OtherKeys others;
  for (const auto& entry : *entries) {
    const ProfileField* known = nullptr;
    if (entry.first.IsScalar()) {
      for (const ProfileField& field : ProfileFields()) {
        if (entry.first.Scalar() == field.key && std::string_view(field.key) != "-") known = &field;
      }
    }
    if (known == nullptr) {
      others.entries.emplace_back(entry.first, entry.second);
      continue;
    }
    auto value = scalarText(entry.second, fmt::format("profiles: {}: {}", text::Quote(name), known->key));
    if (!value.ok()) return value.error();
    (*profile).*known->member = *value;
  }
  profile->Others = keptOrNone(std::move(others));
  return profile;
}

Error parseDocument(const YAML::Node& root, Config& cfg) {
  if (!root || root.IsNull()) return Error();
  if (!root.IsMap()) return modelError(root, "expected a mapping at the top level");
  auto entries = yamldoc::MergedEntries(root);
  if (!entries.ok()) return entries.error();
  OtherKeys others;
  for (const auto& entry : *entries) {
    const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : std::string();
    if (!entry.first.IsScalar() || (key != "default" && key != "profiles")) {
      others.entries.emplace_back(entry.first, entry.second);
    } else if (key == "default") {
      auto value = scalarText(entry.second, "default");
      if (!value.ok()) return value.error();
      cfg.Default = *value;
    } else if (key == "profiles") {
      const YAML::Node& profiles = entry.second;
      if (profiles.IsNull()) continue;
      if (!profiles.IsMap()) return modelError(profiles, "profiles: expected a mapping");
      auto named = yamldoc::MergedEntries(profiles);
      if (!named.ok()) return named.error();
      for (const auto& p : *named) {
        if (!p.first.IsScalar()) return modelError(p.first, "profiles: expected a profile name");
        auto profile = parseProfile(p.first.Scalar(), p.second);
        if (!profile.ok()) return profile.error();
        cfg.Profiles[p.first.Scalar()] = *profile;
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
  try {
    // Which of two values of a key counts would be a guess, and a save
    // would keep only the one this reader took.
    TARVIX_RETURN_IF_ERROR(yamldoc::CheckUniqueKeys(*root));
    if (const auto shared = yamldoc::SharedNodes(*root); !shared.empty()) {
      const YAML::Mark at = shared.front().Mark();
      cfg.AliasedAt = fmt::format("line {}, column {}", at.line + 1, at.column + 1);
    }
    return parseDocument(*root, cfg);
  } catch (const YAML::Exception& e) {
    // The reader's own text only: what() starts with the library's name.
    return errorAt(e.mark, e.msg);
  }
}

namespace {

// One profile's non-empty fields in declaration order, then, with others,
// the keys the model does not know; "{}" when it has none.
void emitProfile(YAML::Emitter& out, const Profile* profile, bool others) {
  std::vector<const ProfileField*> set;
  if (profile != nullptr) {
    for (const ProfileField& field : ProfileFields()) {
      if (std::string_view(field.key) != "-" && !((*profile).*field.member).empty()) set.push_back(&field);
    }
  }
  const bool hasOthers = others && profile != nullptr && profile->Others != nullptr;
  if (set.empty() && !hasOthers) {
    out << YAML::Flow << YAML::BeginMap << YAML::EndMap;
    return;
  }
  out << YAML::BeginMap;
  for (const ProfileField* field : set) {
    yamldoc::EmitString(out << YAML::Key << field->key << YAML::Value, (*profile).*field->member);
  }
  if (hasOthers) emitOthers(out, profile->Others);
  out << YAML::EndMap;
}

}  // namespace

std::string MarshalConfig(const Config& cfg) {
  YAML::Emitter out;
  out.SetIndent(4);
  out << YAML::BeginMap;
  if (!cfg.Default.empty()) yamldoc::EmitString(out << YAML::Key << "default" << YAML::Value, cfg.Default);
  out << YAML::Key << "profiles" << YAML::Value;
  if (cfg.Profiles.empty()) {
    out << YAML::Flow << YAML::BeginMap << YAML::EndMap;
  } else {
    out << YAML::BeginMap;
    for (const auto& [name, profile] : cfg.Profiles) {  // a std::map: sorted by name
      // A profile's name, explicit where its written form could pass the
      // length a key on its line may have, or the file would no longer read.
      yamldoc::EmitStringKey(out, name);
      out << YAML::Value;
      emitProfile(out, profile.get(), true);
    }
    out << YAML::EndMap;
  }
  emitOthers(out, cfg.Others);
  out << YAML::EndMap;
  std::string text = out.c_str();
  text += "\n";
  return text;
}

std::string MarshalProfile(const Profile& profile) {
  YAML::Emitter out;
  out.SetIndent(4);
  emitProfile(out, &profile, false);
  std::string text = out.c_str();
  text += "\n";
  return text;
}

}  // namespace tarvix::config
