#include "cli/usage/json_sample.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "base/text/quote.h"
#include "base/text/strings.h"
#include "base/text/utf8.h"
#include "cli/usage/entry_json.h"
#include "cli/usage/structured.h"

namespace tarvix::usage {

namespace {

using json = nlohmann::json;

// The sample value of a scalar type.
const std::string& sample(const std::string& type) {
  static const std::map<std::string, std::string, std::less<>> samples = {
      {"bool", "false"},      {"int32", "0"},       {"int64", "0"},       {"uint32", "0"},
      {"uint64", "0"},        {"sint32", "0"},      {"sint64", "0"},      {"fixed32", "0"},
      {"fixed64", "0"},       {"sfixed32", "0"},    {"sfixed64", "0"},    {"string", "\"\""},
      {"bytes", "\"\""},      {"float", "0.0"},     {"double", "0.0"},    {"duration", "\"2h30m10s\""},
      {"timestamp", "\"1970-01-31T02:30:59Z\""},
  };
  static const std::string unknown = "<unknown>";
  auto it = samples.find(type);
  return it == samples.end() ? unknown : it->second;
}

Error fieldError(const std::string& key, const char* want) {
  return errors::New("read input structure: field \"" + key + "\" is not " + want);
}

Error readTexts(const json& doc, const char* key, std::vector<std::string>& into) {
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return nullptr;
  if (!it->is_array()) return fieldError(key, "a list");
  for (const auto& v : *it) {
    if (!v.is_string()) return fieldError(key, "a list of texts");
    into.push_back(v.get<std::string>());
  }
  return nullptr;
}

Error readEntry(const json& doc, Entry& e) {
  if (doc.is_null()) return nullptr;
  if (!doc.is_object()) return errors::New("read input structure: an entry is not an object");
  if (auto it = doc.find("name"); it != doc.end() && !it->is_null()) {
    if (!it->is_string()) return fieldError("name", "a text");
    e.Name = it->get<std::string>();
  }
  if (auto it = doc.find("is_list"); it != doc.end() && !it->is_null()) {
    if (!it->is_boolean()) return fieldError("is_list", "a boolean");
    e.IsList = it->get<bool>();
  }
  if (auto it = doc.find("type"); it != doc.end() && !it->is_null()) {
    if (!it->is_string()) return fieldError("type", "a text");
    e.Type = it->get<std::string>();
  }
  TARVIX_RETURN_IF_ERROR(readTexts(doc, "tags", e.Tags));
  TARVIX_RETURN_IF_ERROR(readTexts(doc, "comments", e.Comments));
  TARVIX_RETURN_IF_ERROR(readTexts(doc, "oneofs", e.Oneofs));
  if (auto it = doc.find("children"); it != doc.end() && !it->is_null()) {
    if (!it->is_object()) return fieldError("children", "an object");
    for (const auto& [key, child] : it->items()) {
      Entry c;
      TARVIX_RETURN_IF_ERROR(readEntry(child, c));
      e.Children[key] = std::move(c);
    }
  }
  if (auto it = doc.find("enum_values"); it != doc.end() && !it->is_null()) {
    if (!it->is_array()) return fieldError("enum_values", "a list");
    for (const auto& v : *it) {
      Entry c;
      TARVIX_RETURN_IF_ERROR(readEntry(v, c));
      e.EnumValues.push_back(std::move(c));
    }
  }
  return nullptr;
}

// A reader of the text that EntryJSON and the schema module write, straight
// into the entry: the texts are large (a request's whole input structure)
// and read on every help. It gives up, leaving the text to readEntry over
// the JSON library's document, on anything outside that form whose reading
// could differ or fail: a number, a key given twice, a value of the wrong
// kind, a malformed text. Such a text then reads (or fails) as before.
// What a sample printed with some options does not need may be passed over:
// tags and comments, and below a member of a one-of group that a sample with
// real values leaves out, everything but its first line.
struct EntrySkips {
  bool labels = false;
  bool hiddenOneofMembers = false;
};

class FastEntryReader {
 public:
  using Skips = EntrySkips;
  explicit FastEntryReader(std::string_view text, Skips skips = {})
      : p_(text.data()), end_(text.data() + text.size()), skips_(skips) {}

