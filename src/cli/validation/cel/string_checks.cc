/*
 * Decides whether a string has a well-known form such as a host name, mail address, IP address,
 * UUID or URI. The checks keep no state and report a plain yes or no, without saying what was
 * wrong. Larger forms are built from smaller ones: the prefix, host-and-port and URI checks cut
 * the string at its separators and pass the pieces to the address, name, port and character
 * helpers.
 */
#include "cli/validation/cel/string_checks.h"

#include <arpa/inet.h>

#include <cctype>
#include <charconv>
#include <string>

namespace tarvix::validation::cel {
namespace {

bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Parses an address of the given version into bytes; false when malformed.
bool ParseIp(std::string_view s, int version, unsigned char* out, int* got) {
  // inet_pton reads a C string, and a view need not end in a null byte, so the text is copied
  // first.
  std::string text(s);
  // Version 0 tries IPv4 and then IPv6. The caller's buffer must hold 16 bytes; got tells how many
  // of them were filled and is left alone on failure.
  if (version != 6 && inet_pton(AF_INET, text.c_str(), out) == 1) {
    *got = 4;
    return true;
  }
  // Zone identifiers ("%eth0") are not part of an address here.
  if (version != 4 && text.find('%') == std::string::npos && inet_pton(AF_INET6, text.c_str(), out) == 1) {
    *got = 6;
    return true;
  }
  return false;
}

bool ParseDecimal(std::string_view s, int max, int* out) {
  // The limit of three digits keeps the conversion from overflowing. A leading zero is refused, so
  // 08 fails while 0 passes. The number is written to out even when it exceeds max.
  if (s.empty() || s.size() > 3 || (s.size() > 1 && s[0] == '0')) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  std::from_chars(s.data(), s.data() + s.size(), *out);
  return *out <= max;
}

// Five digits can reach 99999, so the value is compared as well: 65535 passes and 65536 does not.
// Port 0 is accepted, 080 is not.
bool IsPort(std::string_view s) {
  if (s.empty() || s.size() > 5 || (s.size() > 1 && s[0] == '0')) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v <= 65535;
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Accepts letters, digits, the listed marks, the caller's extra characters and percent escapes
// with two hex digits. An empty string passes, which is what lets the parts of a URI be empty.
bool AllUriChars(std::string_view s, std::string_view extra) {
  static constexpr std::string_view kUnreserved = "-._~!$&'()*+,;=:@";
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      if (i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2])) return false;
      i += 2;
    } else if (!IsAlnum(c) && kUnreserved.find(c) == std::string_view::npos &&
               extra.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// hier-part and the rest of a reference after an optional scheme: authority,
// path, query and fragment with their allowed characters.
bool IsUriTail(std::string_view s) {
  size_t hash = s.find('#');
  if (hash != std::string_view::npos) {
    if (!AllUriChars(s.substr(hash + 1), "/?")) return false;
    s = s.substr(0, hash);
  }
  size_t q = s.find('?');
  if (q != std::string_view::npos) {
    if (!AllUriChars(s.substr(q + 1), "/?")) return false;
    s = s.substr(0, q);
  }
  if (s.starts_with("//")) {
    s.remove_prefix(2);
    size_t slash = s.find('/');
    std::string_view authority = s.substr(0, slash);
    s = slash == std::string_view::npos ? std::string_view() : s.substr(slash);
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
      if (!AllUriChars(authority.substr(0, at), "")) return false;
      authority = authority.substr(at + 1);
    }
    if (authority.starts_with("[")) {
      size_t close = authority.find(']');
      if (close == std::string_view::npos || !IsIp(authority.substr(1, close - 1), 6)) return false;
      authority = authority.substr(close + 1);
      if (!authority.empty() && (authority[0] != ':' || !AllUriChars(authority.substr(1), ""))) return false;
    } else {
      size_t colon = authority.rfind(':');
      std::string_view host = authority.substr(0, colon);
      if (colon != std::string_view::npos) {
        for (char c : authority.substr(colon + 1)) {
          if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        }
      }
      if (!AllUriChars(host, "") || host.find(':') != std::string_view::npos) return false;
    }
  }
  return AllUriChars(s, "/");
}

}  // namespace

