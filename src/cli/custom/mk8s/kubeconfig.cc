#include "cli/custom/mk8s/kubeconfig.h"

#include <openssl/evp.h>

#include <string>
#include <unordered_map>
#include <utility>

#include "base/fs/atomic_write.h"
#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/text/key_path.h"
#include "base/text/quote.h"
#include "base/io/io.h"
#include "base/yaml/document.h"
#include "base/yaml/mapping_edit.h"
#include "base/yaml/node_writer.h"
#include "cli/custom/mk8s/kubeconfig_schema.h"

namespace tarvix::mk8s {
namespace {

using yamldoc::Node;

Node::Member member(const char* key, Node value) { return {Node::String(key), std::move(value)}; }

// An empty configuration with its members in the order kubectl writes them.
Node emptyRoot() {
  return Node::Mapping({
      member("apiVersion", Node::String("v1")),
      member("clusters", Node::Sequence()),
      member("contexts", Node::Sequence()),
      member("current-context", Node::String("")),
      member("kind", Node::String("Config")),
      member("preferences", Node::Mapping()),
      member("users", Node::Sequence()),
  });
}

std::string base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// The text of an entry's name; empty for an entry without one.
std::string nameOf(const Node& entry) {
  const Node* name = entry.IsMapping() ? entry.Find("name") : nullptr;
  return name != nullptr && name->IsScalar() ? name->Text() : std::string();
}

// Where the file writes the name of an entry: at the alias of the entry or
// of its name when it writes one there, where the node's own place is that
// of its anchor.
text::Place namePlace(const Node& entry) {
  if (entry.IsAlias()) return entry.Mark();
  const Node* name = entry.Find("name");
  return name != nullptr ? name->Mark() : text::Place{};
}

Error checkList(const Node& root, const char* list, const std::string& prefix) {
  const Node* node = root.Find(list);
  if (node == nullptr || node->IsNull()) return Error();
  if (!node->IsSequence()) return errors::New(prefix + list + " is not a list");
  // kubectl refuses a list that names two entries alike, and an entry set
  // by name would change only the first.
  std::unordered_map<std::string, size_t> names;
  const std::vector<Node>& entries = node->Items();
  for (size_t i = 0; i < entries.size(); ++i) {
    const Node* name = entries[i].IsMapping() ? entries[i].Find("name") : nullptr;
    if (name == nullptr || !name->IsScalar()) return errors::New(prefix + "an entry of " + list + " has no name");
    if (auto [first, fresh] = names.emplace(name->Text(), i); !fresh) {
      const Error twice = text::GivenTwice("", namePlace(entries[first->second]), namePlace(entries[i]));
      return errors::New(prefix + list + ": name " + text::Quote(name->Text()) + " " + twice.Message());
    }
  }
  return Error();
}

}  // namespace

Kubeconfig::Kubeconfig() : root_(emptyRoot()) {}

Result<Kubeconfig> Kubeconfig::Parse(std::string_view text, const std::string& path) {
  const std::string prefix = path.empty() ? "decode kubeconfig: " : "decode kubeconfig " + path + ": ";
  // An alias bomb is refused as the file is read, before anything walks
  // the document.
  auto loaded = yamldoc::LoadDocument(text, yamldoc::kKubeconfigLimits);
  if (!loaded.ok()) return errors::New(prefix + loaded.error().Message());
  // A key given twice is refused before anything is written: the write
  // would keep both, and the change would go to the first while kubectl
  // reads another.
  if (Error twice = yamldoc::CheckUniqueKeys(*loaded)) return errors::New(prefix + twice.Message());
  const Node& root = *loaded;
  if (root.IsNull()) return Kubeconfig();
  if (!root.IsMapping()) return errors::New(prefix + "the document is not a mapping");
  // What kubectl would not load is not written either: the command would
  // report success and leave a file kubectl refuses.
  if (Error err = CheckAsKubectlLoads(root)) return errors::New(prefix + err.Message());
  for (const char* list : {"clusters", "users", "contexts"}) TARVIX_RETURN_IF_ERROR(checkList(root, list, prefix));
  return Kubeconfig(root);
}

bool Kubeconfig::HasContext(const std::string& name) const {
  const Node* contexts = root_.Find("contexts");
  if (contexts == nullptr || !contexts->IsSequence()) return false;
  for (const Node& entry : contexts->Items()) {
    if (nameOf(entry) == name) return true;
  }
  return false;
}

// The file's nodes are never changed in place: one may stand for others
// through aliases (a list for three, a name for the current context too),
// and each of them would change with it. What changes gets a node of its
// own in its place, with the tag the file gave the old one; the other uses
// keep the old one, written under its anchor there.
void Kubeconfig::setMember(const std::string& key, const Node& value) {
  yamldoc::MappingEdit edit(root_, false, [](const Node&, std::string_view) { return true; });
  edit.Set(key, value);
  root_ = edit.Result();
}

void Kubeconfig::setEntry(const char* list, const char* field, const std::string& name, Node value) {
  Node entry = Node::Mapping({member("name", Node::String(name)), member(field, std::move(value))});
  // The list anew: the same entries but the one set, which replaces the
  // entry of its name or comes last.
  std::vector<Node> entries;
  bool replaced = false;
  const Node* old = root_.Find(list);
  if (old != nullptr && old->IsSequence()) {
    for (const Node& item : old->Items()) {
      const bool match = !replaced && nameOf(item) == name;
      replaced = replaced || match;
      entries.push_back(match ? entry : item);
    }
  }
  if (!replaced) entries.push_back(entry);
  setMember(list, Node::Sequence(std::move(entries), old != nullptr ? old->Tag() : std::string()));
}

void Kubeconfig::SetCluster(const std::string& name, const std::string& server, const std::string& caPEM) {
  setEntry("clusters", "cluster", name,
           Node::Mapping({member("certificate-authority-data", Node::String(base64(caPEM))),
                          member("server", Node::String(server))}));
}

void Kubeconfig::SetExecUser(const std::string& name, const std::string& command,
                             const std::vector<std::string>& args) {
  std::vector<Node> list;
  for (const auto& a : args) list.push_back(Node::String(a));
  Node exec = Node::Mapping({
      member("apiVersion", Node::String(kExecAPIVersion)),
      member("args", Node::Sequence(std::move(list))),
      member("command", Node::String(command)),
      member("env", Node()),
      member("provideClusterInfo", Node::Plain("false")),
  });
  setEntry("users", "user", name, Node::Mapping({member("exec", std::move(exec))}));
}

void Kubeconfig::SetContext(const std::string& name, const std::string& cluster, const std::string& user) {
  setEntry("contexts", "context", name,
           Node::Mapping({member("cluster", Node::String(cluster)), member("user", Node::String(user))}));
}

void Kubeconfig::SetCurrentContext(const std::string& name) { setMember("current-context", Node::String(name)); }

Result<std::string> Kubeconfig::Encode(size_t sizeLimit) const {
  return yamldoc::WriteDocument(root_, 2, sizeLimit);
}

Result<Kubeconfig> LoadKubeconfig(const std::string& path) {
  auto text = fs::ReadRegularFile(path, kKubeconfigSizeLimit);
  if (!text.ok()) {
    if (io::IsNotExist(text.error())) return Kubeconfig();
    return text.error();
  }
  return Kubeconfig::Parse(*text, path);
}

Error WriteKubeconfig(const std::string& path, const Kubeconfig& config) {
  auto target = fs::ResolveSymlinks(path);
  if (!target.ok()) return target.error();
  TARVIX_RETURN_IF_ERROR(fs::MkdirAll(fs::Dir(*target), 0755));
  // Written no further than the save takes.
  auto text = config.Encode(kKubeconfigSizeLimit);
  if (!text.ok()) return text.error();
  return fs::WriteFileAtomic(path, *text,
                             fs::WriteOptions{.mode = 0600,
                                              .exactMode = true,
                                              .keepMode = true,
                                              .refuseReadOnly = true,
                                              .followSymlinks = true,
                                              .inPlaceWhenPinned = true,
                                              .sizeLimit = kKubeconfigSizeLimit});
}

std::string ShortClusterID(const std::string& id) {
  const size_t dash = id.find('-');
  if (dash == std::string::npos) return id;
  const size_t next = id.find('-', dash + 1);
  return id.substr(dash + 1, next == std::string::npos ? std::string::npos : next - dash - 1);
}

std::string EntryName(const std::string& cliName, const std::string& clusterName, const std::string& clusterID) {
  return cliName + "-mk8s-" + clusterName + "-" + ShortClusterID(clusterID);
}

Result<std::string> UpdateKubeConfig(Kubeconfig& config, const UpdateKubeConfigParams& p) {
  std::string endpoint;
  if (p.internal) {
    endpoint = p.privateEndpoint;
  } else if (p.external) {
    endpoint = p.publicEndpoint;
  }
  const std::string entry = EntryName(p.cliName, p.clusterName, p.clusterID);
  const std::string context = p.contextName.empty() ? entry : p.contextName;

  if (p.clusterCACertificate.empty()) return errors::New("cluster doesn't have certificate");
  if (endpoint.empty()) return errors::New("cluster has empty endpoint");
  if (config.HasContext(context) && !p.force) {
    return errors::New("context with name '" + context + "' already exists in kubeconfig '" + p.kubeconfigPath +
                       "'. Use '--force' flag to overwrite existing context or remove manually it using 'kubectl "
                       "config unset contexts." +
                       context + "'");
  }
  config.SetCluster(entry, endpoint, p.clusterCACertificate);
  config.SetExecUser(entry, p.execCommand, p.execArgs);
  config.SetContext(context, entry, entry);
  config.SetCurrentContext(context);
  return context;
}

}  // namespace tarvix::mk8s
