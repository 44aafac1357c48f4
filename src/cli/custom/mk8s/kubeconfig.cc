#include "cli/custom/mk8s/kubeconfig.h"

#include <openssl/evp.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

#include <map>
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
#include "base/yaml/lexical.h"
#include "base/yaml/node_writer.h"
#include "base/yaml/reader_text.h"

namespace tarvix::mk8s {
namespace {

// A scalar written plain, such as a boolean: the emitter quotes every scalar
// whose tag does not say it was plain.
YAML::Node plain(const char* text) {
  YAML::Node node(text);
  node.SetTag("?");
  return node;
}

// An empty configuration with its members in the order kubectl writes them.
YAML::Node emptyRoot() {
  YAML::Node root(YAML::NodeType::Map);
  root["apiVersion"] = "v1";
  root["clusters"] = YAML::Node(YAML::NodeType::Sequence);
  root["contexts"] = YAML::Node(YAML::NodeType::Sequence);
  root["current-context"] = "";
  root["kind"] = "Config";
  root["preferences"] = YAML::Node(YAML::NodeType::Map);
  root["users"] = YAML::Node(YAML::NodeType::Sequence);
  return root;
}

std::string base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

text::Place place(const YAML::Mark& mark) {
  if (mark.is_null()) return {};
  return {mark.line + 1, mark.column + 1};
}

// The places of the aliases of a document, in the order of its text.
class AliasMarks : public YAML::EventHandler {
 public:
  std::vector<YAML::Mark> marks;

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override { marks.push_back(mark); }
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnMapEnd() override {}
};

// Where the file writes each use of a node that it reaches again through an
// alias: the alias's place, where a node's own is that of its anchor. A
// walk in the order of the text that enters each node once meets the
// aliases in the order the reader read them.
class AliasPlaces {
 public:
  AliasPlaces(const YAML::Node& root, const std::string& readable) {
    try {
      yamldoc::TextStream in(readable);
      YAML::Parser parser(in);
      parser.HandleNextDocument(marks_);
    } catch (const YAML::Exception&) {
      // The reader took this text before; without the places of the
      // aliases, each use has the place of its node.
      marks_.marks.clear();
    }
    walk(root);
  }

  // The place of the alias in slot of parent (an item's index; a member's
  // key 2i, its value 2i + 1), if one stands there.
  std::optional<YAML::Mark> At(const YAML::Node& parent, size_t slot) const {
    const std::optional<size_t> index = seen_.Find(parent);
    if (!index) return std::nullopt;
    const auto it = at_.find({*index, slot});
    if (it == at_.end()) return std::nullopt;
    return it->second;
  }

 private:
  void walk(const YAML::Node& node) {
    const size_t index = seen_.Add(node);
    size_t slot = 0;
    const auto child = [&](const YAML::Node& next) {
      if (!seen_.Find(next)) {
        walk(next);
      } else if (next_ < marks_.marks.size()) {
        at_[{index, slot}] = marks_.marks[next_++];
      }
      ++slot;
    };
    if (node.IsSequence()) {
      for (const YAML::Node& item : node) child(item);
    } else if (node.IsMap()) {
      for (const auto& member : node) {
        child(member.first);
        child(member.second);
      }
    }
  }

