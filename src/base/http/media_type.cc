/*
 * Parses a media type by eating a string_view from the left. The text is split at the first
 * semicolon: the part before it must be exactly token, slash, token, and the rest is read as a run
 * of parameters. The consume helpers take the view by reference and advance it past what they
 * read, so each step starts where the last one stopped.
 */
#include "base/http/media_type.h"

namespace tarvix::http {
namespace {

bool isTokenChar(char c) {
  // Where char is signed, bytes above 0x7f are negative and fail the first comparison; where it is
  // unsigned, the second one catches them.
  if (c <= ' ' || c >= 0x7f) return false;
  switch (c) {
    case '(': case ')': case '<': case '>': case '@': case ',': case ';': case ':':
    case '\\': case '"': case '/': case '[': case ']': case '?': case '=':
      return false;
    default:
      return true;
  }
}

std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::string_view trim(std::string_view s) {
  s = trimLeft(s);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Takes the longest run of token characters; an empty result means none was there and leaves s
// unchanged.
std::string_view consumeToken(std::string_view& s) {
  size_t n = 0;
  while (n < s.size() && isTokenChar(s[n])) ++n;
  std::string_view tok = s.substr(0, n);
  s.remove_prefix(n);
  return tok;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A token or a quoted string; false when neither is there.
bool consumeValue(std::string_view& s, std::string& out) {
  if (s.empty()) return false;
  if (s.front() != '"') {
    std::string_view tok = consumeToken(s);
    out.assign(tok);
    return !tok.empty();
  }
  out.clear();
  for (size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      s.remove_prefix(i + 1);
      return true;
    }
    // A backslash makes the next character literal, so \" adds a quote without ending the string.
    if (c == '\\' && i + 1 < s.size()) c = s[++i];
    out += c;
  }
  // The closing quote is missing.
  return false;
}

}  // namespace

Result<MediaType> ParseMediaType(std::string_view text) {
  size_t semi = text.find(';');
  std::string_view base = trim(text.substr(0, semi));
  std::string_view rest = semi == std::string_view::npos ? std::string_view() : text.substr(semi);

  std::string_view s = base;
  std::string_view type = consumeToken(s);
  if (type.empty()) return errors::New("no media type");
  if (s.empty() || s.front() != '/') return errors::New("expected slash after first token");
  s.remove_prefix(1);
  std::string_view subtype = consumeToken(s);
  if (subtype.empty()) return errors::New("expected token after slash");
  if (!s.empty()) return errors::New("unexpected content after media subtype");

  MediaType mt;
  // The checks above leave no inner spaces in base, so it can be lowered whole.
  mt.type = lower(base);
  while (true) {
    rest = trimLeft(rest);
    if (rest.empty()) break;
    // After a value only another semicolon may follow: "a=1 b=2" fails here.
    if (rest.front() != ';') return errors::New("invalid media parameter");
    rest = trimLeft(rest.substr(1));
    if (rest.empty()) break;  // a trailing ";" is harmless
    std::string name = lower(consumeToken(rest));
    if (name.empty()) return errors::New("invalid media parameter");
    rest = trimLeft(rest);
    if (rest.empty() || rest.front() != '=') return errors::New("invalid media parameter");
    rest = trimLeft(rest.substr(1));
    std::string value;
    if (!consumeValue(rest, value)) return errors::New("invalid media parameter");
    // Names are already in lower case, so "a=1; A=2" counts as a duplicate.
    if (mt.params.count(name)) return errors::New("duplicate parameter name");
    mt.params.emplace(std::move(name), std::move(value));
  }
  return mt;
}

}  // namespace tarvix::http
