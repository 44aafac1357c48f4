#include "cli/usage/json_sample.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

#include "base/text/quote.h"
#include "base/text/strings.h"
#include "cli/usage/entry_json.h"

namespace tarvix::usage {

namespace {

using json = nlohmann::json;

std::string spaces(size_t n) { return std::string(n, ' '); }

// The sample value of a scalar type.
std::string sample(const std::string& type) {
  static const std::set<std::string> integers = {"int32",   "int64",   "uint32",   "uint64",  "sint32",
                                                 "sint64",  "fixed32", "fixed64",  "sfixed32", "sfixed64"};
  if (type == "bool") return "false";
  if (integers.count(type)) return "0";
  if (type == "string" || type == "bytes") return "\"\"";
  if (type == "float" || type == "double") return "0.0";
  if (type == "duration") return "\"2h30m10s\"";
  if (type == "timestamp") return "\"1970-01-31T02:30:59Z\"";
  return "<unknown>";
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

class SamplePrinter {
 public:
  explicit SamplePrinter(const MarshalOptions& o) : o_(o), step_(static_cast<size_t>(std::max(o.Ident, 0)), ' ') {}

  std::string Print(const Entry& e, const std::string& indent, bool comma, const std::string& padding) {
    std::string s;
    if (e.Type == "structure") {
      std::string col = spaces(maxCommentIdent(e, indent));
      s = head(e, indent, comma) + comments(e, indent, col) + "\n";
      // With sample values, a one-of group shows its first member only.
      std::vector<const Entry*> shown;
      std::set<std::string> excluded;
      for (const auto& [key, child] : e.Children) {
        if (o_.UseRealValues && excluded.count(key)) continue;
        shown.push_back(&child);
        excluded.insert(child.Oneofs.begin(), child.Oneofs.end());
      }
      for (size_t i = 0; i < shown.size(); ++i) s += Print(*shown[i], indent + step_, i + 1 < shown.size(), col);
      s += close(e, indent, "}", comma);
    } else if (e.Type == "map") {
      std::string col = spaces(std::max(padding.size(), maxCommentIdent(e, indent)));
      s = head(e, indent, comma) + comments(e, indent, col) + "\n";
      auto key = e.Children.find("key");
      auto value = e.Children.find("value");
      Entry keyEntry = key != e.Children.end() ? key->second : Entry();
      Entry valueEntry = value != e.Children.end() ? value->second : Entry();
      valueEntry.Name.clear();
      std::string valueText = Print(valueEntry, indent + step_, false, col);
      valueText.erase(0, valueText.find_first_not_of(' ') == std::string::npos ? valueText.size()
                                                                                  : valueText.find_first_not_of(' '));
      s += indent + step_ + (o_.UseRealValues ? sample(keyEntry.Type) : keyEntry.Type) + ": " + valueText;
      s += close(e, indent, "}", comma);
    } else if (e.Type == "enum" && !o_.UseRealValues) {
      std::string col = spaces(maxCommentIdent(e, indent));
      s = head(e, indent, comma) + comments(e, indent, col) + "\n";
      for (size_t i = 0; i < e.EnumValues.size(); ++i) {
        s += Print(e.EnumValues[i], indent + step_, i + 1 < e.EnumValues.size(), col);
      }
      s += indent + ")" + (comma ? "," : "") + "\n";
    } else if (e.Type == "enum") {
      s = head(e, indent, comma) + (comma ? "," : "") + comments(e, indent, padding) + "\n";
    } else {
      std::string col = spaces(std::max(padding.size(), maxCommentIdent(e, indent)));
      s = head(e, indent, comma) + comments(e, indent, col) + "\n";
    }
    if (o_.OneLine) s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n'; }), s.end());
    return s;
  }

 private:
  std::string close(const Entry& e, const std::string& indent, const char* brace, bool comma) {
    return indent + brace + (e.IsList ? "]" : "") + (comma ? "," : "") + "\n";
  }

  // The first line of an entry, up to where its comments start.
  std::string head(const Entry& e, const std::string& indent, bool comma) const {
    if (e.Type == "enum_value") return indent + e.Name + (comma ? "," : " ");
    std::string s = indent;
    if (!e.Name.empty()) s += text::Quote(e.Name) + ": ";
    if (e.Type == "map" || e.Type == "structure") return s + (e.IsList ? "[" : "") + "{";
    if (e.Type == "enum") {
      if (!o_.UseRealValues) return s + "enum(";
      std::vector<std::string> names;
      for (const Entry& v : e.EnumValues) names.push_back(text::ToLower(v.Name));
      return s + text::Join(names, "|");
    }
    std::string value = (o_.UseRealValues || e.Type == "duration" || e.Type == "timestamp") ? sample(e.Type) : e.Type;
    if (e.IsList) value = "[" + value + "]";
    return s + value + (comma ? "," : " ");
  }

  // The comment column of an entry and of its direct children.
  size_t maxCommentIdent(const Entry& e, const std::string& indent) const {
    size_t m = head(e, indent, true).size();
    for (const auto& [key, child] : e.Children) m = std::max(m, head(child, indent + step_, true).size());
    for (const Entry& v : e.EnumValues) m = std::max(m, head(v, indent + step_, true).size());
    return m;
  }

  std::string comments(const Entry& e, const std::string& indent, const std::string& padding) const {
    std::vector<std::string> lines;
    if (o_.WithTags && !e.Tags.empty()) lines.push_back(text::Join(e.Tags, " "));
    if (o_.WithComments && !e.Oneofs.empty()) lines.push_back("Cannot be set together with: " + text::Join(e.Oneofs, ", "));
    if (o_.WithComments) lines.insert(lines.end(), e.Comments.begin(), e.Comments.end());
    size_t headLen = head(e, indent, true).size();
    std::string s = padding.size() > headLen ? spaces(padding.size() - headLen) : std::string();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) s += "\n" + padding;
      s += " // " + lines[i];
    }
    return s;
  }

