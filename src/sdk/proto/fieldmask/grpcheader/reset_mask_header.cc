#include "sdk/proto/fieldmask/grpcheader/reset_mask_header.h"

#include <algorithm>
#include <cctype>

#include "sdk/proto/fieldmask/protobuf/reset_mask.h"

namespace tarvix::grpcheader {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

Result<std::pair<std::string, std::string>> MaskHeader(std::string_view name, const mask::Mask& mask) {
  auto text = mask.Marshal();
  if (!text) return errors::Wrap(text.error(), "failed to marshal mask");
  return std::pair<std::string, std::string>(lower(name), std::move(*text));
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
