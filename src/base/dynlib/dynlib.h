// Loading a shared library on first use: a library linked directly costs
// the dynamic loader work on every start of the CLI, also for the commands
// that never use it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::dynlib {

// The first of the sonames (most specific first) that loads, privately to
// the caller; the error "load <what>: <the loader's first complaint>".
Result<void*> Open(std::initializer_list<const char*> sonames, std::string_view what);

// The address of the symbol, or null.
void* Symbol(void* lib, const char* name);

// Sets slot to the symbol; when it is missing, adds its name to missing
// (comma-separated) and leaves slot alone.
template <class F>
bool Bind(void* lib, const char* name, F& slot, std::string& missing) {
  void* sym = Symbol(lib, name);
  if (sym == nullptr) {
    if (!missing.empty()) missing += ", ";
    missing += name;
    return false;
  }
  slot = reinterpret_cast<F>(sym);
  return true;
}

}  // namespace tarvix::dynlib
