/*
 * Decodes the assistant's JSON variable into an AssistantConfig and answers the two yes/no
 * questions from it. Both predicates go through the overload that reads the process environment,
 * so an absent or rejected value makes them false.
 */
#include "cli/aiassistant/assistant_env.h"

#include <nlohmann/json.hpp>

namespace tarvix::aiassistant {

std::optional<AssistantConfig> ReadAssistantEnv(const env::Env& env) {
  std::string raw = env.Get("TARVIX_AI_ASSISTANT_EXTERNAL_DATA");
  if (raw.empty()) return std::nullopt;
  // With exceptions off, malformed text comes back as a discarded value, which the next test turns
  // into nullopt.
  nlohmann::json doc = nlohmann::json::parse(raw, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  AssistantConfig cfg;
  auto field = [&](const char* key, auto& out) -> bool {
    auto it = doc.find(key);
    // A missing or null key keeps the struct's default.
    if (it == doc.end() || it->is_null()) return true;
    using T = std::decay_t<decltype(out)>;
    if constexpr (std::is_same_v<T, bool>) {
      if (!it->is_boolean()) return false;
    } else {
      if (!it->is_string()) return false;
    }
    out = it->template get<T>();
    return true;
  };
  // One wrongly typed field rejects the whole object, even if trace_id was already stored.
  if (!field("trace_id", cfg.TraceID) || !field("validate_only", cfg.ValidateOnly) ||
      !field("skip_sdk_init", cfg.SkipSDKInit)) {
    return std::nullopt;
  }
  return cfg;
}

std::optional<AssistantConfig> ReadAssistantEnv() { return ReadAssistantEnv(*env::ProcessEnv()); }

bool IsValidateOnly() {
  auto cfg = ReadAssistantEnv();
  return cfg && cfg->ValidateOnly;
}

bool ShouldSkipSDKInit() {
  auto cfg = ReadAssistantEnv();
  return cfg && cfg->SkipSDKInit;
}

}  // namespace tarvix::aiassistant
