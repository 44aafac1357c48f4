#include "base/yaml/reader_text.h"

#include <fmt/format.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>

#include "base/text/utf8.h"
#include "base/yaml/document.h"
#include "base/yaml/flow_depth.h"
#include "base/yaml/lexical.h"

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
// UTF-32, in either byte order, by which the reader decodes it as such (of
// FF FE 00 00, as YAML tells it, UTF-32); unitSize 0 for any other text.
WideEncoding EncodingByMark(std::string_view text) {
  if (text.starts_with(std::string_view("\0\0\xFE\xFF", 4))) return {4, true, 4};
  if (text.starts_with(std::string_view("\xFF\xFE\0\0", 4))) return {4, false, 4};
  if (text.starts_with("\xFE\xFF")) return {2, true, 2};
  if (text.starts_with("\xFF\xFE")) return {2, false, 2};
  return {};
}

// "line 2, column 7": where the byte at offset stands in text, counted as
// the reader counts.
std::string PlaceOf(std::string_view text, size_t offset) {
  const TextPlace place = PlaceAt(text, offset);
  return fmt::format("line {}, column {}", place.line, place.column);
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
  const auto invalid = [&] {
    return errors::New(fmt::format("invalid UTF-{} at {}", 8 * size, PlaceOf(out, out.size())));
  };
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

// Bytes that are no UTF-8 are refused where they stand: the reader would
// keep them as they are, and a writer would then write them back, or mend
// them into U+FFFD. A NUL byte is refused too: YAML takes it for the start
// of an escape, JSON for the end of the text. Of the two, the first in the
// text is named.
Error CheckUTF8(std::string_view text) {
  const size_t nul = text.find('\0');
  if (const size_t at = text::InvalidUTF8At(text.substr(0, nul)); at != std::string_view::npos) {
    return errors::New("invalid UTF-8 at " + PlaceOf(text, at));
  }
  if (nul != std::string_view::npos) return errors::New("unexpected NUL byte at " + PlaceOf(text, nul));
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

Error UnmarkedWideError(std::string_view wide) {
  return errors::New(fmt::format(
      "the text is neither UTF-8 nor UTF-16 or UTF-32 that starts with a byte order mark (it looks like {} "
      "without one): convert it to UTF-8 or add the mark",
      wide));
}

// Rewrites the \N and \_ of the double-quoted scalar whose opening quote is
// at quote; every other escape is passed over whole, so "\\N" stays.
void RewriteScalar(std::string& text, size_t quote) {
  const size_t end = std::min(QuotedEnd(text, quote), text.size());
  for (size_t i = quote + 1; i + 1 < end; ++i) {
    if (text[i] != '\\') continue;
    if (text[i + 1] == 'N') {
      text.replace(i, 2, "\xC2\x85");
    } else if (text[i + 1] == '_') {
      text.replace(i, 2, "\xC2\xA0");
    }
    ++i;
  }
}

// Finds the double-quoted scalars by the reader's own events, which place a
// node at its first property or, without one, at its first character, and
// rewrites them in text (the reader reads a copy).
class QuotedScalars : public YAML::EventHandler {
 public:
  explicit QuotedScalars(std::string& text) : text_(text) {}

  // Where the last document started; a reader stuck at text it cannot pass
  // starts every further document there.
  std::optional<size_t> documentStart;

  void OnDocumentStart(const YAML::Mark& mark) override { documentStart = static_cast<size_t>(mark.pos); }
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t, const std::string&) override {
    // "?" is a plain scalar without a tag.
    if (tag == "?" || mark.is_null()) return;
    const size_t start = ContentStart(text_, OffsetOf(text_, mark.pos));
    if (start < text_.size() && text_[start] == '"') RewriteScalar(text_, start);
  }
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnMapEnd() override {}

 private:
  std::string& text_;
};

bool HasEscapeToRewrite(std::string_view text) {
  for (size_t i = text.find('\\'); i != std::string_view::npos && i + 1 < text.size(); i = text.find('\\', i + 1)) {
    if (text[i + 1] == 'N' || text[i + 1] == '_') return true;
  }
  return false;
}

// text with its \N and \_ escapes rewritten, for a text that is UTF-8.
std::string RewriteEscapes(std::string text) {
  if (!HasEscapeToRewrite(text)) return text;
  QuotedScalars scalars(text);
  try {
    std::istringstream in{text};
    YAML::Parser parser(in);
    for (std::optional<size_t> previous; parser.HandleNextDocument(scalars); previous = scalars.documentStart) {
      if (previous && previous == scalars.documentStart) break;
    }
  } catch (const YAML::Exception&) {
    // The reader stops at the same fault when it reads the text; the
    // scalars before it are rewritten.
  }
  return text;
}

}  // namespace

bool WideByMark(std::string_view text) { return EncodingByMark(text).unitSize > 0; }

Error CheckDocumentText(std::string_view text) {
  if (const std::string_view wide = UnmarkedWideEncoding(text); !wide.empty()) return UnmarkedWideError(wide);
  return CheckUTF8(text);
}

Result<std::optional<std::string>> MendedReaderText(std::string_view text, std::unique_ptr<FlowWatch>* watch) {
  if (watch != nullptr) watch->reset();
  if (WideByMark(text) || HasEscapeToRewrite(text) || HasLoneCarriageReturn(text)) {
    auto readable = ReaderText(text);
    if (!readable.ok()) return readable.error();
    return std::optional<std::string>(std::move(*readable));
  }
  TARVIX_RETURN_IF_ERROR(CheckDocumentText(text));
  if (watch != nullptr) {
    TARVIX_RETURN_IF_ERROR(ScanFlowDepth(text, kMaxDepth, *watch));
  } else {
    TARVIX_RETURN_IF_ERROR(CheckFlowDepth(text, kMaxDepth));
  }
  return std::optional<std::string>();
}

Result<std::string> ReaderText(std::string_view text) {
  // A text with the byte order mark of UTF-16 or UTF-32 is decoded first;
  // what it decodes to is UTF-8, in which a NUL character is refused as a
  // NUL byte is. The places of its faults are counted in lines as the
  // reader counts them, its lone carriage returns broken.
  if (const WideEncoding encoding = EncodingByMark(text); encoding.unitSize > 0) {
    auto wide = DecodeWideText(text, encoding);
    if (!wide.ok()) return wide.error();
    BreakLoneCarriageReturns(*wide);
    TARVIX_RETURN_IF_ERROR(CheckUTF8(*wide));
    TARVIX_RETURN_IF_ERROR(CheckFlowDepth(*wide, kMaxDepth));
    return RewriteEscapes(std::move(*wide));
  }
  if (const std::string_view wide = UnmarkedWideEncoding(text); !wide.empty()) return UnmarkedWideError(wide);
  std::string readable(text);
  BreakLoneCarriageReturns(readable);
  TARVIX_RETURN_IF_ERROR(CheckUTF8(readable));
  TARVIX_RETURN_IF_ERROR(CheckFlowDepth(readable, kMaxDepth));
  return RewriteEscapes(std::move(readable));
}

}  // namespace tarvix::yamldoc
