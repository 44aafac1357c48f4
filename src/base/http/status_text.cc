/*
 * Turns status codes into text by looking them up in one constant table. StatusLine builds on
 * StatusText and uses its empty result as the sign that a code has no phrase. Neither function
 * fails: an unlisted or even negative number still gives a usable string.
 */
#include "base/http/status_text.h"

#include <map>

namespace tarvix::http {

std::string StatusText(int code) {
  // Built on the first call and kept for the life of the program. The language makes that
  // initialisation thread-safe, and the map is const afterwards, so concurrent calls need no lock.
  static const std::map<int, const char*> kTexts = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Request Entity Too Large"},
      {414, "Request URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Requested Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  auto it = kTexts.find(code);
  // The conditional yields a std::string on both sides, so the caller gets its own copy. 306 is
  // not in the table and gives an empty string.
  return it == kTexts.end() ? std::string() : it->second;
}

std::string StatusLine(int code) {
  std::string text = StatusText(code);
  // 404 gives "404 Not Found"; 299, which has no entry, gives "299" without a trailing space.
  return text.empty() ? std::to_string(code) : std::to_string(code) + " " + text;
}

}  // namespace tarvix::http
