// The whole call path against the fake cloud over loopback: resolution
// through the override, one connection per address, the interceptors in
// their order, and what failures come back as.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/fs/atomic_write.h"
#include "cli/errors/exit_code.h"
#include "base/fs/testing_tempdir.h"
#include "sdk/fake_reader_test.h"
#include "sdk/pipeline/retry.h"
#include "sdk/pipeline/timeout.h"
#include "sdk/serviceerror/serviceerror.h"
#include "sdk/services/client.h"
#include "sdk/status/status.h"
#include "tarvix/common/v1/error.pb.h"
#include "tarvix/fakecloudtest/v1/widget_service.pb.h"
#include "testing/process/process.h"

namespace tarvix::sdk {
namespace {

namespace w = fakecloudtest::v1;
using testing::StartFakeCloudSDK;

// The fake keys its handlers, injected faults and recorded calls by this full method path, so the
// tests below use this one constant for all three.
const std::string kService = "tarvix.fakecloudtest.v1.WidgetService";
const std::string kPing = "/" + kService + "/Ping";

// Builds a new client per call, so two pings share nothing but the SDK passed in. Without a ctx
// argument the call carries no deadline of its own, which leaves the SDK's options in charge of
// timing.
Result<w::PingResponse> ping(const std::shared_ptr<SDK>& sdk, const std::string& text,
                             const Context& ctx = Context::Background()) {
  services::ServiceClient client(sdk, kService);
  w::PingRequest req;
  req.set_text(text);
  return client.Invoke<w::PingRequest, w::PingResponse>(ctx, kPing, req);
}

// The casts are unchecked: they hold because the handler is registered for kPing alone, whose
// types are PingRequest and PingResponse. A test where a ping is meant to succeed must call this
// first; tests whose fault ends the call can leave it out.
void answerPings(fakecloud::FakeCloud& fake) {
  fake.SetHandler(kPing, [](const google::protobuf::Message& request, google::protobuf::Message& response) {
    static_cast<w::PingResponse&>(response).set_text("pong " + static_cast<const w::PingRequest&>(request).text());
    return grpc::Status::OK;
  });
}

// What a header interceptor of the CLI sees: it adds the failover header
// and reads the response headers of the call it wraps.
struct cliHeaders {
  // Both lists grow by one entry per pass through the interceptor: keysSeen before the call goes
  // on, requestIDs after it returns, whether or not it failed.
  std::vector<std::string> requestIDs;
  std::vector<std::string> keysSeen;
  // The returned function keeps a pointer to this object, so the object has to outlive the SDK
  // that holds the interceptor. There is no lock around the lists; the test makes its calls one
  // after the other.
  pipeline::UnaryInterceptor Interceptor() {
    return [this](const Context& ctx, const std::string& method, const pipeline::Message& req,
                  pipeline::Message& reply, const pipeline::CallOptions& opts, const pipeline::UnaryInvoker& next) {
      keysSeen.push_back(metadata::First(metadata::OutgoingFromContext(ctx), "x-idempotency-key"));
      // Filled while next runs, through the pointer given to WithHeaderCapture, so it must stay in
      // scope over the call and is read after next returns.
      metadata::MD header;
      Error err = next(metadata::SetOutgoing(ctx, "x-region-routing-failover", "allow"), method, req, reply,
                       pipeline::WithHeaderCapture(opts, &header));
      requestIDs.push_back(metadata::First(header, "x-request-id"));
      return err;
    };
  }
};

// Declares cli before env, so that on leaving the test the SDK's owner goes first and the
// interceptor's captured pointer stays valid until then.
TEST(SDKIntegrationTest, EveryCallCarriesTheHeaders) {
  cliHeaders cli;
  auto env = StartFakeCloudSDK(";no-tls-verify", {WithDialOptions({conn::WithChainUnaryInterceptor({cli.Interceptor()})})});
  ASSERT_TRUE(env.ok()) << env.error().Message();
  answerPings(*env->fake);
  // A fault without a status code does not fail the call: it adds the header and the handler still
  // answers "pong one". It has no times limit either, so the second ping gets req-1 as well, which
  // is why both recorded request IDs are the same.
  env->fake->InjectFault(kPing, {.initialMetadata = {{"x-request-id", "req-1"}}});
  auto reply = ping(env->sdk, "one");
  ASSERT_TRUE(reply.ok()) << reply.error().Message();
  EXPECT_EQ(reply->text(), "pong one");
  ASSERT_TRUE(ping(env->sdk, "two").ok());

  const auto calls = env->fake->CallsTo(kPing);
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.Value("authorization"), "Bearer tok");
    EXPECT_TRUE(call.Value("user-agent").starts_with("tarvix-cli/test tarvix-corekit (")) << call.Value("user-agent");
    // Pins the length alone; that the value differs from call to call is checked after the loop.
    EXPECT_EQ(call.Value("x-idempotency-key").size(), 36u);
    EXPECT_EQ(call.Value("x-region-routing-failover"), "allow");
    // A first attempt carries no retry header, so its absence also shows that neither ping needed
    // a second attempt.
    EXPECT_TRUE(call.Values("x-retry-attempt").empty());
    EXPECT_EQ(call.authority, env->fake->Address());
  }
  EXPECT_NE(calls[0].Value("x-idempotency-key"), calls[1].Value("x-idempotency-key")) << "one key per logical call";
  // The interceptor saw the very keys the server received. Had the key been added further in,
  // keysSeen would hold empty strings.
  EXPECT_EQ(cli.keysSeen, (std::vector<std::string>{calls[0].Value("x-idempotency-key"),
                                                    calls[1].Value("x-idempotency-key")}))
      << "the key is set outside the CLI's interceptors";
  EXPECT_EQ(cli.requestIDs, (std::vector<std::string>{"req-1", "req-1"}));

