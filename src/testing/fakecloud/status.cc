/*
 * Builds gRPC error statuses that carry typed details. The two resource helpers fill a
 * ServiceError and pass it to StatusWithDetails, which has RPCStatus pack it into a
 * google.rpc.Status and attaches the serialized bytes.
 */
#include "testing/fakecloud/status.h"

#include "google/rpc/status.pb.h"
#include "tarvix/common/v1/error.pb.h"

namespace tarvix::fakecloud {

google::rpc::Status RPCStatus(grpc::StatusCode code, const std::string& message, const Details& details) {
  google::rpc::Status st;
  st.set_code(static_cast<int>(code));
  st.set_message(message);
  for (const auto& d : details) {
    // Null entries are skipped; PackFrom records the message's type beside its bytes, so a client
    // can unpack it.
    if (d) st.add_details()->PackFrom(*d);
  }
  return st;
}

grpc::Status StatusWithDetails(grpc::StatusCode code, const std::string& message, const Details& details) {
  if (details.empty()) return grpc::Status(code, message);
  // Code and message are repeated inside the payload, so a client that decodes only
  // google.rpc.Status still gets them.
  return grpc::Status(code, message, RPCStatus(code, message, details).SerializeAsString());
}

grpc::Status ResourceNotFound(const std::string& service, const std::string& resourceID) {
  auto err = std::make_shared<common::v1::ServiceError>();
  err->set_service(service);
  err->set_code("NotFound");
  err->mutable_resource_not_found()->set_resource_id(resourceID);
  return StatusWithDetails(grpc::StatusCode::NOT_FOUND, "resource " + resourceID + " not found", {err});
}

grpc::Status ResourceAlreadyExists(const std::string& service, const std::string& resourceID) {
  auto err = std::make_shared<common::v1::ServiceError>();
  err->set_service(service);
  err->set_code("AlreadyExists");
  err->mutable_resource_already_exists()->set_resource_id(resourceID);
  return StatusWithDetails(grpc::StatusCode::ALREADY_EXISTS, "resource " + resourceID + " already exists", {err});
}

}  // namespace tarvix::fakecloud