  AliasMarks marks_;
  size_t next_ = 0;
  yamldoc::NodeSet seen_;
  std::map<std::pair<size_t, size_t>, YAML::Mark> at_;
};

// Where the file writes the name of the entry at index of list: at the
// alias of the entry or of its name when it writes one there.
text::Place namePlace(const AliasPlaces& aliases, const YAML::Node& list, size_t index) {
  if (auto alias = aliases.At(list, index)) return place(*alias);
  const YAML::Node entry = list[index];
  size_t slot = 1;
  for (const auto& member : entry) {
    if (member.first.IsScalar() && member.first.Scalar() == "name") {
      if (auto alias = aliases.At(entry, slot)) return place(*alias);
      return place(member.second.Mark());
    }
    slot += 2;
  }
  return {};
}

Error checkList(const YAML::Node& root, const char* list, const std::string& prefix, std::string_view text) {
  const YAML::Node node = root[list];
  if (!node || node.IsNull()) return Error();
  if (!node.IsSequence()) return errors::New(prefix + list + " is not a list");
  // kubectl refuses a list that names two entries alike, and an entry set
  // by name would change only the first.
  std::unordered_map<std::string, size_t> names;
  for (size_t i = 0; i < node.size(); ++i) {
    const YAML::Node entry = node[i];
    if (!entry.IsMap() || !entry["name"] || !entry["name"].IsScalar()) {
      return errors::New(prefix + "an entry of " + list + " has no name");
    }
    const std::string& name = entry["name"].Scalar();
    if (auto [first, fresh] = names.emplace(name, i); !fresh) {
      // An entry or a name given again through an alias has the place of
      // its anchor: the alias's place is the one that tells them apart.
      auto readable = yamldoc::ReaderText(text);
      if (!readable.ok()) return errors::New(prefix + readable.error().Message());
      const AliasPlaces aliases(root, *readable);
      const Error twice =
          text::GivenTwice("", namePlace(aliases, node, first->second), namePlace(aliases, node, i));
      return errors::New(prefix + list + ": name " + text::Quote(name) + " " + twice.Message());
    }
  }
  return Error();
}

}  // namespace

Kubeconfig::Kubeconfig() : root_(emptyRoot()) {}

Result<Kubeconfig> Kubeconfig::Parse(std::string_view text, const std::string& path) {
  const std::string prefix = path.empty() ? "decode kubeconfig: " : "decode kubeconfig " + path + ": ";
  // Checked before anything walks the tree (the write copies it whole): a
  // cycle or an alias bomb is refused here.
  auto loaded = yamldoc::LoadDocument(text, yamldoc::kKubeconfigLimits);
  if (!loaded.ok()) return errors::New(prefix + loaded.error().Message());
  // A key given twice is refused before anything is written: the write
  // would keep both, and the change would go to the first while kubectl
  // reads another.
  if (Error twice = yamldoc::CheckUniqueKeys(*loaded)) return errors::New(prefix + twice.Message());
  const YAML::Node root = *loaded;
  if (!root || root.IsNull()) return Kubeconfig();
  if (!root.IsMap()) return errors::New(prefix + "the document is not a mapping");
  for (const char* list : {"clusters", "users", "contexts"}) TARVIX_RETURN_IF_ERROR(checkList(root, list, prefix, text));
  for (const char* member : {"preferences"}) {
    if (root[member] && !root[member].IsMap() && !root[member].IsNull()) {
      return errors::New(prefix + member + " is not a mapping");
    }
  }
  Kubeconfig config(root);
  for (const YAML::Node& node : yamldoc::SharedNodes(root)) {
    config.anchors_[node.Mark().pos] = yamldoc::AnchorAt(text, node.Mark());
  }
  return config;
}

bool Kubeconfig::HasContext(const std::string& name) const {
  const YAML::Node contexts = root_["contexts"];
  if (!contexts || !contexts.IsSequence()) return false;
  for (const auto& entry : contexts) {
    if (entry["name"].Scalar() == name) return true;
  }
  return false;
}

// The file's nodes are never changed in place: one may stand for others
// through aliases (a list for three, a name for the current context too),
// and each of them would change with it. What changes gets a node of its
// own in its place; the other uses keep the old one, written under its
// anchor there.
void Kubeconfig::setMember(const std::string& key, const YAML::Node& value) {
  YAML::Node root(YAML::NodeType::Map);
  bool found = false;
  for (const auto& member : std::as_const(root_)) {
    const bool match = !found && member.first.IsScalar() && member.first.Scalar() == key;
    found = found || match;
    root.force_insert(member.first, match ? value : member.second);
  }
  if (!found) root.force_insert(key, value);
  root_.reset(root);
}

void Kubeconfig::setEntry(const char* list, const char* field, const std::string& name, YAML::Node value) {
  YAML::Node entry(YAML::NodeType::Map);
  entry["name"] = name;
  entry[field] = value;
  // The list anew: the same entries but the one set, which replaces the
  // entry of its name or comes last.
  YAML::Node entries(YAML::NodeType::Sequence);
  bool replaced = false;
  if (const YAML::Node old = std::as_const(root_)[list]; old && old.IsSequence()) {
    for (const YAML::Node& item : old) {
      const bool match = !replaced && item["name"].Scalar() == name;
      replaced = replaced || match;
      entries.push_back(match ? entry : item);
    }
  }
  if (!replaced) entries.push_back(entry);
  setMember(list, entries);
}

void Kubeconfig::SetCluster(const std::string& name, const std::string& server, const std::string& caPEM) {
  YAML::Node cluster(YAML::NodeType::Map);
  cluster["certificate-authority-data"] = base64(caPEM);
  cluster["server"] = server;
  setEntry("clusters", "cluster", name, cluster);
}

void Kubeconfig::SetExecUser(const std::string& name, const std::string& command,
                             const std::vector<std::string>& args) {
  YAML::Node exec(YAML::NodeType::Map);
  exec["apiVersion"] = kExecAPIVersion;
  YAML::Node list(YAML::NodeType::Sequence);
  for (const auto& a : args) list.push_back(a);
  exec["args"] = list;
  exec["command"] = command;
  exec["env"] = YAML::Node(YAML::NodeType::Null);
  exec["provideClusterInfo"] = plain("false");
  YAML::Node user(YAML::NodeType::Map);
  user["exec"] = exec;
  setEntry("users", "user", name, user);
}

void Kubeconfig::SetContext(const std::string& name, const std::string& cluster, const std::string& user) {
  YAML::Node context(YAML::NodeType::Map);
  context["cluster"] = cluster;
  context["user"] = user;
  setEntry("contexts", "context", name, context);
}

void Kubeconfig::SetCurrentContext(const std::string& name) { setMember("current-context", YAML::Node(name)); }

std::string Kubeconfig::Encode() const {
  YAML::Emitter out;
  out.SetIndent(2);
  out.SetSeqFormat(YAML::Block);
  out.SetMapFormat(YAML::Block);
  yamldoc::Anchors anchors(root_, anchors_);
  yamldoc::EmitNode(out, root_, &anchors);
  std::string text = out.c_str();
  if (text.empty() || text.back() != '\n') text.push_back('\n');
  return text;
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
  return fs::WriteFileAtomic(path, config.Encode(),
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