  // Both results stay alive during the comparison, so equal pointers mean one shared connection
  // and not a freed address used again.
  auto a = env->sdk->Dial(Context::Background(), env->fake->Address());
  auto b = env->sdk->Dial(Context::Background(), env->fake->Address());
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->get(), b->get()) << "one connection per address";
}

TEST(SDKIntegrationTest, RetriesFollowTheClassifier) {
  // Without a times limit the fault hits each attempt, so a row using it can end only by running
  // out of attempts.
  const fakecloud::Fault unavailable{.code = grpc::StatusCode::UNAVAILABLE, .message = "down"};
  struct Case {
    std::string name;
    std::vector<pipeline::RetryOption> retry;
    fakecloud::Fault fault;
    // Attempts that reached the server, the first one included. An empty code in the next field
    // means that the call is expected to succeed.
    size_t calls;
    std::optional<status::Code> code;
    int exitCode;
  };
  // The first two rows both expect 3 calls: with times = 2 attempts one and two fail and the third
  // is served, while the unlimited fault fails all three. WithMax counts attempts in total, so 1
  // means no retry. The 524 row has the code Unknown and is still retried, so there the message
  // text decides and not the code.
  const std::vector<Case> cases = {
      {"unavailable twice, then served", {}, {.code = grpc::StatusCode::UNAVAILABLE, .times = 2}, 3, std::nullopt, 0},
      {"unavailable exhausts the retries", {}, unavailable, 3, status::Code::Unavailable, 20},
      {"retries 1 disables them", {pipeline::WithMax(1)}, unavailable, 1, status::Code::Unavailable, 20},
      {"permission denied is final", {}, {.code = grpc::StatusCode::PERMISSION_DENIED}, 1,
       status::Code::PermissionDenied, 15},
      {"524 from a proxy is retried", {}, {.code = grpc::StatusCode::UNKNOWN,
       .message = "unexpected HTTP status code received from server: 524 (Timeout)"}, 3, status::Code::Unknown, 1},
  };
  // Each row gets its own fake and SDK, so the count of served faults and the list of recorded
  // calls start from zero.
  for (const auto& c : cases) {
    auto env = StartFakeCloudSDK(";no-tls-verify", {WithRetryOptions(c.retry)});
    ASSERT_TRUE(env.ok()) << c.name << ": " << env.error().Message();
    answerPings(*env->fake);
    env->fake->InjectFault(kPing, c.fault);
    auto reply = ping(env->sdk, c.name);
    EXPECT_EQ(reply.ok(), !c.code.has_value()) << c.name;
    if (c.code) EXPECT_EQ(status::CodeFromError(reply.error()), *c.code) << c.name;
    // Runs for the successful row too, where the error of an ok reply has to map to exit code 0.
    EXPECT_EQ(clierrors::ExitCode(reply.error()), c.exitCode) << c.name;
    const auto calls = env->fake->CallsTo(kPing);
    // Has to be an ASSERT, since the loop below compares against the first recorded call. On a
    // mismatch it leaves the whole test, so later rows do not run.
    ASSERT_EQ(calls.size(), c.calls) << c.name;
    for (size_t i = 0; i < calls.size(); ++i) {
      // The key belongs to the logical call and not to the attempt: a server can tell a repeat
      // from a new request only if all attempts send the same one.
      EXPECT_EQ(calls[i].Value("x-idempotency-key"), calls[0].Value("x-idempotency-key")) << c.name;
      // The header counts retries, not attempts: three attempts send nothing, then "1", then "2".
      EXPECT_EQ(calls[i].Value("x-retry-attempt"), i == 0 ? "" : std::to_string(i)) << c.name << " attempt " << i;
    }
  }
}

