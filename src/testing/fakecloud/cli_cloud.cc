/*
 * Starts a plaintext fake cloud whose profile call answers OK with a service-account profile, and
 * builds the resolver setting that points at its address.
 */
#include "testing/fakecloud/cli_cloud.h"

#include "tarvix/iam/v1/profile_service.pb.h"

namespace tarvix::fakecloud {

Result<std::unique_ptr<FakeCloud>> StartForCLI() {
  Options options;
  options.tls = false;
  auto started = FakeCloud::Start(options);
  if (!started.ok()) return started.error();
  (*started)->SetHandler("/tarvix.iam.v1.ProfileService/Get",
                         [](const google::protobuf::Message&, google::protobuf::Message& response) {
                           // The mutable accessor marks the empty profile as present, which an
                           // untouched response would not.
                           dynamic_cast<iam::v1::GetProfileResponse&>(response).mutable_service_account_profile();
                           return grpc::Status::OK;
                         });
  return started;
}

std::string ResolverOverride(const FakeCloud& cloud) { return "*=" + cloud.Address() + ";insecure"; }

}  // namespace tarvix::fakecloud
