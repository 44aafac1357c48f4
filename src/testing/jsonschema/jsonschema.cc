#include "testing/jsonschema/jsonschema.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string_view>

namespace tarvix::jsonschema {
namespace {

using nlohmann::json;

// RFC 6901: "~" and "/" are escaped in a pointer's tokens.
std::string Token(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

std::string At(const std::string& pointer, const std::string& key) { return pointer + "/" + Token(key); }
std::string At(const std::string& pointer, size_t index) { return pointer + "/" + std::to_string(index); }

// The target of a local reference ("#/$defs/name"); null when it does not
// resolve.
const json* Resolve(const json& root, const std::string& ref) {
  if (ref.empty() || ref[0] != '#') return nullptr;
  try {
    const json::json_pointer pointer(ref.substr(1));
    return root.contains(pointer) ? &root.at(pointer) : nullptr;
  } catch (const json::exception&) {
    return nullptr;
  }
}

// Numbers compare by value whatever their JSON kind; long double holds every
// 64-bit integer exactly.
long double Number(const json& v) {
  if (v.is_number_unsigned()) return static_cast<long double>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return static_cast<long double>(v.get<std::int64_t>());
  return static_cast<long double>(v.get<double>());
}

bool IsInteger(const json& v) {
  if (v.is_number_integer()) return true;
  return v.is_number_float() && std::isfinite(v.get<double>()) && std::floor(v.get<double>()) == v.get<double>();
}

bool HasType(const json& v, std::string_view type) {
  if (type == "null") return v.is_null();
  if (type == "boolean") return v.is_boolean();
  if (type == "object") return v.is_object();
  if (type == "array") return v.is_array();
  if (type == "string") return v.is_string();
  if (type == "number") return v.is_number();
  if (type == "integer") return v.is_number() && IsInteger(v);
  return false;
}

// Lengths count characters (code points), not bytes.
size_t Characters(const std::string& s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

const std::set<std::string, std::less<>> kTypes = {"null", "boolean", "object", "array", "string", "number",
                                                   "integer"};

// Patterns compile once; a pattern that does not compile is null.
const std::regex* Pattern(const std::string& source) {
  static std::mutex mu;
  static auto* cache = new std::map<std::string, std::unique_ptr<std::regex>, std::less<>>();
  std::lock_guard lock(mu);
  auto it = cache->find(source);
  if (it == cache->end()) {
    std::unique_ptr<std::regex> re;
    try {
      re = std::make_unique<std::regex>(source, std::regex::ECMAScript);
    } catch (const std::regex_error&) {
    }
    it = cache->emplace(source, std::move(re)).first;
  }
  return it->second.get();
}

// ---- the schema's own check ----

enum class Kind {
  kSchema,       // a schema
  kSchemaMap,    // an object of schemas
  kSchemaList,   // a non-empty array of schemas
  kString,
  kAny,
  kArray,
  kBool,
  kNumber,
  kPositive,     // a number above zero
  kCount,        // a non-negative integer
  kStringSet,    // an array of distinct strings
  kType,
  kPattern,
  kRef,
  kStringSetMap,  // an object of string sets
};

const std::map<std::string, Kind, std::less<>>& Keywords() {
  static const std::map<std::string, Kind, std::less<>> keywords = {
      {"$schema", Kind::kString},      {"$id", Kind::kString},
      {"$comment", Kind::kString},     {"$ref", Kind::kRef},
      {"$defs", Kind::kSchemaMap},     {"title", Kind::kString},
      {"description", Kind::kString},  {"default", Kind::kAny},
      {"examples", Kind::kArray},      {"readOnly", Kind::kBool},
      {"writeOnly", Kind::kBool},      {"deprecated", Kind::kBool},
      {"format", Kind::kString},       {"contentEncoding", Kind::kString},
      {"contentMediaType", Kind::kString},
      {"type", Kind::kType},           {"enum", Kind::kArray},
      {"const", Kind::kAny},           {"minimum", Kind::kNumber},
      {"maximum", Kind::kNumber},      {"exclusiveMinimum", Kind::kNumber},
      {"exclusiveMaximum", Kind::kNumber},
      {"multipleOf", Kind::kPositive}, {"minLength", Kind::kCount},
      {"maxLength", Kind::kCount},     {"pattern", Kind::kPattern},
      {"items", Kind::kSchema},        {"prefixItems", Kind::kSchemaList},
      {"minItems", Kind::kCount},      {"maxItems", Kind::kCount},
      {"uniqueItems", Kind::kBool},    {"properties", Kind::kSchemaMap},
      {"patternProperties", Kind::kSchemaMap},
      {"additionalProperties", Kind::kSchema},
      {"propertyNames", Kind::kSchema},
      {"required", Kind::kStringSet},  {"dependentRequired", Kind::kStringSetMap},
      {"minProperties", Kind::kCount}, {"maxProperties", Kind::kCount},
      {"allOf", Kind::kSchemaList},    {"anyOf", Kind::kSchemaList},
      {"oneOf", Kind::kSchemaList},    {"not", Kind::kSchema},
      {"if", Kind::kSchema},           {"then", Kind::kSchema},
      {"else", Kind::kSchema},
  };
  return keywords;
}

bool IsStringSet(const json& v) {
  if (!v.is_array()) return false;
  std::set<std::string> seen;
  for (const auto& item : v) {
    if (!item.is_string() || !seen.insert(item.get<std::string>()).second) return false;
  }
  return true;
}

class SchemaChecker {
 public:
  explicit SchemaChecker(const json& root) : root_(root) {}

  void Schema(const json& s, const std::string& where) {
    if (s.is_boolean()) return;
    if (!s.is_object()) {
      problem(where, "a schema is an object or a boolean");
      return;
    }
    for (const auto& [key, value] : s.items()) {
      const std::string at = At(where, key);
      if (key.starts_with("x-")) continue;
      auto kind = Keywords().find(key);
      if (kind == Keywords().end()) {
        problem(at, "unknown keyword");
        continue;
      }
      Keyword(kind->second, value, at);
    }
  }

  std::vector<std::string> problems;

 private:
  void problem(const std::string& where, const std::string& what) {
    problems.push_back((where.empty() ? std::string("/") : where) + ": " + what);
  }

  void Keyword(Kind kind, const json& v, const std::string& at) {
    switch (kind) {
      case Kind::kSchema:
        Schema(v, at);
        return;
      case Kind::kSchemaMap:
        if (!v.is_object()) return problem(at, "an object of schemas");
        for (const auto& [name, sub] : v.items()) Schema(sub, At(at, name));
        return;
      case Kind::kSchemaList:
        if (!v.is_array() || v.empty()) return problem(at, "a non-empty array of schemas");
        for (size_t i = 0; i < v.size(); ++i) Schema(v[i], At(at, i));
        return;
      case Kind::kString:
        if (!v.is_string()) problem(at, "a string");
        return;
      case Kind::kAny:
        return;
      case Kind::kArray:
        if (!v.is_array()) problem(at, "an array");
        return;
      case Kind::kBool:
        if (!v.is_boolean()) problem(at, "a boolean");
        return;
      case Kind::kNumber:
        if (!v.is_number()) problem(at, "a number");
        return;
      case Kind::kPositive:
        if (!v.is_number() || Number(v) <= 0) problem(at, "a number above zero");
        return;
      case Kind::kCount:
        if (!v.is_number() || !IsInteger(v) || Number(v) < 0) problem(at, "a non-negative integer");
        return;
      case Kind::kStringSet:
        if (!IsStringSet(v)) problem(at, "an array of distinct strings");
        return;
      case Kind::kStringSetMap:
        if (!v.is_object()) return problem(at, "an object of string arrays");
        for (const auto& [name, set] : v.items()) {
          if (!IsStringSet(set)) problem(At(at, name), "an array of distinct strings");
        }
        return;
      case Kind::kType:
        if (v.is_string()) {
          if (!kTypes.count(v.get<std::string>())) problem(at, "unknown type " + v.dump());
        } else if (IsStringSet(v) && !v.empty()) {
          for (const auto& t : v) {
            if (!kTypes.count(t.get<std::string>())) problem(at, "unknown type " + t.dump());
          }
        } else {
          problem(at, "a type name or a non-empty array of distinct type names");
        }
        return;
      case Kind::kPattern:
        if (!v.is_string()) return problem(at, "a string");
        if (Pattern(v.get<std::string>()) == nullptr) problem(at, "a pattern that does not compile: " + v.dump());
        return;
      case Kind::kRef:
        if (!v.is_string()) return problem(at, "a string");
        if (Resolve(root_, v.get<std::string>()) == nullptr) problem(at, "does not resolve: " + v.dump());
        return;
    }
  }

  const json& root_;
};

// ---- validation ----

class Validator {
 public:
  explicit Validator(const json& root) : root_(root) {}

  // Whether v satisfies s; each failure goes to out when it is given.
  bool Check(const json& s, const json& v, const std::string& where, std::vector<std::string>* out) const {
    if (s.is_boolean()) {
      if (s.get<bool>()) return true;
      return fail(out, where, "no value is allowed here");
    }
    bool ok = true;
    if (auto ref = s.find("$ref"); ref != s.end()) {
      const json* target = Resolve(root_, ref->get<std::string>());
      ok = target != nullptr ? Check(*target, v, where, out) && ok : fail(out, where, "unresolved " + ref->dump());
    }
    ok = Generic(s, v, where, out) && ok;
    ok = Combined(s, v, where, out) && ok;
    if (v.is_number()) ok = Numeric(s, v, where, out) && ok;
    if (v.is_string()) ok = Text(s, v.get<std::string>(), where, out) && ok;
    if (v.is_array()) ok = List(s, v, where, out) && ok;
    if (v.is_object()) ok = Object(s, v, where, out) && ok;
    return ok;
  }

  bool Valid(const json& s, const json& v) const { return Check(s, v, "", nullptr); }

 private:
  static bool fail(std::vector<std::string>* out, const std::string& where, const std::string& why) {
    if (out != nullptr) out->push_back((where.empty() ? std::string("/") : where) + ": " + why);
    return false;
  }

  bool Generic(const json& s, const json& v, const std::string& where, std::vector<std::string>* out) const {
    bool ok = true;
    if (auto type = s.find("type"); type != s.end()) {
      bool any = false;
      if (type->is_string()) {
        any = HasType(v, type->get<std::string>());
      } else {
        for (const auto& t : *type) any = any || HasType(v, t.get<std::string>());
      }
      if (!any) ok = fail(out, where, v.dump() + " is not of type " + type->dump());
    }
    if (auto values = s.find("enum"); values != s.end()) {
      if (std::find(values->begin(), values->end(), v) == values->end()) {
        ok = fail(out, where, v.dump() + " is not one of " + values->dump());
      }
    }
    if (auto c = s.find("const"); c != s.end() && *c != v) ok = fail(out, where, v.dump() + " is not " + c->dump());
    return ok;
  }

  bool Combined(const json& s, const json& v, const std::string& where, std::vector<std::string>* out) const {
    bool ok = true;
    if (auto all = s.find("allOf"); all != s.end()) {
      for (const auto& sub : *all) ok = Check(sub, v, where, out) && ok;
    }
    if (auto any = s.find("anyOf"); any != s.end()) {
      const bool matched = std::any_of(any->begin(), any->end(), [&](const json& sub) { return Valid(sub, v); });
      if (!matched) ok = fail(out, where, "matches none of anyOf");
    }
    if (auto one = s.find("oneOf"); one != s.end()) {
      const auto matched = std::count_if(one->begin(), one->end(), [&](const json& sub) { return Valid(sub, v); });
      if (matched != 1) ok = fail(out, where, "matches " + std::to_string(matched) + " of oneOf, not exactly one");
    }
    if (auto no = s.find("not"); no != s.end() && Valid(*no, v)) ok = fail(out, where, "matches what not refuses");
    if (auto cond = s.find("if"); cond != s.end()) {
      const char* branch = Valid(*cond, v) ? "then" : "else";
      if (auto then = s.find(branch); then != s.end()) ok = Check(*then, v, where, out) && ok;
    }
    return ok;
  }

  static bool Numeric(const json& s, const json& v, const std::string& where, std::vector<std::string>* out) {
    bool ok = true;
    const long double n = Number(v);
    auto bound = [&](const char* key, auto holds, const char* relation) {
      auto it = s.find(key);
      if (it != s.end() && !holds(n, Number(*it))) {
        ok = fail(out, where, v.dump() + " is not " + relation + " " + it->dump());
      }
    };
    bound("minimum", std::greater_equal<long double>(), ">=");
    bound("maximum", std::less_equal<long double>(), "<=");
    bound("exclusiveMinimum", std::greater<long double>(), ">");
    bound("exclusiveMaximum", std::less<long double>(), "<");
    if (auto m = s.find("multipleOf"); m != s.end()) {
      const long double q = n / Number(*m);
      if (std::floor(q) != q) ok = fail(out, where, v.dump() + " is not a multiple of " + m->dump());
    }
    return ok;
  }

  static bool Text(const json& s, const std::string& v, const std::string& where, std::vector<std::string>* out) {
    bool ok = true;
    const size_t length = Characters(v);
    if (auto m = s.find("minLength"); m != s.end() && length < m->get<size_t>()) {
      ok = fail(out, where, "shorter than " + m->dump());
    }
    if (auto m = s.find("maxLength"); m != s.end() && length > m->get<size_t>()) {
      ok = fail(out, where, "longer than " + m->dump());
    }
    if (auto p = s.find("pattern"); p != s.end()) {
      const std::regex* re = Pattern(p->get<std::string>());
      if (re == nullptr || !std::regex_search(v, *re)) ok = fail(out, where, json(v).dump() + " does not match " + p->dump());
    }
    return ok;
  }

  bool List(const json& s, const json& v, const std::string& where, std::vector<std::string>* out) const {
    bool ok = true;
    size_t first = 0;
    if (auto prefix = s.find("prefixItems"); prefix != s.end()) {
      for (; first < prefix->size() && first < v.size(); ++first) {
        ok = Check((*prefix)[first], v[first], At(where, first), out) && ok;
      }
    }
    if (auto items = s.find("items"); items != s.end()) {
      for (size_t i = first; i < v.size(); ++i) ok = Check(*items, v[i], At(where, i), out) && ok;
    }
    if (auto m = s.find("minItems"); m != s.end() && v.size() < m->get<size_t>()) {
      ok = fail(out, where, "fewer items than " + m->dump());
    }
    if (auto m = s.find("maxItems"); m != s.end() && v.size() > m->get<size_t>()) {
      ok = fail(out, where, "more items than " + m->dump());
    }
    if (auto u = s.find("uniqueItems"); u != s.end() && u->get<bool>()) {
      for (size_t i = 0; i < v.size(); ++i) {
        for (size_t j = i + 1; j < v.size(); ++j) {
          if (v[i] == v[j]) ok = fail(out, where, "items " + std::to_string(i) + " and " + std::to_string(j) + " are equal");
        }
      }
    }
    return ok;
  }

  bool Object(const json& s, const json& v, const std::string& where, std::vector<std::string>* out) const {
    bool ok = true;
    const auto props = s.find("properties");
    const auto patterns = s.find("patternProperties");
    const auto additional = s.find("additionalProperties");
    const auto names = s.find("propertyNames");
    for (const auto& [key, member] : v.items()) {
      const std::string at = At(where, key);
      bool covered = false;
      if (props != s.end() && props->contains(key)) {
        covered = true;
        ok = Check((*props)[key], member, at, out) && ok;
      }
      if (patterns != s.end()) {
        for (const auto& [pattern, sub] : patterns->items()) {
          const std::regex* re = Pattern(pattern);
          if (re == nullptr || !std::regex_search(key, *re)) continue;
          covered = true;
          ok = Check(sub, member, at, out) && ok;
        }
      }
      if (!covered && additional != s.end()) {
        if (additional->is_boolean() && !additional->get<bool>()) {
          ok = fail(out, at, "unknown member");
        } else {
          ok = Check(*additional, member, at, out) && ok;
        }
      }
      if (names != s.end()) ok = Check(*names, json(key), at, out) && ok;
    }
    if (auto required = s.find("required"); required != s.end()) {
      for (const auto& name : *required) {
        if (!v.contains(name.get<std::string>())) ok = fail(out, where, "lacks required member " + name.dump());
      }
    }
    if (auto deps = s.find("dependentRequired"); deps != s.end()) {
      for (const auto& [name, needed] : deps->items()) {
        if (!v.contains(name)) continue;
        for (const auto& n : needed) {
          if (!v.contains(n.get<std::string>())) ok = fail(out, where, name + " needs " + n.dump());
        }
      }
    }
    if (auto m = s.find("minProperties"); m != s.end() && v.size() < m->get<size_t>()) {
      ok = fail(out, where, "fewer members than " + m->dump());
    }
    if (auto m = s.find("maxProperties"); m != s.end() && v.size() > m->get<size_t>()) {
      ok = fail(out, where, "more members than " + m->dump());
    }
    return ok;
  }

  const json& root_;
};

// ---- samples ----

class Sampler {
 public:
  explicit Sampler(const json& root) : root_(root), validator_(root) {}

  json Of(const json& schema) const {
    const json& s = resolved(schema);
    if (s.is_boolean() || s.empty()) return "any";
    if (auto values = s.find("enum"); values != s.end() && !values->empty()) return values->front();
    if (auto c = s.find("const"); c != s.end()) return *c;
    if (auto d = s.find("default"); d != s.end() && validator_.Valid(s, *d)) return *d;
    if (!s.contains("type")) {
      for (const char* key : {"anyOf", "oneOf"}) {
        auto branches = s.find(key);
        if (branches == s.end()) continue;
        for (const auto& branch : *branches) {
          json value = Of(branch);
          if (validator_.Valid(s, value)) return value;
        }
      }
    }
    const json type = s.value("type", json());
    const std::string kind = type.is_array() ? type.front().get<std::string>() : type.is_string() ? type.get<std::string>() : "";
    if (kind == "object") return object(s);
    if (kind == "array") {
      json out = json::array();
      const json items = s.value("items", json::object());
      for (size_t i = 0; i < s.value("minItems", size_t{0}); ++i) out.push_back(Of(items));
      return out;
    }
    if (kind == "string") return text(s);
    if (kind == "integer" || kind == "number") return number(s);
    if (kind == "boolean") return false;
    return nullptr;
  }

 private:
  const json& resolved(const json& schema) const {
    const json* s = &schema;
    for (int hops = 0; s->is_object() && s->contains("$ref") && hops < 64; ++hops) {
      const json* target = Resolve(root_, (*s)["$ref"].get<std::string>());
      if (target == nullptr) break;
      s = target;
    }
    return *s;
  }

  json text(const json& s) const {
    std::vector<std::string> candidates = {"a", "abc", "aa", "a-1", "", "0", "1", "1s", "1970-01-31T02:30:59Z"};
    candidates.push_back(std::string(s.value("minLength", size_t{0}), 'a'));
    for (const auto& c : candidates) {
      if (validator_.Valid(s, json(c))) return c;
    }
    return "";
  }

  static json number(const json& s) {
    long double low = 0;
    if (auto m = s.find("minimum"); m != s.end()) {
      low = Number(*m);
    } else if (auto e = s.find("exclusiveMinimum"); e != s.end()) {
      low = Number(*e) + 1;
    }
    long double high = low + 1;
    if (auto m = s.find("maximum"); m != s.end()) {
      high = Number(*m);
    } else if (auto e = s.find("exclusiveMaximum"); e != s.end()) {
      high = Number(*e) - 1;
    }
    const long double value = std::min(std::max<long double>(0, low), high);
    if (std::floor(value) == value && std::fabs(value) < 9.0e18L) return static_cast<std::int64_t>(value);
    return static_cast<double>(value);
  }

  json object(const json& s) const {
    const json props = s.value("properties", json::object());
    auto member = [&](const std::string& name) { return Of(props.contains(name) ? props[name] : json::object()); };
    json value = json::object();
    for (const auto& name : s.value("required", json::array())) value[name.get<std::string>()] = member(name);
    // A group that asks for one member of several gets the first that fits.
    for (const auto& clause : s.value("allOf", json::array())) {
      if (validator_.Valid(clause, value)) continue;
      json options = clause.value("anyOf", json::array());
      for (const auto& o : clause.value("oneOf", json::array())) options.push_back(o);
      for (const auto& option : options) {
        json trial = value;
        for (const auto& name : option.value("required", json::array())) {
          if (!trial.contains(name.get<std::string>())) trial[name.get<std::string>()] = member(name);
        }
        if (validator_.Valid(clause, trial)) {
          value = std::move(trial);
          break;
        }
      }
    }
    return value;
  }

  const json& root_;
  Validator validator_;
};

}  // namespace

std::vector<std::string> CheckSchema(const json& schema) {
  SchemaChecker checker(schema);
  checker.Schema(schema, "");
  return checker.problems;
}

std::vector<std::string> Validate(const json& schema, const json& instance) {
  std::vector<std::string> out;
  Validator(schema).Check(schema, instance, "", &out);
  return out;
}

json Sample(const json& schema) { return Sampler(schema).Of(schema); }

}  // namespace tarvix::jsonschema
