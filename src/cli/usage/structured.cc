#include "cli/usage/structured.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#include <nlohmann/json.hpp>

#include "base/text/utf8.h"
#include "base/yaml/plain_scalar.h"
#include "base/yaml/quoted.h"

namespace tarvix::usage {

namespace {

using ojson = nlohmann::ordered_json;

constexpr size_t npos = std::string_view::npos;
constexpr char kHex[] = "0123456789ABCDEF";

// The text being written. Writers ask for room, write at the pointer they
// get and keep what they wrote up to where they stopped.
class Output {
 public:
  Output() { text_.reserve(kReserved); }
  char* Room(size_t n) {
    if (text_.size() - used_ < n) text_.resize(used_ + n + kStep);
    return text_.data() + used_;
  }
  void Keep(const char* end) { used_ = static_cast<size_t>(end - text_.data()); }
  std::string Take() {
    text_.resize(used_);
    used_ = 0;
    return std::move(text_);
  }

 private:
  // Room is made a little at a time (the string fills it before it is
  // written), in a capacity that holds the largest documents: the text is
  // neither filled at length nor copied.
  static constexpr size_t kStep = 1024;
  static constexpr size_t kReserved = size_t{1} << 20;

  std::string text_;  // its size is the room; used_ bytes of it are written
  size_t used_ = 0;
};

// The slack that writing eight bytes at a time needs beyond what is kept.
constexpr size_t kSlack = 8;

// n blanks at p (and up to seven more beyond, not kept).
char* blanks(char* p, size_t n) {
  for (size_t k = 0; k < n; k += 8) std::memcpy(p + k, "        ", 8);
  return p + n;
}

// Texts are copied eight bytes at a time up to the next byte that needs a
// look. A pick gives the high bits of a word's bytes that need one (and
// maybe of some bytes after those, never of a byte before the first).
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;
constexpr uint64_t bytesBelow(uint64_t w, unsigned char n) { return (w - kOnes * n) & ~w & kHighs; }
constexpr uint64_t bytesOf(uint64_t w, unsigned char c) { return bytesBelow(w ^ (kOnes * c), 1); }
// Control characters and the bytes of non-ASCII characters.
constexpr uint64_t controlOrHigh(uint64_t w) { return (w & kHighs) | bytesBelow(w, 0x20); }

// JSON texts: the escaped bytes (non-ASCII ones are checked for UTF-8).
constexpr uint64_t jsonPick(uint64_t w) { return controlOrHigh(w) | bytesOf(w, '"') | bytesOf(w, '\\'); }
// YAML plain texts: also ": ", " #" and DEL.
constexpr uint64_t plainPick(uint64_t w) {
  return controlOrHigh(w) | bytesOf(w, 0x7f) | bytesOf(w, ':') | bytesOf(w, '#');
}
// YAML double-quoted texts.
constexpr uint64_t quotedPick(uint64_t w) { return jsonPick(w) | bytesOf(w, 0x7f); }
// YAML literal blocks: line breaks, and the rest that a block cannot hold.
constexpr uint64_t blockPick(uint64_t w) { return controlOrHigh(w) | bytesOf(w, 0x7f); }

// Copies s to p but for the bytes that pick picks: for each of those,
// special(i, p) writes what stands for the text from byte i on, advances p
// and returns where the text goes on, or npos to give up (then null).
// Writes up to kSlack bytes beyond the end returned.
template <uint64_t (*pick)(uint64_t), class Special>
char* copyRuns(std::string_view s, char* p, Special special) {
  static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");
  static constexpr std::array<bool, 256> kPicked = [] {
    std::array<bool, 256> t{};
    for (unsigned c = 0; c < 256; ++c) t[c] = (pick(c) & 0x80) != 0;
    return t;
  }();
  const char* d = s.data();
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    if (n >= 8) {
      // The next eight bytes, or the last ones: the text's last word, less
      // the bytes written.
      size_t bytes = 8;
      uint64_t w;
      uint64_t picked;
      if (n - i >= 8) {
        std::memcpy(&w, d + i, 8);
        picked = pick(w);
      } else {
        bytes = n - i;
        std::memcpy(&w, d + n - 8, 8);
        w >>= 8 * (8 - bytes);
        picked = pick(w) & (~uint64_t{0} >> (8 * (8 - bytes)));
      }
      std::memcpy(p, &w, 8);
      const size_t run = picked == 0 ? bytes : static_cast<size_t>(std::countr_zero(picked)) / 8;
      p += run;
      i += run;
      if (picked == 0) continue;
    } else {
      // A short text, a byte at a time.
      while (i < n && !kPicked[static_cast<unsigned char>(d[i])]) *p++ = d[i++];
      if (i == n) break;
    }
    i = special(i, p);
    if (i == npos) return nullptr;
  }
  return p;
}

bool broken(const text::DecodedRune& r) { return r.rune == text::kRuneError && r.size == 1; }

// The rune at s[i] copied to p: its size, or 0 for a broken sequence.
size_t copyRune(std::string_view s, size_t i, char*& p) {
  const text::DecodedRune r = text::DecodeRune(s.substr(i));
  if (broken(r)) return 0;
  p = std::copy_n(s.data() + i, r.size, p);
  return r.size;
}

// The rune at s[i] copied to p where a YAML stream may hold it bare: its
// size, or 0 for a broken sequence and a character written only escaped.
size_t copyBareRune(std::string_view s, size_t i, char*& p) {
  const text::DecodedRune r = text::DecodeRune(s.substr(i));
  if (broken(r) || yamldoc::OnlyEscaped(r.rune)) return 0;
  p = std::copy_n(s.data() + i, r.size, p);
  return r.size;
}

// JSON as the library's dump(2, ' ', false, replace) writes it, with the
// line break that ends EncodeStructured's text.
class JSONWriter final : public StructuredWriter {
 public:
  void BeginObject() override { open('{'); }
  void EndObject() override { close('}'); }
  void BeginArray() override { open('['); }
  void EndArray() override { close(']'); }
  void Key(std::string_view key) override {
    char* p = text(member(room(6 * key.size())), key);
    *p++ = ':';
    *p++ = ' ';
    out_.Keep(p);
  }
  void String(std::string_view s) override { out_.Keep(text(value(room(6 * s.size())), s)); }
  void Literal(std::string_view t) override {
    char* p = value(room(t.size()));
    std::memcpy(p, t.data(), t.size());
    out_.Keep(p + t.size());
  }
  std::string Take() override {
    char* p = out_.Room(1);
    *p++ = '\n';
    out_.Keep(p);
    return out_.Take();
  }

