// The Workbay reads that other commands build on: the bounded listing of
// `ai list` and the target of `ai workbay ssh`, against the fake cloud.
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/core/deps.h"
#include "cli/custom/ai/workbay_view.h"
#include "cli/errors/kinds.h"
#include "sdk/fake_reader_test.h"
#include "tarvix/ai/v1/workbay.pb.h"
#include "tarvix/ai/v1/workbay_service.pb.h"
#include "testing/fakecloud/store.h"

namespace tarvix::ai {
namespace {

// Calls the Workbay listing and SSH target helpers in process against a fake cloud server. start()
// brings the server up, puts its SDK into the dependencies and attaches those to a context. A test
// then either replaces the List handler through answerList or stores a Workbay in the server's
// state, and checks what the helper returns. Each case starts a server of its own, so recorded
// calls and stored resources never mix between cases.
struct Fixture {
  sdk::testing::FakeCloudSDK env;
  std::shared_ptr<const cli::Deps> deps;
  Context ctx;
};

// The dependencies are handed out in two ways: the listing takes them as an argument, while the
// SSH fetcher gets only the context and has to find them there. The SDK is set while the object is
// still mutable, before it is shared as const.
Fixture start() {
  auto env = sdk::testing::StartFakeCloudSDK(";no-tls-verify");
  EXPECT_TRUE(env.ok()) << env.error().Message();
  Fixture f{std::move(*env), nullptr, Context::Background()};
  auto deps = std::make_shared<cli::Deps>();
  deps->SDK = f.env.sdk;
  f.deps = deps;
  f.ctx = cli::ContextWithDeps(Context::Background(), deps);
  return f;
}

void answerList(Fixture& f, int items, const std::string& next) {
  // Captures by value, because the handler runs after answerList has returned. It ignores the
  // requested page size and sends exactly the given number of items.
  f.env.fake->SetHandler("/tarvix.ai.v1.WorkbayService/List", [items, next](const auto&, auto& resp) {
    auto& r = static_cast<v1::ListWorkbaysResponse&>(resp);
    for (int i = 0; i < items; ++i) r.add_items()->mutable_metadata()->set_name("w" + std::to_string(i));
    r.set_next_page_token(next);
    return grpc::Status::OK;
  });
}

TEST(ListWorkbaysSummaryTest, AsksForOneMore) {
  struct Case {
    std::string name;
    int returned;
    std::string next;
    size_t want;
    bool more;
  };
  // The limit is 5 and the request asks for 6, so a sixth item proves there is more without a
  // second call: 6 returned gives 5 kept and more set, 5 returned without a token gives more
  // unset. A token also sets more, even with only 3 items.
  const std::vector<Case> cases = {
      {"one more than the limit", 6, "", 5, true},
      {"fewer, no token", 3, "", 3, false},
      {"fewer, with a token", 3, "t", 3, true},
      {"exactly the limit", 5, "", 5, false},
  };
  for (const Case& c : cases) {
    auto f = start();
    answerList(f, c.returned, c.next);
    listImpl list;
    list.Filter = "metadata.name = \"w\"";
    auto got = list.listWorkbaysSummary(f.ctx, *f.deps, "project-e00p", 5);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(got->first.size(), c.want) << c.name;
    EXPECT_EQ(got->second, c.more) << c.name;
    const auto calls = f.env.fake->CallsTo("/tarvix.ai.v1.WorkbayService/List");
    // One call even when the answer carries a token: the summary reports that more exists but does
    // not follow it.
    ASSERT_EQ(calls.size(), 1u) << c.name;
    v1::ListWorkbaysRequest sent;
    ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(calls[0].requestJSON, &sent).ok());
    EXPECT_EQ(sent.page_size(), 6) << c.name;
    EXPECT_EQ(sent.parent_id(), "project-e00p") << c.name;
    EXPECT_EQ(sent.filter(), list.Filter) << c.name;
  }
}

TEST(WorkbaySSHTargetTest, WhatTheSSHCommandGets) {
  struct Case {
    std::string name, json;
    std::vector<std::string> keys;
    int instances;
    std::string publicIP, privateIP;
  };
  // With two instances the count is 2 and both addresses stay empty, although each instance has a
  // public one, so the caller cannot connect to an arbitrary one of them.
  const std::vector<Case> cases = {
      {"one instance", R"({"spec":{"ssh_authorized_keys":["k1","k2"]},
          "status":{"instances":[{"public_ip":"203.0.113.1","private_ip":"10.0.0.1"}]}})",
       {"k1", "k2"}, 1, "203.0.113.1", "10.0.0.1"},
      {"two instances give no address", R"({"spec":{"ssh_authorized_keys":["k"]},
          "status":{"instances":[{"public_ip":"203.0.113.1"},{"public_ip":"203.0.113.2"}]}})",
       {"k"}, 2, "", ""},
      {"nothing yet", R"({"spec":{}})", {}, 0, "", ""},
  };
  for (const Case& c : cases) {
    auto f = start();
    v1::Workbay wb;
    ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(c.json, &wb).ok()) << c.name;
    wb.mutable_metadata()->set_parent_id("project-e00p");
    // The cases carry no ID; the store returns the one under which the fetcher must find the
    // Workbay.
    const std::string id = f.env.fake->State().AddResource(wb);
    auto got = workbaySSHTargetFetcher(f.ctx, id);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(got->authorizedKeys, c.keys) << c.name;
    EXPECT_EQ(got->instances, c.instances) << c.name;
    EXPECT_EQ(got->publicIP, c.publicIP) << c.name;
    EXPECT_EQ(got->privateIP, c.privateIP) << c.name;
  }
  auto f = start();
  auto missing = workbaySSHTargetFetcher(f.ctx, "aiworkbay-e00missing");
  ASSERT_FALSE(missing.ok());
  // As returns null when no error of that type is found, so this checks the kind of the error and
  // not its text.
  EXPECT_NE(errors::As<clierrors::ExtraCallError>(missing.error()), nullptr);
}

}  // namespace
}  // namespace tarvix::ai
