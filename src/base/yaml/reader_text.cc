#include "base/yaml/reader_text.h"

#include <fmt/format.h>

#include "base/text/utf8.h"

namespace tarvix::yamldoc {
namespace {

// How a text in UTF-16 or UTF-32 is written: the size and byte order of
// its code units, and the length of its byte order mark.
struct WideEncoding {
  size_t unitSize = 0;  // 0: the text is UTF-8
  bool bigEndian = false;
  size_t byteOrderMark = 0;
};

// The encoding of a text that starts with the byte order mark of UTF-16 or
// UTF-32, in either byte order (of FF FE 00 00, as YAML tells it, UTF-32);
// unitSize 0 for any other text.
WideEncoding EncodingByMark(std::string_view text) {
  if (text.starts_with(std::string_view("\0\0\xFE\xFF", 4))) return {4, true, 4};
  if (text.starts_with(std::string_view("\xFF\xFE\0\0", 4))) return {4, false, 4};
  if (text.starts_with("\xFE\xFF")) return {2, true, 2};
  if (text.starts_with("\xFF\xFE")) return {2, false, 2};
  return {};
}

// text, in encoding, as UTF-8 without the byte order mark. What is no
// character (a lone surrogate, a value above U+10FFFF, a code unit the end
// cuts off) is refused at the place in the UTF-8 where it would stand: read
// as U+FFFD, it would be written back as text the file never held.
Result<std::string> DecodeWideText(std::string_view text, WideEncoding encoding) {
  const size_t size = encoding.unitSize;
  const auto unitAt = [&](size_t i) {
    char32_t unit = 0;
    for (size_t k = 0; k < size; ++k) {
      unit = unit << 8 | static_cast<unsigned char>(text[i + (encoding.bigEndian ? k : size - 1 - k)]);
    }
    return unit;
  };
  std::string out;
  out.reserve(text.size());
  const auto invalid = [&] { return FaultAt(PlaceAt(out, out.size()), fmt::format("invalid UTF-{}", 8 * size)); };
  size_t i = encoding.byteOrderMark;
  for (; i + size <= text.size(); i += size) {
    char32_t c = unitAt(i);
    if (size == 2 && c >= 0xD800 && c < 0xDC00 && i + 2 * size <= text.size()) {
      const char32_t low = unitAt(i + size);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += size;
      }
    }
    if (!text::ValidRune(c)) return invalid();
    text::AppendRune(out, c);
  }
  if (i < text.size()) return invalid();
  return out;
}

// Bytes that are no UTF-8 are refused where they stand: a writer would
// write them back as they are, or mend them into U+FFFD. A NUL byte is
// refused too: YAML takes it for a character no text may hold bare, JSON
// for the end of the text. Of the two, the first in the text is named.
Error CheckUTF8(std::string_view text, Counting counting = Counting::kYAML) {
  const size_t nul = text.find('\0');
  if (const size_t at = text::InvalidUTF8At(text.substr(0, nul)); at != std::string_view::npos) {
    return FaultAt(PlaceAt(text, at, counting), "invalid UTF-8");
  }
  if (nul != std::string_view::npos) return FaultAt(PlaceAt(text, nul, counting), "unexpected NUL byte");
  return nullptr;
}

// The name of the wide encoding that text, which has no byte order mark,
// is written in as YAML and JSON tell it: a document starts with an ASCII
// character, which UTF-16 and UTF-32 write beside NUL bytes. The second
// code unit has its NUL bytes in the same places, so that a text with a
// stray NUL byte near its start is not taken for one. Empty for any other
// text.
std::string_view UnmarkedWideEncoding(std::string_view text) {
  const auto units = [&](size_t size, bool bigEndian) {
    if (text.size() < size || text.size() % size != 0) return false;
    for (size_t unit = 0; unit < 2 && (unit + 1) * size <= text.size(); ++unit) {
      const std::string_view bytes = text.substr(unit * size, size);
      const size_t low = bigEndian ? size - 1 : 0;
      const auto c = static_cast<unsigned char>(bytes[low]);
      if (c == 0 || (unit == 0 && c >= 0x80)) return false;
      for (size_t k = 0; k < size; ++k) {
        if (k != low && bytes[k] != '\0') return false;
      }
    }
    return true;
  };
  if (units(4, true)) return "UTF-32BE";
  if (units(4, false)) return "UTF-32LE";
  if (units(2, true)) return "UTF-16BE";
  if (units(2, false)) return "UTF-16LE";
  return {};
}

}  // namespace

bool WideByMark(std::string_view text) { return EncodingByMark(text).unitSize > 0; }

Error CheckDocumentText(std::string_view text, Counting counting) {
  if (const std::string_view wide = UnmarkedWideEncoding(text); !wide.empty()) {
    return errors::New(fmt::format(
        "the text is neither UTF-8 nor UTF-16 or UTF-32 that starts with a byte order mark (it looks like {} "
        "without one): convert it to UTF-8 or add the mark",
        wide));
  }
  return CheckUTF8(text, counting);
}

Result<std::optional<std::string>> DecodedText(std::string_view text) {
  // What a wide text decodes to is UTF-8, in which a NUL character is
  // refused as a NUL byte is.
  if (const WideEncoding encoding = EncodingByMark(text); encoding.unitSize > 0) {
    auto wide = DecodeWideText(text, encoding);
    if (!wide.ok()) return wide.error();
    TARVIX_RETURN_IF_ERROR(CheckUTF8(*wide));
    return std::optional<std::string>(std::move(*wide));
  }
  TARVIX_RETURN_IF_ERROR(CheckDocumentText(text));
  return std::optional<std::string>();
}

Result<std::string> ReaderText(std::string_view text) {
  auto decoded = DecodedText(text);
  if (!decoded.ok()) return decoded.error();
  if (*decoded) return std::move(**decoded);
  return std::string(text);
}

}  // namespace tarvix::yamldoc