  bool Read(Entry& e) {
    skipBlanks();
    if (!entry(e)) return false;
    skipBlanks();
    return p_ == end_;
  }

 private:
  static constexpr unsigned kName = 1, kIsList = 2, kType = 4, kTags = 8, kComments = 16, kOneofs = 32,
                            kChildren = 64, kEnumValues = 128;

  // Bytes of a text that end a run of plain ones: quote, backslash,
  // control characters and the bytes of multi-byte characters.
  static constexpr std::array<bool, 256> kStop = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[static_cast<size_t>(c)] = true;
    for (int c = 0x80; c < 0x100; ++c) t[static_cast<size_t>(c)] = true;
    t['"'] = t['\\'] = true;
    return t;
  }();
  static constexpr std::array<bool, 256> kBlank = [] {
    std::array<bool, 256> t{};
    t[' '] = t['\n'] = t['\t'] = t['\r'] = true;
    return t;
  }();

  void skipBlanks() {
    while (p_ < end_ && kBlank[static_cast<unsigned char>(*p_)]) ++p_;
  }

  bool consume(char c) {
    skipBlanks();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  bool literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  // null: true and nothing read into the value.
  bool null() {
    skipBlanks();
    return p_ < end_ && *p_ == 'n' && literal("null");
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool hex4(char32_t& v) {
    if (end_ - p_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) {
      int d = hex(p_[i]);
      if (d < 0) return false;
      v = v * 16 + static_cast<char32_t>(d);
    }
    p_ += 4;
    return true;
  }

  bool string(std::string& out) { return string(&out); }

  // A text read into out, or only checked when out is null.
  bool string(std::string* out) {
    skipBlanks();
    if (p_ == end_ || *p_ != '"') return false;
    ++p_;
    std::string ignored;
    if (out == nullptr) {
      out = &ignored;
    } else {
      out->clear();
    }
    const bool keep = out != &ignored;
    while (true) {
      const char* run = p_;
      while (p_ < end_ && !kStop[static_cast<unsigned char>(*p_)]) ++p_;
      if (keep) out->append(run, static_cast<size_t>(p_ - run));
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        text::DecodedRune r = text::DecodeRune(std::string_view(p_, static_cast<size_t>(end_ - p_)));
        if (r.rune == text::kRuneError && r.size <= 1) return false;
        if (keep) out->append(p_, r.size);
        p_ += r.size;
        continue;
      }
      ++p_;  // the backslash
      if (p_ == end_) return false;
      switch (*p_++) {
        case '"': *out += '"'; break;
        case '\\': *out += '\\'; break;
        case '/': *out += '/'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u': {
          char32_t v;
          if (!hex4(v)) return false;
          if (v >= 0xDC00 && v <= 0xDFFF) return false;
          if (v >= 0xD800 && v <= 0xDBFF) {
            char32_t low;
            if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
          }
          text::AppendRune(*out, v);
          break;
        }
        default:
          return false;
      }
    }
  }

  bool strings(std::vector<std::string>& out) {
    if (!consume('[')) return false;
    if (consume(']')) return true;
    do {
      if (!string(out.emplace_back())) return false;
    } while (consume(','));
    return consume(']');
  }

  // A value of a key the entry does not know, passed over.
  bool skipValue(int depth) {
    if (depth > 64) return false;
    skipBlanks();
    if (p_ == end_) return false;
    switch (*p_) {
      case '"':
        return string(nullptr);
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      case '[':
        ++p_;
        if (consume(']')) return true;
        do {
          if (!skipValue(depth + 1)) return false;
        } while (consume(','));
        return consume(']');
      case '{': {
        ++p_;
        if (consume('}')) return true;
        std::string key;
        do {
          if (!string(key) || !consume(':') || !skipValue(depth + 1)) return false;
        } while (consume(','));
        return consume('}');
      }
      default:
        return false;  // a number, or no value
    }
  }

