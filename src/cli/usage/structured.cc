#include "cli/usage/structured.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "base/text/strings.h"
#include "base/text/utf8.h"

namespace tarvix::usage {

namespace {

using ojson = nlohmann::ordered_json;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Texts that a YAML reader would take for something other than a text.
bool readsAsOtherType(const std::string& s) {
  static const char* const words[] = {"true", "false", "yes", "no", "on", "off", "y", "n", "null", "~",
                                      ".inf", "-.inf", "+.inf", ".nan"};
  std::string lower = text::ToLower(s);
  for (const char* w : words) {
    if (lower == w) return true;
  }
  // Numbers, dates and times start with a digit, or a sign or point before one.
  size_t i = (s[0] == '+' || s[0] == '-' || s[0] == '.') ? 1 : 0;
  return i < s.size() && isDigit(s[i]);
}

bool plainSafe(const std::string& s) {
  if (s.empty() || readsAsOtherType(s)) return false;
  static const std::string indicators = "-?:,[]{}#&*!|>'\"%@` \t";
  if (indicators.find(s.front()) != std::string::npos) return false;
  if (s.back() == ' ' || s.back() == ':' || s.back() == '\t') return false;
  if (s.find(": ") != std::string::npos || s.find(" #") != std::string::npos) return false;
  if (!text::ValidUTF8(s)) return false;
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  // Line and paragraph separators and the byte-order mark read as breaks.
  return s.find("\u2028") == std::string::npos && s.find("\u2029") == std::string::npos &&
         s.find("\ufeff") == std::string::npos && s.find("\u0085") == std::string::npos;
}

std::string doubleQuoted(const std::string& s) {
  std::string out = "\"";
  size_t i = 0;
  while (i < s.size()) {
    text::DecodedRune r = text::DecodeRune(std::string_view(s).substr(i));
    char32_t c = r.rune;
    if (r.rune == text::kRuneError && r.size == 1) {
      out += fmt::format("\\x{:02X}", static_cast<unsigned char>(s[i]));
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      out += fmt::format("\\x{:02X}", static_cast<unsigned>(c));
    } else if (c == 0x85 || c == 0x2028 || c == 0x2029 || c == 0xFEFF) {
      out += fmt::format("\\u{:04X}", static_cast<unsigned>(c));
    } else {
      out.append(s, i, r.size);
    }
    i += r.size;
  }
  return out + "\"";
}

// A text with line breaks as a literal block, when its lines allow it.
bool literalBlock(const std::string& s, const std::string& indent, std::string& out) {
  if (s.find('\n') == std::string::npos || s.front() == ' ' || s.front() == '\n' || !text::ValidUTF8(s)) return false;
  for (unsigned char c : s) {
    if ((c < 0x20 && c != '\n') || c == 0x7f) return false;
  }
  std::vector<std::string> lines = text::Split(s, "\n");
  for (const std::string& line : lines) {
    if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) return false;
  }
  size_t trailing = 0;
  while (trailing < lines.size() && lines[lines.size() - 1 - trailing].empty()) ++trailing;
  // Split leaves one empty piece after a final line break.
  const char* chomp = trailing == 0 ? "|-" : trailing == 1 ? "|" : "|+";
  out = chomp;
  size_t keep = lines.size() - (trailing == 0 ? 0 : 1);
  for (size_t i = 0; i < keep; ++i) {
    out += '\n';
    if (!lines[i].empty()) out += indent + lines[i];
  }
  return true;
}

std::string scalar(const ojson& v) {
  switch (v.type()) {
    case ojson::value_t::null:
      return "null";
    case ojson::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case ojson::value_t::number_integer:
      return std::to_string(v.get<int64_t>());
    case ojson::value_t::number_unsigned:
      return std::to_string(v.get<uint64_t>());
    case ojson::value_t::number_float:
      return v.dump();
    default:
      return std::string();
  }
}

std::string text(const std::string& s, const std::string& blockIndent) {
  if (plainSafe(s)) return s;
  std::string block;
  if (literalBlock(s, blockIndent, block)) return block;
  return doubleQuoted(s);
}

bool isCollection(const ojson& v) { return (v.is_object() || v.is_array()) && !v.empty(); }

void emit(const ojson& v, const std::string& indent, std::string& out);

// The value after "key:" or "- ": inline for scalars and empty collections,
// on the following lines otherwise.
void emitValue(const ojson& v, const std::string& indent, bool inList, std::string& out) {
  if (isCollection(v)) {
    if (inList) {
      // The first line follows the dash; the others line up with it.
      std::string nested;
      emit(v, indent + "  ", nested);
      out += nested.substr(indent.size() + 2);
    } else {
      out += "\n";
      emit(v, indent + "  ", out);
    }
    return;
  }
  if (v.is_object()) {
    out += "{}\n";
  } else if (v.is_array()) {
    out += "[]\n";
  } else if (v.is_string()) {
    out += text(v.get<std::string>(), indent + "  ") + "\n";
  } else {
    out += scalar(v) + "\n";
  }
}

void emit(const ojson& v, const std::string& indent, std::string& out) {
  if (v.is_object()) {
    for (const auto& [key, item] : v.items()) {
      out += indent + (plainSafe(key) ? key : doubleQuoted(key)) + ":";
      if (!isCollection(item)) out += " ";
      emitValue(item, indent, false, out);
    }
    return;
  }
  if (v.is_array()) {
    for (const auto& item : v) {
      out += indent + "-";
      out += " ";
      emitValue(item, indent, true, out);
    }
    return;
  }
  emitValue(v, indent, false, out);
}

}  // namespace

std::string ToYAML(const ojson& value) {
  if (!isCollection(value)) {
    std::string out;
    emitValue(value, "", false, out);
    return out;
  }
  std::string out;
  emit(value, "", out);
  return out;
}

Result<std::string> EncodeStructured(const std::string& format, const ojson& value) {
  if (format == "json") return value.dump(2, ' ', false, ojson::error_handler_t::replace) + "\n";
  if (format == "yaml") return ToYAML(value);
  return errors::New("the structured help does not support the " + format + " format");
}

}  // namespace tarvix::usage
