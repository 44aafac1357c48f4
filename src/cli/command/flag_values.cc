// The built-in flag value kinds. Each writes through to storage the caller
// owns, so a command's options struct holds the parsed values directly.
#include <fmt/format.h>

#include <algorithm>

#include "base/text/duration.h"
#include "base/text/integer.h"
#include "cli/command/flags.h"

namespace tarvix::command {
namespace {

// The integer syntax that every integer flag shares, generated ones too.
template <class T>
Result<T> parseInteger(std::string_view text) {
  T v{};
  // The parameter does not hide the namespace of the same name: in front of :: the compiler looks
  // only for namespaces, types and templates.
  const text::IntegerFault fault = text::ParseInteger(text, &v);
  if (fault == text::IntegerFault::kNone) return v;
  return NewValueError("parsing ", text, true, ": " + std::string(text::IntegerFaultText(fault)));
}

// Accepts exactly the listed spellings; other mixtures of case, such as "tRUE", and words such as
// "yes" are errors.
Result<bool> parseBool(std::string_view text) {
  for (const char* t : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == t) return true;
  }
  for (const char* f : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == f) return false;
  }
  return errors::New(std::string(kBoolFlagTakes));
}

// One comma-separated record; fields may be double-quoted with "" for a quote.
Result<std::vector<std::string>> readCSV(std::string_view s) {
  std::vector<std::string> fields;
  // Empty text means no fields at all, not one empty field.
  if (s.empty()) return fields;
  size_t i = 0;
  // Each pass starts with i at the beginning of a field and reads that field up to its comma or
  // the end of the text.
  while (true) {
    std::string field;
    if (i < s.size() && s[i] == '"') {
      i++;
      while (true) {
        if (i >= s.size()) return errors::New("extraneous or missing \" in quoted-field");
        if (s[i] == '"') {
          // A doubled quote stands for one quote inside the field; a single one closes it.
          if (i + 1 < s.size() && s[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          i++;
          break;
        }
        field += s[i++];
      }
      // After the closing quote only a comma or the end may follow, so "a"b is refused.
      if (i < s.size() && s[i] != ',') return errors::New("extraneous or missing \" in quoted-field");
    } else {
      while (i < s.size() && s[i] != ',') {
        if (s[i] == '"') return errors::New("bare \" in non-quoted-field");
        field += s[i++];
      }
    }
    fields.push_back(std::move(field));
    if (i >= s.size()) break;
    i++;  // the comma
    // A comma at the very end opens one more, empty field: "a," gives "a" and "".
    if (i == s.size()) {
      fields.emplace_back();
      break;
    }
  }
  return fields;
}

// Tells writeCSV which fields to quote. Commas and quotes need it for readCSV to return the same
// field. A leading blank is quoted as well, although readCSV keeps blanks either way.
bool needsQuotes(std::string_view f) {
  if (f.empty()) return false;
  if (f == "\\.") return true;
  if (f.find_first_of(",\"\r\n") != std::string_view::npos) return true;
  return f[0] == ' ' || f[0] == '\t';
}

// Joins fields in the syntax readCSV takes. The fields x and a,b become x,"a,b", and a quote
// inside a quoted field is doubled.
std::string writeCSV(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); i++) {
    if (i > 0) out += ',';
    const std::string& f = fields[i];
    if (!needsQuotes(f)) {
      out += f;
      continue;
    }
    out += '"';
    for (char c : f) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

// Parses first and stores only on success, so refused text leaves the caller's variable as it was.
// The other kinds that parse their text follow the same order.
class BoolValue : public FlagValue {
 public:
  // Keeps the pointer without owning it; the variable has to outlive the flag value. This holds
  // for each kind here that is built from a pointer.
  explicit BoolValue(bool* p) : p_(p) {}
  std::string String() const override { return *p_ ? "true" : "false"; }
  Error Set(std::string_view text) override {
    auto v = parseBool(text);
    if (!v.ok()) return v.error();
    *p_ = *v;
    return nullptr;
  }
  std::string Type() const override { return "bool"; }

 private:
  bool* p_;
};

// A bool flag for callers that have no variable of their own. The storage sits inside the object,
// and the calls go on to a BoolValue that points at it.
class OwnedBoolValue : public FlagValue {
 public:
  OwnedBoolValue() = default;
  OwnedBoolValue(const OwnedBoolValue&) = delete;  // inner_ points at this object's value_
  OwnedBoolValue& operator=(const OwnedBoolValue&) = delete;
  std::string String() const override { return inner_.String(); }
  Error Set(std::string_view text) override { return inner_.Set(text); }
  std::string Type() const override { return inner_.Type(); }

 private:
  bool value_ = false;
  BoolValue inner_{&value_};
};

class StringValue : public FlagValue {
 public:
  explicit StringValue(std::string* p) : p_(p) {}
  std::string String() const override { return *p_; }
  Error Set(std::string_view text) override {
    // Any text is valid, the empty one included, so setting a string flag cannot fail.
    p_->assign(text);
    return nullptr;
  }
  std::string Type() const override { return "string"; }

 private:
  std::string* p_;
};

class IntValue : public FlagValue {
 public:
  explicit IntValue(int64_t* p) : p_(p) {}
  std::string String() const override { return std::to_string(*p_); }
  Error Set(std::string_view text) override {
    auto v = parseInteger<int64_t>(text);
    if (!v.ok()) return v.error();
    *p_ = *v;
    return nullptr;
  }
  std::string Type() const override { return "int64"; }

 private:
  int64_t* p_;
};

// An integer flag whose value is stored in a narrower field (a port, a
// 32-bit count): a value outside [min, max] is refused rather than cut.
class IntRangeValue : public FlagValue {
 public:
  // decimal: digits alone are read as decimal, leading zeros too; type: the
  // kind help names.
  IntRangeValue(int64_t* p, int64_t min, int64_t max, bool decimal = false, const char* type = "int64")
      : p_(p), min_(min), max_(max), decimal_(decimal), type_(type) {}
  std::string String() const override { return std::to_string(*p_); }
  Error Set(std::string_view text) override {
    // Both ways of reading end in the same range test, which is what enforces the lower limit for
    // decimal flags.
    Result<int64_t> v = decimal_ ? parseDecimal(text) : parseInteger<int64_t>(text);
    if (!v.ok()) return v.error();
    if (*v < min_ || *v > max_) return outOfRange(text);
    *p_ = *v;
    return nullptr;
  }
  std::string Type() const override { return type_; }

 private:
  Error outOfRange(std::string_view text) const {
    return NewValueError("parsing ", text, true, fmt::format(": value out of range ({} to {})", min_, max_));
  }
  // Anything but decimal digits as every integer flag reads it.
  Result<int64_t> parseDecimal(std::string_view text) const {
    // "0080" goes on to the decimal reading and means 80. Empty text, a sign or any other
    // character leaves by this branch and gets the shared integer syntax with its error messages.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
      return parseInteger<int64_t>(text);
    }
    uint64_t v = 0;
    // The text is known to be digits only, so a fault here is reported as a value out of range.
    // The cast of max_ requires a limit that is not negative.
    if (text::ParseDecimal(text, static_cast<uint64_t>(max_), &v) != text::IntegerFault::kNone) return outOfRange(text);
    return static_cast<int64_t>(v);
  }

  int64_t* p_;
  int64_t min_, max_;
  bool decimal_;
  // Only the pointer is kept, so the name must outlive the object; string literals do.
  const char* type_;
};

class UintValue : public FlagValue {
 public:
  explicit UintValue(uint64_t* p) : p_(p) {}
  std::string String() const override { return std::to_string(*p_); }
  Error Set(std::string_view text) override {
    auto v = parseInteger<uint64_t>(text);
    if (!v.ok()) return v.error();
    *p_ = *v;
    return nullptr;
  }
  std::string Type() const override { return "uint64"; }

 private:
  uint64_t* p_;
};

class DurationValue : public FlagValue {
 public:
  explicit DurationValue(std::chrono::nanoseconds* p) : p_(p) {}
  // Uses the text:: functions declared in base/text/duration.h for printing and, in Set, for
  // parsing.
  std::string String() const override { return text::FormatDuration(*p_); }
  Error Set(std::string_view text) override {
    auto v = text::ParseDuration(text);
    if (!v.ok()) return v.error();
    *p_ = *v;
    return nullptr;
  }
  std::string Type() const override { return "duration"; }

 private:
  std::chrono::nanoseconds* p_;
};

// Comma-separated lists: the first use on the command line replaces the
// default, later uses add to it.
class StringSliceValue : public FlagValue {
 public:
  explicit StringSliceValue(std::vector<std::string>* p) : p_(p) {}
  // The brackets are for display. Set does not strip them: "[a,b]" would be read as the two
  // elements "[a" and "b]".
  std::string String() const override { return "[" + writeCSV(*p_) + "]"; }
  Error Set(std::string_view text) override {
    auto v = readCSV(text);
    if (!v.ok()) return v.error();
    // With a default of x, the uses "a,b" and then "c" leave a, b, c. A first use with empty text
    // leaves an empty list.
    if (!set_) {
      *p_ = std::move(*v);
    } else {
      p_->insert(p_->end(), v->begin(), v->end());
    }
    // Reached only after a successful parse, so a refused use neither drops the default nor counts
    // as the first one.
    set_ = true;
    return nullptr;
  }
  std::string Type() const override { return "stringSlice"; }

 private:
  std::vector<std::string>* p_;
  bool set_ = false;
};

// Like a slice, but each use is one element, commas included.
class StringArrayValue : public FlagValue {
 public:
  explicit StringArrayValue(std::vector<std::string>* p) : p_(p) {}
  std::string String() const override { return "[" + writeCSV(*p_) + "]"; }
  Error Set(std::string_view text) override {
    // The first use drops the default, later ones append. The text is not read as CSV, so "a,b" is
    // a single element, which String shows in quotes.
    if (!set_) p_->clear();
    p_->emplace_back(text);
    set_ = true;
    return nullptr;
  }
  std::string Type() const override { return "stringArray"; }

 private:
  std::vector<std::string>* p_;
  bool set_ = false;
};

// Key and value pairs, several per use if separated by commas. The first successful use replaces
// the default map, and later ones add keys or overwrite those already there.
class StringToStringValue : public FlagValue {
 public:
  explicit StringToStringValue(std::map<std::string, std::string>* p) : p_(p) {}
  std::string String() const override {
    std::vector<std::string> records;
    records.reserve(p_->size());
    // The map is ordered by key, so the text does not depend on the order in which pairs were
    // given.
    for (const auto& [k, v] : *p_) records.push_back(k + "=" + v);
    return "[" + writeCSV(records) + "]";
  }
  Error Set(std::string_view text) override {
    std::vector<std::string> pairs;
    // The number of equals signs decides how commas are read. "k=a,b" has one, so it is a single
    // pair with the value "a,b"; "a=1,b=2" has two and is split as CSV.
    size_t equals = std::count(text.begin(), text.end(), '=');
    if (equals == 0) return NewValueError("", text, false, " must be formatted as key=value");
    if (equals == 1) {
      // One pair: commas belong to the value ("k=a,b").
      std::string_view t = text;
      while (!t.empty() && t.front() == '"') t.remove_prefix(1);
      while (!t.empty() && t.back() == '"') t.remove_suffix(1);
      pairs.emplace_back(t);
    } else {
      auto v = readCSV(text);
      if (!v.ok()) return v.error();
      pairs = std::move(*v);
    }
    // Pairs are collected apart from the target, so a malformed one late in the list leaves the
    // caller's map untouched.
    std::map<std::string, std::string> parsed;
    for (const std::string& pair : pairs) {
      size_t eq = pair.find('=');
      if (eq == std::string::npos) return NewValueError("", pair, false, " must be formatted as key=value");
      // Splits at the first equals sign: "k=a=b" stores "a=b" under k. If a key occurs twice in
      // one use, the later pair wins.
      parsed[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    if (!set_) {
      *p_ = std::move(parsed);
    } else {
      // Keys not named in this use keep their values.
      for (auto& [k, v] : parsed) (*p_)[k] = std::move(v);
    }
    set_ = true;
    return nullptr;
  }
  std::string Type() const override { return "stringToString"; }

 private:
  std::map<std::string, std::string>* p_;
  bool set_ = false;
};

}  // namespace

std::shared_ptr<FlagValue> NewBoolValue(bool* p) { return std::make_shared<BoolValue>(p); }
std::shared_ptr<FlagValue> NewOwnedBoolValue() { return std::make_shared<OwnedBoolValue>(); }
std::shared_ptr<FlagValue> NewStringValue(std::string* p) { return std::make_shared<StringValue>(p); }
std::shared_ptr<FlagValue> NewIntValue(int64_t* p) { return std::make_shared<IntValue>(p); }
// Reads the shared integer syntax and reports its type as "int64"; the limits themselves are
// allowed values.
std::shared_ptr<FlagValue> NewIntRangeValue(int64_t* p, int64_t min, int64_t max) {
  return std::make_shared<IntRangeValue>(p, min, max);
}
// Accepts 0 to 65535, reads plain digits as decimal even with leading zeros, and names its type
// "int".
std::shared_ptr<FlagValue> NewPortValue(int64_t* p) {
  return std::make_shared<IntRangeValue>(p, 0, 65535, true, "int");
}
std::shared_ptr<FlagValue> NewUintValue(uint64_t* p) { return std::make_shared<UintValue>(p); }
std::shared_ptr<FlagValue> NewDurationValue(std::chrono::nanoseconds* p) { return std::make_shared<DurationValue>(p); }
// A new value has not been set yet, so whatever the vector holds until the first successful Set
// acts as the default. The array and map kinds below work the same way.
std::shared_ptr<FlagValue> NewStringSliceValue(std::vector<std::string>* p) {
  return std::make_shared<StringSliceValue>(p);
}
std::shared_ptr<FlagValue> NewStringArrayValue(std::vector<std::string>* p) {
  return std::make_shared<StringArrayValue>(p);
}
std::shared_ptr<FlagValue> NewStringToStringValue(std::map<std::string, std::string>* p) {
  return std::make_shared<StringToStringValue>(p);
}

}  // namespace tarvix::command
