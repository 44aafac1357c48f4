// The help of a command as one JSON or YAML document, for programs and AI
// agents that read the CLI's help (`--help --format json|yaml`).
#pragma once

#include <string>

#include "cli/usage/docgen.h"

namespace tarvix::usage {

struct StructuredRenderer : DocRenderer {
  std::string Format;  // "json" or "yaml"

  explicit StructuredRenderer(std::string format) : Format(std::move(format)) {}
  Result<std::string> Render(const DocData& data) const override;
  bool ReadsInputStructure() const override { return true; }
};

}  // namespace tarvix::usage
