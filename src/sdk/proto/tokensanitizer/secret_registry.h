// Secrets this process holds (the tokens it sends and receives, the
// assertions it signs, its private keys), for text that the CLI's own
// records do not shape, such as gRPC's trace lines: there a secret may stand
// in any form, inside any word, so it is found by its value.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvix::tokensanitizer {

// What stands in a text where a held secret stood.
inline constexpr std::string_view kHiddenSecret = "**HIDDEN**";

class SecretRegistry {
 public:
  // Values shorter than this are no credential the platform issues, and
  // hiding them would blank ordinary words.
  static constexpr size_t kMinBytes = 8;
  // The newest ones are kept: a process that renews its tokens for days
  // neither grows nor slows without bound.
  static constexpr size_t kMaxSecrets = 256;

  // From now on Hide hides secret.
  void Add(std::string_view secret);
  // Where held secrets stand in text: the secret as it is, and the hex of
  // its bytes in either case, with or without a blank between the bytes.
  // The runs [begin, end) are in order and neither overlap nor touch; none
  // when no secret is held.
  std::vector<std::pair<size_t, size_t>> Find(std::string_view text) const;
  // text with each run that Find finds replaced by "**HIDDEN**".
  std::string Hide(std::string_view text) const;

 private:
  struct Held {
    std::string text;
    std::string hexSpaced;  // lower case
    std::string hexJoined;  // lower case
  };

  mutable std::mutex mu_;
  std::deque<Held> held_;
};

// The one registry of the process: every token, assertion and key the SDK
// holds is added to it.
SecretRegistry& HeldSecrets();

}  // namespace tarvix::tokensanitizer
