// The log API's JSON replies, from a server that may send anything: the
// input is the body of every answer. Each of the client's operations decodes
// it as a success and as an error answer, and a paged read of log entries
// (as the log commands make) pages through it in both directions, printing
// every entry.
#include <chrono>
#include <memory>
#include <string>

#include "base/http/client.h"
#include "o11y/logssdk/fetch.h"
#include "o11y/lokiapi/client.h"
#include "testing/fuzz/check.h"

namespace {

using namespace tarvix;

// Answers every request with the body under a status.
class ReplyingClient : public http::Client {
 public:
  // The request is ignored and the exchange itself never fails, so a call that sends its request
  // goes on to decode the body. The headers are fixed; only status and body change between calls.
  Result<http::Response> Do(const Context&, const http::Request&) override {
    http::Response r;
    r.status = status;
    r.headers.Set("Content-Type", "application/json; charset=utf-8");
    r.headers.Set("Trace-Id", "0af7651916cd43dd8448eb211c80319c");
    r.headers.Set("X-Ch-Query-Id-Cold", "a,,b");
    r.body = body;
    return r;
  }
  int status = 200;
  std::string body;
};

class NoSecurity : public lokiapi::SecuritySource {
 public:
  Result<lokiapi::IAMToken> IAMToken(const Context&, std::string_view) override {
    return lokiapi::ErrSkipClientSecurity();
  }
};

// Results are dropped: a decoding error is a normal outcome for arbitrary bytes, and the run looks
// only for crashes.
void callEveryOperation(lokiapi::Invoker& c) {
  const Context& ctx = Context::Background();
  (void)c.Buckets(ctx, {});
  (void)c.BucketsLocal(ctx, {});
  (void)c.CreateZORPCommand(ctx, {});
  (void)c.CreateYTQuery(ctx, {});
  (void)c.DetectedFieldValues(ctx, {});
  (void)c.DetectedFields(ctx, {});
  (void)c.DetectedLabels(ctx, {});
  (void)c.DrilldownLimits(ctx, {});
  (void)c.IndexVolume(ctx, {});
  (void)c.IndexVolumeRange(ctx, {});
  (void)c.LabelValues(ctx, {});
  (void)c.LabelValuesLocal(ctx, {});
  (void)c.Labels(ctx, {});
  (void)c.LabelsLocal(ctx, {});
  (void)c.Patterns(ctx, {});
  (void)c.Query(ctx, {});
  (void)c.QueryLocal(ctx, {});
  (void)c.QueryRange(ctx, {});
  (void)c.QueryRangeLocal(ctx, {});
  (void)c.Series(ctx, {});
  (void)c.SeriesLocal(ctx, {});
  (void)c.Stats(ctx, {});
  (void)c.StatsLocal(ctx, {});
  (void)c.Workspaces(ctx, {});
}

// The same body answers each page, yet the read stays short: a page with new entries counts
// towards the limit of 5, and a page of repeats moves the window or ends the read.
void readPages(std::shared_ptr<lokiapi::Invoker> client, const char* direction) {
  logssdk::Timing timing;
  timing.now = [] { return logssdk::TimePoint(); };
  // False means the wait ended without the context ending, so a retry would go on at once.
  timing.sleep = [](const Context&, std::chrono::nanoseconds) { return false; };
  timing.random = [] { return 0.5; };
  const tz::ZonedTime start{logssdk::TimePoint(std::chrono::seconds(1)), tz::Zone::UTC()};
  const tz::ZonedTime end{logssdk::TimePoint(std::chrono::seconds(1714557600)), tz::Zone::UTC()};
  auto params = logssdk::NewFetchParams(
      std::move(client), start, end,
      {logssdk::WithBaseQuery("{app=\"a\"}"), logssdk::WithDirection(direction), logssdk::WithLimit(5),
       logssdk::WithLocation(tz::Zone::Fixed(5 * 3600 + 1800)), logssdk::WithTiming(timing),
       logssdk::WithWarningHandler([](const std::vector<std::string>&) {})});
  // The parameters are constants, so a failure here would not come from the input; the check also
  // guards the dereference below.
  fuzz::Check(params.ok(), "the read's parameters fail");
  (void)logssdk::FetchStream(Context::Background(), *params, [](const std::vector<logssdk::Entry>& page) {
    for (const auto& entry : page) (void)entry.JSON();
    return Error();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Client and transport are made once and shared by all inputs, so body and status must be set
  // before use. client holds the same http object, which is how the assignments below reach it.
  static const auto http = std::make_shared<ReplyingClient>();
  static const std::shared_ptr<lokiapi::Client> client = [] {
    auto c = lokiapi::NewClient("https://logs.example.com/", std::make_shared<NoSecurity>(),
                                {lokiapi::WithClient(http)});
    fuzz::Check(c.ok(), "the client cannot be made");
    return *c;
  }();
  http->body = std::string(fuzz::AsText(data, size));
  for (int status : {200, 429}) {
    http->status = status;
    callEveryOperation(*client);
  }
  // The loop leaves 429 behind, and with it the pages would fail before any entry is parsed.
  http->status = 200;
  readPages(client, "backward");
  readPages(client, "forward");
  return 0;
}
