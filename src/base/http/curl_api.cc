/*
 * Opens libcurl at run time and fills one static table with its functions. Curl() runs load() on
 * its first call and keeps the outcome, success or error, for the life of the process, so a failed
 * load is not tried again.
 */
#include "base/http/curl_api.h"

#include <string>

#include "base/dynlib/dynlib.h"

namespace tarvix::http {
namespace {

using dynlib::Bind;

Result<const CurlApi*> load() {
  // The sonames of the library's current ABI, most specific first.
  auto opened = dynlib::Open({"libcurl.so.4", "libcurl.so"}, "libcurl");
  if (!opened.ok()) return opened.error();
  void* lib = *opened;

  // Static because callers keep the returned pointer long after load() has returned.
  static CurlApi api;
  std::string missing;
  Bind(lib, "curl_global_init", api.global_init, missing);
  Bind(lib, "curl_easy_init", api.easy_init, missing);
  Bind(lib, "curl_easy_cleanup", api.easy_cleanup, missing);
  Bind(lib, "curl_easy_reset", api.easy_reset, missing);
  Bind(lib, "curl_easy_setopt", api.easy_setopt, missing);
  Bind(lib, "curl_easy_perform", api.easy_perform, missing);
  Bind(lib, "curl_easy_getinfo", api.easy_getinfo, missing);
  Bind(lib, "curl_easy_strerror", api.easy_strerror, missing);
  Bind(lib, "curl_slist_append", api.slist_append, missing);
  Bind(lib, "curl_slist_free_all", api.slist_free_all, missing);
  Bind(lib, "curl_free", api.free, missing);
  Bind(lib, "curl_url", api.url, missing);
  Bind(lib, "curl_url_cleanup", api.url_cleanup, missing);
  Bind(lib, "curl_url_get", api.url_get, missing);
  Bind(lib, "curl_url_set", api.url_set, missing);
  Bind(lib, "curl_url_strerror", api.url_strerror, missing);
  // Checked once after all the Bind calls, so that no pointer of an incomplete table is ever
  // called, global_init included.
  if (!missing.empty()) return errors::New("load libcurl: missing " + missing);
  // Has to succeed before any caller can get an easy handle from the table.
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
