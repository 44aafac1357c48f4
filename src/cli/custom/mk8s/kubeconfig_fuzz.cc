// The user's kubeconfig as get-credentials edits it: whatever file reads,
// setting a cluster's entries must give a document that reads again and
// holds the new context.
#include <string>

#include "cli/custom/mk8s/kubeconfig.h"
#include "testing/fuzz/check.h"
#include "testing/fuzz/memory_file.h"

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
  return 0;
}