// Three limits are told apart here: per attempt, per request and the caller's own deadline. All
// end in DeadlineExceeded, but only the request limit adds its prefix and a TimeoutError to the
// chain.
TEST(SDKIntegrationTest, Timeouts) {
  struct Case {
    std::string name;
    std::vector<Option> opts;
    size_t maxCalls;  // an attempt cut short may end before it reaches the server
    std::string text;
    bool timeoutError;
  };
  // Far longer than the 100 ms and 150 ms limits used below, so the reply cannot arrive before the
  // limit even on a slow machine.
  const auto slow = fakecloud::Fault{.delay = std::chrono::milliseconds(2000)};
  // In the first row two attempts of 100 ms each are cut, and the error is that of an attempt,
  // without prefix. In the second the 10 s per attempt is out of reach: the 150 ms for the whole
  // request run out during the first attempt, so at most one call is seen.
  const std::vector<Case> cases = {
      {"per-retry timeout cuts each attempt",
       {WithRetryOptions({pipeline::WithMax(2), pipeline::WithPerRetryTimeout(std::chrono::milliseconds(100))})},
       2, "rpc error: code = DeadlineExceeded desc = Deadline Exceeded", false},
      {"request timeout bounds all attempts",
       {WithTimeout(std::chrono::milliseconds(150)),
        WithRetryOptions({pipeline::WithPerRetryTimeout(std::chrono::seconds(10))})},
       1, "corekit request timeout: rpc error: code = DeadlineExceeded desc = Deadline Exceeded", true},
  };
  for (const auto& c : cases) {
    auto env = StartFakeCloudSDK(";no-tls-verify", c.opts);
    ASSERT_TRUE(env.ok()) << c.name;
    answerPings(*env->fake);
    env->fake->InjectFault(kPing, slow);
    auto reply = ping(env->sdk, c.name);
    ASSERT_FALSE(reply.ok()) << c.name;
    EXPECT_EQ(reply.error().Message(), c.text) << c.name;
    EXPECT_EQ(errors::As<pipeline::TimeoutError>(reply.error()) != nullptr, c.timeoutError) << c.name;
    EXPECT_EQ(status::CodeFromError(reply.error()), status::Code::DeadlineExceeded) << c.name;
    // The same exit code for both rows shows that wrapping in a TimeoutError leaves the status
    // code readable.
    EXPECT_EQ(clierrors::ExitCode(reply.error()), 12) << c.name;
    EXPECT_LE(env->fake->CallsTo(kPing).size(), c.maxCalls) << c.name;
  }

  // No handler is set, as the caller's 100 ms end the call within the 2000 ms delay.
  auto env = StartFakeCloudSDK(";no-tls-verify");
  ASSERT_TRUE(env.ok());
  env->fake->InjectFault(kPing, slow);
  auto [ctx, cancel] = Context::Background().WithTimeout(std::chrono::milliseconds(100));
  auto reply = ping(env->sdk, "caller's deadline", ctx);
  // Called after ping has returned, so the failure above comes from the deadline and not from a
  // cancelled context.
  cancel();
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(errors::As<pipeline::TimeoutError>(reply.error()), nullptr) << "the caller's own deadline stays as it is";
  EXPECT_EQ(status::CodeFromError(reply.error()), status::Code::DeadlineExceeded);
}

