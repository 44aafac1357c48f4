// Settings an AI assistant passes when it runs the CLI on a user's behalf,
// through TARVIX_AI_ASSISTANT_EXTERNAL_DATA (a JSON object).
#pragma once

#include <optional>
#include <string>

#include "base/env/env.h"

namespace tarvix::aiassistant {

struct AssistantConfig {
  std::string TraceID;        // "trace_id": join the assistant's trace
  bool ValidateOnly = false;  // "validate_only": check requests, call nothing
  bool SkipSDKInit = false;   // "skip_sdk_init": build no SDK
};

// Read on every call; absent when the variable is empty or not a JSON object
// of these keys.
std::optional<AssistantConfig> ReadAssistantEnv(const env::Env& env);
std::optional<AssistantConfig> ReadAssistantEnv();
bool IsValidateOnly();
bool ShouldSkipSDKInit();

}  // namespace tarvix::aiassistant
