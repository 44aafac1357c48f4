/*
 * Converts field keys to and from mask text. Plain keys are written bare and the rest as JSON
 * string literals; reading back accepts the literal form only.
 */
#include "sdk/proto/fieldmask/mask/field_key.h"

#include "sdk/proto/fieldmask/mask/json_string.h"

namespace tarvix::mask {
namespace {

bool isPlainKey(std::string_view key) {
  // An empty key needs the quotes, or nothing of it would show in the text.
  if (key.empty()) return false;
  for (char c : key) {
    // Bytes of non-ASCII characters fall outside these ranges, so such keys are quoted.
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) return false;
  }
  return true;
}

bool isJSONBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string MarshalFieldKey(std::string_view key) {
  if (isPlainKey(key)) return std::string(key);
  return MarshalFieldKeyText(key);
}

std::string MarshalFieldKeyText(std::string_view key) {
  std::string out;
  out.reserve(key.size() + 2);
  AppendJSONString(out, key);
  return out;
}

Error UnmarshalFieldKeyText(FieldKey& key, std::string_view text) {
  key.clear();
  while (!text.empty() && isJSONBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isJSONBlank(text.back())) text.remove_suffix(1);
  auto decoded = DecodeJSONString(text);
  if (!decoded) return decoded.error();
  key = std::move(*decoded);
  return nullptr;
}

}  // namespace tarvix::mask