 private:
  struct Level {
    bool array;
    bool any;  // a member written
  };

  // Room for a member's line and n bytes more.
  char* room(size_t n) { return out_.Room(2 * levels_.size() + n + 8 + kSlack); }
  // The separator and line of the innermost collection's next member.
  char* member(char* p) {
    Level& l = levels_.back();
    if (l.any) *p++ = ',';
    l.any = true;
    *p++ = '\n';
    return blanks(p, 2 * levels_.size());
  }
  // Before a value: in an array, a member's start (in an object the key
  // was that).
  char* value(char* p) { return !levels_.empty() && levels_.back().array ? member(p) : p; }
  void open(char bracket) {
    char* p = value(room(1));
    *p++ = bracket;
    out_.Keep(p);
    levels_.push_back({bracket == '[', false});
  }
  void close(char bracket) {
    const bool any = levels_.back().any;
    levels_.pop_back();
    char* p = room(1);
    if (any) {
      *p++ = '\n';
      p = blanks(p, 2 * levels_.size());
    }
    *p++ = bracket;
    out_.Keep(p);
  }

  // s quoted at p, in at most 6 * s.size() + 2 bytes.
  static char* text(char* p, std::string_view s) {
    char* const start = p;
    *p++ = '"';
    p = copyRuns<jsonPick>(s, p, [s](size_t i, char*& q) -> size_t {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x80) {
        const size_t size = copyRune(s, i, q);
        return size == 0 ? npos : i + size;
      }
      *q++ = '\\';
      switch (c) {
        case '"': *q++ = '"'; break;
        case '\\': *q++ = '\\'; break;
        case '\b': *q++ = 'b'; break;
        case '\f': *q++ = 'f'; break;
        case '\n': *q++ = 'n'; break;
        case '\r': *q++ = 'r'; break;
        case '\t': *q++ = 't'; break;
        default: {
          static constexpr char kLowerHex[] = "0123456789abcdef";
          const char u[] = {'u', '0', '0', kLowerHex[c >> 4], kLowerHex[c & 0xF]};
          std::memcpy(q, u, sizeof u);
          q += sizeof u;
        }
      }
      return i + 1;
    });
    if (p == nullptr) {
      // The library's replacement of broken sequences is its own: its text
      // (no longer, as each byte still takes at most six).
      const std::string replaced = ojson(std::string(s)).dump(-1, ' ', false, ojson::error_handler_t::replace);
      std::memcpy(start, replaced.data(), replaced.size());
      return start + replaced.size();
    }
    *p++ = '"';
    return p;
  }

