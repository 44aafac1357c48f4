// tarvix_fakecloud: runs the fake cloud until interrupted, so that the CLI
// can be tried without an account. It prints its address and a shell line
// that sends every service to it and supplies a token, ready to paste into
// another terminal.
//
//   tarvix_fakecloud [--plaintext] [--port N] [--ca-file PATH] [--instances N]
//                    [--varied SEED] [--ssh-keys ed25519|rsa4096|random] [--max-page N]
//                    [--journal PATH] [--mk8s-cluster ID]
//
// With TLS (the default) and --ca-file, the CA certificate is written there
// for the client to trust; without --ca-file the printed override skips
// certificate verification. --instances N makes the compute instance
// listing answer with N made-up instances, a page of 100 (or the request's
// page size, at most --max-page, 1000 by default) at a time: the long list
// the listing benchmark prints. The instances are near-copies of one, or
// with --varied differ as real ones do, drawn from the seed, each with an
// SSH key of the kind --ssh-keys names (ed25519 by default; random: 200-420
// random bytes). --journal PATH appends a line for every call received, its
// method and its request in the schema's JSON form ("-" when the request
// does not decode) and the reset mask it carries, if any, written as the
// call arrives: what a command sent. --mk8s-cluster ID answers the managed
// Kubernetes cluster of that ID with a public endpoint and the fake's CA
// certificate, which `mk8s cluster get-credentials` writes into a kubeconfig.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/fs/atomic_write.h"
#include "base/text/shell_quote.h"
#include "tarvix/iam/v1/profile_service.pb.h"
#include "tarvix/mk8s/v1/cluster_service.pb.h"
#include "testing/fakecloud/fakecloud.h"
#include "testing/fakecloud/sample_instances.h"

namespace {

constexpr const char* kUsage =
    "usage: tarvix_fakecloud [--plaintext] [--port N] [--ca-file PATH] [--instances N]\n"
    "                        [--varied SEED] [--ssh-keys ed25519|rsa4096|random] [--max-page N]\n"
    "                        [--journal PATH] [--mk8s-cluster ID]\n";
// The fake takes any bearer token; this one only has to be there.
constexpr const char* kToken = "fake-token";
// The caller every profile check of the fake answers with.
constexpr const char* kTrialUser = "useraccount-e00fakecloudtrial";

int Fail(const std::string& message) {
  std::fprintf(stderr, "tarvix_fakecloud: %s\n", message.c_str());
  return 1;
}

// The answers the generic semantics cannot give, so that what the README
// shows works against the fake.
void AddTrialHandlers(tarvix::fakecloud::FakeCloud& fake) {
  fake.SetHandler("/tarvix.iam.v1.ProfileService/Get",
                  [](const google::protobuf::Message&, google::protobuf::Message& response) {
                    auto& profile = dynamic_cast<tarvix::iam::v1::GetProfileResponse&>(response);
                    profile.mutable_user_profile()->set_id(kTrialUser);
                    return grpc::Status::OK;
                  });
}

// Answers the compute instance listing with the list's instances, page by
// page of at most maxPage (the page token is the offset of the page);
// returns the list's wire size.
size_t ServeInstances(tarvix::fakecloud::FakeCloud& fake, tarvix::compute::v1::ListInstancesResponse instances,
                      int64_t maxPage) {
  auto list = std::make_shared<const tarvix::compute::v1::ListInstancesResponse>(std::move(instances));
  fake.SetHandler("/tarvix.compute.v1.InstanceService/List",
                  [list, maxPage](const google::protobuf::Message& request, google::protobuf::Message& response) {
                    const auto& in = dynamic_cast<const tarvix::compute::v1::ListInstancesRequest&>(request);
                    auto& out = dynamic_cast<tarvix::compute::v1::ListInstancesResponse&>(response);
                    const int size = in.page_size() > 0 ? static_cast<int>(std::min<int64_t>(in.page_size(), maxPage)) : 100;
                    int begin = 0;
                    const std::string& token = in.page_token();
                    if (!token.empty()) {
                      auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), begin);
                      if (ec != std::errc() || ptr != token.data() + token.size() || begin < 0 ||
                          begin > list->items_size()) {
                        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "invalid page token");
                      }
                    }
                    const int end = std::min(list->items_size(), begin + size);
                    for (int i = begin; i < end; ++i) *out.add_items() = list->items(i);
                    if (end < list->items_size()) out.set_next_page_token(std::to_string(end));
                    return grpc::Status::OK;
                  });
  return list->ByteSizeLong();
}

// Answers the cluster of the ID with what get-credentials writes.
void ServeCluster(tarvix::fakecloud::FakeCloud& fake, const std::string& clusterID) {
  const std::string ca = fake.CACertPEM();
  fake.SetHandler("/tarvix.mk8s.v1.ClusterService/Get",
                  [clusterID, ca](const google::protobuf::Message& request, google::protobuf::Message& response) {
                    const auto& id = dynamic_cast<const tarvix::mk8s::v1::GetClusterRequest&>(request).id();
                    if (id != clusterID) return grpc::Status(grpc::StatusCode::NOT_FOUND, "no cluster " + id);
                    auto& cluster = dynamic_cast<tarvix::mk8s::v1::Cluster&>(response);
                    cluster.mutable_metadata()->set_id(id);
                    cluster.mutable_metadata()->set_name("fake");
                    auto* plane = cluster.mutable_status()->mutable_control_plane();
                    plane->mutable_endpoints()->set_public_endpoint("https://127.0.0.1:6443");
                    plane->mutable_auth()->set_cluster_ca_certificate(ca);
                    return grpc::Status::OK;
                  });
}

}  // namespace

