#include "sdk/conn/grpc_log.h"

#include <grpc/support/log.h>

#include <mutex>
#include <string>
#include <string_view>

#include "sdk/proto/tokensanitizer/text_sanitizer.h"

namespace tarvix::conn {
namespace {

struct route {
  std::mutex mu;
  sdklog::Logger logger;
};

// Never destroyed: gRPC's threads may still log while the process exits.
route& grpcLogRoute() {
  static route* const r = new route;
  return *r;
}

sdklog::Level levelOf(gpr_log_severity severity) {
  switch (severity) {
    case GPR_LOG_SEVERITY_DEBUG:
      return sdklog::Level::Debug;
    case GPR_LOG_SEVERITY_INFO:
      return sdklog::Level::Info;
    case GPR_LOG_SEVERITY_ERROR:
      break;
  }
  return sdklog::Level::Error;
}

// "ssl_transport_security.cc:1501" for gRPC's source path and line.
std::string sourceOf(const char* file, int line) {
  std::string_view path = file != nullptr ? file : "";
  if (const size_t slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return std::string(path) + ":" + std::to_string(line);
}

void forward(gpr_log_func_args* args) {
  sdklog::Logger logger;
  {
    route& r = grpcLogRoute();
    std::lock_guard lock(r.mu);
    logger = r.logger;
  }
  const sdklog::Level level = levelOf(args->severity);
  if (!logger.Enabled(level)) return;
  logger.Log(level, tokensanitizer::SanitizeText(args->message != nullptr ? args->message : ""),
             {{"grpc.source", sourceOf(args->file, args->line)}});
}

}  // namespace

void RouteGRPCLogs(sdklog::Logger logger) {
  route& r = grpcLogRoute();
  {
    std::lock_guard lock(r.mu);
    r.logger = std::move(logger);
  }
  gpr_set_log_function(forward);
}

}  // namespace tarvix::conn
