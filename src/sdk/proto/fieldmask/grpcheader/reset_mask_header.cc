#include "sdk/proto/fieldmask/grpcheader/reset_mask_header.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "sdk/metadata/metadata.h"
#include "sdk/proto/fieldmask/protobuf/reset_mask.h"

namespace tarvix::grpcheader {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The first path to a leaf of m, as the text form writes it after prefix,
// that has a key a header value cannot hold on its way (already on the
// way before m when under); nullopt when there is none. Called on a mask
// whose text was written, so within the depth limit.
std::optional<std::string> unsendablePath(const mask::Mask& m, const std::string& prefix, bool under) {
  auto step = [&](const std::string& key, const mask::Mask& sub) -> std::optional<std::string> {
    const std::string path = prefix.empty() ? key : prefix + "." + key;
    const bool found = under || !metadata::CanCarry(key);
    if (sub.IsEmpty()) return found ? std::optional<std::string>(path) : std::nullopt;
    return unsendablePath(sub, path, found);
  };
  if (m.Any) {
    if (auto path = step("*", *m.Any)) return path;
  }
  for (const auto& [key, sub] : m.FieldParts) {
    if (!sub) continue;
    if (auto path = step(mask::MarshalFieldKey(key), *sub)) return path;
  }
  return std::nullopt;
}

// The header value of a mask: its text, when a header can carry it.
Result<std::string> headerValue(std::string_view name, const mask::Mask& mask) {
  auto text = mask.Marshal();
  if (!text) return errors::Wrap(text.error(), "failed to marshal mask");
  if (metadata::CanCarry(*text)) return text;
  const std::string path = unsendablePath(mask, "", false).value_or(*text);
  return errors::Wrap(ErrUnsendableMask(), "cannot send the path " + path + " in the " + std::string(name) + " header");
}

}  // namespace

Error ErrUnsendableMask() {
  static const Error err = errors::New("a header value holds printable ASCII only");
  return err;
}

Error CheckSendable(std::string_view name, const mask::Mask& mask) {
  auto value = headerValue(name, mask);
  return value.ok() ? Error() : value.error();
}

Result<std::pair<std::string, std::string>> MaskHeader(std::string_view name, const mask::Mask& mask) {
  auto value = headerValue(name, mask);
  if (!value) return value.error();
  return std::pair<std::string, std::string>(lower(name), std::move(*value));
}

Result<std::pair<std::string, std::string>> ResetMaskHeader(const google::protobuf::Message& request) {
  auto m = fieldmask::ResetMaskFromMessage(&request);
  if (!m) return errors::Wrap(m.error(), "failed to get mask from message");
  return MaskHeader(kResetMaskHeader, **m);
}

bool IsInMetadata(const Metadata& md, std::string_view name) {
  std::string wanted = lower(name);
  return std::any_of(md.begin(), md.end(), [&](const auto& kv) { return lower(kv.first) == wanted; });
}

Error AddMaskToMetadata(Metadata& md, std::string_view name, const mask::Mask& mask) {
  auto header = MaskHeader(name, mask);
  if (!header) return header.error();
  md.insert(std::move(*header));
  return nullptr;
}

Error AddMessageResetMaskToMetadata(Metadata& md, const google::protobuf::Message& request) {
  auto header = ResetMaskHeader(request);
  if (!header) return header.error();
  md.insert(std::move(*header));
  return nullptr;
}

Error EnsureMessageResetMaskInMetadata(Metadata& md, const google::protobuf::Message& request) {
  if (IsInMetadata(md, kResetMaskHeader)) return nullptr;
  return AddMessageResetMaskToMetadata(md, request);
}

}  // namespace tarvix::grpcheader
