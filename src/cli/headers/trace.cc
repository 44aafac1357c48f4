/*
 * Chooses the trace ID and span ID of a run and keeps them in the context under a key private to
 * this code. ContextWithTraceID takes the requested ID if ParseTraceID accepts it, else a random
 * one, and reports it to a container that ctx already holds. TraceIDFromContext reads the pair
 * back through the same key.
 */
#include "cli/headers/trace.h"

#include "base/random/random.h"


#include <algorithm>

#include "cli/headers/container.h"

namespace tarvix::headers {
namespace {

const ContextKey<TraceContext> kTraceKey;

std::string hex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High half first, so the byte 0x4b becomes "4b"; ParseTraceID reads the digits in the same
    // order.
    out += kDigits[b >> 4];
    out += kDigits[b & 0xf];
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The kernel's generator: it needs no library start-up, which matters on a
// path every invocation takes.
bool secureRandom(std::span<uint8_t> out) { return !random::FillSecureRandom(out.data(), out.size()); }

}  // namespace

std::string TraceContext::TraceIDHex() const { return hex(traceID); }
std::string TraceContext::SpanIDHex() const { return hex(spanID); }
std::string TraceContext::Traceparent() const { return "00-" + TraceIDHex() + "-" + SpanIDHex() + "-01"; }

std::optional<TraceID> ParseTraceID(std::string_view text) {
  TraceID id{};
  // Checked before the loop, which reads text up to index 2 * 15 + 1 = 31 without further bounds
  // checks.
  if (text.size() != id.size() * 2) return std::nullopt;
  for (size_t i = 0; i < id.size(); ++i) {
    const int hi = hexValue(text[2 * i]);
    const int lo = hexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "4b" gives hi = 4 and lo = 11, so 4 * 16 + 11 = 75, which is 0x4b.
    id[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  if (std::all_of(id.begin(), id.end(), [](uint8_t b) { return b == 0; })) return std::nullopt;
  return id;
}

void fillRandomID(std::span<uint8_t> out, const std::function<bool(std::span<uint8_t>)>& read) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A failed read uses up an attempt too, so a source that keeps failing cannot hold the loop
    // forever.
    if (!read(out)) continue;
    if (std::any_of(out.begin(), out.end(), [](uint8_t b) { return b != 0; })) return;
  }
}

TraceID generateTraceID() {
  TraceID id{};
  fillRandomID(id, secureRandom);
  return id;
}

SpanID generateSpanID() {
  SpanID id{};
  fillRandomID(id, secureRandom);
  return id;
}

Context ContextWithTraceID(const Context& ctx, std::string_view requestedTraceID) {
  TraceContext trace;
  if (auto parsed = ParseTraceID(requestedTraceID)) {
    trace.traceID = *parsed;
  } else {
    trace.traceID = generateTraceID();
  }
  // The span ID is made anew even when the trace ID was requested.
  trace.spanID = generateSpanID();
  if (auto container = ContainerFromContext(ctx)) {
    container->AddHeaders(Headers{"", trace.TraceIDHex(), ""});
  }
  return ctx.WithValue(kTraceKey, trace);
}

std::optional<TraceContext> TraceIDFromContext(const Context& ctx) {
  if (const auto* trace = ctx.Value(kTraceKey)) return *trace;
  return std::nullopt;
}

}  // namespace tarvix::headers
