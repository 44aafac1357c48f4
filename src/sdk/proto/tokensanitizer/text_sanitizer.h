// Tokens inside free text, such as the log lines of a library that may quote
// a request's headers: each is replaced by its display form.
#pragma once

#include <string>
#include <string_view>

namespace tarvix::tokensanitizer {

// text with every word that is a token of CredentialsTokenVersions, and the
// word after a "Bearer" scheme whatever its form, as CredentialsSanitizer
// shows it. A word is a run of the characters a bearer token is made of
// (letters, digits, "-._~+/", then any "=").
//
// A token already in its display form stays as it is: text often quotes
// tokens that went through the sanitizer before, and their visible part is
// no secret.
std::string SanitizeText(std::string_view text);

// text as the CLI's records and reports show any text, whatever it came
// from: every secret the process holds (HeldSecrets) hidden, found in the
// text as it came, then the other tokens as SanitizeText shows them. The
// word rule must come second: it shortens a token that is not one word to
// its first word, and the rest of it would then no longer be found.
std::string HideSecrets(std::string_view text);

}  // namespace tarvix::tokensanitizer
