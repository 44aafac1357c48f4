/*
 * The sentinel functions each build their error once, on the first call, and return copies of it,
 * which errors::Is still matches.
 */
#include "cli/interactive/errors/errors.h"

namespace tarvix::interactive {

Error ErrInterrupt() {
  static const Error err = errors::New("^C");
  return err;
}

Error ErrEOF() {
  static const Error err = errors::New("^D");
  return err;
}

Error NewParseError(std::string type, std::string value) {
  return Error(std::make_shared<ParseError>(std::move(type), std::move(value)));
}

}  // namespace tarvix::interactive
