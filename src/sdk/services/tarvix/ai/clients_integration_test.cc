// The AI clients against the fake cloud: what the calls fill in and send,
// where they go and what comes back.
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/operations/operation.h"
#include "sdk/services/profile_sdk_test.h"
#include "sdk/services/tarvix/ai/v1/endpoint_service.h"
#include "sdk/services/tarvix/ai/v1/hardware_service.h"
#include "sdk/services/tarvix/ai/v1/job_service.h"
#include "sdk/services/tarvix/ai/v1/workbay_service.h"
#include "sdk/services/tarvix/services.h"
#include "tarvix/ai/v1/endpoint_service.pb.h"
#include "tarvix/ai/v1/hardware_service.pb.h"
#include "tarvix/ai/v1/job_service.pb.h"
#include "tarvix/ai/v1/workbay_service.pb.h"
#include "tarvix/common/v1/operation_service.pb.h"
#include "testing/fakecloud/store.h"

namespace tarvix::services::ai {
namespace {

namespace pb = ::tarvix::ai::v1;
namespace common = ::tarvix::common::v1;

using testing::bg;

// The accessor tree from its root, as callers reach the AI clients.
struct Root {
  // ProfileCloud::services() builds this as S(sdk), which C++20 allows for an aggregate; a member
  // added before this one would break that.
  std::shared_ptr<iface::SDK> sdk;
  v1::Services V1() const { return ::tarvix::services::Services(sdk).Ai().V1(); }
};

testing::ProfileCloud<Root> start(std::string parentID, std::string tenantID) {
  return testing::StartProfileCloud<Root>(std::move(parentID), std::move(tenantID));
}

// The hardware listing is one answer: its client has no paging iterator.
template <class C>
concept HasFilter = requires(C& c, pb::ListHardwareRequest& r) { c.Filter(bg(), r); };
// Checked at compile time: a Filter that accepts this request on the hardware client stops the
// build.
static_assert(!HasFilter<v1::HardwareService>);

// Each row sets up a profile and a parent given by the caller, then compares what List leaves in
// the request, what reaches the wire and what comes back. A parent from the caller wins; otherwise
// a project ID is taken from the profile's parent first and its tenant second, and IDs of the
// tenant kind are passed over.
TEST(AIClientsTest, HardwareFillsAProjectOnly) {
  struct Case {
    std::string name, parentID, tenantID, given;
    // Empty means that the field must be missing from the recorded JSON.
    std::string want;  // parent_id sent
  };
  const std::vector<Case> cases = {
      {"a project parent, the tenant not looked at", "project-e00parent", "project-e00tenant", "", "project-e00parent"},
      {"the caller's parent stays", "project-e00parent", "", "tenant-e00mine", "tenant-e00mine"},
      {"a tenant parent is skipped for a project tenant", "tenant-e00parent", "project-e00tenant", "", "project-e00tenant"},
      {"an unparsable parent and a tenant leave it empty", "not an id", "tenant-e00tenant", "", ""},
      {"only a tenant ID fills nothing", "", "tenant-e00tenant", "", ""},
  };
  for (const Case& c : cases) {
    auto f = start(c.parentID, c.tenantID);
    f.env.fake->SetHandler("/tarvix.ai.v1.HardwareService/List", [](const auto&, google::protobuf::Message& resp) {
      // An offer with a mode the schema does not know yet.
      auto st = google::protobuf::util::JsonStringToMessage(
          R"({"items":[{"selector":"h100:8","purchasing_modes":["PAYG",4]}]})", &resp);
      // A mistake in the JSON above fails the call with the parser's message instead of passing as
      // an empty listing.
      return st.ok() ? grpc::Status::OK : grpc::Status(grpc::StatusCode::INTERNAL, std::string(st.message()));
    });
    pb::ListHardwareRequest req;
    req.set_parent_id(c.given);
    req.set_region("eu-north1");
    auto got = f.services().V1().Hardware()->List(bg(), req);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    // List takes the request by reference and writes the parent into it, so the caller sees the
    // value that was sent.
    EXPECT_EQ(req.parent_id(), c.want) << c.name << ": the fill stays in the caller's request";
    const auto calls = f.env.fake->CallsTo("/tarvix.ai.v1.HardwareService/List");
    ASSERT_EQ(calls.size(), 1u);
    // Both sides are booleans: the field name occurs in the JSON exactly when a parent is wanted.
    // For the row with "not an id" it must be absent.
    EXPECT_EQ(calls[0].requestJSON.find("parent_id") != std::string::npos, !c.want.empty()) << calls[0].requestJSON;
    EXPECT_EQ(f.sdk->Resolved(), std::vector<std::string>{"tarvix.ai.v1.HardwareService"});
    ASSERT_EQ(got->items_size(), 1);
    ASSERT_EQ(got->items(0).purchasing_modes_size(), 2) << "an unknown mode stays in the list";
    // Proto3 enums are open, so the number 4 survives the wire and parsing although no name
    // belongs to it.
    EXPECT_EQ(got->items(0).purchasing_modes(1), 4);
  }
}

// The parent of a create request sits inside metadata, a message with presence. When the profile
// has no project to give, the fill must not leave an empty metadata behind, which a server could
// tell apart from none.
TEST(AIClientsTest, CreateFillsTheProfilesParentLast) {
  struct Case {
    std::string name, parentID, tenantID;
    std::string want;  // metadata.parent_id sent; "" for no metadata at all
  };
  const std::vector<Case> cases = {
      {"both projects: the parent wins", "project-e00parent", "project-e00tenant", "project-e00parent"},
      {"a project tenant alone", "tenant-e00parent", "project-e00tenant", "project-e00tenant"},
      {"neither", "tenant-e00parent", "tenant-e00tenant", ""},
  };
  for (const Case& c : cases) {
    auto f = start(c.parentID, c.tenantID);
    pb::CreateJobRequest req;
    req.mutable_spec()->set_image("img");
    auto op = f.services().V1().Job()->Create(bg(), req);
    ASSERT_TRUE(op.ok()) << c.name << ": " << op.error().Message();
    EXPECT_EQ(req.has_metadata(), !c.want.empty()) << c.name;
    // Reading metadata() of a request without one gives the default instance and creates nothing,
    // so the last row compares "" with "".
    EXPECT_EQ(req.metadata().parent_id(), c.want) << c.name;
    const auto calls = f.env.fake->CallsTo("/tarvix.ai.v1.JobService/Create");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].requestJSON.find("metadata") != std::string::npos, !c.want.empty()) << calls[0].requestJSON;
  }
}

