/*
 * Turns an Entry tree into JSON text by appending to one growing string. EntryText makes a writer
 * for the call, lets Write walk the tree by recursion and moves the text out at the end. The level
 * passed down counts indentation steps: an entry's members stand one step below it, and a nested
 * entry two. Text taken from the entries goes through one escaping routine, which keeps the output
 * valid JSON even when the input is broken UTF-8.
 */
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/text/utf8.h"
#include "cli/usage/entry_json.h"

namespace tarvix::usage {

namespace {

// The text is written directly: a request's whole structure is large.
class EntryWriter {
 public:
  explicit EntryWriter(int indent) : indent_(indent) {}

  // label decides whether this entry's name, tags and comments appear. Nested entries are written
  // with true, so false affects the root alone.
  void Write(const Entry& e, bool label, int level) {
    out_ += '{';
    bool first = true;
    // The comma goes before a member, since it is not yet known which optional ones follow. k is
    // written unescaped, so it must be a plain literal.
    auto key = [&](std::string_view k) {
      if (!first) out_ += ',';
      first = false;
      newLine(level + 1);
      out_ += '"';
      out_ += k;
      out_ += indent_ < 0 ? "\":" : "\": ";
    };
    if (label && !e.Name.empty()) {
      key("name");
      string(e.Name);
    }
    if (e.IsList) {
      key("is_list");
      out_ += "true";
    }
    key("type");
    string(e.Type);
    if (label && !e.Tags.empty()) {
      key("tags");
      strings(e.Tags, level + 1);
    }
    if (label && !e.Comments.empty()) {
      key("comments");
      strings(e.Comments, level + 1);
    }
    if (!e.Oneofs.empty()) {
      key("oneofs");
      strings(e.Oneofs, level + 1);
    }
    // A map without children still gets an empty object, and an enum without values an empty list
    // below; other types leave the member out.
    if (!e.Children.empty() || e.Type == "map") {
      key("children");
      if (e.Children.empty()) {
        out_ += "{}";
      } else {
        out_ += '{';
        bool firstChild = true;
        for (const auto& [name, child] : e.Children) {
          if (!firstChild) out_ += ',';
          firstChild = false;
          newLine(level + 2);
          string(name);
          out_ += indent_ < 0 ? ":" : ": ";
          Write(child, true, level + 2);
        }
        newLine(level + 1);
        out_ += '}';
      }
    }
    if (!e.EnumValues.empty() || e.Type == "enum") {
      key("enum_values");
      if (e.EnumValues.empty()) {
        out_ += "[]";
      } else {
        out_ += '[';
        for (size_t i = 0; i < e.EnumValues.size(); ++i) {
          if (i > 0) out_ += ',';
          newLine(level + 2);
          Write(e.EnumValues[i], true, level + 2);
        }
        newLine(level + 1);
        out_ += ']';
      }
    }
    newLine(level);
    out_ += '}';
  }

  std::string Take() { return std::move(out_); }

 private:
  // A negative indent keeps the text on one line, while 0 still breaks lines. With indent 2, level
  // 3 gives six blanks.
  void newLine(int level) {
    if (indent_ < 0) return;
    out_ += '\n';
    out_.append(static_cast<size_t>(level * indent_), ' ');
  }

  void strings(const std::vector<std::string>& list, int level) {
    out_ += '[';
    for (size_t i = 0; i < list.size(); ++i) {
      if (i > 0) out_ += ',';
      newLine(level + 1);
      string(list[i]);
    }
    newLine(level);
    out_ += ']';
  }

  void string(std::string_view s) {
    if (!text::ValidUTF8(s)) {
      // The library's replacement of broken sequences, then the same
      // escapes as any text.
      using ojson = nlohmann::ordered_json;
      // Without replace, dump throws on broken UTF-8. The parsed result is valid, so the call
      // below recurses just once.
      std::string dumped = ojson(std::string(s)).dump(-1, ' ', false, ojson::error_handler_t::replace);
      string(ojson::parse(dumped).get_ref<const std::string&>());
      return;
    }
    out_ += '"';
    // Start of the bytes not yet copied. For a&b, the a is appended at i = 1, then the escape, and
    // b after the loop.
    size_t plain = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (!kEscaped[c]) continue;
      out_.append(s.data() + plain, i - plain);
      plain = i + 1;
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        case '<': out_ += "\\u003c"; break;
        case '>': out_ += "\\u003e"; break;
        case '&': out_ += "\\u0026"; break;
        default: {
          char buf[8];
          // Six characters and the closing zero fit the eight bytes.
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out_ += buf;
        }
      }
    }
    out_.append(s.data() + plain, s.size() - plain);
    out_ += '"';
  }

  // The bytes written escaped: control characters, quote, backslash and
  // the markup characters.
  static constexpr std::array<bool, 256> kEscaped = [] {
    // Bytes from 0x80 up must stay false: escaping them one by one would tear multi-byte
    // characters apart.
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[static_cast<size_t>(c)] = true;
    for (unsigned char c : {'"', '\\', '<', '>', '&'}) t[c] = true;
    return t;
  }();

  int indent_;
  std::string out_;
};

}  // namespace

std::string EntryText(const Entry& entry, int indent, bool label) {
  EntryWriter w(indent);
  w.Write(entry, label, 0);
  return w.Take();
}

}  // namespace tarvix::usage