TEST(SDKIntegrationTest, ServiceErrors) {
  // The region is left unset, and the expected text accordingly shows just the quota name, the
  // limit, the requested amount and the message.
  auto quota = std::make_shared<common::v1::ServiceError>();
  quota->set_service("compute");
  quota->set_code("QUOTA_EXCEEDED");
  auto* v = quota->mutable_quota_failure()->add_violations();
  v->set_quota("compute.instance.count");
  v->set_limit("10");
  v->set_requested("11");
  v->set_message("instance quota exceeded");
  // The trace ID is sent along, yet no expected text contains it: the message names the request ID
  // alone.
  const fakecloud::MetadataList ids = {{"x-request-id", "req-9"}, {"x-trace-id", "trace-9"}};
  struct Case {
    std::string name;
    fakecloud::Fault fault;
    std::string text;
    size_t details;
    int exitCode;
  };
  // The ID arrives by different routes: as a header, in a trailers-only response, and as a trailer
  // after the headers. All must give the same "request = req-9". Without details it follows on the
  // same line, with a detail it gets its own line before the cause, and with no ID that part is
  // left out.
  const std::vector<Case> cases = {
      {"not found with headers", {.code = grpc::StatusCode::NOT_FOUND, .message = "no such widget", .initialMetadata = ids},
       "rpc error: code = NotFound desc = no such widget request = req-9", 0, 13},
      {"not found, trailers only",
       {.code = grpc::StatusCode::NOT_FOUND, .message = "no such widget", .initialMetadata = ids, .trailersOnly = true},
       "rpc error: code = NotFound desc = no such widget request = req-9", 0, 13},
      {"quota failure detail",
       {.code = grpc::StatusCode::RESOURCE_EXHAUSTED, .message = "quota", .details = {quota}, .initialMetadata = ids},
       "rpc error: code = ResourceExhausted desc = quota\nrequest = req-9\ncaused by service error:\n"
       "  Quota failure QUOTA_EXCEEDED: service compute, violations:\n"
       "    compute.instance.count (limit 10, requested 11): instance quota exceeded",
       1, 24},
      {"request ID sent as a trailer", {.code = grpc::StatusCode::INTERNAL, .message = "oops", .trailingMetadata = ids},
       "rpc error: code = Internal desc = oops request = req-9", 0, 5},
      {"no request ID", {.code = grpc::StatusCode::FAILED_PRECONDITION, .message = "busy"},
       "rpc error: code = FailedPrecondition desc = busy", 0, 17},
  };
  for (const auto& c : cases) {
    // One attempt per call, so a retryable code cannot add attempts. No handler is needed, since
    // each fault carries a failing status.
    auto env = StartFakeCloudSDK(";no-tls-verify", {WithRetryOptions({pipeline::WithMax(1)})});
    ASSERT_TRUE(env.ok()) << c.name;
    env->fake->InjectFault(kPing, c.fault);
    auto reply = ping(env->sdk, c.name);
    ASSERT_FALSE(reply.ok()) << c.name;
    EXPECT_EQ(reply.error().Message(), c.text) << c.name;
    // Expected in each row, also those with 0 details: a failed RPC is wrapped even when the
    // server sent nothing but a status.
    const auto* se = errors::As<serviceerror::Error>(reply.error());
    ASSERT_NE(se, nullptr) << c.name;
    EXPECT_EQ(se->Details().size(), c.details) << c.name;
    EXPECT_EQ(clierrors::ExitCode(reply.error()), c.exitCode) << c.name;
  }
}

TEST(SDKIntegrationTest, MetadataGRPCCannotSendFailsTheCall) {
  auto env = StartFakeCloudSDK(";no-tls-verify", {WithRetryOptions({pipeline::WithMax(1)})});
  ASSERT_TRUE(env.ok());
  // Needed for the binary call at the end; the rows before it must fail without reaching the
  // handler.
  answerPings(*env->fake);
  struct Case {
    std::string name;
    metadata::MD md;
    std::string error;
  };
  // gRPC allows lower-case letters, digits and a few signs in keys, and printable ASCII in values
  // that are not binary. Each row breaks one of these rules and expects an error that names the
  // key.
  const std::vector<Case> cases = {
      {"upper-case key", {{"X-Upper", {"v"}}}, "rpc error: code = Internal desc = header key \"X-Upper\" contains illegal characters"},
      {"blank in a key", {{"a key", {"v"}}}, "rpc error: code = Internal desc = header key \"a key\" contains illegal characters"},
      {"line break in a value", {{"x-cmd", {"a\nb"}}},
       "rpc error: code = Internal desc = header key \"x-cmd\" contains value with non-printable ASCII characters"},
  };
  for (const auto& c : cases) {
    auto reply = ping(env->sdk, c.name, metadata::ContextWithOutgoing(Context::Background(), c.md));
    ASSERT_FALSE(reply.ok()) << c.name;
    EXPECT_EQ(reply.error().Message(), c.error) << c.name;
  }
  // Shows that the calls were refused on the client side, and gives the count of one call below
  // its starting point of zero.
  EXPECT_TRUE(env->fake->CallsTo(kPing).empty());
  // The -bin suffix marks a binary value, which gRPC encodes for the wire, so the bytes refused
  // above may pass here. The explicit length of 3 is needed because the data starts with a NUL,
  // where a plain C string would end at once.
  const Context binary = metadata::SetOutgoing(Context::Background(), "x-data-bin", std::string("\0\n\xff", 3));
  EXPECT_TRUE(ping(env->sdk, "binary values are sent as they are", binary).ok());
  ASSERT_EQ(env->fake->CallsTo(kPing).size(), 1u);
  EXPECT_EQ(env->fake->CallsTo(kPing)[0].Value("x-data-bin"), std::string("\0\n\xff", 3));
}