TEST(AIClientsTest, AnOperationWithoutIDIsAnError) {
  auto f = start("project-e00parent", "");
  // The handler leaves the response untouched, so the call succeeds with an operation whose ID is
  // empty. The client has to turn that into an error, since such an operation could not be read
  // again later.
  f.env.fake->SetHandler("/tarvix.ai.v1.EndpointService/Create", [](const auto&, auto&) { return grpc::Status::OK; });
  pb::CreateEndpointRequest req;
  auto op = f.services().V1().Endpoint()->Create(bg(), req);
  ASSERT_FALSE(op.ok());
  EXPECT_TRUE(op.error().Message().starts_with("id: empty operation ID")) << op.error().Message();
}

// Operations of the AI services are read at the address of the service that
// asks: the common operation service has none of its own.
TEST(AIClientsTest, OperationsAreReadAtTheServicesAddress) {
  auto f = start("project-e00parent", "");
  pb::Workbay w;
  w.mutable_metadata()->set_parent_id("project-e00parent");
  // The store assigns the ID. Delete, the operation's ResourceID and the listing by resource below
  // all refer to it.
  const std::string id = f.env.fake->State().AddResource(w);
  pb::DeleteWorkbayRequest del;
  del.set_id(id);
  auto op = f.services().V1().Workbay()->Delete(bg(), del);
  ASSERT_TRUE(op.ok()) << op.error().Message();
  EXPECT_EQ(del.id(), id) << "Delete fills nothing";

  common::GetOperationRequest get;
  get.set_id((*op)->ID());
  auto again = f.services().V1().Workbay()->GetOperation(bg(), get);
  ASSERT_TRUE(again.ok()) << again.error().Message();
  EXPECT_EQ((*again)->ResourceID(), id);
  common::ListOperationsRequest list;
  list.set_resource_id(id);
  // The operation was started through the Workbay client but is listed through the Job client: the
  // fake finds it by resource ID, whichever client asks. The one entry is the delete, as
  // AddResource puts no operation in the store.
  auto ops = f.services().V1().Job()->ListOperations(bg(), list);
  ASSERT_TRUE(ops.ok()) << ops.error().Message();
  EXPECT_EQ((*ops)->operations_size(), 1) << "the response itself, not wrapped operations";
  // One entry for each call, in call order: Delete, GetOperation, ListOperations. The common
  // operation service's name must not appear, because the address is looked up under the asking
  // client's own service.
  EXPECT_EQ(f.sdk->Resolved(), (std::vector<std::string>{"tarvix.ai.v1.WorkbayService", "tarvix.ai.v1.WorkbayService",
                                                          "tarvix.ai.v1.JobService"}));
}

// The listing walk goes on over a page without items that has a token, and
// the caller's request keeps its own page token.
TEST(AIClientsTest, FilterWalksPastAnEmptyPage) {
  auto f = start("project-e00parent", "");
  f.env.fake->SetHandler("/tarvix.ai.v1.WorkbayService/List", [](const google::protobuf::Message& request,
                                                                  google::protobuf::Message& resp) {
    // The cast holds because this handler is registered for the List method alone, whose request
    // type is fixed.
    const auto& r = static_cast<const pb::ListWorkbaysRequest&>(request);
    // The answer to the first request, which has no token: no items, but a next page. The walk
    // then runs "" to p2 (w2) to p3 (w3), and the last page has no token, which ends it.
    std::string json = R"({"next_page_token":"p2"})";
    if (r.page_token() == "p2") json = R"({"items":[{"metadata":{"name":"w2"}}],"next_page_token":"p3"})";
    if (r.page_token() == "p3") json = R"({"items":[{"metadata":{"name":"w3"}}]})";
    auto st = google::protobuf::util::JsonStringToMessage(json, &resp);
    return st.ok() ? grpc::Status::OK : grpc::Status(grpc::StatusCode::INTERNAL, std::string(st.message()));
  });
  pb::ListWorkbaysRequest req;
  req.set_page_token("");
  std::vector<std::string> names;
  // Filter returns a sequence, and calling that with a visitor runs the walk to its end before the
  // next statement. Returning true asks for the next item.
  f.services().V1().Workbay()->Filter(bg(), req)([&](Result<pb::Workbay> w) {
    EXPECT_TRUE(w.ok());
    if (w.ok()) names.push_back(w->metadata().name());
    return true;
  });
  EXPECT_EQ(names, (std::vector<std::string>{"w2", "w3"}));
  // Three requests for two items: the empty page costs one too. A walk that stopped at a page
  // without items would make one request and yield no names.
  EXPECT_EQ(f.env.fake->CallsTo("/tarvix.ai.v1.WorkbayService/List").size(), 3u);
  EXPECT_TRUE(req.page_token().empty());
  // Filter fills and pages on its own copy, unlike List and Create above, which write the parent
  // into the caller's request.
  EXPECT_TRUE(req.parent_id().empty());
}

}  // namespace
}  // namespace tarvix::services::ai
