// A log API client of the fake log server, for the tests of the log readers
// and commands: the real client over loopback HTTP, with a fixed token.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "o11y/lokiapi/client.h"
#include "testing/logfake/log_server.h"

namespace tarvix::logssdk::testing {

class StaticToken : public lokiapi::SecuritySource {
 public:
  Result<lokiapi::IAMToken> IAMToken(const Context&, std::string_view) override { return lokiapi::IAMToken{"tok", {}}; }
};

// Nanoseconds since the epoch of a few fixed times.
inline constexpr uint64_t kBase = 1'700'000'000'000'000'000ull;
inline constexpr uint64_t kSecond = 1'000'000'000ull;

struct FakeLogAPI {
  logfake::LogServer server;
  std::shared_ptr<lokiapi::Client> client;

  explicit FakeLogAPI(logfake::DataSet data = {}) : server(std::move(data)) {
    EXPECT_FALSE(server.Start());
    auto c = lokiapi::NewClient(server.URL(), std::make_shared<StaticToken>());
    EXPECT_TRUE(c.ok()) << c.error().Message();
    if (c.ok()) client = *c;
  }

  // The query parameters of every request to path_suffix, in order.
  std::vector<std::map<std::string, std::string>> queries(const std::string& pathSuffix) const {
    std::vector<std::map<std::string, std::string>> out;
    for (const auto& r : server.Requests()) {
      if (!r.Path().ends_with(pathSuffix)) continue;
      std::map<std::string, std::string> q;
      httplib::Params params;
      httplib::detail::parse_query_text(r.Query(), params);
      for (const auto& [k, v] : params) q[k] = v;
      out.push_back(std::move(q));
    }
    return out;
  }
};

// A stream of n entries one second apart from kBase, labelled app=a.
inline logfake::StreamData CountingStream(size_t n, const logfake::LabelMap& labels = {{"app", "a"}}) {
  logfake::StreamData s{labels, {}};
  for (size_t i = 0; i < n; ++i) s.entries.push_back({kBase + i * kSecond, "line " + std::to_string(i)});
  return s;
}

}  // namespace tarvix::logssdk::testing
