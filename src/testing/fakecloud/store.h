// The fake cloud's state and its generic resource semantics.
//
// A service's resource type is the response type of its Get method. Methods
// are served by name: Create, Get, GetByName, List (and ListAggregated, the
// same without regions), Update and Delete act on
// the stored resources; Get and List of any service named OperationService
// read the stored operations; any other method that returns an operation
// starts one on the request's "id"; any other method answers an empty
// response. An Update merges the request into the resource under the call's
// reset mask, as the service does, and answers with an operation or with the
// updated resource (held in a field of its type when the answer wraps it). Fields are found by name ("metadata", "spec", "id",
// "parent_id", "page_size", "page_token", ...), so every area of the API is
// served alike.
#pragma once

#include <grpcpp/support/status.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/fakecloud/fault.h"

namespace google::protobuf {
class Descriptor;
class Message;
class MethodDescriptor;
}  // namespace google::protobuf

namespace tarvix::fakecloud {

class Store {
 public:
  Store();
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Serves one call of a unary method; response is a fresh message of the
  // method's response type. resetMask is the text of the call's reset mask
  // header (empty: none), which an Update applies.
  grpc::Status Serve(const google::protobuf::MethodDescriptor& method, const google::protobuf::Message& request,
                     google::protobuf::Message& response, const OperationBehavior& operations,
                     const std::string& resetMask = std::string());

  // Stores a copy of a resource (a message with "metadata"), giving it an ID
  // when it has none; returns the ID.
  std::string AddResource(const google::protobuf::Message& resource);

  // A copy of the stored resource or operation; null when there is none.
  std::unique_ptr<google::protobuf::Message> Resource(const std::string& id) const;
  std::unique_ptr<google::protobuf::Message> Operation(const std::string& id) const;

  // The IDs of the stored resources of a type (a full message name), in the
  // order they were created.
  std::vector<std::string> ResourceIDs(const std::string& typeName) const;

 private:
  struct StoredOperation {
    std::unique_ptr<google::protobuf::Message> message;
    int pollsLeft = 0;
    bool finished = false;
    OperationBehavior outcome;
  };

  std::string NewID(const std::string& typeWord);
  std::unique_ptr<google::protobuf::Message> NewMessage(const google::protobuf::Descriptor* type) const;
  google::protobuf::Message* FindResource(const std::string& id);
  // Starts an operation of the response's type for resourceID and stores it.
  void StartOperation(const google::protobuf::MethodDescriptor& method, const google::protobuf::Message& request,
                      const std::string& resourceID, const google::protobuf::Message* resource,
                      const OperationBehavior& behavior, google::protobuf::Message& response);
  void Finish(StoredOperation& op);

  grpc::Status Create(const google::protobuf::MethodDescriptor& method, const google::protobuf::Descriptor* type,
                      const google::protobuf::Message& request, google::protobuf::Message& response,
                      const OperationBehavior& ops);
  grpc::Status Get(const google::protobuf::MethodDescriptor& method, const google::protobuf::Message& request,
                   google::protobuf::Message& response);
  grpc::Status GetByName(const google::protobuf::MethodDescriptor& method, const google::protobuf::Descriptor* type,
                         const google::protobuf::Message& request, google::protobuf::Message& response);
  grpc::Status List(const google::protobuf::Descriptor* type, const google::protobuf::Message& request,
                    google::protobuf::Message& response);
  grpc::Status Update(const google::protobuf::MethodDescriptor& method, const google::protobuf::Message& request,
                      google::protobuf::Message& response, const OperationBehavior& ops, const std::string& resetMask);
  grpc::Status Delete(const google::protobuf::MethodDescriptor& method, const google::protobuf::Message& request,
                      google::protobuf::Message& response, const OperationBehavior& ops);
  grpc::Status GetOperation(const google::protobuf::Message& request, google::protobuf::Message& response);
  grpc::Status ListOperations(const google::protobuf::Message& request, google::protobuf::Message& response);

  mutable std::mutex mu_;
  std::uint64_t nextID_ = 1;
  // Resources by ID, and their IDs per type in creation order.
  std::map<std::string, std::unique_ptr<google::protobuf::Message>> resources_;
  std::map<std::string, std::vector<std::string>> order_;
  // Operations by ID, and their IDs in creation order.
  std::map<std::string, StoredOperation> operations_;
  std::vector<std::string> operationOrder_;
};

}  // namespace tarvix::fakecloud
