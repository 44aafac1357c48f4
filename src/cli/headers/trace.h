// The invocation's trace: one W3C trace ID shared by every call of the run,
// and one span ID that those calls name as their parent.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/context/context.h"

namespace tarvix::headers {

using TraceID = std::array<uint8_t, 16>;
using SpanID = std::array<uint8_t, 8>;

struct TraceContext {
  TraceID traceID{};
  SpanID spanID{};

  // 32 lower-case hexadecimal digits.
  std::string TraceIDHex() const;
  // 16 lower-case hexadecimal digits.
  std::string SpanIDHex() const;
  // The "traceparent" value: version 00, trace ID, span ID and the sampled
  // flag 01, joined by hyphens.
  std::string Traceparent() const;
};

// Chooses the invocation's trace ID and span ID and stores them in the
// returned context. requestedTraceID (an AI assistant's setting) is used when
// it is a valid W3C trace ID, else a random one is made without a message.
// When ctx holds a header container, a record with only the trace ID is
// added to it: run this once, right after the container is stored, so that
// this record is the container's first.
Context ContextWithTraceID(const Context& ctx, std::string_view requestedTraceID = {});

// The trace chosen by ContextWithTraceID, or nothing.
std::optional<TraceContext> TraceIDFromContext(const Context& ctx);

// A W3C trace ID: exactly 32 characters of 0-9 and lower-case a-f, not all
// zeros. Anything else gives nothing.
std::optional<TraceID> ParseTraceID(std::string_view text);

// Random IDs from the system's secure source (never all zeros unless the
// source keeps failing).
TraceID generateTraceID();
SpanID generateSpanID();

// Fills out by calling read at most 100 times: a failed read or all-zero
// bytes are tried again; after 100 failures the last bytes read are kept.
// read returns false when the source failed.
void fillRandomID(std::span<uint8_t> out, const std::function<bool(std::span<uint8_t>)>& read);

}  // namespace tarvix::headers
