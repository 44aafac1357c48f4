/*
 * Formats each record into a local string and holds the lock only for the write. A line is the
 * time, level and message, then the text WithAttrs prepared, then the record's own attributes.
 * appendAttr resolves and flattens an attribute, and appendValue writes the single value that is
 * left. Derived handlers share one Output, and with it the writer and mutex, but each has its own
 * prepared text.
 */
#include "base/log/text_handler.h"

#include "base/text/duration.h"
#include "base/text/number.h"
#include "base/text/quote.h"
#include "base/text/unicode.h"
#include "base/text/utf8.h"

namespace tarvix::log {
namespace {

bool needsQuoting(std::string_view s) {
  // An empty text is written as "" so that it stays visible after the equals sign.
  if (s.empty()) return true;
  while (!s.empty()) {
    const auto b = static_cast<unsigned char>(s[0]);
    if (b < 0x80) {
      // Backslashes and DEL pass; space, '=', '"' and control bytes do not.
      if (b == ' ' || b == '=' || b == '"' || b < 0x20) return true;
      s.remove_prefix(1);
      continue;
    }
    const text::DecodedRune d = text::DecodeRune(s);
    if (d.rune == text::kRuneError || text::IsSpace(d.rune) || !text::IsPrint(d.rune)) return true;
    s.remove_prefix(d.size);
  }
  return false;
}

void appendQuoted(std::string& out, std::string_view s) {
  if (needsQuoting(s)) {
    text::AppendQuote(out, s);
  } else {
    out.append(s);
  }
}

void appendValue(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::kEmpty:
      out.append("<nil>");
      break;
    case Value::Kind::kString:
      appendQuoted(out, v.str());
      break;
    case Value::Kind::kInt64:
      out.append(std::to_string(v.int64()));
      break;
    case Value::Kind::kUint64:
      out.append(std::to_string(v.uint64()));
      break;
    case Value::Kind::kFloat64:
      out.append(text::FormatFloat(v.float64()));
      break;
    case Value::Kind::kBool:
      out.append(v.boolean() ? "true" : "false");
      break;
    case Value::Kind::kDuration:
      out.append(text::FormatDuration(v.duration()));
      break;
    case Value::Kind::kTime:
      out.append(text::FormatRFC3339Millis(v.time()));
      break;
    case Value::Kind::kError:
      // An Error that holds no error prints as a bare <nil>, like an empty value, and its message
      // is not asked for.
      if (v.error()) {
        appendQuoted(out, v.error().Message());
      } else {
        out.append("<nil>");
      }
      break;
    case Value::Kind::kGroup:
    case Value::Kind::kLogValuer:
      // Resolved and flattened by appendAttr; unreachable.
      break;
  }
}

void appendAttr(std::string& out, const std::string& prefix, const Attr& attr) {
  // Only a LogValuer needs resolving; any other value is written from
  // where it stands, long texts (a whole response) are not copied.
  Value resolved;
  if (attr.value.kind() == Value::Kind::kLogValuer) resolved = attr.value.Resolve();
  // Both arms are lvalues, so v refers to one of them and nothing is copied.
  const Value& v = attr.value.kind() == Value::Kind::kLogValuer ? resolved : attr.value;
  // Only an attribute with neither key nor value is dropped. An empty key with a string is still
  // written, as ""=v.
  if (attr.key.empty() && v.kind() == Value::Kind::kEmpty) return;
  if (v.kind() == Value::Kind::kGroup) {
    // A group without a key is written inline.
    const std::string inner = attr.key.empty() ? prefix : prefix + attr.key + ".";
    for (const Attr& a : v.group()) appendAttr(out, inner, a);
    return;
  }
  out.push_back(' ');
  if (prefix.empty()) {
    appendQuoted(out, attr.key);
  } else {
    // Prefix and key are quoted as one text: group "a b" with key c gives "a b.c", not a quoted
    // part followed by a bare one.
    appendQuoted(out, prefix + attr.key);
  }
  out.push_back('=');
  appendValue(out, v);
}

}  // namespace

TextHandler::TextHandler(std::shared_ptr<io::Writer> out, Level min_level)
    : TextHandler(std::make_shared<Output>(), min_level, std::string()) {
  // The delegated constructor has already created out_, so the writer can be filled in here; a
  // null one is replaced by a discarding writer.
  out_->writer = out ? std::move(out) : io::Discard();
}

TextHandler::TextHandler(std::shared_ptr<Output> out, Level min_level, std::string preformatted)
    : out_(std::move(out)), min_level_(min_level), preformatted_(std::move(preformatted)) {}

bool TextHandler::Enabled(Level level) const { return static_cast<int>(level) >= static_cast<int>(min_level_); }

Error TextHandler::Handle(const Record& record) {
  std::string line;
  line.reserve(128 + preformatted_.size());
  if (record.time != text::TimePoint()) {
    line.append("time=");
    line.append(text::FormatRFC3339Millis(record.time));
    line.push_back(' ');
  }
  line.append("level=");
  line.append(LevelString(record.level));
  line.append(" msg=");
  appendQuoted(line, record.message);
  // Needs no separator, as appendAttr puts a space before each attribute.
  line.append(preformatted_);
  const std::string noPrefix;
  for (const Attr& a : record.attrs) appendAttr(line, noPrefix, a);
  line.push_back('\n');

  // Formatting is finished by now, so a slow LogValuer does not hold up other threads, and the
  // line goes out in one piece.
  std::lock_guard<std::mutex> lock(out_->mu);
  return out_->writer->Write(line);
}

std::shared_ptr<Handler> TextHandler::WithAttrs(std::vector<Attr> attrs) const {
  std::string pre = preformatted_;
  // Attributes are formatted once, here. A LogValuer among them is therefore resolved when the
  // handler is derived, not for each record.
  for (const Attr& a : attrs) appendAttr(pre, std::string(), a);
  // std::make_shared cannot reach the private constructor, so the object is created with new.
  return std::shared_ptr<Handler>(new TextHandler(out_, min_level_, std::move(pre)));
}

}  // namespace tarvix::log
