// The regular expressions of the AI commands and the resource-ID split they
// all use. Each pattern is compiled on first use and kept for the process.
#pragma once

#include <re2/re2.h>

#include <string_view>

#include "base/errors/errors.h"
#include <string>

namespace tarvix::ai {

// A service error about a GPU selector: 1 the code, 2 the model, 3 ":count".
const RE2& gpuHintErrorPattern();
// After an unknown_gpu_model match: 1 the "MODEL:COUNT, ..." list.
const RE2& supportedGPUOptionsPattern();
// After an unsupported_gpu_count match: 1 the blank-separated counts.
const RE2& supportedGPUCountsPattern();
// A project (1) without a default subnet in a region (2).
const RE2& missingSubnetPattern();
// Batch-script GPU model, GPU request, preset names, memory minimums, task
// accelerators, variable names and storage error codes of `ai job run`.
const RE2& batchGPUModelPattern();
const RE2& batchGPURequestPattern();
const RE2& presetNamePattern();
const RE2& memoryMinimumPattern();
const RE2& acceleratorPattern();
const RE2& envNamePattern();
const RE2& stagingErrorCodePattern();

// The parts of a resource ID. (The ID type of the SDK cannot be named in
// code that includes the AI messages: its namespace shares the name of a
// schema option those headers declare.)
struct TvidParts {
  std::string Type;         // "aijob"
  std::string RoutingCode;  // "e00"
  std::string WeakID;
  std::string Reserved;
  // The ID written back from its parts.
  std::string Serialize() const;
};

// A resource ID split into its parts; an unparsable one is the
// invalid-argument error "invalid id <text>: <cause>".
Result<TvidParts> parseTvid(std::string_view id);

// A global Workbay template by its short name ("jupyter" gives
// "vmapptemplate-g00workbay-jupyter"); a text that begins with
// "vmapptemplate-" is taken as an ID as it stands. A name that makes no
// valid weak ID is the invalid-argument error "invalid Workbay template name
// <name>: <cause>".
Result<std::string> resolveWorkbayTemplateID(std::string_view value);
// The short name of a global Workbay template ID; any other text unchanged.
std::string workbayTemplateName(std::string_view id);

}  // namespace tarvix::ai
