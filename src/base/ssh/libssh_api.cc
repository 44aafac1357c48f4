#include "base/ssh/libssh_api.h"

#include <dlfcn.h>

#include <string>

namespace tarvix::ssh {
namespace {

// The soname of the library's current ABI, then the development link.
constexpr const char* kSonames[] = {"libssh.so.4", "libssh.so"};

Result<const LibsshApi*> load() {
  void* lib = nullptr;
  std::string why;
  for (const char* soname : kSonames) {
    lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (lib != nullptr) break;
    const char* e = dlerror();
    if (why.empty() && e != nullptr) why = e;
  }
  if (lib == nullptr) return errors::New("load libssh: " + why);

  static LibsshApi api;
  std::string missing;
#define TARVIX_LIBSSH_BIND(name)                                \
  if (void* sym = dlsym(lib, #name); sym != nullptr) {          \
    api.name = reinterpret_cast<decltype(api.name)>(sym);       \
  } else {                                                      \
    missing += missing.empty() ? #name : ", " #name;            \
  }
  TARVIX_LIBSSH_FUNCTIONS(TARVIX_LIBSSH_BIND)
#undef TARVIX_LIBSSH_BIND
  if (!missing.empty()) return errors::New("load libssh: missing " + missing);
  return &api;
}

}  // namespace

Result<const LibsshApi*> Libssh() {
  // Thread-safe once: the first caller loads, later ones share the outcome.
  static const Result<const LibsshApi*> loaded = load();
  return loaded;
}

}  // namespace tarvix::ssh
