// The positional arguments of a generated command: a resource ID and an
// input document (JSON or YAML, or "-" for standard input), in either order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::input {

struct PositionalArgs {
  std::string ID = {};     // empty when absent
  std::string Input = {};  // empty when absent
};

// One argument is the ID when it looks like one, else the input; of two,
// exactly one must look like an ID. A boolean word ("true", "0", ...) is
// rejected as a stray flag value. All errors are bad input.
Result<PositionalArgs> ParsePositionalArgs(const std::vector<std::string>& args);

// Reconciles a positional ID with the --id flag: either one when the other
// is empty; different values are an invalid argument, an ID that is not
// UTF-8 is bad input.
Result<std::string> GetResourceID(std::string_view positional, std::string_view flag);

// Refuses, as bad input, a positional argument that the command would not
// use: a word read as an ID when the command takes none (takesID false),
// and a document that holds nothing (a YAML null, such as "null" or "~", or
// comments alone), which would leave the request as if no argument were
// given. The argument "-" and every other document pass. The refusal
// quotes the word, or shows hiddenAs in its place when that is not empty
// (a request that carries secrets, which the word may be).
Error RefuseUnusedPositionalArgs(const PositionalArgs& args, bool takesID, std::string_view hiddenAs = {});

// Neither "-", nor a JSON or YAML mapping or sequence (an empty or null YAML
// document counts as a mapping).
bool isMostLikelyID(std::string_view text);

}  // namespace tarvix::input
