// `cluster get-credentials`: writes a cluster, an exec-plugin user and a
// context for a managed cluster into the user's kubeconfig and makes the
// context current, so that kubectl reaches the cluster with the CLI's token.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/context/context.h"
#include "base/env/env.h"
#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/command/command.h"

namespace tarvix::mk8s {

struct GetCredentialsFlags {
  std::string id;
  std::string contextName;
  std::string kubeConfig;
  bool force = false;
  bool internal = false;
  bool external = false;
};

// What get-credentials reads of a cluster.
struct ClusterAccess {
  std::string name;
  std::string id;
  std::string publicEndpoint;
  std::string privateEndpoint;
  std::string caCertificate;  // PEM text
};

struct GetCredentialsOptions {
  GetCredentialsFlags flags;
  // Whether --internal / --external were given, whatever their values.
  bool internalGiven = false;
  bool externalGiven = false;
  std::function<Error(const Context& ctx, io::Writer& warnings)> checkKubectl;
  std::function<Result<ClusterAccess>(const Context& ctx, const std::string& id)> getCluster;
  std::function<std::string()> profileName;
  // The exec plugin's program: the path the CLI was invoked under.
  std::string execCommand;
  // --impersonate-service-account-id, passed on to get-token when set.
  std::string impersonateServiceAccountID;
  std::shared_ptr<const env::Env> env;
  // How long to wait for another writer's lock on the kubeconfig.
  std::chrono::milliseconds lockWait{10000};
  std::shared_ptr<io::Writer> out;
  std::shared_ptr<io::Writer> err;
};

// The kubeconfig to edit: --kubeconfig, else the first path of KUBECONFIG,
// else .kube/config in the directory HOME names, as kubectl finds it:
// relative to the working directory when HOME is empty or unset.
std::string KubeconfigPath(const std::string& flag, const env::Env& env);

// The exec plugin's arguments: get-token of v1 for the profile, as JSON.
std::vector<std::string> ExecArgs(const std::string& profile, const std::string& impersonateServiceAccountID);

Error RunGetCredentials(const Context& ctx, const GetCredentialsOptions& opts);

command::CommandPtr GetCredentials();

}  // namespace tarvix::mk8s
