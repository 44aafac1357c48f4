// A registry of named value normalizers: rules that bring a text into a
// canonical form and report problems as diagnostics. Five rules are there
// from the start: "pem_blocks", "lowercase", "trim_left", "trim_right" and
// "trim" (the two trims in turn).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors/errors.h"
#include "terraform/conversion/normalizers/diagnostics.h"

namespace tarvix::normalizers {

class Normalizer {
 public:
  virtual ~Normalizer() = default;
  virtual std::string Documentation() const = 0;
  virtual std::string Name() const = 0;
  virtual std::pair<std::string, Diagnostics> Normalize(std::string_view value) const = 0;
};
using NormalizerPtr = std::shared_ptr<const Normalizer>;

// Adds rules; a name already taken stops the program with "duplicate
// normalizer name in registry: <name>".
void Register(std::vector<NormalizerPtr> rules);
// The rule of the name, or null.
NormalizerPtr Get(std::string_view name);

// A rule of a function that cannot fail.
NormalizerPtr NewNormalizerSimple(std::string name, std::string documentation,
                                  std::function<std::string(std::string_view)> fn);
// A rule of a function that can fail: its error becomes one error
// diagnostic ("Normalization Error: <name>", "An error occurred during
// normalization: <error>"); the function's text is returned either way.
NormalizerPtr NewNormalizerError(std::string name, std::string documentation,
                                 std::function<std::pair<std::string, Error>(std::string_view)> fn);
// The registered rules of the names, applied in turn; a name no rule has is
// the error "unknown normalizer name in composition: %s".
Result<NormalizerPtr> NewCompositionNormalizer(std::string name, const std::vector<std::string>& names);

// The canonical PEM text of one or more PEM blocks (white space around and
// between them dropped); "failed to decode PEM block" when text is left that
// is no block.
std::pair<std::string, Error> pemBlocksNormalize(std::string_view value);

}  // namespace tarvix::normalizers
