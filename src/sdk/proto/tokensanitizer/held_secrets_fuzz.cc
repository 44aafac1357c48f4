// The held secrets in outside text: the input is a held value on its first
// line and the text after it. Where the value stood, in any form, the
// hidden text has the mark: it never holds the value itself nor its hex,
// and the runs found are in order, apart and inside the text. The shape
// rule of trace lines leaves its own display forms as they are. The value
// with every byte escaped is hidden whole wherever a line break, indented or
// not, stands in it, inside an escape too; so is the value quoted by a JSON
// writer (once, or a JSON text inside another), by C's octal escapes, with
// every byte as \xNN, by Python's ascii(), by HTML's references or with
// quotes doubled, inside a JSON text.
#include <cstdio>
#include <string>
#include <string_view>

#include "base/text/utf8.h"
#include "base/secrets/escapes.h"
#include "base/secrets/secret_registry.h"
#include "sdk/proto/tokensanitizer/text_sanitizer.h"
#include "testing/fuzz/check.h"

namespace {

std::string hexOf(std::string_view bytes, const char* digits) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += digits[b >> 4];
    out += digits[b & 0xf];
  }
  return out;
}

// JSON's escapes of the bytes a JSON writer escapes, every other byte as it
// is.
std::string jsonEscaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\' || c == '/') {
      out += '\\';
      out += c;
    } else if (c == '\n' || c == '\t' || c == '\r' || c == '\b' || c == '\f') {
      out += c == '\n' ? "\\n" : c == '\t' ? "\\t" : c == '\r' ? "\\r" : c == '\b' ? "\\b" : "\\f";
    } else if (b < 0x20 || b == 0x7f) {
      out += "\\u00" + hexOf(std::string_view(&c, 1), "0123456789abcdef");
    } else {
      out += c;
    }
  }
  return out;
}

std::string octalEscaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7f && c != '"' && c != '\\') {
      out += c;
    } else {
      out += '\\';
      out += static_cast<char>('0' + (b >> 6));
      out += static_cast<char>('0' + (b >> 3 & 7));
      out += static_cast<char>('0' + (b & 7));
    }
  }
  return out;
}

std::string hexEscaped(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) out += "\\x" + hexOf(bytes.substr(i, 1), "0123456789ABCDEF");
  return out;
}

// Python's ascii() of the value's characters, \xNN for a byte that begins
// none: \xNN also for the code points below U+0100 outside printable ASCII.
std::string pythonEscaped(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const tarvix::text::DecodedRune rune = tarvix::text::DecodeRune(bytes.substr(i));
    const bool invalid = rune.rune == tarvix::text::kRuneError && rune.size == 1;
    const uint32_t cp = invalid ? static_cast<unsigned char>(bytes[i]) : rune.rune;
    i += rune.size;
    char buffer[12];
    if (cp == '\\' || cp == '\'') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (invalid || cp < 0x20 || (cp >= 0x7f && cp < 0x100)) {
      std::snprintf(buffer, sizeof buffer, "\\x%02x", cp);
      out += buffer;
    } else if (cp >= 0x80) {
      std::snprintf(buffer, sizeof buffer, cp >= 0x10000 ? "\\U%08x" : "\\u%04x", cp);
      out += buffer;
    } else {
      out += static_cast<char>(cp);
    }
  }
  return out;
}

// HTML's references of the five characters it must escape.
std::string htmlEscaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// A JSON text inside a JSON text: the inner one as most writers quote it
// (a quote, a backslash and the controls escaped), the outer one escaped.
std::string jsonInJson(std::string_view bytes) {
  std::string inner;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      inner += '\\';
      inner += c;
    } else if (c == '\n' || c == '\t' || c == '\r' || c == '\b' || c == '\f') {
      inner += c == '\n' ? "\\n" : c == '\t' ? "\\t" : c == '\r' ? "\\r" : c == '\b' ? "\\b" : "\\f";
    } else if (b < 0x20) {
      inner += "\\u00" + hexOf(std::string_view(&c, 1), "0123456789abcdef");
    } else {
      inner += c;
    }
  }
  return jsonEscaped(inner);
}

// Quoted for JSON, with a quote doubled as SQL quotes it.
std::string quotesDoubled(std::string_view bytes) {
  std::string out;
  for (const char c : jsonEscaped(bytes)) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out;
}

