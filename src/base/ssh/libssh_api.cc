#include "base/ssh/libssh_api.h"

#include <string>

#include "base/dynlib/dynlib.h"

namespace tarvix::ssh {
namespace {

Result<const LibsshApi*> load() {
  // The soname of the library's current ABI, then the development link.
  auto opened = dynlib::Open({"libssh.so.4", "libssh.so"}, "libssh");
  if (!opened.ok()) return opened.error();
  void* lib = *opened;

  static LibsshApi api;
  std::string missing;
#define TARVIX_LIBSSH_BIND(name) dynlib::Bind(lib, #name, api.name, missing);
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