bool IsHostname(std::string_view s) {
  if (s.empty() || s.size() > 253) return false;
  if (s.back() == '.') s.remove_suffix(1);
  bool all_digits_last = true;
  size_t start = 0;
  while (true) {
    size_t dot = s.find('.', start);
    std::string_view label = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    all_digits_last = true;
    for (char c : label) {
      if (!IsAlnum(c) && c != '-') return false;
      if (!std::isdigit(static_cast<unsigned char>(c))) all_digits_last = false;
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // A name whose last label is all digits would read as an address.
  return !all_digits_last;
}

bool IsEmail(std::string_view s) {
  size_t at = s.find('@');
  if (at == std::string_view::npos || at == 0 || s.find('@', at + 1) != std::string_view::npos) return false;
  std::string_view local = s.substr(0, at);
  if (local.size() > 64) return false;
  static constexpr std::string_view kAtext = "!#$%&'*+/=?^_`{|}~-.";
  for (char c : local) {
    if (!IsAlnum(c) && kAtext.find(c) == std::string_view::npos) return false;
  }
  // front and back are valid here because an @ at position 0 was refused above.
  if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos) return false;
  std::string_view domain = s.substr(at + 1);
  if (domain.empty() || domain.back() == '.') return false;
  size_t start = 0;
  while (true) {
    size_t dot = domain.find('.', start);
    std::string_view label =
        domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!IsAlnum(c) && c != '-') return false;
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return domain.size() <= 253;
}

bool IsIp(std::string_view s, int version) {
  unsigned char buf[16];
  int got = 0;
  return ParseIp(s, version, buf, &got);
}

bool IsIpPrefix(std::string_view s, int version, bool strict) {
  size_t slash = s.find('/');
  if (slash == std::string_view::npos) return false;
  unsigned char buf[16] = {};
  int got = 0;
  if (!ParseIp(s.substr(0, slash), version, buf, &got)) return false;
  int len = 0;
  if (!ParseDecimal(s.substr(slash + 1), got == 4 ? 32 : 128, &len)) return false;
  if (!strict) return true;
  int bytes = got == 4 ? 4 : 16;
  for (int bit = len; bit < bytes * 8; ++bit) {
    if (buf[bit / 8] & (0x80 >> (bit % 8))) return false;
  }
  return true;
}

bool IsIpWithPrefixLen(std::string_view s, int version) {
  return s.find('/') == std::string_view::npos ? IsIp(s, version) : IsIpPrefix(s, version, false);
}

bool IsUuid(std::string_view s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    // The dashes sit after 8, 4, 4 and 4 hex digits. Version and variant digits are not examined.
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !IsHex(s[i])) return false;
  }
  return true;
}

bool IsTrimmedUuid(std::string_view s) {
  if (s.size() != 32) return false;
  for (char c : s) {
    if (!IsHex(c)) return false;
  }
  return true;
}

bool IsHostAndPort(std::string_view s, bool port_required) {
  if (s.starts_with("[")) {
    // In [::1]:80 the bracket closes at index 4, so three characters from index 1 form the address
    // and :80 is left over.
    size_t close = s.find(']');
    if (close == std::string_view::npos || !IsIp(s.substr(1, close - 1), 6)) return false;
    std::string_view rest = s.substr(close + 1);
    if (rest.empty()) return !port_required;
    return rest[0] == ':' && IsPort(rest.substr(1));
  }
  size_t colon = s.rfind(':');
  // IPv4 needs its own test because IsHostname refuses names ending in an all-digit label.
  if (colon == std::string_view::npos) return !port_required && (IsHostname(s) || IsIp(s, 4));
  std::string_view host = s.substr(0, colon);
  return (IsHostname(host) || IsIp(host, 4)) && IsPort(s.substr(colon + 1));
}

bool IsUri(std::string_view s) {
  size_t colon = s.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(s[0]))) {
    return false;
  }
  for (char c : s.substr(0, colon)) {
    if (!IsAlnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return IsUriTail(s.substr(colon + 1));
}

bool IsUriRef(std::string_view s) {
  if (IsUri(s)) return true;
  // A relative reference: its first path segment must not hold a colon.
  size_t end = s.find_first_of("/?#");
  // 1a:b fails here, since it is no scheme and its first segment holds a colon. ./1a:b passes, as
  // the segment before the slash is just a dot.
  if (s.substr(0, end).find(':') != std::string_view::npos) return false;
  return IsUriTail(s);
}

}  // namespace tarvix::validation::cel