  const MarshalOptions& o_;
  std::string step_;
};

}  // namespace

Result<Entry> UnmarshalEntry(const std::string& text) {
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

nlohmann::ordered_json EntryJSON(const Entry& e) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  if (!e.Name.empty()) out["name"] = e.Name;
  if (e.IsList) out["is_list"] = true;
  if (!e.Type.empty()) out["type"] = e.Type;
  if (!e.Tags.empty()) out["tags"] = e.Tags;
  if (!e.Comments.empty()) out["comments"] = e.Comments;
  if (!e.Oneofs.empty()) out["oneofs"] = e.Oneofs;
  if (!e.Children.empty()) {
    nlohmann::ordered_json children = nlohmann::ordered_json::object();
    for (const auto& [key, child] : e.Children) children[key] = EntryJSON(child);
    out["children"] = std::move(children);
  }
  if (!e.EnumValues.empty()) {
    nlohmann::ordered_json values = nlohmann::ordered_json::array();
    for (const Entry& v : e.EnumValues) values.push_back(EntryJSON(v));
    out["enum_values"] = std::move(values);
  }
  return out;
}

std::string MarshalOptions::Marshal(const Entry& entry) const {
  MarshalOptions used = *this;
  if (OneLine) used = MarshalOptions{false, false, UseRealValues, 0, true};
  std::string s = SamplePrinter(used).Print(entry, "", false, "");
  if (!s.empty() && s.back() == '\n') s.pop_back();
  if (!s.empty() && s.back() == ',') s.pop_back();
  return s;
}

std::string PrintJSON(const MarshalOptions& opts, const std::string& text) {
  auto entry = UnmarshalEntry(text);
  if (!entry.ok()) return entry.error().Message();
  return opts.Marshal(*entry);
}

}  // namespace tarvix::usage
