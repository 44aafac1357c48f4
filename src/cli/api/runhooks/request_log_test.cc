/*
 * Logs one request that holds a plain and a sensitive field, then checks both the logged text and
 * the request.
 */
#include "cli/api/runhooks/request_log.h"

#include <gtest/gtest.h>

#include "tarvix/compute/v1/instance_service.pb.h"

namespace tarvix::runhooks {
namespace {

TEST(RequestLogTest, SensitiveFieldHidden) {
  compute::v1::CreateInstanceRequest req;
  req.mutable_metadata()->set_name("box");
  req.mutable_spec()->set_cloud_init_user_data("password: hunter2");
  log::Attr attr = RequestAttr("data", req);
  // The request itself still goes out whole.
  EXPECT_EQ(req.spec().cloud_init_user_data(), "password: hunter2");
  EXPECT_EQ(attr.key, "data");
  // The text exists only once Resolve runs. Finding the marker as well as missing the password
  // shows that the field is masked, not merely dropped.
  const std::string text = attr.value.Resolve().str();
  EXPECT_NE(text.find("box"), std::string::npos) << text;
  EXPECT_NE(text.find("**HIDDEN**"), std::string::npos) << text;
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
}

}  // namespace
}  // namespace tarvix::runhooks
