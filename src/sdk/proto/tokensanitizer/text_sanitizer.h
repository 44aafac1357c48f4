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
std::string SanitizeText(std::string_view text);

}  // namespace tarvix::tokensanitizer
