// Lexical path handling with slash-separated paths. Clean gives the shortest
// equivalent path by purely lexical rules: repeated slashes collapse, "."
// elements go, ".." removes the element before it, ".." at the root goes,
// and an empty result is ".".
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::fs {

std::string Clean(std::string_view path);

// The non-empty parts joined with "/" and cleaned; "" when all are empty.
std::string JoinList(std::initializer_list<std::string_view> parts);
template <class... Parts>
std::string Join(const Parts&... parts) {
  return JoinList({std::string_view(parts)...});
}

// Everything but the last element, cleaned ("." for a bare name).
std::string Dir(std::string_view path);
// The last element after trailing slashes are removed; "." for an empty
// path and "/" for a path of slashes.
std::string Base(std::string_view path);

inline bool IsAbs(std::string_view path) { return !path.empty() && path[0] == '/'; }

// path made absolute against the working directory and cleaned.
Result<std::string> Abs(std::string_view path);

}  // namespace tarvix::fs
