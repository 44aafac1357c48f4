// The user's kubeconfig as get-credentials edits it: whatever file reads,
// setting a cluster's entries must give a document that reads again, holds
// the new context, and holds everything else the file held as it was, in
// every place the file used it (an alias's other uses too).
#include <yaml-cpp/yaml.h>

#include <string>
#include <vector>

#include "base/yaml/document.h"
#include "base/yaml/plain_scalar.h"
#include "cli/custom/mk8s/kubeconfig.h"
#include "testing/fuzz/check.h"
#include "testing/fuzz/memory_file.h"

namespace {

// Whether a and b read the same, aliases expanded, their tags too; how a
// scalar is quoted does not count.
bool same(const YAML::Node& a, const YAML::Node& b) {
  using tarvix::yamldoc::TagOf;
  using tarvix::yamldoc::YAMLTag;
  if (a.Type() != b.Type()) return false;
  const bool tagged = TagOf(a.Tag()) != YAMLTag::kNonSpecific;
  if (tagged != (TagOf(b.Tag()) != YAMLTag::kNonSpecific) || (tagged && a.Tag() != b.Tag())) return false;
  if (a.IsScalar()) return a.Scalar() == b.Scalar();
  if (!a.IsSequence() && !a.IsMap()) return true;
  if (a.size() != b.size()) return false;
  for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
    if (a.IsSequence() ? !same(*x, *y) : !same(x->first, y->first) || !same(x->second, y->second)) return false;
  }
  return true;
}

// The member key of a mapping; a null node where there is none.
YAML::Node at(const YAML::Node& node, const char* key) {
  if (!node.IsDefined() || !node.IsMap()) return YAML::Node();
  const YAML::Node value = node[key];
  return value.IsDefined() ? value : YAML::Node();
}

// The text of a scalar; empty for anything else.
std::string textOf(const YAML::Node& node) {
  return node.IsDefined() && node.IsScalar() ? node.Scalar() : std::string();
}

// The entries of a list but the one named name.
std::vector<YAML::Node> others(const YAML::Node& list, const std::string& name) {
  std::vector<YAML::Node> out;
  if (!list || !list.IsSequence()) return out;
  for (const YAML::Node& entry : list) {
    if (textOf(at(entry, "name")) != name) out.push_back(entry);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvix;
  static fuzz::MemoryFile file;
  file.Set(data, size);
  auto config = mk8s::LoadKubeconfig(file.Path());
  if (!config.ok()) return 0;

  mk8s::UpdateKubeConfigParams params;
  params.clusterName = "web";
  params.clusterID = "mk8scluster-e00abc";
  params.publicEndpoint = "https://203.0.113.7";
  params.clusterCACertificate = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
  params.external = true;
  params.force = true;
  params.kubeconfigPath = file.Path();
  params.execCommand = "/usr/local/bin/tarvix";
  params.execArgs = {"mk8s", "v1", "cluster", "get-token", "--format", "json"};
  auto context = mk8s::UpdateKubeConfig(*config, params);
  fuzz::Check(context.ok(), "setting the entries fails");

  const std::string written = config->Encode();
  auto reread = mk8s::Kubeconfig::Parse(written);
  fuzz::Check(reread.ok(), "the written kubeconfig does not read: " + written + (reread.ok() ? "" : reread.error().Message()));
  fuzz::Check(reread->HasContext(*context), "the written kubeconfig lacks the context: " + written);

  // Each list holds the entry set, alone under its name, as it was set.
  const YAML::Node set = YAML::Load(written);
  const std::string entry = mk8s::EntryName(params.cliName, params.clusterName, params.clusterID);
  const auto setEntry = [&set](const char* list, const std::string& name, const char* field) {
    YAML::Node found;
    if (const YAML::Node entries = at(set, list); entries.IsSequence()) {
      for (const YAML::Node& e : entries) {
        if (textOf(at(e, "name")) == name) found.reset(e);
      }
    }
    return found.IsMap() && found.size() == 2 ? at(found, field) : YAML::Node();
  };
  const YAML::Node cluster = setEntry("clusters", entry, "cluster");
  fuzz::Check(textOf(at(cluster, "server")) == params.publicEndpoint, "the cluster set is lost: " + written);
  const YAML::Node user = setEntry("users", entry, "user");
  fuzz::Check(textOf(at(at(user, "exec"), "command")) == params.execCommand, "the user set is lost: " + written);
  const YAML::Node ctx = setEntry("contexts", *context, "context");
  fuzz::Check(textOf(at(ctx, "cluster")) == entry && textOf(at(ctx, "user")) == entry, "the context set is lost: " + written);
  fuzz::Check(textOf(at(set, "current-context")) == *context, "the current context is not set: " + written);

  const YAML::Node before = *yamldoc::LoadDocument(fuzz::AsText(data, size), yamldoc::kKubeconfigLimits);
  const YAML::Node after = *yamldoc::LoadDocument(written, yamldoc::kKubeconfigLimits);
  if (!before.IsMap()) return 0;
  // The file's members in their order, the members it lacked after them.
  auto now = after.begin();
  for (const auto& member : before) {
    fuzz::Check(now != after.end() && same(member.first, now->first), "the written kubeconfig loses a key: " + written);
    const std::string key = textOf(member.first);
    if (key == "clusters" || key == "users" || key == "contexts") {
      const auto kept = others(member.second, key == "contexts" ? *context : entry);
      const auto found = others(now->second, key == "contexts" ? *context : entry);
      bool equal = kept.size() == found.size();
      for (size_t i = 0; equal && i < kept.size(); ++i) equal = same(kept[i], found[i]);
      fuzz::Check(equal, "the written kubeconfig changes the other entries of " + key + ": " + written);
    } else if (key != "current-context") {
      fuzz::Check(same(member.second, now->second), "the written kubeconfig changes " + key + ": " + written);
    }
    ++now;
  }
  return 0;
}
