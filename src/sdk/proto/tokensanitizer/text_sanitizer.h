// Secrets inside free text. What the CLI's records and report lines show is
// what was typed or sent, with the secrets the process holds hidden by
// their value; a library's trace lines may also quote a credential the
// process never held, and there a token is known by its shape.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::tokensanitizer {

// The held secrets and their search live in base (the stderr gate reads
// them too); the SDK's rules about where a held value stands are these.
using secrets::HeldForms;
using secrets::HeldSecrets;
using secrets::kHiddenSecret;
using secrets::QuotedSpans;
using secrets::SecretRegistry;
using secrets::SecretRuns;

// text with every secret the process holds (HeldSecrets) hidden, in any
// form it takes there, inside any word; every other word as it is. Text
// from elsewhere (a server's message, a trailer, a library's line) has no
// word that lets a held value stand: an ID-like word around it
// ("key-<secret>", "user-<secret>-old99") is the sender's text too.
std::string HideSecrets(std::string_view text);
// The same for a text that quotes texts from elsewhere (an error's message):
// each of them ends where it ends, for a held value cut short there.
std::string HideSecretsIn(const errors::QuotedText& text);
// The same, except that a run of held secrets that lies entirely inside
// one of fixed (spans [begin, end) of text, in order, that hold the CLI's
// own fixed wording) is left as it is: the CLI's words show nothing a user
// gave it. So is a run that lies entirely inside the type of one of ids
// (spans, in order, where the CLI wrote a resource ID it names) when that
// ID has the platform's exact form and isKind, given, says its type is a
// resource type the schema names ("computeinstance" in
// "computeinstance-e00…"): such a type is the platform's word, any other
// the server's text. Any other run is hidden whole, also one that reaches
// out of such a place. quoted are where text quotes texts from elsewhere.
using IDKindCheck = bool (*)(std::string_view type);
std::string HideSecretsOutside(std::string_view text, const SecretRuns& fixed, const SecretRuns& ids = {},
                               IDKindCheck isKind = nullptr, QuotedSpans quoted = {});

// A text the CLI builds from its own fixed wording and from what it quotes
// from elsewhere, which knows where each stands: a held secret that is
// also one of the CLI's words ("operation", "complete") leaves that word
// whole, while the quoted parts are searched as any text is, each ending
// where it ends for a held value cut short there.
class FixedText {
 public:
  // Appends the CLI's own words: only a literal of the code.
  template <size_t N>
  FixedText& Fixed(const char (&words)[N]) {
    return fixed(std::string_view(words, N - 1));
  }
  // Appends a text from elsewhere (a value, a server's text).
  FixedText& Quoted(std::string_view text);
  // Appends a text made as the CLI runs (an error's message), neither its
  // fixed wording nor from elsewhere, with the texts it quotes.
  FixedText& Add(const errors::QuotedText& text);
  // Appends a resource ID the CLI names, in double quotes as text::Quote
  // writes it. A held secret inside the ID's type stands when the ID has
  // the platform's exact form and isKind names its type (it is asked only
  // then); anywhere else in the ID it is hidden. Every ID of one text is
  // checked by the same isKind.
  FixedText& QuotedID(std::string_view id, IDKindCheck isKind);
  const std::string& Text() const { return text_; }
  // Text() with the held secrets hidden outside its fixed wording.
  std::string Hidden() const { return HideSecretsOutside(text_, fixed_, ids_, isKind_, quoted_); }

 private:
  FixedText& fixed(std::string_view words);

  std::string text_;
  SecretRuns fixed_;
  SecretRuns ids_;  // the IDs of QuotedID, without their quotes
  SecretRuns quoted_;
  IDKindCheck isKind_ = nullptr;
};

// A library's trace line, whose held secrets are hidden already, with every
// word that has a token's shape, and the word after an "authorization:
// Bearer" header whatever its form, as CredentialsSanitizer shows it. A word
// is a run of the characters a bearer token is made of (letters, digits,
// "-._~+/", then any "="); it has a token's shape when it is one of
// CredentialsTokenVersions and the part the sanitizer hides is a long run of
// base64 that mixes letters of both cases or capitals and digits, as the
// encoding of random bytes does, after parts of base64 alone. Versions, host
// names, file names and IDs have no such part and read as they are.
//
// The word after the header is left as it is when it is a display form
// already: its visible part is no secret.
std::string SanitizeTraceText(std::string_view text);

}  // namespace tarvix::tokensanitizer
