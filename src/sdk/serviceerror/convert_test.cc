/*
 * Checks what becomes of the service errors of a failed call: packed details or an Any go in,
 * typed details and one printed text come out. Small builders make protobuf messages, and pack
 * turns them into the type URL and bytes that a status holds. Most cases call the conversion
 * functions directly; the last test goes through a pipeline chain, where the request ID has to
 * travel from a header sink into the error. Null messages, nil errors and successful calls are
 * covered too.
 */
#include "sdk/serviceerror/convert.h"

#include <google/protobuf/any.pb.h>
#include <google/protobuf/empty.pb.h>
#include <gtest/gtest.h>

#include "sdk/pipeline/fake_invoker_test.h"
#include "tarvix/common/error/v1alpha1/error.pb.h"
#include "tarvix/common/v1/error.pb.h"

namespace tarvix::serviceerror {
namespace {

namespace pb = common::v1;

// The type URL is the prefix followed by the message's full name. An empty prefix leaves the bare
// name, the other form in which a service error is recognized.
status::PackedDetail pack(const google::protobuf::Message& m, std::string prefix = "type.googleapis.com/") {
  return {prefix + m.GetDescriptor()->full_name(), m.SerializeAsString()};
}

// The region and the retry type do not show up in the printed text; DetailKindsAndFields reads
// them back from the typed detail instead.
pb::ServiceError quotaError() {
  pb::ServiceError e;
  e.set_service("compute");
  e.set_code("QUOTA");
  e.set_retry_type(pb::ServiceError::NOTHING);
  auto* q = e.mutable_quota_failure();
  auto* v = q->add_violations();
  v->set_quota("cpu");
  v->set_message("too many");
  v->set_limit("8");
  v->set_requested("16");
  v->set_region("eu-north1");
  v = q->add_violations();
  v->set_quota("gpu");
  v->set_message("none left");
  v->set_limit("0");
  v->set_requested("1");
  return e;
}

pb::ServiceError badRequest() {
  pb::ServiceError e;
  e.set_service("compute");
  e.set_code("BR");
  auto* v = e.mutable_bad_request()->add_violations();
  v->set_field("spec.name");
  v->set_message("required");
  // Related fields are missing from the printed text as well, so only the check on relatedFields
  // notices when they get lost.
  v->add_related_fields("spec.other");
  return e;
}

TEST(ConvertTest, DetailsFromTheStatus) {
  pb::ServiceError onlyCode;
  onlyCode.set_service("iam");
  onlyCode.set_code("X");
  // This message is also called ServiceError but lives in another package, so its full name
  // differs and it has to be dropped.
  common::error::v1alpha1::ServiceError old;
  old.set_service("old");
  google::protobuf::Empty other;

  struct Case {
    std::string name;
    std::vector<status::PackedDetail> details;
    std::string requestID;
    std::string text;
  };
  // In the third case only onlyCode survives of three details, hence the singular "service error:"
  // heading. The URL in the fourth case does end with the full name, but an "x" stands before it
  // instead of a "/".
  const std::vector<Case> cases = {
      {"two details and a request ID",
       {pack(quotaError()), pack(badRequest())},
       "req-1",
       "rpc error: code = ResourceExhausted desc = quota\nrequest = req-1\ncaused by service errors:\n"
       "  Quota failure QUOTA: service compute, violations:\n"
       "    cpu (limit 8, requested 16): too many\n"
       "    gpu (limit 0, requested 1): none left\n"
       "  Bad Request BR: service compute, violations:\n"
       "    spec.name: required"},
      {"no details, no request ID", {}, "", "rpc error: code = ResourceExhausted desc = quota"},
      {"other types are passed over",
       {pack(other), pack(old), pack(onlyCode, "")},
       "",
       "rpc error: code = ResourceExhausted desc = quota\ncaused by service error:\n  Service iam error X"},
      {"a type URL must name the message exactly", {{"type.googleapis.com/xtarvix.common.v1.ServiceError", ""}}, "",
       "rpc error: code = ResourceExhausted desc = quota"},
      {"bytes that do not parse are passed over", {{"tarvix.common.v1.ServiceError", "\xff\xff"}}, "",
       "rpc error: code = ResourceExhausted desc = quota"},
  };
  for (const auto& c : cases) {
    const tarvix::Error call = status::NewError({status::Code::ResourceExhausted, "quota", c.details});
    metadata::MD header;
    // The key is in mixed case here while kRequestIDHeader is lower case, so finding the ID must
    // not depend on case.
    if (!c.requestID.empty()) metadata::Append(header, "X-Request-ID", c.requestID);
    const tarvix::Error err = FromRPCError(call, header);
    // Inside this namespace a bare Error is the service error class; the general error handle has
    // to be written tarvix::Error.
    const auto* se = errors::As<Error>(err);
    ASSERT_NE(se, nullptr) << c.name;
    EXPECT_EQ(err.Message(), c.text) << c.name;
    EXPECT_EQ(se->Wrapped(), call) << c.name;
    EXPECT_EQ(se->RequestID(), c.requestID) << c.name;
    // The empty header would give an empty request ID, so a second wrapping would show up as a
    // different error.
    EXPECT_EQ(FromRPCError(err, {}), err) << c.name << ": converting again changes nothing";
  }
}

TEST(ConvertTest, DetailKindsAndFields) {
  const Detail q = NewDetail(std::make_shared<pb::ServiceError>(quotaError()));
  ASSERT_NE(q.As<QuotaFailure>(), nullptr);
  EXPECT_EQ(q.As<QuotaFailure>()->violations[0].region, "eu-north1");
  EXPECT_EQ(q.retryType, RetryType::Nothing);
  ASSERT_NE(q.Proto(), nullptr);
  EXPECT_EQ(q.Proto()->code(), "QUOTA");

  const Detail b = NewDetail(std::make_shared<pb::ServiceError>(badRequest()));
  ASSERT_NE(b.As<BadRequest>(), nullptr);
  EXPECT_EQ(b.As<BadRequest>()->violations[0].relatedFields, std::vector<std::string>{"spec.other"});

  EXPECT_TRUE(NewDetail(nullptr).IsUnknown());
  // With no message to read from, the detail has no source either.
  EXPECT_EQ(NewDetail(nullptr).Proto(), nullptr);

  google::protobuf::Any any;
  any.PackFrom(badRequest());
  auto fromAny = NewDetailFromAny(any);
  ASSERT_TRUE(fromAny.ok());
  EXPECT_EQ(fromAny->code, "BR");
  // PackFrom replaces the earlier content. A foreign type is an error here, whereas a list of
  // packed details just skips it.
  any.PackFrom(google::protobuf::Empty());
  EXPECT_FALSE(NewDetailFromAny(any).ok());
}

TEST(ConvertTest, FromErrorKeepsPlainErrors) {
  const tarvix::Error plain = errors::New("operation failed");
  EXPECT_EQ(FromError(plain), plain);
  // An extra detail of another type is not enough to turn a plain error into a service error.
  EXPECT_EQ(FromError(plain, {pack(google::protobuf::Empty())}), plain);
  EXPECT_FALSE(FromError(tarvix::Error()));
  const tarvix::Error withDetail = FromError(plain, {pack(badRequest())});
  ASSERT_NE(errors::As<Error>(withDetail), nullptr);
  EXPECT_EQ(withDetail.Message(),
            "operation failed\ncaused by service error:\n  Bad Request BR: service compute, violations:\n"
            "    spec.name: required");
}

TEST(ConvertTest, InterceptorReadsTheRequestIDOfTheCall) {
  const tarvix::Error call = status::NewError(status::Code::NotFound, "missing");
  auto last = [&](const Context&, const std::string&, const pipeline::Message&, pipeline::Message&,
                  const pipeline::CallOptions& opts) {
    // The ID can reach the error only through the sinks in opts, which must be filled before the
    // call returns. Of the two values the first, r-7, is the one expected in the text.
    for (metadata::MD* md : opts.headerSinks) (*md)["x-request-id"] = {"r-7", "r-8"};
    return call;
  };
  const auto invoker = pipeline::Chain({UnaryClientInterceptor}, last);
  const tarvix::Error err = pipeline::testing::CallOnce(invoker, Context::Background());
  ASSERT_NE(errors::As<Error>(err), nullptr);
  // Without details and with a one-line message, the ID follows on the same line after a blank.
  EXPECT_EQ(err.Message(), "rpc error: code = NotFound desc = missing request = r-7");
  EXPECT_EQ(status::CodeFromError(err), status::Code::NotFound);

  pipeline::testing::FakeInvoker succeeding;
  // A call that succeeds must come out of the interceptor without an error.
  const auto ok = pipeline::Chain({UnaryClientInterceptor}, succeeding.Invoker());
  EXPECT_FALSE(pipeline::testing::CallOnce(ok, Context::Background()));
}

}  // namespace
}  // namespace tarvix::serviceerror