  // shallow: the children are passed over.
  bool entry(Entry& e, int depth = 0, bool shallow = false) {
    if (depth > 64) return false;
    if (null()) return true;
    if (!consume('{')) return false;
    if (consume('}')) return true;
    unsigned seen = 0;
    std::string key;
    do {
      if (!string(key) || !consume(':')) return false;
      using namespace std::string_view_literals;
      const std::string_view name = key;
      unsigned k = name == "name"sv          ? kName
                   : name == "is_list"sv     ? kIsList
                   : name == "type"sv        ? kType
                   : name == "tags"sv        ? kTags
                   : name == "comments"sv    ? kComments
                   : name == "oneofs"sv      ? kOneofs
                   : name == "children"sv    ? kChildren
                   : name == "enum_values"sv ? kEnumValues
                                             : 0;
      if (k == 0) {
        if (!skipValue(depth + 1)) return false;
        continue;
      }
      if (seen & k) return false;
      seen |= k;
      if (null()) continue;
      bool ok = false;
      switch (k) {
        case kName: ok = string(e.Name); break;
        case kType: ok = string(e.Type); break;
        case kIsList:
          skipBlanks();
          if (literal("true")) {
            e.IsList = true;
            ok = true;
          } else {
            ok = literal("false");
            e.IsList = false;
          }
          break;
        case kTags: ok = skips_.labels ? skipValue(depth + 1) : strings(e.Tags); break;
        case kComments: ok = skips_.labels ? skipValue(depth + 1) : strings(e.Comments); break;
        case kOneofs: ok = strings(e.Oneofs); break;
        case kChildren: ok = shallow ? skipValue(depth + 1) : children(e, depth); break;
        case kEnumValues: ok = enumValues(e, depth); break;
      }
      if (!ok) return false;
    } while (consume(','));
    return consume('}');
  }

  bool children(Entry& e, int depth) {
    if (!consume('{')) return false;
    if (consume('}')) return true;
    // The sample shows the children of a structure in key order and leaves
    // out the partners of each one shown; the text must hold them in that
    // order for the reader to know which are left out.
    const bool hiding = skips_.hiddenOneofMembers && e.Type == "structure";
    std::vector<std::string> hidden;
    const std::string* previous = nullptr;
    std::string key;
    do {
      if (!string(key) || !consume(':')) return false;
      if (hiding && previous != nullptr && !(*previous < key)) return false;
      auto [it, fresh] = e.Children.try_emplace(key);
      const bool shallow = hiding && std::find(hidden.begin(), hidden.end(), key) != hidden.end();
      if (!fresh || !entry(it->second, depth + 1, shallow)) return false;
      if (hiding && !shallow) hidden.insert(hidden.end(), it->second.Oneofs.begin(), it->second.Oneofs.end());
      previous = &it->first;
    } while (consume(','));
    return consume('}');
  }

  bool enumValues(Entry& e, int depth) {
    if (!consume('[')) return false;
    if (consume(']')) return true;
    do {
      if (!entry(e.EnumValues.emplace_back(), depth + 1)) return false;
    } while (consume(','));
    return consume(']');
  }

  const char* p_;
  const char* end_;
  Skips skips_;
};

// Writes into one text: the parts of a large structure are not copied from
// level to level. Indentation is a count of blanks.
class SamplePrinter {
 public:
  explicit SamplePrinter(const MarshalOptions& o) : o_(o), step_(static_cast<size_t>(std::max(o.Ident, 0))) {}

