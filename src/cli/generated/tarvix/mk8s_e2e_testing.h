// The real tarvix binary against a plaintext fake cloud on loopback, for the
// end-to-end tests of the managed Kubernetes commands: resources, answers and
// requests written as JSON in the schema's field names.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/generated/e2e/e2e_testing.h"
#include "sdk/schemadocs/any_types.h"
#include "sdk/schemadocs/schema_pool.h"
#include "testing/fakecloud/fakecloud.h"
#include "testing/fakecloud/store.h"

namespace tarvix::mk8s_e2e {

// The parent of the fixture's profile.
inline constexpr const char* kProject = "project-e00test";

inline constexpr const char* kClusterSvc = "/tarvix.mk8s.v1.ClusterService/";
inline constexpr const char* kNodeGroupSvc = "/tarvix.mk8s.v1.NodeGroupService/";
inline constexpr const char* kNodeImageSvc = "/tarvix.mk8s.v1.NodeImageVersionService/";

inline bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// A message of the generated pool filled from JSON; a type or document the
// schema does not know fails the test.
inline std::unique_ptr<google::protobuf::Message> MessageFromJSON(const std::string& type, const std::string& json) {
  const auto* d = schemadocs::FindMessageType(type);
  EXPECT_NE(d, nullptr) << type;
  if (d == nullptr) return nullptr;
  std::unique_ptr<google::protobuf::Message> m(google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
  auto st = schemadocs::JsonToMessage(json, m.get());
  EXPECT_TRUE(st.ok()) << type << ": " << st.ToString();
  return m;
}

// The fixture of the generated commands' end-to-end tests, with helpers
// for JSON resources, answers and requests.
class Mk8sE2E : public ComputeInstanceE2E {
 protected:
  // Stores a resource of the type ("tarvix.mk8s.v1.NodeGroup") given as
  // JSON; returns its ID and forgets the calls made so far.
  std::string add(const std::string& type, const std::string& json) {
    auto m = MessageFromJSON(type, json);
    if (!m) return "";
    std::string id = cloud_->State().AddResource(*m);
    cloud_->ClearJournal();
    return id;
  }

  // Answers every call of the method with the JSON document.
  void answer(const std::string& method, const std::string& json) {
    cloud_->SetHandler(method, [json](const google::protobuf::Message&, google::protobuf::Message& response) {
      auto st = schemadocs::JsonToMessage(json, &response);
      return st.ok() ? grpc::Status::OK : grpc::Status(grpc::StatusCode::INTERNAL, std::string(st.message()));
    });
  }

  // Answers the method with pages: the request's page_token selects the
  // page ("" the first, "p2" the second...).
  void answerPages(const std::string& method, const std::vector<std::string>& pages) {
    cloud_->SetHandler(method, [pages](const google::protobuf::Message& request, google::protobuf::Message& response) {
      const auto* tokenField = request.GetDescriptor()->FindFieldByName("page_token");
      std::string token = request.GetReflection()->GetString(request, tokenField);
      size_t i = token.empty() ? 0 : std::stoul(token.substr(1)) - 1;
      if (i >= pages.size()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "bad page token");
      auto st = schemadocs::JsonToMessage(pages[i], &response);
      return st.ok() ? grpc::Status::OK : grpc::Status(grpc::StatusCode::INTERNAL, std::string(st.message()));
    });
  }

  // The requests the fake received on one method, as JSON documents.
  std::vector<nlohmann::json> requests(const std::string& method) {
    std::vector<nlohmann::json> out;
    for (const auto& call : cloud_->CallsTo(method)) {
      out.push_back(nlohmann::json::parse(call.requestJSON, nullptr, false));
    }
    return out;
  }
  nlohmann::json lastRequest(const std::string& method) {
    auto all = requests(method);
    return all.empty() ? nlohmann::json() : all.back();
  }
  // The X-ResetMask header of the last call of the method.
  std::string lastResetMask(const std::string& method) {
    auto calls = cloud_->CallsTo(method);
    return calls.empty() ? "" : calls.back().Value("x-resetmask");
  }

  static std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) s += (s.empty() ? "" : " ") + a;
    return s;
  }
};

}  // namespace tarvix::mk8s_e2e
