#include "base/http/curl_api.h"

#include <dlfcn.h>

#include <string>

namespace tarvix::http {
namespace {

// The sonames of the library's current ABI, most specific first.
constexpr const char* kSonames[] = {"libcurl.so.4", "libcurl.so"};

template <class F>
bool bind(void* lib, const char* name, F& slot, std::string& missing) {
  void* sym = dlsym(lib, name);
  if (sym == nullptr) {
    if (!missing.empty()) missing += ", ";
    missing += name;
    return false;
  }
  slot = reinterpret_cast<F>(sym);
  return true;
}

Result<const CurlApi*> load() {
  void* lib = nullptr;
  std::string why;
  for (const char* soname : kSonames) {
    lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (lib != nullptr) break;
    const char* e = dlerror();
    if (why.empty() && e != nullptr) why = e;
  }
  if (lib == nullptr) return errors::New("load libcurl: " + why);

  static CurlApi api;
  std::string missing;
  bind(lib, "curl_global_init", api.global_init, missing);
  bind(lib, "curl_easy_init", api.easy_init, missing);
  bind(lib, "curl_easy_cleanup", api.easy_cleanup, missing);
  bind(lib, "curl_easy_reset", api.easy_reset, missing);
  bind(lib, "curl_easy_setopt", api.easy_setopt, missing);
  bind(lib, "curl_easy_perform", api.easy_perform, missing);
  bind(lib, "curl_easy_getinfo", api.easy_getinfo, missing);
  bind(lib, "curl_easy_strerror", api.easy_strerror, missing);
  bind(lib, "curl_slist_append", api.slist_append, missing);
  bind(lib, "curl_slist_free_all", api.slist_free_all, missing);
  bind(lib, "curl_free", api.free, missing);
  bind(lib, "curl_url", api.url, missing);
  bind(lib, "curl_url_cleanup", api.url_cleanup, missing);
  bind(lib, "curl_url_get", api.url_get, missing);
  bind(lib, "curl_url_set", api.url_set, missing);
  bind(lib, "curl_url_strerror", api.url_strerror, missing);
  if (!missing.empty()) return errors::New("load libcurl: missing " + missing);
  if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return errors::New("load libcurl: global init failed");
  return &api;
}

}  // namespace

Result<const CurlApi*> Curl() {
  // Thread-safe once: the first caller loads, later ones share the outcome.
  static const Result<const CurlApi*> loaded = load();
  return loaded;
}

}  // namespace tarvix::http
