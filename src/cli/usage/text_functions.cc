/*
 * Builds one shared set of four pass-through text functions on first use.
 */
#include "cli/usage/text_functions.h"

namespace tarvix::usage {

const TextFunctions& PlainTextFunctions() {
  static const TextFunctions plain{TextFunc::Same(), TextFunc::Same(), TextFunc::Same(), TextFunc::Same()};
  return plain;
}

}  // namespace tarvix::usage
