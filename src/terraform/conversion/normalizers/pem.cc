/*
 * Finds a PEM block in a text by moving string views over it, and writes a block back out as text.
 * Decode goes from the begin line to the headers, the end line and the body, and when a candidate
 * fails a check it looks on from the point it has reached. The views point into the caller's text,
 * which must outlive the rest that Decode hands back, while Block owns its strings. Encode lays
 * out the same parts in the order in which Decode looks for them.
 */
#include "terraform/conversion/normalizers/pem.h"

#include <array>

namespace tarvix::normalizers::pem {
namespace {

// The leading line break ties a marker to the start of a line. Where the remaining text itself
// begins with the marker there is no break to match, so Decode compares with substr(1) there.
constexpr std::string_view kStart = "\n-----BEGIN ";
constexpr std::string_view kEnd = "\n-----END ";
constexpr std::string_view kEndOfLine = "-----";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string_view trimRightOf(std::string_view s, std::string_view chars) {
  while (!s.empty() && chars.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

std::string_view trimPEMSpace(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\r\v\f";
  while (!s.empty() && kSpace.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  return trimRightOf(s, kSpace);
}

// The line up to "\n" (a "\r" before it and trailing blanks and tabs
// dropped) and what follows the line break.
std::string_view getLine(std::string_view data, std::string_view& rest) {
  size_t i = data.find('\n');
  size_t j = 0;
  if (i == std::string_view::npos) {
    i = j = data.size();
  } else {
    j = i + 1;
    // Only the end of the line moves back, while j stays past the line feed. For "a \r\nb" i goes
    // from 3 to 2 and j is 4, which gives the line "a" and the rest "b".
    if (i > 0 && data[i - 1] == '\r') --i;
  }
  rest = data.substr(j);
  return trimRightOf(data.substr(0, i), " \t");
}

// Standard Base64 with padding; line breaks are skipped, anything else that
// is not of the alphabet is an error.
std::optional<std::string> decodeBase64(std::string_view text) {
  std::string chars;
  for (char c : text) {
    if (c != '\r' && c != '\n') chars.push_back(c);
  }
  // Empty text passes and gives an empty string rather than an error, so a block without a body
  // can be read.
  if (chars.size() % 4 != 0) return std::nullopt;
  std::array<int, 256> value;
  value.fill(-1);
  for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = i;
  std::string out;
  for (size_t q = 0; q < chars.size(); q += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = chars[q + k];
      if (c == '=') {
        // Padding only at the end of the last quantum, in its last two places.
        if (q + 4 != chars.size() || k < 2) return std::nullopt;
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return std::nullopt;
      v[k] = value[static_cast<unsigned char>(c)];
      if (v[k] < 0) return std::nullopt;
    }
    const uint32_t n = (static_cast<uint32_t>(v[0]) << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<char>(n >> 16));
    // Each "=" drops one byte: "TWE=" has the values 19, 22, 4 and 0, n is 0x4D6100, and with one
    // pad only "Ma" is written.
    if (pad < 2) out.push_back(static_cast<char>((n >> 8) & 0xff));
    if (pad < 1) out.push_back(static_cast<char>(n & 0xff));
  }
  return out;
}

std::string encodeBase64(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    // The step through unsigned char keeps bytes from 0x80 up from being sign-extended into the
    // higher bits.
    uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (n > 1) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (n > 2) v |= static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(n > 1 ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back(n > 2 ? kAlphabet[v & 63] : '=');
  }
  return out;
}

}  // namespace

std::optional<Block> Decode(std::string_view data, std::string_view& restOut) {
  std::string_view rest = data;
  for (;;) {
    // After a failed candidate the line break before the next line is already consumed, so this
    // test is also what finds a begin line standing right there.
    if (rest.starts_with(kStart.substr(1))) {
      rest.remove_prefix(kStart.size() - 1);
    } else if (size_t at = rest.find(kStart); at != std::string_view::npos) {
      rest.remove_prefix(at + kStart.size());
    } else {
      return std::nullopt;
    }

    std::string_view typeLine = getLine(rest, rest);
    if (!typeLine.ends_with(kEndOfLine)) continue;
    typeLine.remove_suffix(kEndOfLine.size());

    Block block;
    block.type = std::string(typeLine);
    for (;;) {
      if (rest.empty()) return std::nullopt;
      std::string_view next;
      std::string_view line = getLine(rest, next);
      const size_t colon = line.find(':');
      // rest is not moved here: the line without a colon is the blank separator or the first body
      // line and must stay for the search below.
      if (colon == std::string_view::npos) break;
      // The split is at the first colon, so a value may hold more of them. A repeated key keeps
      // the last value.
      block.headers[std::string(trimPEMSpace(line.substr(0, colon)))] = std::string(trimPEMSpace(line.substr(colon + 1)));
      rest = next;
    }

    size_t endIndex = 0, endTrailerIndex = 0;
    // Without headers the end line may follow at once, without a line break.
    if (block.headers.empty() && rest.starts_with(kEnd.substr(1))) {
      endIndex = 0;
      endTrailerIndex = kEnd.size() - 1;
    } else {
      // After headers the end marker needs its line break, which the blank separator supplies when
      // the body is empty.
      endIndex = rest.find(kEnd);
      if (endIndex == std::string_view::npos) continue;
      endTrailerIndex = endIndex + kEnd.size();
    }

    // The end line names the same label and ends with five dashes, then
    // only white space.
    std::string_view endTrailer = rest.substr(endTrailerIndex);
    const size_t trailerLen = typeLine.size() + kEndOfLine.size();
    if (endTrailer.size() < trailerLen) continue;
    std::string_view restOfEndLine = endTrailer.substr(trailerLen);
    endTrailer = endTrailer.substr(0, trailerLen);
    // The length is exactly label plus dashes, so the two tests together mean equality.
    if (!endTrailer.starts_with(typeLine) || !endTrailer.ends_with(kEndOfLine)) continue;
    std::string_view ignored;
    if (!getLine(restOfEndLine, ignored).empty()) continue;

    std::string body;
    // Blanks and tabs go here, and decodeBase64 skips the line breaks.
    for (char c : rest.substr(0, endIndex)) {
      if (c != ' ' && c != '\t') body.push_back(c);
    }
    auto bytes = decodeBase64(body);
    if (!bytes) continue;
    block.bytes = std::move(*bytes);
    // An empty body matches the end line without its leading line break.
    (void)getLine(rest.substr(endIndex + kEnd.size() - 1), restOut);
    // restOut is written on this path only; without a block it keeps its former value.
    return block;
  }
}

std::string Encode(const Block& block) {
  std::string out = "-----BEGIN " + block.type + "-----\n";
  if (!block.headers.empty()) {
    constexpr const char* kProcType = "Proc-Type";
    if (auto it = block.headers.find(kProcType); it != block.headers.end()) {
      out += it->first + ": " + it->second + "\n";
    }
    for (const auto& [key, value] : block.headers) {
      if (key != kProcType) out += key + ": " + value + "\n";
    }
    out += "\n";
  }
  const std::string text = encodeBase64(block.bytes);
  // 49 bytes encode to 68 characters, so a line of 64 and a line of 4. Empty bytes write no body
  // line at all.
  for (size_t i = 0; i < text.size(); i += 64) out += text.substr(i, 64) + "\n";
  out += "-----END " + block.type + "-----\n";
  return out;
}

}  // namespace tarvix::normalizers::pem
