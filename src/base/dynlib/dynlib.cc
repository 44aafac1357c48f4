/*
 * Tries several library names in turn and hands back a raw handle, which nothing here closes.
 */
#include "base/dynlib/dynlib.h"

#include <dlfcn.h>

namespace tarvix::dynlib {

Result<void*> Open(std::initializer_list<const char*> sonames, std::string_view what) {
  std::string why;
  for (const char* soname : sonames) {
    if (void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL)) return lib;
    // Read once, right after the failed dlopen, because dlerror clears its message.
    const char* e = dlerror();
    if (why.empty() && e != nullptr) why = e;
  }
  return errors::New("load " + std::string(what) + ": " + why);
}

void* Symbol(void* lib, const char* name) { return dlsym(lib, name); }

}  // namespace tarvix::dynlib
