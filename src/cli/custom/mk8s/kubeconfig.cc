#include "cli/custom/mk8s/kubeconfig.h"

#include <openssl/evp.h>

#include <optional>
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

// The name kubectl reads in an entry: empty for one without a name, or
// that is null, which kubectl loads as an entry of the name "".
std::string nameOf(const Node& entry) {
  const std::optional<Node> name = KubectlMember(entry, "name");
  return name ? yamldoc::StringOf(*name) : std::string();
}

// Where the file writes the name of an entry: at the alias of the entry or
// of its name when it writes one there, where the node's own place is that
// of its anchor; an entry without a name at the entry.
text::Place namePlace(const Node& entry) {
  if (entry.IsAlias()) return entry.Mark();
  const std::optional<Node> name = KubectlMember(entry, "name");
  return name ? name->Mark() : entry.Mark();
}

// The list kubectl reads under list: the file's own, or one a merge key
// brings.
std::optional<Node> listOf(const Node& root, const char* list) {
  std::optional<Node> node = KubectlMember(root, list);
  if (node && !node->IsSequence()) node.reset();
  return node;
}

// kubectl refuses a list that names two entries alike, those without a
// name among them, and an entry set by name would change only the first.
Error checkList(const Node& root, const char* list, const std::string& prefix) {
  const std::optional<Node> node = listOf(root, list);
  if (!node) return Error();
  std::unordered_map<std::string, size_t> names;
  const std::vector<Node>& entries = node->Items();
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string name = nameOf(entries[i]);
    if (auto [first, fresh] = names.emplace(name, i); !fresh) {
      const Error twice = text::GivenTwice("", namePlace(entries[first->second]), namePlace(entries[i]));
      return errors::New(prefix + list + ": name " + text::Quote(name) + " " + twice.Message());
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
  // reads another. Keys are told apart as kubectl reads them, which is how
  // the edit finds them: a key of binary data is the key it decodes to.
  if (Error twice = yamldoc::CheckUniqueKeys(*loaded, yamldoc::KeyReading::kString)) {
    return errors::New(prefix + twice.Message());
  }
  const Node& root = *loaded;
  if (root.IsNull()) return Kubeconfig();
  if (!root.IsMapping()) {
    return errors::New(prefix + yamldoc::FaultAt(root.Mark(), "the document is not a mapping").Message());
  }
  // What kubectl would not load is not written either: the command would
  // report success and leave a file kubectl refuses.
  if (Error err = CheckAsKubectlLoads(root)) return errors::New(prefix + err.Message());
  for (const char* list : {"clusters", "users", "contexts"}) TARVIX_RETURN_IF_ERROR(checkList(root, list, prefix));
  return Kubeconfig(root);
}

bool Kubeconfig::HasContext(const std::string& name) const {
  const std::optional<Node> contexts = listOf(root_, "contexts");
  if (!contexts) return false;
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
//
// The member goes where kubectl reads it: in the place of the file's own
// member of key, or last, after the merge keys, where a merge key brings
// the key (kubectl lets a later entry win; a merge after the file's own
// member hid that member from it, which goes).
void Kubeconfig::setMember(const std::string& key, const Node& value) {
  const std::optional<Node> read = KubectlMember(root_, key);
  std::vector<Node::Member> members;
  members.reserve(root_.Size() + 1);
  bool set = false;
  for (const auto& member : root_.Members()) {
    const bool own = !IsKubectlMergeKey(member.first) && yamldoc::StringOf(member.first) == key;
    if (!own) {
      members.push_back(member);
    } else if (!set && read && read->Is(member.second)) {
      members.emplace_back(member.first, value);
      set = true;
    }
  }
  if (!set) members.emplace_back(Node::String(key), value);
  root_ = root_.WithContent({}, std::move(members));
}

void Kubeconfig::setEntry(const char* list, const char* field, const std::string& name, Node value) {
  Node entry = Node::Mapping({member("name", Node::String(name)), member(field, std::move(value))});
  // The list anew, as kubectl reads it: the same entries but the one set,
  // which replaces the entry of its name or comes last. A list a merge key
  // brings is the file's own from then on, with the entries it brought.
  std::vector<Node> entries;
  bool replaced = false;
  const std::optional<Node> old = listOf(root_, list);
  if (old) {
    for (const Node& item : old->Items()) {
      const bool match = !replaced && nameOf(item) == name;
      replaced = replaced || match;
      entries.push_back(match ? entry : item);
    }
  }
  if (!replaced) entries.push_back(entry);
  setMember(list, Node::Sequence(std::move(entries), old ? old->Tag() : std::string()));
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
  // An entry set in the place of a larger one leaves fewer nodes before the
  // aliases after it, whose share of the document then grows.
  if (ExcessiveAliasingAt(root_)) {
    return errors::New("kubectl would refuse the kubeconfig as changed: it contains excessive aliasing");
  }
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