  // Appends the entry's lines to out. One-line samples lose their blanks
  // and line breaks afterwards, as a whole (see Marshal).
  void Print(std::string& out, const Entry& e, size_t indent, bool comma, size_t padding) {
    if (e.Type == "structure") {
      const size_t headLen = head(out, e, indent, comma);
      const size_t col = maxCommentIdent(e, indent, headLen);
      comments(out, e, headLen, col);
      out += '\n';
      // With sample values, a one-of group shows its first member only.
      std::vector<const Entry*> shown;
      std::vector<const std::string*> excluded;
      for (const auto& [key, child] : e.Children) {
        // A lambda captures the name through an init-capture: clang before
        // 16 cannot capture a structured binding itself.
        if (o_.UseRealValues &&
            std::any_of(excluded.begin(), excluded.end(), [&name = key](const std::string* x) { return *x == name; })) {
          continue;
        }
        shown.push_back(&child);
        if (o_.UseRealValues) {
          for (const std::string& partner : child.Oneofs) excluded.push_back(&partner);
        }
      }
      for (size_t i = 0; i < shown.size(); ++i) Print(out, *shown[i], indent + step_, i + 1 < shown.size(), col);
      close(out, e, indent, "}", comma);
    } else if (e.Type == "map") {
      const size_t headLen = head(out, e, indent, comma);
      const size_t col = std::max(padding, maxCommentIdent(e, indent, headLen));
      comments(out, e, headLen, col);
      out += '\n';
      auto key = e.Children.find("key");
      auto value = e.Children.find("value");
      static const Entry kNone;
      const Entry& keyEntry = key != e.Children.end() ? key->second : kNone;
      out.append(indent + step_, ' ');
      out += o_.UseRealValues ? sample(keyEntry.Type) : keyEntry.Type;
      out += ": ";
      // The value stands after the key: its own indentation goes.
      size_t at = out.size();
      if (value == e.Children.end()) {
        Print(out, kNone, indent + step_, false, col);
      } else if (value->second.Name.empty()) {
        Print(out, value->second, indent + step_, false, col);
      } else {
        Entry unnamed = value->second;
        unnamed.Name.clear();
        Print(out, unnamed, indent + step_, false, col);
      }
      size_t blanks = 0;
      while (at + blanks < out.size() && out[at + blanks] == ' ') ++blanks;
      out.erase(at, blanks);
      close(out, e, indent, "}", comma);
    } else if (e.Type == "enum" && !o_.UseRealValues) {
      const size_t headLen = head(out, e, indent, comma);
      const size_t col = maxCommentIdent(e, indent, headLen);
      comments(out, e, headLen, col);
      out += '\n';
      for (size_t i = 0; i < e.EnumValues.size(); ++i) {
        Print(out, e.EnumValues[i], indent + step_, i + 1 < e.EnumValues.size(), col);
      }
      out.append(indent, ' ');
      out += comma ? ")," : ")";
      out += '\n';
    } else if (e.Type == "enum") {
      const size_t headLen = head(out, e, indent, comma);
      if (comma) out += ',';
      comments(out, e, headLen, padding);
      out += '\n';
    } else {
      const size_t headLen = head(out, e, indent, comma);
      const size_t col = std::max(padding, maxCommentIdent(e, indent, headLen));
      comments(out, e, headLen, col);
      out += '\n';
    }
  }

 private:
  void close(std::string& out, const Entry& e, size_t indent, const char* brace, bool comma) {
    out.append(indent, ' ');
    out += brace;
    if (e.IsList) out += ']';
    if (comma) out += ',';
    out += '\n';
  }

  // The first line of an entry, up to where its comments start; its
  // length, which does not depend on comma.
  size_t head(std::string& s, const Entry& e, size_t indent, bool comma) const {
    const size_t before = s.size();
    s.append(indent, ' ');
    if (e.Type == "enum_value") {
      s += e.Name;
      s += comma ? ',' : ' ';
      return s.size() - before;
    }
    if (!e.Name.empty()) {
      text::AppendQuote(s, e.Name);
      s += ": ";
    }
    if (e.Type == "map" || e.Type == "structure") {
      s += e.IsList ? "[{" : "{";
      return s.size() - before;
    }
    if (e.Type == "enum") {
      if (!o_.UseRealValues) {
        s += "enum(";
        return s.size() - before;
      }
      // The alternatives of one value; a list holds such values.
      if (e.IsList) s += '[';
      for (size_t i = 0; i < e.EnumValues.size(); ++i) {
        if (i > 0) s += '|';
        s += text::ToLower(e.EnumValues[i].Name);
      }
      if (e.IsList) s += ']';
      return s.size() - before;
    }
    const std::string& value =
        (o_.UseRealValues || e.Type == "duration" || e.Type == "timestamp") ? sample(e.Type) : e.Type;
    if (e.IsList) s += '[';
    s += value;
    if (e.IsList) s += ']';
    s += comma ? ',' : ' ';
    return s.size() - before;
  }

