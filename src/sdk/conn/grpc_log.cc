#include "sdk/conn/grpc_log.h"

#include <google/protobuf/stubs/logging.h>
#include <grpc/support/log.h>

#include <array>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/secrets/secret_registry.h"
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

// Letters and digits, and which of them are hex digits.
enum : unsigned char { kAlnum = 1, kHex = 2 };
// A table the compiler builds: the dump scan reads it for every byte of
// gRPC's wire dumps.
constexpr std::array<unsigned char, 256> kCharClasses = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const bool digit = c >= '0' && c <= '9';
    const bool hexLetter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    t[c] = static_cast<unsigned char>((digit || letter ? kAlnum : 0) | (digit || hexLetter ? kHex : 0));
  }
  return t;
}();

bool isHexDigit(char c) { return (kCharClasses[static_cast<unsigned char>(c)] & kHex) != 0; }

bool isAlnum(char c) { return (kCharClasses[static_cast<unsigned char>(c)] & kAlnum) != 0; }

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
  if (!isHexDigit(text[i]) || (i > 0 && isAlnum(text[i - 1])) || !hexPairAt(text, i)) return {};
  dump d{i + 2, 1};
  // Each pair after the first is a blank and two hex digits; the letter or
  // digit that may not follow a pair is looked at once, after the last:
  // every pair before it has a blank after it.
  while (d.end + 2 < text.size() && text[d.end] == ' ' && isHexDigit(text[d.end + 1]) && isHexDigit(text[d.end + 2])) {
    d.end += 3;
    ++d.bytes;
  }
  if (d.bytes > 1 && d.end < text.size() && isAlnum(text[d.end])) {
    d.end -= 3;
    --d.bytes;
  }
  // The column has exactly one character per byte, whatever they are.
  const size_t close = d.end + 2 + d.bytes;
  if (text.substr(d.end, 2) == " '" && close < text.size() && text[close] == '\'') return {close + 1, d.bytes};
  return d.bytes >= kMinBareDumpBytes ? d : dump{};
}

// "ssl_transport_security.cc:1501" for gRPC's source path and line.
std::string sourceOf(const char* file, int line) {
  std::string_view path = file != nullptr ? file : "";
  if (const size_t slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return std::string(path) + ":" + std::to_string(line);
}

sdklog::Logger routedLogger() {
  route& r = grpcLogRoute();
  std::lock_guard lock(r.mu);
  return r.logger;
}

void forward(gpr_log_func_args* args) {
  const sdklog::Logger logger = routedLogger();
  const sdklog::Level level = levelOf(args->severity);
  if (!logger.Enabled(level)) return;
  // The line's secrets are hidden here, where its dumps are known: the
  // gate of the records need not search it again.
  logger.LogHidden(level, GRPCLogText(args->message != nullptr ? args->message : ""),
                   {{"grpc.source", sourceOf(args->file, args->line)}});
}

sdklog::Level levelOf(google::protobuf::LogLevel level) {
  switch (level) {
    case google::protobuf::LOGLEVEL_INFO:
      return sdklog::Level::Info;
    case google::protobuf::LOGLEVEL_WARNING:
      return sdklog::Level::Warn;
    default:
      return sdklog::Level::Error;
  }
}

// Protobuf writes its lines (a received text field that is not UTF-8, a
// message it cannot parse) to standard error itself; they go where gRPC's
// go, through the same gate.
void forwardProtobuf(google::protobuf::LogLevel severity, const char* file, int line, const std::string& message) {
  const sdklog::Logger logger = routedLogger();
  const sdklog::Level level = levelOf(severity);
  if (!logger.Enabled(level)) return;
  logger.LogHidden(level, GRPCLogText(message), {{"protobuf.source", sourceOf(file, line)}});
}

}  // namespace

std::string GRPCLogText(std::string_view message) {
  // A dump goes whole, with any secret in it; the held secrets are searched
  // in the text between the dumps alone, where gRPC's lines spend the
  // fewest of their bytes. The shape rule comes last: it shortens a held
  // token that is not one word to its first word, and the rest of it would
  // then no longer be found.
  const secrets::HeldForms held = secrets::HeldSecrets().Held();
  std::string out;
  out.reserve(message.size());
  size_t text = 0;  // where the text since the last dump starts
  for (size_t i = 0; i < message.size();) {
    // A dump begins at a hex digit after no letter or digit: of a run of
    // letters and digits, only its first byte may begin one.
    if (!isAlnum(message[i])) {
      ++i;
      continue;
    }
    const dump d = dumpAt(message, i);
    if (d.bytes == 0) {
      while (i < message.size() && isAlnum(message[i])) ++i;
      continue;
    }
    held.AppendHidden(out, message.substr(text, i - text));
    out += "[" + std::to_string(d.bytes) + (d.bytes == 1 ? " byte" : " bytes") + " not logged]";
    i = text = d.end;
  }
  held.AppendHidden(out, message.substr(text));
  return tokensanitizer::SanitizeTraceText(out);
}

void RouteGRPCLogs(sdklog::Logger logger) {
  route& r = grpcLogRoute();
  {
    std::lock_guard lock(r.mu);
    r.logger = std::move(logger);
  }
  gpr_set_log_function(forward);
  google::protobuf::SetLogHandler(forwardProtobuf);
}

}  // namespace tarvix::conn