  std::vector<Level> levels_;
  Output out_;
};

// YAML with two blanks of indentation: plain texts where they read back as
// the same text, literal blocks for multi-line texts that allow them, and
// double-quoted texts otherwise.
class YAMLWriter final : public StructuredWriter {
 public:
  void BeginObject() override { open(false); }
  void EndObject() override { close("{}"); }
  void BeginArray() override { open(true); }
  void EndArray() override { close("[]"); }
  void Key(std::string_view key) override {
    // Room for an explicit key too: "? ", the key, its line break and the
    // indentation of its colon.
    const size_t indent = 2 * (levels_.size() - 1);
    char* p = member(room(4 * key.size() + indent + 4));
    char* end = plain(p, key);
    if (end == nullptr) end = quoted(p, key);
    if (static_cast<size_t>(end - p) > yamldoc::kLongestWrittenImplicitKey) {
      // Readers take a key only so far before its colon: a longer one is
      // explicit, its colon on the next line.
      std::memmove(p + 2, p, static_cast<size_t>(end - p));
      p[0] = '?';
      p[1] = ' ';
      end += 2;
      *end++ = '\n';
      end = blanks(end, indent);
    }
    *end++ = ':';
    out_.Keep(end);
  }
  void String(std::string_view s) override {
    out_.Keep(scalarStart(room(0)));
    char* p = out_.Room(s.size() + 1 + kSlack);
    char* end = plain(p, s);
    if (end == nullptr) {
      // A block's lines are indented one level below the key or dash.
      const size_t indent = 2 * std::max<size_t>(levels_.size(), 1);
      const size_t lines = 1 + static_cast<size_t>(std::count(s.begin(), s.end(), '\n'));
      p = out_.Room(std::max(4 * s.size() + 2, s.size() + lines * indent + 3) + 1 + kSlack);
      end = block(p, s, indent);
      if (end == nullptr) end = quoted(p, s);
    }
    *end++ = '\n';
    out_.Keep(end);
  }
  void Literal(std::string_view t) override {
    char* p = scalarStart(room(t.size()));
    std::memcpy(p, t.data(), t.size());
    p += t.size();
    *p++ = '\n';
    out_.Keep(p);
  }
  std::string Take() override { return out_.Take(); }

 private:
  // What a value stands after.
  enum class After { kKey, kDash, kNothing };
  struct Level {
    bool array;
    bool any;     // a member written
    After after;  // what the collection stands after
  };

