/*
 * Runs validateOnlyIn over a table of mode, validator and request, and checks the outcome and the
 * kind of error. The mode is an argument, so the test needs no assistant environment.
 */
#include "cli/api/runhooks/validate_only.h"

#include <gtest/gtest.h>

#include "cli/errors/kinds.h"
#include "tarvix/common/v1/metadata.pb.h"

namespace tarvix::runhooks {
namespace {

TEST(ValidateOnlyTest, Outcomes) {
  common::v1::GetByNameRequest valid;
  valid.set_name("box");
  common::v1::GetByNameRequest invalid;

  // A rule of the test: the name is required.
  auto nameRequired = [](const google::protobuf::Message& m, const mask::Mask*) -> Error {
    const auto* d = m.GetDescriptor()->FindFieldByName("name");
    // The null test must come first: GetString needs a real field, and a message type without a
    // name counts as one with an empty name.
    if (d == nullptr || m.GetReflection()->GetString(m, d).empty()) return errors::New("name: value is required");
    return nullptr;
  };
  struct Case {
    std::string name;
    bool mode;
    RequestValidator validator;
    const google::protobuf::Message* req;
    // Compared only when wantErr is empty; the error rows carry false as filler.
    bool wantStop;
    std::string wantErr;
    bool wantBadInput;
  };
  const Case cases[] = {
      {"outside the mode nothing is checked", false, nullptr, &invalid, false, "", false},
      {"valid request ends the run", true, nameRequired, &valid, true, "", false},
      {"invalid request is bad input", true, nameRequired, &invalid, false, "validation failed: name: value is required",
       true},
      {"no validator is internal", true, nullptr, &valid, false,
       "create validator: no request validator is registered", false},
  };
  for (const auto& c : cases) {
    // Set for each row, null included. Otherwise the last row would still find nameRequired from
    // the row before and never reach the internal error.
    SetRequestValidator(c.validator);
    auto got = validateOnlyIn(c.mode, *c.req);
    if (c.wantErr.empty()) {
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
      EXPECT_EQ(*got, c.wantStop) << c.name;
      continue;
    }
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(got.error().Message(), c.wantErr) << c.name;
    EXPECT_EQ(errors::As<clierrors::BadInputError>(got.error()) != nullptr, c.wantBadInput) << c.name;
    // The two kinds exclude each other, so an error that matches both or neither fails one of
    // these checks.
    EXPECT_EQ(errors::As<clierrors::InternalError>(got.error()) != nullptr, !c.wantBadInput) << c.name;
  }
  // The slot outlives the test, so it is emptied for later tests in the process.
  SetRequestValidator(nullptr);
}

}  // namespace
}  // namespace tarvix::runhooks
