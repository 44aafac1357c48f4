#include "sdk/proto/tokensanitizer/secret_registry.h"

#include <algorithm>
#include <vector>

#include "base/text/strings.h"

namespace tarvix::tokensanitizer {
namespace {

std::string hexOf(std::string_view bytes, bool spaced) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (spaced && !out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 0xf];
  }
  return out;
}

// Marks every occurrence of needle in haystack.
void mark(std::string_view haystack, std::string_view needle, std::vector<bool>& hidden) {
  for (size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1)) {
    std::fill(hidden.begin() + static_cast<std::ptrdiff_t>(at),
              hidden.begin() + static_cast<std::ptrdiff_t>(at + needle.size()), true);
  }
}

}  // namespace

void SecretRegistry::Add(std::string_view secret) {
  if (secret.size() < kMinBytes) return;
  std::lock_guard lock(mu_);
  // A secret added again (the token of every call) becomes the newest, so
  // that one still in use is never the one let go.
  const auto same = std::find_if(held_.begin(), held_.end(), [&](const Held& held) { return held.text == secret; });
  if (same != held_.end()) {
    Held held = std::move(*same);
    held_.erase(same);
    held_.push_back(std::move(held));
    return;
  }
  held_.push_back(Held{std::string(secret), hexOf(secret, true), hexOf(secret, false)});
  if (held_.size() > kMaxSecrets) held_.pop_front();
}

std::vector<std::pair<size_t, size_t>> SecretRegistry::Find(std::string_view text) const {
  std::vector<std::pair<size_t, size_t>> runs;
  std::vector<bool> hidden;
  {
    std::lock_guard lock(mu_);
    if (held_.empty()) return runs;
    hidden.assign(text.size(), false);
    const std::string lower = text::ToLower(text);
    for (const Held& held : held_) {
      mark(text, held.text, hidden);
      mark(lower, held.hexSpaced, hidden);
      mark(lower, held.hexJoined, hidden);
    }
  }
  for (size_t i = 0; i < text.size(); ++i) {
    if (!hidden[i]) continue;
    const size_t begin = i;
    while (i < text.size() && hidden[i]) ++i;
    runs.emplace_back(begin, i);
  }
  return runs;
}

std::string SecretRegistry::Hide(std::string_view text) const {
  const auto runs = Find(text);
  if (runs.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  for (const auto& [begin, end] : runs) {
    out.append(text.substr(at, begin - at));
    out += kHiddenSecret;
    at = end;
  }
  out.append(text.substr(at));
  return out;
}

SecretRegistry& HeldSecrets() {
  // Never destroyed: gRPC's threads may still log while the process exits.
  static SecretRegistry* const registry = new SecretRegistry;
  return *registry;
}

}  // namespace tarvix::tokensanitizer