  size_t headSize(const Entry& e, size_t indent) const {
    scratch_.clear();
    return head(scratch_, e, indent, true);
  }

  // The comment column of an entry (whose head is headLen long) and of its
  // direct children.
  size_t maxCommentIdent(const Entry& e, size_t indent, size_t headLen) const {
    size_t m = headLen;
    for (const auto& [key, child] : e.Children) m = std::max(m, headSize(child, indent + step_));
    for (const Entry& v : e.EnumValues) m = std::max(m, headSize(v, indent + step_));
    return m;
  }

  void comments(std::string& s, const Entry& e, size_t headLen, size_t padding) const {
    if (padding > headLen) s.append(padding - headLen, ' ');
    bool tags = o_.WithTags && !e.Tags.empty();
    bool oneofs = o_.WithComments && !e.Oneofs.empty();
    if (!tags && !oneofs && !(o_.WithComments && !e.Comments.empty())) return;
    bool first = true;
    auto line = [&](const std::string& text) {
      if (!first) {
        s += '\n';
        s.append(padding, ' ');
      }
      first = false;
      s += " // ";
      s += text;
    };
    if (tags) line(text::Join(e.Tags, " "));
    if (oneofs) line("Cannot be set together with: " + text::Join(e.Oneofs, ", "));
    if (o_.WithComments) {
      for (const std::string& c : e.Comments) line(c);
    }
  }

  const MarshalOptions& o_;
  size_t step_;
  mutable std::string scratch_;
};

}  // namespace

Result<Entry> UnmarshalEntry(const std::string& text) {
  if (Entry fast; FastEntryReader(text).Read(fast)) return fast;
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {
    std::string what = e.what();
    if (size_t end = what.find("] "); what.rfind("[json.exception", 0) == 0 && end != std::string::npos) {
      what = what.substr(end + 2);
    }
    return errors::New("read input structure: " + what);
  }
  Entry entry;
  TARVIX_RETURN_IF_ERROR(readEntry(doc, entry));
  return entry;
}

void WriteEntry(const Entry& e, StructuredWriter& w) {
  w.BeginObject();
  if (!e.Name.empty()) w.Field("name", e.Name);
  if (e.IsList) {
    w.Key("is_list");
    w.Bool(true);
  }
  if (!e.Type.empty()) w.Field("type", e.Type);
  if (!e.Tags.empty()) w.Field("tags", e.Tags);
  if (!e.Comments.empty()) w.Field("comments", e.Comments);
  if (!e.Oneofs.empty()) w.Field("oneofs", e.Oneofs);
  if (!e.Children.empty()) {
    w.Key("children");
    w.BeginObject();
    for (const auto& [key, child] : e.Children) {
      w.Key(key);
      WriteEntry(child, w);
    }
    w.EndObject();
  }
  if (!e.EnumValues.empty()) {
    w.Key("enum_values");
    w.BeginArray();
    for (const Entry& v : e.EnumValues) WriteEntry(v, w);
    w.EndArray();
  }
  w.EndObject();
}

std::string MarshalOptions::Marshal(const Entry& entry) const {
  MarshalOptions used = *this;
  if (OneLine) used = MarshalOptions{false, false, UseRealValues, 0, true};
  std::string s;
  SamplePrinter(used).Print(s, entry, 0, false, 0);
  if (used.OneLine) s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n'; }), s.end());
  if (!s.empty() && s.back() == '\n') s.pop_back();
  if (!s.empty() && s.back() == ',') s.pop_back();
  return s;
}

std::string PrintJSON(const MarshalOptions& opts, const std::string& text) {
  // Large structures are read only as far as the sample shows them; a text
  // the quick reading does not take is read whole (and its error told).
  FastEntryReader::Skips skips;
  skips.labels = opts.OneLine || (!opts.WithTags && !opts.WithComments);
  skips.hiddenOneofMembers = opts.UseRealValues;
  if (Entry fast; FastEntryReader(text, skips).Read(fast)) return opts.Marshal(fast);
  auto entry = UnmarshalEntry(text);
  if (!entry.ok()) return entry.error().Message();
  return opts.Marshal(*entry);
}

}  // namespace tarvix::usage
