// The validator on the DNS schema's own rules: record names relative to
// their zone, fully qualified zone names, the required record type and zone
// scope, and the metadata name rule, which holds for every name as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/validation/validator.h"
#include "tarvix/dns/v1/record.pb.h"
#include "tarvix/dns/v1/zone.pb.h"
#include "tarvix/dns/v1/zone_service.pb.h"

namespace tarvix::validation {
namespace {

namespace dns = tarvix::dns::v1;

std::string Report(const google::protobuf::Message& m) {
  Error err = Validate(m);
  return err ? err.Message() : "";
}

bool Breaks(const std::string& report, const std::string& rule) {
  return report.find("[" + rule + "]") != std::string::npos;
}

dns::RecordSpec ValidRecord() {
  dns::RecordSpec s;
  s.set_relative_name("www");
  s.set_type(dns::RecordSpec::A);
  s.set_data("192.0.2.1");
  return s;
}

dns::ZoneSpec ValidZone() {
  dns::ZoneSpec s;
  s.set_domain_name("x.y.z.");
  s.mutable_vpc()->set_primary_network_id("vpcnetwork-e00net");
  return s;
}

TEST(ValidateDNS, RelativeNames) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      {"@", true},
      {"*", true},
      {"www", true},
      {"a.x-y.zzz", true},
      {"_dmarc.mail", true},
      {"*.apps", true},
      {"a_", true},
      {std::string(252, 'a'), true},  // a label's inner run repeats: only the total length is bounded
      {std::string(253, 'a'), false},
      {"Www", false},
      {"-www", false},
      {"www-", false},
      {"a..b", false},
      {"www.", false},
      {"@.www", false},
      {"www.*", false},
      {"a.*.b", false},
  };
  for (const Case& c : cases) {
    dns::RecordSpec s = ValidRecord();
    s.set_relative_name(c.name);
    const std::string report = Report(s);
    EXPECT_EQ(Breaks(report, "relative_name_format"), !c.valid) << c.name << ": " << report;
  }

  dns::RecordSpec empty = ValidRecord();
  empty.set_relative_name("");
  EXPECT_TRUE(Breaks(Report(empty), "required"));
}

TEST(ValidateDNS, DomainNames) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      {"x.y.z.", true},
      {"0.example.", true},
      {"a..b.", true},  // the rule allows two dots in a row
      {"x.y.z", false},
      {"X.y.z.", false},
      {"-x.y.", false},
      {".", false},
      {std::string(251, 'a') + ".", true},
      {std::string(252, 'a') + ".", false},
  };
  for (const Case& c : cases) {
    dns::ZoneSpec s = ValidZone();
    s.set_domain_name(c.name);
    const std::string report = Report(s);
    EXPECT_EQ(Breaks(report, "domain_name_format"), !c.valid) << c.name << ": " << report;
  }
}

TEST(ValidateDNS, RequiredTypeScopeAndNetwork) {
  dns::RecordSpec untyped = ValidRecord();
  untyped.set_type(dns::RecordSpec::RECORD_TYPE_UNSPECIFIED);
  EXPECT_TRUE(Breaks(Report(untyped), "required")) << Report(untyped);

  dns::ZoneSpec unscoped = ValidZone();
  unscoped.clear_vpc();
  EXPECT_NE(Report(unscoped), "");

  EXPECT_TRUE(Breaks(Report(dns::ListZonesByNetworkRequest()), "required"));

  dns::GetZoneRequest get;
  get.set_id("dnszone-e00zone");
  EXPECT_EQ(Report(get), "");
  get.set_resource_version(-1);
  EXPECT_NE(Report(get), "");
}

// The name rule as written accepts every name (its first alternative matches
// the empty text), so a client copy refuses nothing the service accepts.
TEST(ValidateDNS, MetadataNameRuleHoldsForEveryName) {
  for (const std::string& name : std::vector<std::string>{"", "zone-1", "Upper_Case", "-dash", std::string(300, 'x')}) {
    dns::CreateZoneRequest r;
    r.mutable_metadata()->set_parent_id("project-e00proj");
    r.mutable_metadata()->set_name(name);
    *r.mutable_spec() = ValidZone();
    EXPECT_EQ(Report(r), "") << name;
  }
  // A create still needs its metadata and spec.
  EXPECT_TRUE(Breaks(Report(dns::CreateZoneRequest()), "required"));
}

}  // namespace
}  // namespace tarvix::validation