bool isLayout(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvix;
  std::string_view value;
  std::string_view text;
  if (!fuzz::SplitAtFirstLine(fuzz::AsText(data, size), value, text)) return 0;

  const std::string traced = tokensanitizer::SanitizeTraceText(text);
  fuzz::Check(tokensanitizer::SanitizeTraceText(traced) == traced, "a display form changed when met again");

  // The mark itself could spell a value made of its characters.
  if (value.find('*') != std::string_view::npos) return 0;
  tokensanitizer::SecretRegistry registry;
  registry.Add(value);
  // A value too short, blanks and line breaks not counted, is not held.
  if (registry.Find(value).empty()) return 0;
  size_t last = 0;
  bool first = true;
  for (const auto& [begin, end] : registry.Find(text)) {
    fuzz::Check(begin < end && end <= text.size(), "a run outside the text");
    fuzz::Check(first || begin > last, "runs out of order, overlapping or touching");
    last = end;
    first = false;
  }
  const std::string hidden = registry.Hide(text);
  fuzz::Check(hidden.find(value) == std::string::npos, "the hidden text holds the value");
  for (const char* digits : {"0123456789abcdef", "0123456789ABCDEF"}) {
    fuzz::Check(hidden.find(hexOf(value, digits)) == std::string::npos, "the hidden text holds the value's hex");
  }

  // Long values would make every input slow: the places of a short one
  // cover every kind of place. Line breaks and blanks at the ends of a
  // value are layout, escaped or not: the stream leaves them out, so the
  // escapes of those stay beside the mark.
  if (value.size() > 32 || isLayout(value.front()) || isLayout(value.back())) return 0;
  std::string escaped;
  for (size_t i = 0; i < value.size(); ++i) escaped += "%" + hexOf(value.substr(i, 1), "0123456789ABCDEF");
  for (size_t at = 1; at < escaped.size(); ++at) {
    for (const std::string_view wrap : {"\n", "\r\n\t "}) {
      const std::string broken = escaped.substr(0, at) + std::string(wrap) + escaped.substr(at);
      fuzz::Check(registry.Hide(broken) == tokensanitizer::kHiddenSecret, "an escaped value broken over lines shows");
    }
  }
  // A value that begins or ends with an escape of layout reads without it.
  const std::string_view tail = value.substr(value.size() > 6 ? value.size() - 6 : 0);
  const bool bare = value.front() != '%' && value.front() != '\\' && tail.find_first_of("%\\") == std::string_view::npos;
  // A value that reads as quotes alone stands, in the stream of the text,
  // at each place of the run its quotes make with the text's quotes around
  // it: the whole run is hidden, and rightly.
  const std::string stream = secrets::internal::streamOf(value);
  const bool quotes = stream.find_first_not_of('"') == std::string::npos;
  for (auto* escaper : {jsonEscaped, octalEscaped, hexEscaped, pythonEscaped, htmlEscaped, jsonInJson, quotesDoubled}) {
    const std::string quoted = escaper(value);
    const std::string before = "{\"message\":\"bad value \\\"";
    const std::string after = "\\\"\"}";
    const std::string shown = registry.Hide(before + quoted + after);
    // The words around it are hidden only as they would be alone: what is
    // left of a value where an escape of the text takes in its first bytes
    // ("value" of "ab4\\u000Avalue" after "\\u0") is held too.
    const std::string around = registry.Hide(before) + std::string(tokensanitizer::kHiddenSecret) + registry.Hide(after);
    fuzz::Check(shown.find(quoted) == std::string::npos, "the hidden text holds the quoted value");
    if (!bare || quotes) continue;
    fuzz::Check(shown == around, "a quoted value shows");
    // A percent escape of the value's own that holds a line break reads so
    // only where the break's escape is whole.
    if (value.find('%') != std::string_view::npos && value.find_first_of("\r\n") != std::string_view::npos) continue;
    // HTML leaves the value's own escapes as they stand, which a line break
    // inside one makes other text.
    if (escaper == htmlEscaped && value.find_first_of("%\\") != std::string_view::npos) continue;
    for (size_t at = 1; at < quoted.size(); ++at) {
      // The blanks after a break are its indentation.
      if (isLayout(quoted[at])) continue;
      const std::string broken = quoted.substr(0, at) + "\r\n  " + quoted.substr(at);
      fuzz::Check(registry.Hide(before + broken + after) == around, "a quoted value broken over lines shows");
    }
  }
  return 0;
}
