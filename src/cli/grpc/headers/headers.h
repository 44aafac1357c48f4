// What every API call of an invocation carries (trace context, command path,
// region-failover permission, the freshness list of aggregated listings) and
// what the CLI keeps of every response (request and trace IDs, warnings).
#pragma once

#include <string>

#include "base/context/context.h"
#include "base/log/logger.h"
#include "sdk/pipeline/call.h"

namespace google::protobuf {
class Message;
}

namespace tarvix::headers {

inline constexpr const char* kCLICommandHeader = "x-tarvix-cli-command";
inline constexpr const char* kRegionRoutingFailoverHeader = "x-region-routing-failover";
inline constexpr const char* kListAggregatedFreshnessHeader = "x-list-aggregated-latest-operations";
inline constexpr const char* kWarningsTrailer = "x-tarvix-warnings-bin";

// "traceparent" of the invocation's trace (ContextWithTraceID) in the
// outgoing metadata; ctx unchanged without a trace.
Context ContextWithTraceparent(const Context& ctx);
// An empty path adds nothing.
Context ContextWithCLICommand(const Context& ctx, const std::string& path);
Context ContextWithRegionRoutingFailover(const Context& ctx);
// For a listing that starts from the first page: every region of the
// endpoint with the current time. A request with a page token, or without a
// text "page_token" field, gets nothing.
Context ContextWithListAggregatedFreshness(const Context& ctx, const std::string& endpoint,
                                           const google::protobuf::Message& request);

pipeline::UnaryInterceptor RegionRoutingFailoverUnaryClientInterceptor();
// Records the response's request ID, trace ID, trace URL and warnings in the
// invocation's container, for failed calls too.
pipeline::UnaryInterceptor IncomingHeadersUnaryClientInterceptor(log::Logger logger);

}  // namespace tarvix::headers