int main(int argc, char** argv) {
  tarvix::fakecloud::Options options;
  std::string caFile;
  std::string journalFile;
  std::string clusterID;
  long instances = 0;
  std::optional<uint64_t> variedSeed;
  auto keys = tarvix::fakecloud::SSHKeys::kEd25519;
  long maxPage = 1000;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--plaintext") {
      options.tls = false;
    } else if ((arg == "--port" || arg == "--ca-file" || arg == "--instances" || arg == "--varied" ||
                arg == "--ssh-keys" || arg == "--max-page" || arg == "--journal" || arg == "--mk8s-cluster") &&
               i + 1 < argc) {
      std::string value = argv[++i];
      if (arg == "--ca-file") {
        caFile = value;
        continue;
      }
      if (arg == "--journal") {
        journalFile = value;
        continue;
      }
      if (arg == "--mk8s-cluster") {
        clusterID = value;
        continue;
      }
      if (arg == "--ssh-keys") {
        if (value == "ed25519") {
          keys = tarvix::fakecloud::SSHKeys::kEd25519;
        } else if (value == "rsa4096") {
          keys = tarvix::fakecloud::SSHKeys::kRSA4096;
        } else if (value == "random") {
          keys = tarvix::fakecloud::SSHKeys::kRandom;
        } else {
          return Fail("invalid key kind " + value);
        }
        continue;
      }
      if (arg == "--varied") {
        uint64_t seed = 0;
        auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
        if (value.empty() || ec != std::errc() || ptr != value.data() + value.size()) return Fail("invalid seed " + value);
        variedSeed = seed;
        continue;
      }
      char* end = nullptr;
      long number = std::strtol(value.c_str(), &end, 10);
      if (arg == "--instances") {
        if (value.empty() || *end != '\0' || number < 0 || number > 10000000) return Fail("invalid count " + value);
        instances = number;
        continue;
      }
      if (arg == "--max-page") {
        if (value.empty() || *end != '\0' || number < 1 || number > 10000000) return Fail("invalid page size " + value);
        maxPage = number;
        continue;
      }
      if (value.empty() || *end != '\0' || number < 0 || number > 65535) return Fail("invalid port " + value);
      options.port = static_cast<int>(number);
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (!options.tls && !caFile.empty()) return Fail("--ca-file needs TLS");

  // Signals are taken by sigwait below; block them before gRPC starts its
  // threads, which inherit the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::FILE* journal = nullptr;
  if (!journalFile.empty()) {
    journal = std::fopen(journalFile.c_str(), "a");
    if (journal == nullptr) return Fail("open journal " + journalFile + ": " + std::strerror(errno));
    options.onCall = [journal](const tarvix::fakecloud::Call& call) {
      const std::string resetMask = call.Value("x-resetmask");
      std::fprintf(journal, "%s %s%s%s\n", call.method.c_str(), call.requestJSON.empty() ? "-" : call.requestJSON.c_str(),
                   resetMask.empty() ? "" : " x-resetmask: ", resetMask.c_str());
      std::fflush(journal);
    };
  }

  auto fake = tarvix::fakecloud::FakeCloud::Start(options);
  if (!fake.ok()) return Fail(fake.error().Message());
  AddTrialHandlers(**fake);
  if (!clusterID.empty()) ServeCluster(**fake, clusterID);
  size_t listBytes = 0;
  if (instances > 0) {
    const int count = static_cast<int>(instances);
    listBytes = ServeInstances(**fake,
                               variedSeed ? tarvix::fakecloud::VariedInstances(count, *variedSeed, keys)
                                          : tarvix::fakecloud::SampleInstances(count),
                               maxPage);
  }
  const std::string address = (*fake)->Address();

  std::string override = "*=" + address;
  std::string exports;
  if (!options.tls) {
    override += ";insecure";
  } else if (!caFile.empty()) {
    tarvix::Error err = tarvix::fs::WriteFileAtomic(caFile, (*fake)->CACertPEM(), 0644);
    if (err) return Fail("write CA certificate: " + err.Message());
    exports += " GRPC_DEFAULT_SSL_ROOTS_FILE_PATH=" + tarvix::text::ShellQuote(caFile);
  } else {
    override += ";no-tls-verify";
  }
  std::printf("tarvix fake cloud listening on %s (%s); it runs until Ctrl+C.\n", address.c_str(),
              options.tls ? "TLS" : "plaintext");
  if (instances > 0) {
    std::printf("The compute instance listing holds %ld instances, %zu bytes on the wire.\n", instances, listBytes);
  }
  std::printf("In another terminal, this line sends every service to it:\n");
  std::printf("export ZORP_OVERRIDE_RESOLVERS=%s%s TARVIX_IAM_TOKEN=%s\n", tarvix::text::ShellQuote(override).c_str(),
              exports.c_str(), kToken);
  std::fflush(stdout);

  int sig = 0;
  sigwait(&signals, &sig);
  (*fake)->Shutdown();
  if (journal != nullptr) std::fclose(journal);
  return 0;
}
