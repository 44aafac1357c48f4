// Small string helpers used across the CLI. Case mapping is ASCII only:
// command names, flags and keys are ASCII, and other bytes pass unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvix::text {

// The pieces of s between the separators. An empty s gives one empty piece;
// an empty sep splits after each UTF-8 rune (an invalid byte is its own piece).
std::vector<std::string> Split(std::string_view s, std::string_view sep);

std::string Join(const std::vector<std::string>& parts, std::string_view sep);
std::string Join(const std::vector<std::string_view>& parts, std::string_view sep);

// s without leading and trailing white space (IsSpace).
std::string_view TrimSpace(std::string_view s);
// s without the leading and trailing runes that occur in cutset.
std::string_view Trim(std::string_view s, std::string_view cutset);
// s without one leading prefix / trailing suffix, when present.
std::string_view TrimPrefix(std::string_view s, std::string_view prefix);
std::string_view TrimSuffix(std::string_view s, std::string_view suffix);

// n spaces; none when n is not positive.
inline std::string Spaces(int n) { return n > 0 ? std::string(static_cast<size_t>(n), ' ') : std::string(); }

inline bool HasPrefix(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }
inline bool HasSuffix(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);

// s with its first byte upper-cased when that is an ASCII letter; text that
// starts with any other character is returned unchanged.
std::string CapitalizeFirst(std::string_view s);

// s with the first occurrence of from replaced by to; an empty from inserts
// to at the start.
std::string ReplaceFirst(std::string_view s, std::string_view from, std::string_view to);

}  // namespace tarvix::text
