// Reading the mask text form: a comma-separated list of elements, each a
// chain of keys, wildcards (*) and parenthesised groups joined by dots;
// a.(b,c).d means a.b.d,a.c.d. Keys are plain ([a-zA-Z0-9_]+) or JSON string
// literals. Blank text is the empty mask.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "sdk/proto/fieldmask/mask/mask.h"

namespace tarvix::mask {

// Reads a mask text. The work is bounded: the total of masks that the
// tokens expand may not exceed 8 times the text's length ("cannot expand
// mask ...: mask is too complex"), and nesting stops at 1000 levels.
Result<MaskPtr> Parse(std::string_view text);

// The cause of "cannot expand mask" when a text describes too large a mask:
// "mask is too complex".
Error ErrMaskTooComplex();

// An error of the reader at a byte offset of its input. Its text is the
// summary, "at position N near "<window>"" with a marker at the position,
// and ": <cause>" when there is a cause.
class UnmarshalError : public errors::ErrorImpl {
 public:
  UnmarshalError(std::string input, size_t position, std::string summary, Error cause = nullptr)
      : Input(std::move(input)), Position(position), Summary(std::move(summary)), Cause(std::move(cause)) {}

  std::string Message() const override;
  std::vector<Error> Unwrap() const override;

  std::string Input;
  size_t Position;
  std::string Summary;
  Error Cause;
};

}  // namespace tarvix::mask
