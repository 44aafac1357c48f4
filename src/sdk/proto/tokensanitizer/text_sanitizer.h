// Secrets inside free text. What the CLI's records and report lines show is
// what was typed or sent, with the secrets the process holds hidden by
// their value; a library's trace lines may also quote a credential the
// process never held, and there a token is known by its shape.
#pragma once

#include <string>
#include <string_view>

namespace tarvix::tokensanitizer {

// text with every secret the process holds (HeldSecrets) hidden, in any
// form it takes there; every other word as it is.
std::string HideSecrets(std::string_view text);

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
