/*
 * Keeps call metadata in a Context and edits it by key. The helpers that take a key pass it
 * through LowerKey before touching the map, so reads and writes agree on case. Changing one
 * outgoing key copies the whole map, edits the copy and derives a new context, leaving the one
 * passed in as it was.
 */
#include "sdk/metadata/metadata.h"

namespace tarvix::metadata {
namespace {
// Two separate keys, so that the metadata of a request being served is not read back as outgoing
// metadata.
const ContextKey<MD> kOutgoingKey;
const ContextKey<MD> kIncomingKey;
}  // namespace

std::string LowerKey(std::string_view key) {
  std::string out(key);
  for (char& c : out) {
    // Changes ASCII letters only, whatever the locale: "X-Id" becomes "x-id".
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool CanCarry(std::string_view value) {
  for (char c : value) {
    // Bytes from 0x80 up are negative where char is signed and fail the first test; where it is
    // unsigned the second one rejects them. An empty value passes.
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

std::vector<std::string> Get(const MD& md, std::string_view key) {
  auto it = md.find(LowerKey(key));
  return it == md.end() ? std::vector<std::string>{} : it->second;
}

std::string First(const MD& md, std::string_view key) {
  auto it = md.find(LowerKey(key));
  // A key can be present with an empty list, on which front() must not be called.
  return it == md.end() || it->second.empty() ? std::string() : it->second.front();
}

void Set(MD& md, std::string_view key, std::string value) { md[LowerKey(key)] = {std::move(value)}; }

void Append(MD& md, std::string_view key, std::string value) { md[LowerKey(key)].push_back(std::move(value)); }

MD OutgoingFromContext(const Context& ctx) {
  const MD* md = ctx.Value(kOutgoingKey);
  return md ? *md : MD{};
}

const MD* OutgoingView(const Context& ctx) { return ctx.Value(kOutgoingKey); }

// Replaces the whole map and stores its keys as given, so they must already be in lower case for
// lookups to find them.
Context ContextWithOutgoing(const Context& ctx, MD md) { return ctx.WithValue(kOutgoingKey, std::move(md)); }

Context SetOutgoing(const Context& ctx, std::string_view key, std::string value) {
  MD md = OutgoingFromContext(ctx);
  Set(md, key, std::move(value));
  return ContextWithOutgoing(ctx, std::move(md));
}

Context AppendOutgoing(const Context& ctx, std::string_view key, std::string value) {
  MD md = OutgoingFromContext(ctx);
  Append(md, key, std::move(value));
  return ContextWithOutgoing(ctx, std::move(md));
}

const MD* IncomingView(const Context& ctx) { return ctx.Value(kIncomingKey); }

Context ContextWithIncoming(const Context& ctx, MD md) { return ctx.WithValue(kIncomingKey, std::move(md)); }

}  // namespace tarvix::metadata
