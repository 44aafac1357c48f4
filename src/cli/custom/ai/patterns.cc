#include "cli/custom/ai/patterns.h"

#include <fmt/format.h>

#include <cstdlib>
#include <string>

#include "cli/errors/kinds.h"
#include "sdk/tvid/tvid.h"

namespace tarvix::ai {
namespace {

// A pattern that does not compile is a programming error: it stops the
// program the first time it is needed.
const RE2& compiled(const RE2* re) {
  if (!re->ok()) {
    fmt::print(stderr, "invalid built-in pattern {}: {}\n", re->pattern(), re->error());
    std::abort();
  }
  return *re;
}

#define TARVIX_AI_PATTERN(name, text)                        \
  const RE2& name() {                                        \
    static const RE2* re = new RE2(text, RE2::Quiet);        \
    static const RE2& checked = compiled(re);                \
    return checked;                                          \
  }

}  // namespace

TARVIX_AI_PATTERN(gpuHintErrorPattern, R"re(\b(unknown_gpu_model|unsupported_gpu_count): "([A-Za-z0-9_-]+)(:[0-9]+)?")re")
TARVIX_AI_PATTERN(supportedGPUOptionsPattern, R"re(^; supported: ([a-z0-9_-]+:[0-9]+(?:, [a-z0-9_-]+:[0-9]+)*))re")
TARVIX_AI_PATTERN(supportedGPUCountsPattern, R"re(^; supported GPU counts: \[([0-9]+(?: [0-9]+)*)\])re")
TARVIX_AI_PATTERN(missingSubnetPattern,
                  R"re(project "([^"]+)" has no default (?:network/)?subnet in region "([a-z0-9-]+)")re")
TARVIX_AI_PATTERN(batchGPUModelPattern, R"re(^[a-zA-Z][a-zA-Z0-9._-]*$)re")
TARVIX_AI_PATTERN(batchGPURequestPattern, R"re(^(?:([a-zA-Z][a-zA-Z0-9._-]*):)?([1-9][0-9]*)$)re")
TARVIX_AI_PATTERN(presetNamePattern, R"re(^(?:([0-9]+)gpu-)?([0-9]+)vcpu-([0-9]+)gb$)re")
TARVIX_AI_PATTERN(memoryMinimumPattern, R"re((?i)^([0-9]+)(?:([kmgt])b?)?$)re")
TARVIX_AI_PATTERN(acceleratorPattern, R"re(^[A-Za-z0-9][A-Za-z0-9_-]*(:[1-9][0-9]*)?$)re")
TARVIX_AI_PATTERN(envNamePattern, R"re(^[A-Za-z_][A-Za-z_0-9]*$)re")
TARVIX_AI_PATTERN(stagingErrorCodePattern, R"re(^[A-Za-z0-9_.-]{1,128}$)re")

#undef TARVIX_AI_PATTERN

std::string TvidParts::Serialize() const {
  tvid::Tvid id{tvid::Type(Type), tvid::RoutingCode(RoutingCode), tvid::WeakID(WeakID), tvid::Reserved(Reserved)};
  return id.Serialize();
}

Result<TvidParts> parseTvid(std::string_view id) {
  auto parsed = tvid::Parse(id);
  if (!parsed.ok()) {
    return clierrors::NewInvalidArgumentError(
        errors::WithMessage(parsed.error(), fmt::format("invalid id {}: {}", id, parsed.error().Message())));
  }
  return TvidParts{parsed->Type.String(), parsed->RoutingCode.String(), parsed->WeakID.String(),
                   parsed->Reserved.String()};
}

namespace {
constexpr std::string_view kTemplateType = "vmapptemplate";
constexpr std::string_view kTemplateRouting = "g00";
constexpr std::string_view kTemplatePrefix = "workbay-";
}  // namespace

Result<std::string> resolveWorkbayTemplateID(std::string_view value) {
  if (value.starts_with("vmapptemplate-")) return std::string(value);
  const std::string weak = std::string(kTemplatePrefix) + std::string(value);
  auto checked = tvid::NewWeakID(weak);
  if (!checked.ok()) {
    return clierrors::NewInvalidArgumentError(errors::WithMessage(
        checked.error(), fmt::format("invalid Workbay template name {:?}: {}", value, checked.error().Message())));
  }
  return fmt::format("{}-{}{}", kTemplateType, kTemplateRouting, weak);
}

std::string workbayTemplateName(std::string_view id) {
  auto parsed = tvid::Parse(id);
  if (!parsed.ok() || parsed->Type.String() != kTemplateType || parsed->RoutingCode.String() != kTemplateRouting ||
      !parsed->Reserved.String().empty()) {
    return std::string(id);
  }
  const std::string& weak = parsed->WeakID.String();
  if (!weak.starts_with(kTemplatePrefix) || weak.size() == kTemplatePrefix.size()) return std::string(id);
  return weak.substr(kTemplatePrefix.size());
}

}  // namespace tarvix::ai
