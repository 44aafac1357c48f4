// What the client generator makes of a schema file: its services with the
// C++ names of their clients and, per method, the signature parts and the
// rule it follows before the call.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "sdk/services/fill_rule.h"

namespace google::protobuf {
class Descriptor;
class FileDescriptor;
class MethodDescriptor;
class ServiceDescriptor;
}  // namespace google::protobuf

namespace tarvix::clientgen {

// What a method hands back.
enum class ResultKind {
  Message,         // the response message
  Operation,       // the SDK's operation over the common v1 operation message
  AlphaOperation,  // the same over the common v1alpha1 operation message
};

// C++ type names as the client header writes them: "pb::Disk" for a message
// of the service's own package, else fully qualified.
struct MethodModel {
  const google::protobuf::MethodDescriptor* rpc = nullptr;
  std::string name;
  std::string request;
  std::string response;  // the message type, also for operation results
  ResultKind result = ResultKind::Message;
  services::MethodPlan plan;
  std::string filterItem;  // set on a paging List: the item type of its Filter
  std::vector<std::string> doc;  // comment lines without "//"
};

struct ServiceModel {
  const google::protobuf::ServiceDescriptor* service = nullptr;
  std::string fullName;        // "tarvix.compute.v1.DiskService"
  std::string interface;       // "DiskService"
  std::string impl;            // "diskService"
  std::string accessor;        // "Disk"
  std::string apiServiceName;  // "compute"; empty without the option
  // The operation kind its methods return: Message when none does.
  ResultKind operations = ResultKind::Message;
  std::vector<MethodModel> methods;
  std::vector<std::string> doc;
};

struct FileModel {
  const google::protobuf::FileDescriptor* file = nullptr;
  std::string protoName;    // "tarvix/compute/v1/disk_service.proto"
  std::string base;         // output path without extension, "sdk/services/tarvix/compute/v1/disk_service"
  std::string cppPackage;   // "::tarvix::compute::v1"
  std::string ns;           // "tarvix::services::compute::v1"
  std::vector<std::string> levels;  // folder parts after "tarvix": {"compute", "v1"}
  std::vector<ServiceModel> services;
  // Forward declarations of the header: namespace → class names.
  std::map<std::string, std::set<std::string>> declared;
  // The generated message headers the source needs.
  std::set<std::string> messageHeaders;
};

// Builds the model of a file; false with *error set when the schema breaks
// a convention the clients rely on.
bool BuildFileModel(const google::protobuf::FileDescriptor& file, FileModel* out, std::string* error);

// The model of a file without services: only the levels of its folder,
// which the accessor tree has even where no level below holds a client.
bool BuildLevelModel(const google::protobuf::FileDescriptor& file, FileModel* out, std::string* error);

// Names made from schema names.
std::string EscapeKeyword(const std::string& name);
// An accessor for a package level: "v1alpha1" → "V1Alpha1", "mk8s" → "MK8S",
// "compute" → "Compute".
std::string LevelAccessor(const std::string& part);
// "Disk" for "DiskService".
std::string ServiceAccessor(const std::string& serviceName);

}  // namespace tarvix::clientgen
