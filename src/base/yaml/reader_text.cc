#include "base/yaml/reader_text.h"

#include <fmt/format.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <optional>
#include <sstream>

namespace tarvix::yamldoc {
namespace {

constexpr std::string_view kUTF8ByteOrderMark = "\xEF\xBB\xBF";

// Whether the reader decodes the text as UTF-16 or UTF-32: after a byte
// order mark of one, or when a NUL byte among the first two says so.
bool ReadAsWideText(std::string_view text) {
  return StartsWithWideByteOrderMark(text) || (!text.empty() && text[0] == '\0') || (text.size() > 1 && text[1] == '\0');
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the content of the node at pos begins: past its tag and anchor and
// the blanks and comments that may separate them from it.
size_t ContentStart(std::string_view text, size_t pos) {
  while (pos < text.size()) {
    if (IsBlank(text[pos])) {
      ++pos;
    } else if (text[pos] == '#') {
      while (pos < text.size() && text[pos] != '\n') ++pos;
    } else if (text[pos] == '!' || text[pos] == '&') {
      while (pos < text.size() && !IsBlank(text[pos])) ++pos;
    } else {
      break;
    }
  }
  return pos;
}

// Rewrites the \N and \_ of the double-quoted scalar whose opening quote is
// at quote; every other escape is passed over whole, so "\\N" stays.
void RewriteScalar(std::string& text, size_t quote) {
  for (size_t i = quote + 1; i < text.size(); ++i) {
    if (text[i] == '"') return;
    if (text[i] != '\\' || i + 1 == text.size()) continue;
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
  QuotedScalars(std::string& text, size_t offset) : text_(text), offset_(offset) {}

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
    const size_t start = ContentStart(text_, offset_ + static_cast<size_t>(mark.pos));
    if (start < text_.size() && text_[start] == '"') RewriteScalar(text_, start);
  }
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnMapEnd() override {}

 private:
  std::string& text_;
  // The reader counts positions after a byte order mark.
  size_t offset_;
};

bool HasEscapeToRewrite(std::string_view text) {
  for (size_t i = text.find('\\'); i != std::string_view::npos && i + 1 < text.size(); i = text.find('\\', i + 1)) {
    if (text[i + 1] == 'N' || text[i + 1] == '_') return true;
  }
  return false;
}

}  // namespace

std::string WithUTF8Escapes(std::string_view text) {
  std::string out(text);
  if (ReadAsWideText(text) || !HasEscapeToRewrite(text)) return out;
  QuotedScalars scalars(out, text.starts_with(kUTF8ByteOrderMark) ? kUTF8ByteOrderMark.size() : 0);
  try {
    std::istringstream in{out};
    YAML::Parser parser(in);
    for (std::optional<size_t> previous; parser.HandleNextDocument(scalars); previous = scalars.documentStart) {
      if (previous && previous == scalars.documentStart) break;
    }
  } catch (const YAML::Exception&) {
    // The reader stops at the same fault when it reads the text; the
    // scalars before it are rewritten.
  }
  return out;
}

Result<std::string> ReaderText(std::string_view text) {
  const size_t nul = StartsWithWideByteOrderMark(text) ? std::string_view::npos : text.find('\0');
  if (nul != std::string_view::npos) {
    const std::string_view before = text.substr(0, nul);
    const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
    const size_t lastBreak = before.rfind('\n');
    const size_t lineStart = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
    size_t column = nul - lineStart + 1;
    if (line == 1 && text.starts_with(kUTF8ByteOrderMark)) column -= kUTF8ByteOrderMark.size();
    return errors::New(fmt::format("unexpected NUL byte at line {}, column {}", line, column));
  }
  return WithUTF8Escapes(text);
}

bool StartsWithWideByteOrderMark(std::string_view text) {
  return text.starts_with("\xFE\xFF") || text.starts_with("\xFF\xFE") ||
         text.starts_with(std::string_view("\0\0\xFE\xFF", 4));
}

}  // namespace tarvix::yamldoc
