// The user's kubeconfig as get-credentials edits it: read whole, the entries
// of one cluster set, written back whole with everything else as it was.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "base/yaml/node.h"

namespace tarvix::mk8s {

inline constexpr const char* kExecAPIVersion = "client.authentication.k8s.io/v1beta1";

// The most of a kubeconfig that LoadKubeconfig reads, and so the most that
// WriteKubeconfig writes.
inline constexpr size_t kKubeconfigSizeLimit = size_t{32} << 20;

class Kubeconfig {
 public:
  // An empty configuration.
  Kubeconfig();

  // Parses a kubeconfig document; an empty one gives an empty configuration.
  // The top level must be a mapping, and clusters, users and contexts lists
  // whose entries kubectl tells apart by name (one without a name, or that
  // is null, it names ""). A key given twice is refused, keys told apart as
  // kubectl reads them (a key of binary data is the key it decodes to), and
  // so is what kubectl would not load (CheckAsKubectlLoads). A document that
  // nests too deeply or expands too much through aliases (a cycle included)
  // is refused. Errors name path when it is given.
  static Result<Kubeconfig> Parse(std::string_view text, const std::string& path = "");

  bool HasContext(const std::string& name) const;
  // Each replaces the whole entry of the name in its place, or appends one,
  // in the list as kubectl reads it (the file's own, or one a merge key
  // brings, which the file then holds as its own). What they change gets a
  // node of its own: a list, entry or name the file uses elsewhere through
  // an alias or a merge key keeps its content there.
  void SetCluster(const std::string& name, const std::string& server, const std::string& caPEM);
  void SetExecUser(const std::string& name, const std::string& command, const std::vector<std::string>& args);
  void SetContext(const std::string& name, const std::string& cluster, const std::string& user);
  void SetCurrentContext(const std::string& name);

  // The document. The file's nodes are written as the file wrote them
  // (yamldoc::WriteDocument): their style, tags and anchors, a node the
  // file reaches through aliases once under its anchor and as aliases
  // after, collections in block style; the entries set are written plain
  // where no text of theirs turns into a number or a boolean on the way.
  // The text is cut past sizeLimit (0: none), as yamldoc::WriteDocument
  // cuts it, for a save under that limit. A document kubectl would refuse
  // for its aliases (ExcessiveAliasingAt) is not written.
  Result<std::string> Encode(size_t sizeLimit = 0) const;

 private:
  explicit Kubeconfig(yamldoc::Node root) : root_(std::move(root)) {}
  // Puts value in the place of the top-level member key, or last.
  void setMember(const std::string& key, const yamldoc::Node& value);
  void setEntry(const char* list, const char* field, const std::string& name, yamldoc::Node value);

  yamldoc::Node root_;
};

// The file at path; a missing file gives an empty configuration, and what
// is not a regular file (a FIFO, a device) an error at once.
Result<Kubeconfig> LoadKubeconfig(const std::string& path);

// Replaces the file atomically with the configuration (a symbolic link is
// followed and stays; an existing file keeps its mode, a new one gets 0600,
// its directory 0755 when missing). A file this process may not write is
// left as it is and the write fails; one mounted on its own is rewritten in
// place, so the caller holds the kubeconfig's lock. A configuration whose
// text would pass kKubeconfigSizeLimit is not written.
Error WriteKubeconfig(const std::string& path, const Kubeconfig& config);

struct UpdateKubeConfigParams {
  std::string clusterName;
  std::string clusterID;
  std::string privateEndpoint;
  std::string publicEndpoint;
  std::string clusterCACertificate;  // PEM text
  bool internal = false;
  bool external = false;
  std::string contextName;  // --context-name; empty: the entry name
  std::string profileName;
  bool force = false;
  std::string kubeconfigPath;
  std::string cliName = "tarvix";
  // The exec plugin's program and arguments.
  std::string execCommand;
  std::vector<std::string> execArgs;
};

// Sets the cluster, user and context entries of the cluster and makes the
// context current; returns the context name. Fails before changing anything
// when the cluster lacks a CA certificate or the chosen endpoint, or when
// the context exists and force is off.
Result<std::string> UpdateKubeConfig(Kubeconfig& config, const UpdateKubeConfigParams& params);

// "tarvix-mk8s-<name>-<short ID>": the cluster and user entries' name.
std::string EntryName(const std::string& cliName, const std::string& clusterName, const std::string& clusterID);
// The second piece of an ID split at "-", or the whole ID without one.
std::string ShortClusterID(const std::string& id);

}  // namespace tarvix::mk8s