  // Room for a member's line and n bytes more.
  char* room(size_t n) { return out_.Room(2 * levels_.size() + n + 8 + kSlack); }
  // The start of the innermost collection's next member. A collection's
  // first member starts its first line: below its key, or after its dash.
  char* member(char* p) {
    Level& l = levels_.back();
    if (!l.any) {
      l.any = true;
      if (l.after == After::kKey) *p++ = '\n';
      if (l.after == After::kDash) afterDash_ = true;
    }
    if (afterDash_) {
      afterDash_ = false;
      return p;
    }
    return blanks(p, 2 * (levels_.size() - 1));
  }
  // Before a value: in an array, a member's dash. after: what the value
  // stands after.
  char* value(char* p, After& after) {
    if (levels_.empty()) {
      after = After::kNothing;
    } else if (!levels_.back().array) {
      after = After::kKey;
    } else {
      p = member(p);
      *p++ = '-';
      *p++ = ' ';
      after = After::kDash;
    }
    return p;
  }
  // Before a value written inline: after a key, a blank.
  char* scalarStart(char* p) {
    After after;
    p = value(p, after);
    if (after == After::kKey) *p++ = ' ';
    return p;
  }
  void open(bool array) {
    After after;
    out_.Keep(value(room(0), after));
    levels_.push_back({array, false, after});
  }
  // An empty collection is written inline.
  void close(std::string_view empty) {
    const Level l = levels_.back();
    levels_.pop_back();
    if (l.any) return;
    char* p = room(4);
    if (l.after == After::kKey) *p++ = ' ';
    std::memcpy(p, empty.data(), 2);
    p += 2;
    *p++ = '\n';
    out_.Keep(p);
  }

  // s as a plain text at p, when it reads back as the same text; else null.
  static char* plain(char* p, std::string_view s) {
    static constexpr std::array<bool, 256> kIndicator = [] {
      std::array<bool, 256> t{};
      for (unsigned char c : std::string_view("-?:,[]{}#&*!|>'\"%@` \t")) t[c] = true;
      return t;
    }();
    // Of the two document markers only "..." gets past the indicators.
    if (s.empty() || kIndicator[static_cast<unsigned char>(s.front())] || yamldoc::ReadsAsNonString(s) ||
        (s.front() == '.' && yamldoc::StartsWithDocumentMarker(s))) {
      return nullptr;
    }
    if (s.back() == ' ' || s.back() == ':' || s.back() == '\t') return nullptr;
    return copyRuns<plainPick>(s, p, [s](size_t i, char*& q) -> size_t {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x80) {
        const size_t size = copyBareRune(s, i, q);
        return size == 0 ? npos : i + size;
      }
      if (c == ':' && !(i + 1 < s.size() && s[i + 1] == ' ')) {
        *q++ = ':';
        return i + 1;
      }
      if (c == '#' && !(i > 0 && s[i - 1] == ' ')) {
        *q++ = '#';
        return i + 1;
      }
      return npos;  // ": ", " #", control characters and DEL
    });
  }

  // s with line breaks as a literal block at p, when its lines allow it;
  // else null.
  static char* block(char* p, std::string_view s, size_t indent) {
    if (s.front() == ' ' || s.front() == '\n' || s.find('\n') == npos) return nullptr;
    size_t trailing = 0;
    while (s[s.size() - 1 - trailing] == '\n') ++trailing;
    // The last line break is the block's own.
    const std::string_view body = trailing == 0 ? s : s.substr(0, s.size() - 1);
    if (body.back() == ' ') return nullptr;
    *p++ = '|';
    if (trailing != 1) *p++ = trailing == 0 ? '-' : '+';
    *p++ = '\n';
    p = blanks(p, indent);
    return copyRuns<blockPick>(body, p, [body, indent](size_t i, char*& q) -> size_t {
      const auto c = static_cast<unsigned char>(body[i]);
      if (c >= 0x80) {
        const size_t size = copyBareRune(body, i, q);
        return size == 0 ? npos : i + size;
      }
      if (c != '\n' || body[i - 1] == ' ') return npos;  // control characters, DEL, trailing blanks
      *q++ = '\n';
      if (i + 1 < body.size() && body[i + 1] != '\n') q = blanks(q, indent);
      return i + 1;
    });
  }

  // s double-quoted at p, in at most 4 * s.size() + 2 bytes.
  static char* quoted(char* p, std::string_view s) {
    *p++ = '"';
    p = copyRuns<quotedPick>(s, p, [s](size_t i, char*& q) -> size_t {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x80) {
        const text::DecodedRune r = text::DecodeRune(s.substr(i));
        if (broken(r)) {
          const char x[] = {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
          std::memcpy(q, x, sizeof x);
          q += sizeof x;
          return i + 1;
        }
        if (yamldoc::OnlyEscaped(r.rune)) {
          const char32_t u = r.rune;
          const char x[] = {'\\', 'u', kHex[(u >> 12) & 0xF], kHex[(u >> 8) & 0xF], kHex[(u >> 4) & 0xF],
                            kHex[u & 0xF]};
          std::memcpy(q, x, sizeof x);
          q += sizeof x;
          return i + r.size;
        }
        return i + copyRune(s, i, q);
      }
      *q++ = '\\';
      switch (c) {
        case '"': *q++ = '"'; break;
        case '\\': *q++ = '\\'; break;
        case '\n': *q++ = 'n'; break;
        case '\t': *q++ = 't'; break;
        case '\r': *q++ = 'r'; break;
        default: {
          // Other control characters and DEL.
          const char x[] = {'x', kHex[c >> 4], kHex[c & 0xF]};
          std::memcpy(q, x, sizeof x);
          q += sizeof x;
        }
      }
      return i + 1;
    });
    *p++ = '"';
    return p;
  }

  std::vector<Level> levels_;
  bool afterDash_ = false;  // the next member's line starts after a dash
  Output out_;
};

}  // namespace

