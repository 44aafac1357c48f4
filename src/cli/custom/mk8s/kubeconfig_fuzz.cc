// The user's kubeconfig as get-credentials edits it: whatever file reads,
// setting a cluster's entries must give a document that reads again, holds
// the new context, and holds everything else the file held as it was, in
// every place the file used it (an alias's other uses too).
#include <string>
#include <vector>

#include "base/yaml/document.h"
#include "base/yaml/plain_scalar.h"
#include "cli/custom/mk8s/kubeconfig.h"
#include "cli/custom/mk8s/kubeconfig_schema.h"
#include "testing/fuzz/check.h"
#include "testing/fuzz/memory_file.h"

namespace {

using tarvix::yamldoc::Node;

// A node's tag, the non-specific "!" as none: quotes say it.
std::string_view tagOf(const Node& node) { return node.Tag() == "!" ? std::string_view() : node.Tag(); }

// Whether a scalar's text is typed by the reader: plain without a tag.
bool typed(const Node& node) { return node.Tag().empty() && node.Style() == tarvix::yamldoc::ScalarStyle::kPlain; }

// Whether a and b read the same, aliases expanded, their tags too. How a
// scalar is quoted counts only where one of them is typed by its text and
// that text reads as anything but a string.
bool same(const Node& a, const Node& b) {
  if (a.GetKind() != b.GetKind() || tagOf(a) != tagOf(b)) return false;
  if (a.IsNull()) return true;
  if (a.IsScalar()) {
    if (typed(a) != typed(b) && tarvix::yamldoc::ResolvePlain(a.Text()) != tarvix::yamldoc::PlainType::kString) {
      return false;
    }
    return a.Text() == b.Text();
  }
  if (a.Size() != b.Size()) return false;
  for (size_t i = 0; i < a.Items().size(); ++i) {
    if (!same(a.Items()[i], b.Items()[i])) return false;
  }
  for (size_t i = 0; i < a.Members().size(); ++i) {
    if (!same(a.Members()[i].first, b.Members()[i].first) || !same(a.Members()[i].second, b.Members()[i].second)) {
      return false;
    }
  }
  return true;
}

// What kubectl reads under key in a mapping, merge keys too; a null node
// where it reads nothing.
Node at(const Node& node, const char* key) { return tarvix::mk8s::KubectlMember(node, key).value_or(Node()); }

// The text of a scalar; empty for anything else.
std::string textOf(const Node& node) { return node.IsScalar() ? node.Text() : std::string(); }

// The entries of a list but the one named name.
std::vector<Node> others(const Node& list, const std::string& name) {
  std::vector<Node> out;
  for (const Node& entry : list.Items()) {
    if (tarvix::yamldoc::StringOf(at(entry, "name")) != name) out.push_back(entry);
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

  auto encoded = config->Encode();
  // An entry set in the place of a larger one may leave kubectl a document
  // of too many aliases, which is not written.
  if (!encoded.ok() && encoded.error().Message().find("excessive aliasing") != std::string::npos) return 0;
  fuzz::Check(encoded.ok(), "the kubeconfig does not write: " + (encoded.ok() ? "" : encoded.error().Message()));
  const std::string& written = *encoded;
  auto reread = mk8s::Kubeconfig::Parse(written);
  fuzz::Check(reread.ok(), "the written kubeconfig does not read: " + written + (reread.ok() ? "" : reread.error().Message()));
  fuzz::Check(reread->HasContext(*context), "the written kubeconfig lacks the context: " + written);

  // Each list holds the entry set, alone under its name, as it was set.
  const Node before = *yamldoc::LoadDocument(fuzz::AsText(data, size), yamldoc::kKubeconfigLimits);
  auto reloaded = yamldoc::LoadDocument(written, yamldoc::kKubeconfigLimits);
  fuzz::Check(reloaded.ok(), "the written kubeconfig does not load: " + written);
  const Node& set = *reloaded;
  // Each list holds the entry set, alone under its name, as it was set.
  const std::string entry = mk8s::EntryName(params.cliName, params.clusterName, params.clusterID);
  const auto setEntry = [&set](const char* list, const std::string& name, const char* field) {
    Node found;
    for (const Node& e : at(set, list).Items()) {
      if (textOf(at(e, "name")) == name) found = e;
    }
    return found.IsMapping() && found.Size() == 2 ? at(found, field) : Node();
  };
  const Node cluster = setEntry("clusters", entry, "cluster");
  fuzz::Check(textOf(at(cluster, "server")) == params.publicEndpoint, "the cluster set is lost: " + written);
  const Node user = setEntry("users", entry, "user");
  fuzz::Check(textOf(at(at(user, "exec"), "command")) == params.execCommand, "the user set is lost: " + written);
  const Node ctx = setEntry("contexts", *context, "context");
  fuzz::Check(textOf(at(ctx, "cluster")) == entry && textOf(at(ctx, "user")) == entry, "the context set is lost: " + written);
  fuzz::Check(textOf(at(set, "current-context")) == *context, "the current context is not set: " + written);

  if (!before.IsMapping()) return 0;
  // The file's members in their order, the members it lacked after them;
  // a member the command sets that kubectl did not read (a merge key after
  // it brought the key) goes.
  const auto setByCommand = [](std::string_view name) {
    return name == "clusters" || name == "users" || name == "contexts" || name == "current-context";
  };
  const auto& now = set.Members();
  size_t i = 0;
  for (const auto& [key, value] : before.Members()) {
    const std::string name = mk8s::IsKubectlMergeKey(key) ? std::string() : yamldoc::StringOf(key);
    if (setByCommand(name) && !at(before, name.c_str()).Is(value)) continue;
    fuzz::Check(i < now.size() && same(key, now[i].first), "the written kubeconfig loses a key: " + written);
    if (!setByCommand(name)) {
      fuzz::Check(same(value, now[i].second), "the written kubeconfig changes " + name + ": " + written);
    }
    ++i;
  }
  // The lists as kubectl reads them hold the entries they held.
  for (const char* list : {"clusters", "users", "contexts"}) {
    const std::string name = std::string(list) == "contexts" ? *context : entry;
    const auto kept = others(at(before, list), name);
    const auto found = others(at(set, list), name);
    bool equal = kept.size() == found.size();
    for (size_t k = 0; equal && k < kept.size(); ++k) equal = same(kept[k], found[k]);
    fuzz::Check(equal, std::string("the written kubeconfig changes the other entries of ") + list + ": " + written);
  }
  return 0;
}
