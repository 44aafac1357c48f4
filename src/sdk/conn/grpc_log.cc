#include "sdk/conn/grpc_log.h"

#include <grpc/support/log.h>

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/proto/tokensanitizer/secret_registry.h"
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

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Two hex digits at i that no letter or digit follows: one byte of a dump.
bool hexPairAt(std::string_view text, size_t i) {
  return i + 1 < text.size() && isHexDigit(text[i]) && isHexDigit(text[i + 1]) &&
         (i + 2 == text.size() || !isAlnum(text[i + 2]));
}

struct dump {
  size_t end = 0;    // where the text after the dump starts
  size_t bytes = 0;  // how many bytes it shows
};

// A run of fewer hex pairs without a column may be ordinary words ("be
// ad"); a dump that short holds no secret.
constexpr size_t kMinBareDumpBytes = 4;

// The byte dump that starts at i, as gRPC writes one: bytes as hex pairs
// between single blanks, then, for most, " '" and one character per byte
// (a dot for each unprintable one) and "'". bytes is 0 when no dump starts
// at i.
dump dumpAt(std::string_view text, size_t i) {
  if ((i > 0 && isAlnum(text[i - 1])) || !hexPairAt(text, i)) return {};
  dump d{i + 2, 1};
  while (d.end + 1 < text.size() && text[d.end] == ' ' && hexPairAt(text, d.end + 1)) {
    d.end += 3;
    ++d.bytes;
  }
  // The column has exactly one character per byte, whatever they are.
  const size_t close = d.end + 2 + d.bytes;
  if (text.substr(d.end, 2) == " '" && close < text.size() && text[close] == '\'') return {close + 1, d.bytes};
  return d.bytes >= kMinBareDumpBytes ? d : dump{};
}

// text with its byte dumps replaced and the held secrets of held (runs of
// text, as SecretRegistry::Find gives them) hidden. Both are found in the
// text as gRPC wrote it: a secret hidden first would break the dump it
// stands in, and a dump replaced first could hide where a secret begins.
std::string dropByteDumps(std::string_view text, const std::vector<std::pair<size_t, size_t>>& held) {
  std::string out;
  out.reserve(text.size());
  auto next = held.begin();
  for (size_t i = 0; i < text.size();) {
    while (next != held.end() && next->second <= i) ++next;
    // A dump goes whole, with the secrets in it; a secret that began in one
    // is hidden to its end.
    const bool inSecret = next != held.end() && next->first < i;
    const dump d = inSecret ? dump{} : dumpAt(text, i);
    if (d.bytes > 0) {
      out += "[" + std::to_string(d.bytes) + (d.bytes == 1 ? " byte" : " bytes") + " not logged]";
      i = d.end;
    } else if (next != held.end() && next->first <= i) {
      out += tokensanitizer::kHiddenSecret;
      i = next->second;
    } else {
      out += text[i++];
    }
  }
  return out;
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
  logger.Log(level, GRPCLogText(args->message != nullptr ? args->message : ""),
             {{"grpc.source", sourceOf(args->file, args->line)}});
}

}  // namespace

std::string GRPCLogText(std::string_view message) {
  return tokensanitizer::SanitizeText(dropByteDumps(message, tokensanitizer::HeldSecrets().Find(message)));
}

void RouteGRPCLogs(sdklog::Logger logger) {
  route& r = grpcLogRoute();
  {
    std::lock_guard lock(r.mu);
    r.logger = std::move(logger);
  }
  gpr_set_log_function(forward);
}

}  // namespace tarvix::conn