void StructuredWriter::Int(int64_t n) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  Literal(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

void StructuredWriter::Field(std::string_view key, const std::vector<std::string>& values) {
  Key(key);
  BeginArray();
  for (const std::string& v : values) String(v);
  EndArray();
}

std::unique_ptr<StructuredWriter> NewStructuredWriter(std::string_view format) {
  if (format == "json") return std::make_unique<JSONWriter>();
  if (format == "yaml") return std::make_unique<YAMLWriter>();
  return nullptr;
}

void WriteValue(const ojson& v, StructuredWriter& w) {
  switch (v.type()) {
    case ojson::value_t::object:
      w.BeginObject();
      for (auto it = v.begin(); it != v.end(); ++it) {
        w.Key(it.key());
        WriteValue(it.value(), w);
      }
      w.EndObject();
      return;
    case ojson::value_t::array:
      w.BeginArray();
      for (const ojson& item : v) WriteValue(item, w);
      w.EndArray();
      return;
    case ojson::value_t::string:
      w.String(v.get_ref<const std::string&>());
      return;
    case ojson::value_t::boolean:
      w.Bool(v.get<bool>());
      return;
    case ojson::value_t::number_integer:
      w.Int(v.get<int64_t>());
      return;
    case ojson::value_t::null:
    case ojson::value_t::number_unsigned:
    case ojson::value_t::number_float:
      w.Literal(v.dump());
      return;
    default:
      // Binary values, which no read document holds, as nothing.
      w.Literal("");
      return;
  }
}

Error UnsupportedStructuredFormat(std::string_view format) {
  return errors::New("the structured help does not support the " + std::string(format) + " format");
}

std::string ToYAML(const ojson& value) {
  YAMLWriter w;
  WriteValue(value, w);
  return w.Take();
}

Result<std::string> EncodeStructured(const std::string& format, const ojson& value) {
  if (format == "json") return value.dump(2, ' ', false, ojson::error_handler_t::replace) + "\n";
  if (format == "yaml") return ToYAML(value);
  return UnsupportedStructuredFormat(format);
}

}  // namespace tarvix::usage
