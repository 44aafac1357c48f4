// Request and response metadata of gRPC calls, the outgoing metadata that a
// request context carries down to the call, and the incoming metadata of a
// request being served. Keys are kept in lower case, the form every gRPC
// metadata key travels in; lookups lower-case the key.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/context/context.h"

namespace tarvix::metadata {

// Key → values, in the order they were added.
using MD = std::map<std::string, std::vector<std::string>, std::less<>>;

std::string LowerKey(std::string_view key);

// Whether gRPC can send value under a key that does not end in "-bin":
// printable ASCII (0x20 to 0x7E) only.
bool CanCarry(std::string_view value);

// All values under key (looked up in lower case); empty when none.
std::vector<std::string> Get(const MD& md, std::string_view key);
// The first value under key, or "".
std::string First(const MD& md, std::string_view key);
// key now holds exactly value.
void Set(MD& md, std::string_view key, std::string value);
void Append(MD& md, std::string_view key, std::string value);

// A copy of the context's outgoing metadata (empty when it has none).
MD OutgoingFromContext(const Context& ctx);
// The context's outgoing metadata without a copy; null when it has none.
const MD* OutgoingView(const Context& ctx);
// A context whose outgoing metadata is md.
Context ContextWithOutgoing(const Context& ctx, MD md);
// A context whose outgoing metadata is a copy of ctx's with key set to value
// alone (replacing earlier values of that key, keeping all other keys).
Context SetOutgoing(const Context& ctx, std::string_view key, std::string value);
// The same, appending value to the key's values.
Context AppendOutgoing(const Context& ctx, std::string_view key, std::string value);

// The metadata of the request a server is handling, which the context of
// that handler carries; null when it has none.
const MD* IncomingView(const Context& ctx);
// A context whose incoming metadata is md.
Context ContextWithIncoming(const Context& ctx, MD md);

}  // namespace tarvix::metadata
