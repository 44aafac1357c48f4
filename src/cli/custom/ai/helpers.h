#pragma once
// Small helpers the ai command files share.

#include <google/protobuf/descriptor.h>

#include <string>
#include <string_view>

#include "base/io/io.h"
#include "base/text/strings.h"
#include "sdk/proto/tokensanitizer/text_sanitizer.h"

namespace tarvix::ai {

inline std::string Trim(std::string_view s) { return std::string(text::TrimSpace(s)); }

// An endpoint's or workbay's port speaks HTTP unless it names another
// protocol.
inline bool IsHTTP(std::string_view protocol) { return protocol.empty() || text::ToLower(protocol) == "http"; }

// Progress lines go to the terminal best-effort: a closed stderr must not
// fail the command. They may quote a server's error, and with it the token
// the run sent: they pass the same gate as the error report.
inline void Say(io::Writer& w, const std::string& text) { (void)w.Write(tokensanitizer::HideSecrets(text)); }

// The value's name, or its number when the schema does not know it.
inline std::string EnumName(const google::protobuf::EnumDescriptor* d, int value) {
  const auto* v = d->FindValueByNumber(value);
  return v != nullptr ? v->name() : std::to_string(value);
}

}  // namespace tarvix::ai
