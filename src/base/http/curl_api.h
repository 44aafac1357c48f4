// libcurl, loaded on first use instead of at program start. Linking it
// directly makes the dynamic loader map and relocate it and its two dozen
// dependencies on every run, even for `--help`; only a few commands ever
// make an HTTP request.
#pragma once

#include <curl/curl.h>

#include "base/errors/errors.h"

namespace tarvix::http {

struct CurlApi {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  void (*easy_reset)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  void (*free)(void*);
  CURLU* (*url)();
  void (*url_cleanup)(CURLU*);
  CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  const char* (*url_strerror)(CURLUcode);
};

// The library's entry points, loaded (and globally initialised) once; an
// error when the shared library or one of its symbols is missing.
Result<const CurlApi*> Curl();

}  // namespace tarvix::http
