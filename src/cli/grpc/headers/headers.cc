/*
 * Decorates outgoing calls with metadata and collects what their responses report. The ContextWith
 * functions return the context to use for the call, or the one they were given when there is
 * nothing to add, so callers must pass the returned one on. The incoming interceptor runs the call
 * first, then logs its identifying headers, merges the warnings trailer and appends both records
 * to the container found in the context. Its caller gets the call's own error unchanged.
 */
#include "cli/grpc/headers/headers.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <chrono>

#include "base/text/rfc3339.h"
#include "cli/completion/completion.h"
#include "cli/headers/container.h"
#include "cli/headers/trace.h"
#include "sdk/metadata/metadata.h"
#include "tarvix/common/v1/warning.pb.h"

namespace tarvix::headers {

namespace {

// Takes the first value where a key has several; a missing key and an empty list both give an
// empty string.
std::string first(const metadata::MD& md, const std::string& key) {
  auto it = md.find(key);
  return it == md.end() || it->second.empty() ? std::string() : it->second.front();
}

}  // namespace

Context ContextWithTraceparent(const Context& ctx) {
  auto trace = TraceIDFromContext(ctx);
  if (!trace) return ctx;
  return metadata::SetOutgoing(ctx, "traceparent", trace->Traceparent());
}

Context ContextWithCLICommand(const Context& ctx, const std::string& path) {
  if (path.empty()) return ctx;
  return metadata::SetOutgoing(ctx, kCLICommandHeader, path);
}

Context ContextWithRegionRoutingFailover(const Context& ctx) {
  return metadata::SetOutgoing(ctx, kRegionRoutingFailoverHeader, "allow");
}

Context ContextWithListAggregatedFreshness(const Context& ctx, const std::string& endpoint,
                                           const google::protobuf::Message& request) {
  const auto* field = request.GetDescriptor()->FindFieldByName("page_token");
  // Reflection's GetString may be used only on a singular string field, so every other shape
  // leaves before it is called.
  if (field == nullptr || field->is_repeated() || field->type() != google::protobuf::FieldDescriptor::TYPE_STRING) {
    return ctx;
  }
  if (!request.GetReflection()->GetString(request, field).empty()) return ctx;
  // One reading of the clock serves all regions. Regions a and b at time T give "a,T,b,T".
  std::string now = text::FormatRFC3339Nano(std::chrono::system_clock::now());
  std::string value;
  for (const auto& region : cli::RegionsForEndpoint(endpoint)) {
    if (!value.empty()) value += ",";
    value += region.name + "," + now;
  }
  return metadata::SetOutgoing(ctx, kListAggregatedFreshnessHeader, value);
}

pipeline::UnaryInterceptor RegionRoutingFailoverUnaryClientInterceptor() {
  return [](const Context& ctx, const std::string& method, const google::protobuf::Message& request,
            google::protobuf::Message& reply, const pipeline::CallOptions& opts, const pipeline::UnaryInvoker& next) {
    return next(ContextWithRegionRoutingFailover(ctx), method, request, reply, opts);
  };
}

pipeline::UnaryInterceptor IncomingHeadersUnaryClientInterceptor(log::Logger logger) {
  // The logger is captured by value because the interceptor outlives this function.
  return [logger](const Context& ctx, const std::string& method, const google::protobuf::Message& request,
                  google::protobuf::Message& reply, const pipeline::CallOptions& opts,
                  const pipeline::UnaryInvoker& next) {
    // These locals are filled through pointers, so next has to be done with them before it
    // returns. The capture options start from opts, which keeps the caller's own options.
    metadata::MD header, trailer;
    pipeline::CallOptions capture = pipeline::WithTrailerCapture(pipeline::WithHeaderCapture(opts, &header), &trailer);
    Error err = next(ctx, method, request, reply, capture);

    // The error is not checked first: a failed call may still carry the IDs that the error report
    // needs.
    Headers record{first(header, "x-request-id"), first(header, "x-trace-id"), first(header, "x-trace-ui")};
    std::vector<log::Attr> attrs;
    for (const char* key : {"x-request-id", "x-trace-id", "x-trace-ui"}) {
      auto it = header.find(key);
      if (it == header.end() || it->second.empty()) continue;
      std::string joined;
      // Unlike the record, the log keeps every value: "a" and "b" become "a b", while the record
      // holds "a".
      for (const auto& v : it->second) joined += (joined.empty() ? "" : " ") + v;
      attrs.push_back(log::String(key, joined));
    }
    log::Logger derived = logger.WithAttrs(attrs);
    if (record.RequestID.empty() && record.TraceID.empty() && record.TraceURL.empty()) {
      derived.Info("did not receive headers from the service");
    } else {
      derived.Info("got headers from the service");
    }

    Trailers trailers;
    if (auto it = trailer.find(kWarningsTrailer); it != trailer.end() && !it->second.empty()) {
      // Created before decoding, so a trailer whose values all fail still yields a non-null, empty
      // list.
      auto warnings = std::make_shared<common::v1::Warnings>();
      // Each value is a complete Warnings message. A bad one is logged and skipped, and those
      // after it still count.
      for (const auto& raw : it->second) {
        common::v1::Warnings part;
        if (!part.ParseFromString(raw)) {
          logger.Error("failed to unmarshal trailers",
                       log::Err(errors::New("cannot parse the " + std::string(kWarningsTrailer) + " trailer")));
          continue;
        }
        for (const auto& w : part.warnings()) *warnings->add_warnings() = w;
      }
      trailers.Warnings = std::move(warnings);
    }
    if (auto container = ContainerFromContext(ctx)) {
      // Both lists get an entry per call, even an empty one. The two appends lock separately, so
      // calls on other threads may come between them and positions in the two lists need not
      // match.
      container->AddHeaders(record);
      container->AddTrailers(trailers);
    }
    return err;
  };
}

}  // namespace tarvix::headers