TEST(SDKIntegrationTest, Transports) {
  struct Case {
    std::string name;
    std::string transport;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"TLS without verification", ";no-tls-verify", true},
      {"plaintext", ";insecure", true},
  };
  for (const auto& c : cases) {
    // The fake is started for the transport named in the row, and the handler is set because both
    // rows expect an answer.
    auto env = StartFakeCloudSDK(c.transport, {WithRetryOptions({pipeline::WithMax(1)})});
    ASSERT_TRUE(env.ok()) << c.name;
    answerPings(*env->fake);
    auto reply = ping(env->sdk, c.name);
    EXPECT_EQ(reply.ok(), c.ok) << c.name << ": " << reply.error().Message();
  }

  // A TLS fake whose CA nobody trusts: verified TLS refuses it.
  auto env = StartFakeCloudSDK("", {WithRetryOptions({pipeline::WithMax(1)})});
  ASSERT_TRUE(env.ok());
  auto reply = ping(env->sdk, "verified");
  ASSERT_FALSE(reply.ok());
  // A failed handshake means no connection, which gRPC reports as Unavailable. The empty call list
  // below confirms that the request was not sent.
  EXPECT_EQ(status::CodeFromError(reply.error()), status::Code::Unavailable);
  EXPECT_TRUE(env->fake->CallsTo(kPing).empty());
}

// The child half of the test below: gRPC reads its default roots once per
// process, so verified TLS against a throw-away CA runs in a process started
// with the roots setting naming that CA.
TEST(SDKVerifiedTLSChild, CallsTheParentsFake) {
  // Set by the parent test alone. In an ordinary run it is missing, and GTEST_SKIP leaves the test
  // before anything is dialed.
  const char* address = std::getenv("TARVIX_SDK_TEST_FAKE");
  if (address == nullptr) GTEST_SKIP() << "runs as a child of SDKIntegrationTest.VerifiedTLSThroughTheRootsSetting";
  // The pattern sends all services to the parent's address. No transport suffix follows, so TLS is
  // verified, which is the point of this test.
  auto overrides = conn::ParseResolverAndDialOptions(std::string("*=") + address);
  ASSERT_TRUE(overrides.ok());
  auto sdk = SDK::New(Context::Background(),
                      {WithResolvers({overrides->resolver}), WithRetryOptions({pipeline::WithMax(1)})});
  ASSERT_TRUE(sdk.ok());
  auto reply = ping(*sdk, "verified");
  ASSERT_TRUE(reply.ok()) << reply.error().Message();
  EXPECT_EQ(reply->text(), "pong verified");
}

// The parent plays the server only: it starts the fake, writes out its CA and counts calls, while
// the SDK under test lives in the child process.
TEST(SDKIntegrationTest, VerifiedTLSThroughTheRootsSetting) {
  auto fake = fakecloud::FakeCloud::Start();
  ASSERT_TRUE(fake.ok());
  answerPings(**fake);
  fs::testing::TempDir dir;
  const std::string ca = dir / "ca.pem";
  // An Error is true when it holds a failure, hence ASSERT_FALSE. The file must be complete before
  // the child starts, and dir must stay in scope until the child has ended.
  ASSERT_FALSE(fs::WriteFileAtomic(ca, (*fake)->CACertPEM(), 0644));

  std::vector<std::string> env = {"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH=" + ca,
                                  "TARVIX_SDK_TEST_FAKE=" + (*fake)->Address()};
  // In this run's home and temporary folder: without HOME the child would
  // take the account's.
  for (const auto& [name, value] : tarvix::testing::IsolatedEnv(::getenv("HOME"))) env.push_back(name + "=" + value);
  EXPECT_EQ(tarvix::testing::RunTestsInChild("SDKVerifiedTLSChild.*", env), 0);
  // Exit code 0 is not enough, because a child that skipped its test would return it too. The
  // recorded call proves that the child got through verified TLS to this fake.
  ASSERT_EQ((*fake)->CallsTo(kPing).size(), 1u);
}

}  // namespace
}  // namespace tarvix::sdk
