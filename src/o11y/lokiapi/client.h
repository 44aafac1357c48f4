// The client of the log read API: 24 GET operations under "/loki/api/v1/",
// each sending its parameters as path, query and header values with the
// security source's Authorization header, and decoding the JSON answer.
//
// Every non-200 answer is an error; when its body is a JSON string the
// chain holds an ErrorStatusCodeWithHeaders (status, message, trace IDs),
// which callers use for their retry decision. The client is immutable,
// takes no locks, and neither retries nor caches.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/http/client.h"
#include "base/http/url.h"
#include "base/io/io.h"
#include "o11y/lokiapi/bucket_types.h"
#include "o11y/lokiapi/error_response.h"
#include "o11y/lokiapi/index_types.h"
#include "o11y/lokiapi/instrumentation.h"
#include "o11y/lokiapi/label_types.h"
#include "o11y/lokiapi/params.h"
#include "o11y/lokiapi/query_types.h"
#include "o11y/lokiapi/security.h"

namespace tarvix::lokiapi {

// The longest response body an operation reads; a longer one fails its
// operation ("read response body: exceeds the size limit of 32 MiB").
inline constexpr size_t kResponseBodyLimit = io::kDocumentSizeLimit;

// The operations. Each takes a call context (its cancellation or deadline
// ends the request) and its parameter record; exactly one of result and
// error is present.
class Invoker {
 public:
  virtual ~Invoker() = default;
  virtual Result<BucketsHeaders> Buckets(const Context& ctx, BucketsParams params) = 0;
  virtual Result<BucketsHeaders> BucketsLocal(const Context& ctx, BucketsLocalParams params) = 0;
  virtual Result<CreateZORPCommandOKHeaders> CreateZORPCommand(const Context& ctx,
                                                               CreateZORPCommandParams params) = 0;
  virtual Result<CreateYTQueryOKHeaders> CreateYTQuery(const Context& ctx, CreateYTQueryParams params) = 0;
  virtual Result<DetectedFieldValuesResponseHeaders> DetectedFieldValues(const Context& ctx,
                                                                         DetectedFieldValuesParams params) = 0;
  virtual Result<DetectedFieldsResponseHeaders> DetectedFields(const Context& ctx, DetectedFieldsParams params) = 0;
  virtual Result<DetectedLabelsResponseHeaders> DetectedLabels(const Context& ctx, DetectedLabelsParams params) = 0;
  virtual Result<DrilldownLimitsResponseHeaders> DrilldownLimits(const Context& ctx,
                                                                 DrilldownLimitsParams params) = 0;
  virtual Result<QueryResponseHeaders> IndexVolume(const Context& ctx, IndexVolumeParams params) = 0;
  virtual Result<QueryResponseHeaders> IndexVolumeRange(const Context& ctx, IndexVolumeRangeParams params) = 0;
  virtual Result<ValuesHeaders> LabelValues(const Context& ctx, LabelValuesParams params) = 0;
  virtual Result<ValuesHeaders> LabelValuesLocal(const Context& ctx, LabelValuesLocalParams params) = 0;
  virtual Result<LabelsHeaders> Labels(const Context& ctx, LabelsParams params) = 0;
  virtual Result<LabelsHeaders> LabelsLocal(const Context& ctx, LabelsLocalParams params) = 0;
  virtual Result<PatternsResponseHeaders> Patterns(const Context& ctx, PatternsParams params) = 0;
  virtual Result<QueryResponseHeaders> Query(const Context& ctx, QueryParams params) = 0;
  virtual Result<QueryResponseHeaders> QueryLocal(const Context& ctx, QueryLocalParams params) = 0;
  virtual Result<QueryResponseHeaders> QueryRange(const Context& ctx, QueryRangeParams params) = 0;
  virtual Result<QueryResponseHeaders> QueryRangeLocal(const Context& ctx, QueryRangeLocalParams params) = 0;
  virtual Result<MapsHeaders> Series(const Context& ctx, SeriesParams params) = 0;
  virtual Result<MapsHeaders> SeriesLocal(const Context& ctx, SeriesLocalParams params) = 0;
  virtual Result<IndexStatsHeaders> Stats(const Context& ctx, StatsParams params) = 0;
  virtual Result<IndexStatsHeaders> StatsLocal(const Context& ctx, StatsLocalParams params) = 0;
  virtual Result<WorkspacesHeaders> Workspaces(const Context& ctx, WorkspacesParams params) = 0;
};

// What the options act on.
struct clientConfig {
  std::shared_ptr<Instrumentation> instrumentation;
  std::shared_ptr<http::Client> Client;  // sends the requests
};

class ClientOption {
 public:
  explicit ClientOption(std::function<void(clientConfig&)> apply) : apply_(std::move(apply)) {}
  void applyClient(clientConfig& cfg) const { apply_(cfg); }

