// Secrets this process holds (the tokens it sends and receives, the
// assertions it signs, its private keys), hidden by their value wherever a
// text echoes them: a server's message, a warning, an HTTP error body,
// gRPC's trace lines. There a secret may stand in any form an echo gives it,
// inside any word.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tarvix::tokensanitizer {

// What stands in a text where a held secret stood.
inline constexpr std::string_view kHiddenSecret = "**HIDDEN**";

// Where held secrets stand in a text: runs [begin, end), in order, that
// neither overlap nor touch.
using SecretRuns = std::vector<std::pair<size_t, size_t>>;

// The secrets held at one moment, in every form they are found in, to
// search any number of texts with.
class HeldForms {
 public:
  // Where the held secrets stand in text, found in one pass over it
  // whatever their number. A secret is found as
  // - its bytes,
  // - the hex of its bytes, in either case, with or without a blank between
  //   the bytes,
  // - its base64, standard or URL-safe, alone (with or without padding) or
  //   inside a longer encoded text (the characters that depend on its bytes
  //   alone, for each of the three places it can start at in a group),
  // - percent-encoded: any of its bytes as %XX in either case, and "+" for
  //   a blank as forms encode it;
  // and in each form also when line breaks (CR, LF), with the blanks and
  // tabs that indent the next line, stand between its characters: where an
  // echo wraps a long token, and the error report indents the lines of a
  // server's message.
  SecretRuns Find(std::string_view text) const;
  // text with each run that Find finds replaced by "**HIDDEN**".
  std::string Hide(std::string_view text) const;
  // Appends Hide(text) to out.
  void AppendHidden(std::string& out, std::string_view text) const;

 private:
  friend class SecretRegistry;
  struct Matchers;
  // The runs of the forms the automaton finds, in order, into runs.
  void findForms(std::string_view text, SecretRuns& runs) const;
  explicit HeldForms(std::shared_ptr<const Matchers> matchers) : matchers_(std::move(matchers)) {}

  std::shared_ptr<const Matchers> matchers_;  // null when no secret is held
};

class SecretRegistry {
 public:
  // Values with fewer bytes than this, blanks and line breaks not counted,
  // are no credential the platform issues, and hiding them would blank
  // ordinary words.
  static constexpr size_t kMinBytes = 8;
  // The forms of a value take room in the automaton many times its size. A
  // longer value (a document: a cloud-init text, a file's payload) is found
  // only as it stands, byte for byte, by a search of its own, so that what
  // the process holds stays in proportion to what it was given.
  static constexpr size_t kMaxFormBytes = 4096;

  // From now on the held forms hide secret.
  void Add(std::string_view secret);
  // The same for every one of secrets, at the cost of one Add: the forms of
  // all held values are searched by one automaton, built again only when a
  // batch brings a value not held yet. Every value stays held for the rest
  // of the process, however many there are: one let go would be shown.
  void AddAll(std::span<const std::string_view> secrets);
  void AddAll(std::span<const std::string> secrets);
  // The same, except that each value is found only as it stands, byte for
  // byte, as a longer value is: for a batch too large to search in every
  // form (the documents of a page of a listing).
  void AddAllAsTheyStand(std::span<const std::string> secrets);
  // value is one of the CLI's own words that it writes into a field marked
  // secret itself (the folder a job's artifacts are mounted at): no secret,
  // and named by the CLI's own messages, so it is never held.
  void Exempt(std::string_view value);
  // The secrets held now.
  HeldForms Held() const;
  // Held().Find(text) and Held().Hide(text).
  SecretRuns Find(std::string_view text) const { return Held().Find(text); }
  std::string Hide(std::string_view text) const { return Held().Hide(text); }

 private:
  // Builds the matchers anew from held_; mu_ is held.
  void rebuild();

  mutable std::mutex mu_;
  std::vector<std::string> held_;  // in the order they came
  std::unordered_set<std::string> known_;
  std::unordered_set<std::string> exempt_;
  std::unordered_set<std::string> asTheyStand_;
  std::shared_ptr<const HeldForms::Matchers> matchers_;
};

// The one registry of the process: every token, assertion and key the SDK
// holds is added to it.
SecretRegistry& HeldSecrets();

}  // namespace tarvix::tokensanitizer
