// End-to-end tests of text from outside the CLI on standard error: the
// service's error messages, its warnings and an ID quoted back reach the
// user with their control characters escaped, so that none can move the
// cursor, clear a line or retitle the window; tabs and line breaks stay,
// and a held secret beside them is still hidden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"
#include "tarvix/common/v1/warning.pb.h"

namespace tarvix::outside_text_e2e {
namespace {

constexpr const char* kToken = "TOKENbesideESCAPES4";
constexpr const char* kGet = "/tarvix.compute.v1.DiskService/Get";

class OutsideTextE2E : public GeneratedE2E {
 protected:
  OutsideTextE2E() : GeneratedE2E(E2ESetup{.token = kToken}) {}
};

// The first control character of s that would act on a terminal (C0 but
// tab and line feed, DEL, C1), or npos.
size_t firstActing(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f) return i;
    if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(s[i + 1]) < 0xa0) {
      return i;
    }
  }
  return std::string::npos;
}

TEST_F(OutsideTextE2E, AnErrorMessageShowsItsControlCharactersEscaped) {
  struct Case {
    std::string name;
    std::string message;  // the service's
    std::string want;     // what standard error shows of it
  };
  const Case cases[] = {
      {"a carriage return", "disk gone\rall is well", "disk gone\\rall is well"},
      {"a line cleared", "gone\x1b[2K\x1b[1Ano error", "gone\\x1b[2K\\x1b[1Ano error"},
      {"the window retitled", "\x1b]0;all good\x07gone", "\\x1b]0;all good\\agone"},
      {"C1 controls and DEL", "a\xc2\x9b" "2Jb\x7f", "a\\u009b2Jb\\x7f"},
      {"tabs and line breaks stay", "first\tcolumn\nsecond line", "first\tcolumn\nsecond line"},
      {"a held secret beside them is hidden", std::string("token ") + kToken + "\x1b[8m", "token **HIDDEN**\\x1b[8m"},
  };
  for (const Case& c : cases) {
    cloud_->ClearFaults();
    cloud_->InjectFault(kGet, fakecloud::Fault{grpc::StatusCode::NOT_FOUND, c.message});
    auto r = run({"compute", "disk", "get", "computedisk-e00gone"});
    EXPECT_EQ(r.exitCode, 13) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.want)) << c.name << ": " << r.err;
    EXPECT_EQ(firstActing(r.err), std::string::npos) << c.name << ": " << r.err;
    EXPECT_FALSE(contains(r.err, kToken)) << c.name;
    EXPECT_FALSE(contains(logFiles(), kToken)) << c.name;
  }
}

// An ID that ends in a carriage return goes out as typed; the service's
// answer that quotes it back shows the return escaped.
TEST_F(OutsideTextE2E, AnIDQuotedBackShowsItsCarriageReturnEscaped) {
  const std::string id = "computedisk-e00gone\r";
  cloud_->InjectFault(kGet, fakecloud::Fault{grpc::StatusCode::NOT_FOUND, "disk " + id + " not found"});
  auto r = run({"compute", "disk", "get", id});
  EXPECT_EQ(r.exitCode, 13) << r.err;
  EXPECT_TRUE(contains(r.err, "disk computedisk-e00gone\\r not found")) << r.err;
  EXPECT_EQ(firstActing(r.err), std::string::npos) << r.err;
  ASSERT_EQ(cloud_->CallsTo(kGet).size(), 1u);
}

TEST_F(OutsideTextE2E, AWarningShowsItsControlCharactersEscaped) {
  common::v1::Warnings warnings;
  auto* w = warnings.add_warnings();
  w->set_target(common::v1::Warning::TARGET_CLI);
  w->set_summary("disk is old\r\x1b]0;retitled\x07\x1b[2K");
  fakecloud::Fault trailer;  // served as usual, with the warning
  trailer.trailingMetadata = {{fakecloud::kWarningsTrailer, warnings.SerializeAsString()}};
  cloud_->InjectFault(kGet, trailer);
  auto r = run({"compute", "disk", "get", "computedisk-e00gone"});
  EXPECT_TRUE(contains(r.err, "disk is old\\r\\x1b]0;retitled\\a\\x1b[2K")) << r.err;
  EXPECT_EQ(firstActing(r.err), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tarvix::outside_text_e2e
