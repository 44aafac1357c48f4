// Behaviour of the generated compute bindings that the command layer relies
// on: defaults of absent messages, oneof replacement, presence of messages
// without fields, and how enum values outside the schema are printed.
#include <gtest/gtest.h>

#include <string>

#include "cli/output/marshal/marshal.h"
#include "tarvix/compute/v1/instance.pb.h"
#include "tarvix/compute/v1/instance_service.pb.h"

namespace tarvix::compute::v1 {
namespace {

// Reading an unset submessage returns a shared default instance, so callers can read through
// spec() without checking has_spec() first.
TEST(ComputeBindings, AbsentSpecReadsAsDefaults) {
  Instance instance;
  EXPECT_FALSE(instance.has_spec());
  const InstanceSpec& spec = instance.spec();
  EXPECT_EQ(spec.hostname(), "");
  EXPECT_FALSE(spec.stopped());
  // An unset proto3 enum reads as its zero value, so RECOVER is the policy of an instance that
  // never mentions one.
  EXPECT_EQ(spec.recovery_policy(), RECOVER);
  EXPECT_EQ(spec.network_interfaces_size(), 0);
  EXPECT_FALSE(spec.has_resources());
  EXPECT_EQ(spec.pricing_model_case(), InstanceSpec::PRICING_MODEL_NOT_SET);
}

TEST(ComputeBindings, SettingAOneofMemberReplacesTheOther) {
  InstanceSpec spec;
  // Setting a field inside the member is enough to select that member of the oneof.
  spec.mutable_spot_pricing_policy()->set_id("x");
  EXPECT_FALSE(spec.has_on_demand());
  EXPECT_EQ(spec.pricing_model_case(), InstanceSpec::kSpotPricingPolicy);
  spec.mutable_on_demand();
  EXPECT_EQ(spec.pricing_model_case(), InstanceSpec::kOnDemand);
  EXPECT_FALSE(spec.has_spot_pricing_policy());
}

TEST(ComputeBindings, EmptyMessagesKeepTheirPresence) {
  InstanceSpec spec;
  EXPECT_FALSE(spec.has_on_demand());
  spec.mutable_on_demand();
  EXPECT_TRUE(spec.has_on_demand());
  EXPECT_EQ(OnDemandSpec::descriptor()->field_count(), 0);
  EXPECT_EQ(FollowsSpotPriceSpec::descriptor()->field_count(), 0);
  auto json = marshal::marshalJSON(spec, false, true);
  ASSERT_TRUE(json.ok()) << json.error().Message();
  // The member has no fields to print, so the empty braces are the only sign in the output that
  // on-demand pricing was chosen.
  EXPECT_NE(json->find("\"on_demand\": {}"), std::string::npos) << *json;

  // The same bytes without the member decode to an absent one.
  InstanceSpec fromWire;
  ASSERT_TRUE(fromWire.ParseFromString(InstanceSpec().SerializeAsString()));
  EXPECT_FALSE(fromWire.has_on_demand());
}

TEST(ComputeBindings, EnumValuesOutsideTheSchemaPrintAsNumbers) {
  struct Case {
    int number;
    std::string want;
  };
  // 4 has a name in the schema, while 9 and -1 don't. Proto3 enums are open, so the cast value is
  // stored as it is and the printer has to fall back to the number.
  const Case cases[] = {{4, "state: RUNNING"}, {9, "state: 9"}, {-1, "state: -1"}};
  for (const Case& c : cases) {
    InstanceStatus status;
    status.set_state(static_cast<InstanceStatus::InstanceState>(c.number));
    auto yaml = marshal::marshalYAML(status, false);
    ASSERT_TRUE(yaml.ok()) << yaml.error().Message();
    EXPECT_NE(yaml->find(c.want), std::string::npos) << c.number << ": " << *yaml;
  }
  EXPECT_EQ(InstanceRecoveryPolicy_Name(RECOVER), "RECOVER");
}

TEST(ComputeBindings, ClearedInstanceHasNoText) {
  Instance instance;
  instance.mutable_metadata()->set_name("a");
  instance.mutable_spec()->set_hostname("h");
  instance.Clear();
  auto text = marshal::marshalYAML(instance, false);
  ASSERT_TRUE(text.ok());
  // Clear() drops the submessages as well, so not even empty metadata or spec keys are left in the
  // output.
  EXPECT_EQ(*text, "{}\n");
  EXPECT_EQ(instance.ByteSizeLong(), 0u);
}

TEST(ComputeBindings, BatchResultWithNeitherMember) {
  BatchGetResponse::BatchGetResult result;
  // Zero bytes are a valid encoding of a message with nothing set, so parsing succeeds and callers
  // must handle a result that is neither an instance nor an error.
  ASSERT_TRUE(result.ParseFromString(""));
  EXPECT_EQ(result.result_case(), BatchGetResponse::BatchGetResult::RESULT_NOT_SET);
  EXPECT_FALSE(result.has_instance());
  EXPECT_FALSE(result.has_error());
}

}  // namespace
}  // namespace tarvix::compute::v1