 private:
  std::function<void(clientConfig&)> apply_;
};

// Sends the requests through client instead of the default HTTP client; a
// null client changes nothing.
ClientOption WithClient(std::shared_ptr<http::Client> client);
// Records the operations' spans and measurements there instead of nowhere;
// null changes nothing.
ClientOption WithInstrumentation(std::shared_ptr<Instrumentation> instrumentation);

// A call context whose operations go to url instead of the client's server.
Context WithServerURL(const Context& ctx, http::URL url);

class Client final : public Invoker {
 public:
  Result<BucketsHeaders> Buckets(const Context& ctx, BucketsParams params) override;
  Result<BucketsHeaders> BucketsLocal(const Context& ctx, BucketsLocalParams params) override;
  Result<CreateZORPCommandOKHeaders> CreateZORPCommand(const Context& ctx, CreateZORPCommandParams params) override;
  Result<CreateYTQueryOKHeaders> CreateYTQuery(const Context& ctx, CreateYTQueryParams params) override;
  Result<DetectedFieldValuesResponseHeaders> DetectedFieldValues(const Context& ctx,
                                                                 DetectedFieldValuesParams params) override;
  Result<DetectedFieldsResponseHeaders> DetectedFields(const Context& ctx, DetectedFieldsParams params) override;
  Result<DetectedLabelsResponseHeaders> DetectedLabels(const Context& ctx, DetectedLabelsParams params) override;
  Result<DrilldownLimitsResponseHeaders> DrilldownLimits(const Context& ctx, DrilldownLimitsParams params) override;
  Result<QueryResponseHeaders> IndexVolume(const Context& ctx, IndexVolumeParams params) override;
  Result<QueryResponseHeaders> IndexVolumeRange(const Context& ctx, IndexVolumeRangeParams params) override;
  Result<ValuesHeaders> LabelValues(const Context& ctx, LabelValuesParams params) override;
  Result<ValuesHeaders> LabelValuesLocal(const Context& ctx, LabelValuesLocalParams params) override;
  Result<LabelsHeaders> Labels(const Context& ctx, LabelsParams params) override;
  Result<LabelsHeaders> LabelsLocal(const Context& ctx, LabelsLocalParams params) override;
  Result<PatternsResponseHeaders> Patterns(const Context& ctx, PatternsParams params) override;
  Result<QueryResponseHeaders> Query(const Context& ctx, QueryParams params) override;
  Result<QueryResponseHeaders> QueryLocal(const Context& ctx, QueryLocalParams params) override;
  Result<QueryResponseHeaders> QueryRange(const Context& ctx, QueryRangeParams params) override;
  Result<QueryResponseHeaders> QueryRangeLocal(const Context& ctx, QueryRangeLocalParams params) override;
  Result<MapsHeaders> Series(const Context& ctx, SeriesParams params) override;
  Result<MapsHeaders> SeriesLocal(const Context& ctx, SeriesLocalParams params) override;
  Result<IndexStatsHeaders> Stats(const Context& ctx, StatsParams params) override;
  Result<IndexStatsHeaders> StatsLocal(const Context& ctx, StatsLocalParams params) override;
  Result<WorkspacesHeaders> Workspaces(const Context& ctx, WorkspacesParams params) override;

  // One operation's request, as its parameters make it.
  struct request;

 private:
  friend Result<std::shared_ptr<Client>> NewClient(std::string_view, std::shared_ptr<SecuritySource>,
                                                   std::vector<ClientOption>);
  Client(http::URL server_url, std::shared_ptr<SecuritySource> sec, clientConfig cfg)
      : serverURL_(std::move(server_url)), sec_(std::move(sec)), cfg_(std::move(cfg)) {}

  // Sends the request and returns the answer; *stage names the step under
  // way when it fails.
  Result<http::Response> exchange(const Context& ctx, const request& req, std::string_view* stage) const;
  template <class Wrapper, class Decode>
  Result<Wrapper> run(const Context& ctx, const request& req, Decode&& decode) const;

  http::URL serverURL_;  // path without trailing slashes
  std::shared_ptr<SecuritySource> sec_;
  clientConfig cfg_;
};

// A client of the server at serverURL (its query string is never sent),
// authorized by sec. A URL that does not parse, or no security source, is
// an error.
Result<std::shared_ptr<Client>> NewClient(std::string_view serverURL, std::shared_ptr<SecuritySource> sec,
                                          std::vector<ClientOption> options = {});

}  // namespace tarvix::lokiapi
