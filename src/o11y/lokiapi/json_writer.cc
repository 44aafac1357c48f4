/*
 * Appends JSON text to one string and keeps just enough state to place the commas. Values and
 * member names go through beforeValue, which checks whether a name was just written and whether
 * the innermost open container is still empty. The start calls push an entry on that state and the
 * end calls pop it, so pairing them is up to the caller. One free function escapes both strings
 * and member names.
 */
#include "o11y/lokiapi/json_writer.h"

#include <charconv>
#include <cmath>

namespace tarvix::lokiapi {
namespace {

// Length of the valid UTF-8 sequence at s, 0 when it is not one.
size_t utf8Len(std::string_view s) {
  // s must hold at least one byte.
  unsigned char c = static_cast<unsigned char>(s[0]);
  // The lead byte gives the length. Continuation bytes, c0 and c1 (which could only start overlong
  // forms) and f5 upwards give 0.
  size_t n = c >= 0xf0 && c < 0xf5 ? 4 : c >= 0xe0 && c < 0xf0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
  if (n == 0 || n > s.size()) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) return 0;
  }
  // n is at least 2 here, so s[1] exists.
  unsigned char c1 = static_cast<unsigned char>(s[1]);
  if (c == 0xe0 && c1 < 0xa0) return 0;   // overlong
  if (c == 0xed && c1 >= 0xa0) return 0;  // surrogate
  if (c == 0xf0 && c1 < 0x90) return 0;   // overlong
  if (c == 0xf4 && c1 >= 0x90) return 0;  // beyond U+10FFFF
  return n;
}

}  // namespace

void AppendJSONString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      // Plain ASCII is copied as a whole run instead of byte by byte.
      size_t start = i;
      while (i < s.size()) {
        unsigned char d = static_cast<unsigned char>(s[i]);
        if (d < 0x20 || d == '"' || d == '\\' || d >= 0x80) break;
        ++i;
      }
      out.append(s.data() + start, i - start);
      continue;
    }
    if (c >= 0x80) {
      size_t n = utf8Len(s.substr(i));
      if (n == 0) {
        // One bad byte is replaced, and the scan resumes at the next one.
        out += "\\ufffd";
        ++i;
      } else {
        out.append(s.data() + i, n);
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    ++i;
  }
  out += '"';
}

void JsonWriter::beforeValue() {
  // The name already took its comma, so its value takes none. At the top level there is no
  // container and no comma.
  if (after_name_) {
    after_name_ = false;
    return;
  }
  if (first_.empty()) return;
  if (!first_.back()) buf_ += ',';
  first_.back() = false;
}

void JsonWriter::ObjStart() {
  beforeValue();
  buf_ += '{';
  first_.push_back(true);
}

void JsonWriter::ObjEnd() {
  buf_ += '}';
  if (!first_.empty()) first_.pop_back();
}

void JsonWriter::FieldStart(std::string_view name) {
  beforeValue();
  AppendJSONString(buf_, name);
  buf_ += ':';
  after_name_ = true;
}

void JsonWriter::ArrStart() {
  beforeValue();
  buf_ += '[';
  first_.push_back(true);
}

void JsonWriter::ArrEnd() {
  buf_ += ']';
  if (!first_.empty()) first_.pop_back();
}

void JsonWriter::ArrEmpty() {
  beforeValue();
  buf_ += "[]";
}

void JsonWriter::Str(std::string_view s) {
  beforeValue();
  AppendJSONString(buf_, s);
}

void JsonWriter::Bool(bool b) {
  beforeValue();
  buf_ += b ? "true" : "false";
}

void JsonWriter::Null() {
  beforeValue();
  buf_ += "null";
}

void JsonWriter::Int(int64_t v) {
  beforeValue();
  // The longest 64-bit integer text has 20 characters.
  char tmp[24];
  auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
  buf_.append(tmp, r.ptr);
}

void JsonWriter::UInt(uint64_t v) {
  beforeValue();
  char tmp[24];
  auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
  buf_.append(tmp, r.ptr);
}

void JsonWriter::Float64(double v) {
  if (!std::isfinite(v)) {
    // Null calls beforeValue itself, so this has to come before the call below, or an array would
    // get a stray comma.
    Null();
    return;
  }
  beforeValue();
  // The shortest digits that read back to v, from the exponent form.
  char tmp[40];
  auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific);
  std::string_view s(tmp, r.ptr - tmp);
  size_t e = s.find('e');
  std::string_view mantissa = s.substr(0, e);
  int exp = 0;
  std::string_view exp_text = s.substr(e + 1);
  if (!exp_text.empty() && exp_text[0] == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp);
  double a = std::fabs(v);
  if (a != 0 && (a < 1e-6 || a >= 1e21)) {
    // "1e-07" -> "1e-7": a two-digit exponent loses its leading zero.
    buf_.append(mantissa);
    buf_ += 'e';
    buf_ += exp < 0 ? '-' : '+';
    buf_ += std::to_string(exp < 0 ? -exp : exp);
    return;
  }
  std::string digits;
  for (char c : mantissa) {
    if (c >= '0' && c <= '9') digits += c;
  }
  if (v < 0) buf_ += '-';
  // Negative zero is not below 0, so it too is written as plain 0.
  if (a == 0) {
    buf_ += '0';
    return;
  }
  if (exp >= 0) {
    // For 1.2345678901234568e20 there are 17 digits and int_len is 21, so four zeros follow. For
    // 1700000000.123 int_len is 10 and the point goes after the tenth digit.
    size_t int_len = static_cast<size_t>(exp) + 1;
    if (digits.size() <= int_len) {
      buf_ += digits;
      buf_.append(int_len - digits.size(), '0');
    } else {
      buf_.append(digits, 0, int_len);
      buf_ += '.';
      buf_.append(digits, int_len);
    }
  } else {
    buf_ += "0.";
    // 1e-6 has exp -6: five zeros, then the digit 1, giving 0.000001.
    buf_.append(static_cast<size_t>(-exp - 1), '0');
    buf_ += digits;
  }
}

void JsonWriter::Raw(std::string_view json) {
  beforeValue();
  buf_.append(json);
}

}  // namespace tarvix::lokiapi
