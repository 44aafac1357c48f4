#include "cli/custom/mk8s/kubeconfig_schema.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <forward_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/text/key_path.h"
#include "base/text/quote.h"
#include "base/yaml/document.h"
#include "base/yaml/parser.h"
#include "base/yaml/place.h"
#include "base/yaml/plain_scalar.h"

namespace tarvix::mk8s {
namespace {

using yamldoc::Node;

// What kubectl's YAML reader makes of a scalar.
enum class Read { kNull, kBool, kInteger, kFloat, kInfinite, kString };

const char* readName(Read read) {
  switch (read) {
    case Read::kNull:
      return "null";
    case Read::kBool:
      return "a boolean";
    case Read::kInteger:
    case Read::kFloat:
    case Read::kInfinite:
      return "a number";
    case Read::kString:
      return "a string";
  }
  return "";
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An integer as kubectl's reader takes one (its underscores dropped): a
// sign, then digits, "0x", "0o" or "0b" and their digits, or "0" and octal
// digits, within 64 bits (those of a signed integer after a sign).
bool isInteger(std::string_view s) {
  bool sign = false;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    sign = true;
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() >= 2 && s[0] == '0') {
    const char prefix = static_cast<char>(s[1] | 0x20);
    base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 8;
    s.remove_prefix(base == 8 && prefix != 'o' ? 1 : 2);
  }
  if (s.empty()) return false;
  uint64_t value = 0;
  for (char c : s) {
    const char lower = static_cast<char>(c | 0x20);
    const int digit = isDigit(c) ? c - '0' : lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : 99;
    if (digit >= base) return false;
    if (value > (UINT64_MAX - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) return false;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  if (!sign) return true;
  return value <= (negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1);
}

// A float's text within a double's range: one past it reads as text.
bool isFloat(const std::string& s) {
  if (!yamldoc::IsYAMLFloat(s)) return false;
  errno = 0;
  const double value = std::strtod(s.c_str(), nullptr);
  return !(errno == ERANGE && std::isinf(value));
}

// What kubectl's reader makes of a plain scalar's text.
Read plainRead(std::string_view text) {
  if (text.empty()) return Read::kNull;
  // Only the first character tells a number or one of the words: "_1" is
  // text, and so is anything that starts as none of them.
  const char first = text[0];
  if (first != '.' && first != '+' && first != '-' && !isDigit(first)) {
    if (text.size() > 5 || std::string_view("~nNyYtTfFoO").find(first) == std::string_view::npos) return Read::kString;
    if (yamldoc::ResolvePlain(text) == yamldoc::PlainType::kNull) return Read::kNull;
    return yamldoc::BoolWord(text) ? Read::kBool : Read::kString;
  }
  static const std::unordered_set<std::string_view> kInfinite = {
      ".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF", "-.inf", "-.Inf", "-.INF", ".nan", ".NaN", ".NAN"};
  if (text.size() <= 5 && kInfinite.contains(text)) return Read::kInfinite;
  // A text that starts with a dot keeps its separators, which make it text.
  if (first == '.') return isFloat(std::string(text)) ? Read::kFloat : Read::kString;
  std::string plain;
  for (char c : text) {
    if (c != '_') plain += c;
  }
  if (isInteger(plain)) return Read::kInteger;
  return isFloat(plain) ? Read::kFloat : Read::kString;
}

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A timestamp as kubectl's reader takes one: "2001-12-14", or a date and a
// time, after "T" or "t" with a zone ("Z", "+01:00"), after a blank with
// none ("2001-12-14 21:59:43.10"); a day of the month's and a time of the
// day's range.
bool isTimestamp(std::string_view s) {
  size_t i = 0;
  const auto number = [&](size_t least, size_t most, int& value) {
    const size_t start = i;
    value = 0;
    while (i < s.size() && isDigit(s[i]) && i - start < most) value = value * 10 + (s[i++] - '0');
    return i - start >= least;
  };
  const auto skip = [&](char c) { return i < s.size() && s[i] == c && ++i; };
  int year = 0, month = 0, day = 0;
  if (!number(4, 4, year) || !skip('-') || !number(1, 2, month) || !skip('-') || !number(1, 2, day)) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return false;
  if (day < 1 || day > kDays[month - 1] + (month == 2 && leapYear(year) ? 1 : 0)) return false;
  if (i == s.size()) return true;
  const char separator = s[i++];
  if (separator != 'T' && separator != 't' && separator != ' ') return false;
  int hour = 0, minute = 0, second = 0;
  if (!number(1, 2, hour) || !skip(':') || !number(1, 2, minute) || !skip(':') || !number(1, 2, second)) return false;
  if (hour > 23 || minute > 59 || second > 59) return false;
  if (skip('.')) {
    int ignored = 0;
    if (!number(1, s.size(), ignored)) return false;
  }
  if (separator == ' ') return i == s.size();
  if (skip('Z')) return i == s.size();
  if (!skip('+') && !skip('-')) return false;
  int zoneHour = 0, zoneMinute = 0;
  if (!number(2, 2, zoneHour) || !skip(':') || !number(2, 2, zoneMinute)) return false;
  return i == s.size() && zoneHour < 24 && zoneMinute < 60;
}

// Base64 as kubectl decodes it: whole groups of four, "=" only to fill the
// last, line breaks anywhere skipped.
bool isBase64(std::string_view text) {
  static const std::array<bool, 256> kDigit = [] {
    std::array<bool, 256> digit{};
    for (char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")) {
      digit[static_cast<unsigned char>(c)] = true;
    }
    return digit;
  }();
  size_t digits = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    while (i < text.size() && kDigit[static_cast<unsigned char>(text[i])]) ++i;
    digits += i - start;
    if (i == text.size()) break;
    const char c = text[i++];
    if (c == '\r' || c == '\n') continue;
    // Padding fills the group of two or three digits it ends, and only
    // line breaks may follow it.
    size_t group = digits % 4;
    if (c != '=' || group < 2) return false;
    for (++group; i < text.size(); ++i) {
      if (text[i] == '\r' || text[i] == '\n') continue;
      if (text[i] != '=' || ++group > 4) return false;
    }
    return group == 4;
  }
  return digits % 4 == 0;
}

// What kubectl's reader makes of a scalar, or its refusal.
Result<Read> readScalar(const Node& node) {
  const std::string& tag = node.Tag();
  if (tag.empty()) {
    if (node.IsNull()) return Read::kNull;
    if (node.Style() != yamldoc::ScalarStyle::kPlain) return Read::kString;
    return plainRead(node.Text());
  }
  const yamldoc::YAMLTag kind = yamldoc::TagOf(tag);
  const auto fault = [&](std::string_view what) {
    return yamldoc::FaultAt(node.Mark(), std::string("the value tagged ") + std::string(yamldoc::TagName(kind)) +
                                             " is no " + std::string(what));
  };
  switch (kind) {
    case yamldoc::YAMLTag::kBinary:
      if (!isBase64(node.Text())) return fault("base64");
      return Read::kString;
    case yamldoc::YAMLTag::kNull:
      if (plainRead(node.Text()) == Read::kNull) return Read::kNull;
      return fault("null");
    case yamldoc::YAMLTag::kBool:
      if (plainRead(node.Text()) == Read::kBool) return Read::kBool;
      return fault("boolean");
    case yamldoc::YAMLTag::kInt:
      if (plainRead(node.Text()) == Read::kInteger) return Read::kInteger;
      return fault("integer");
    case yamldoc::YAMLTag::kFloat: {
      // A float takes an integer's text too.
      const Read read = plainRead(node.Text());
      if (read == Read::kInfinite) return read;
      if (read == Read::kInteger || read == Read::kFloat) return Read::kFloat;
      return fault("number");
    }
    default:
      break;
  }
  if (tag == "tag:yaml.org,2002:timestamp" && !isTimestamp(node.Text())) {
    return yamldoc::FaultAt(node.Mark(), "the value tagged !!timestamp is no timestamp");
  }
  // A tag of the file's own, or one of YAML's that types nothing here.
  return Read::kString;
}

// What kubectl reads at node, in words: a scalar as readScalar reads it, or
// a list or a mapping.
Result<const char*> readKind(const Node& node, Read& read) {
  if (node.IsSequence()) return "a list";
  if (node.IsMapping()) return "a mapping";
  auto scalar = readScalar(node);
  if (!scalar.ok()) return scalar.error();
  read = *scalar;
  return readName(read);
}

// kubectl's merge key: "<<" plain, or tagged !!merge or with the
// non-specific tag "!", quoted or not.
bool isMerge(const Node& key) {
  return key.IsScalar() && key.Text() == "<<" &&
         ((key.Tag().empty() && key.Style() == yamldoc::ScalarStyle::kPlain) || key.Tag() == "!" ||
          key.Tag() == yamldoc::kMergeTag);
}

constexpr char kMergeWhat[] = "a merge key merges a mapping or a list of mappings";
constexpr char kMergeAliasedList[] = "kubectl merges a list of mappings only where it is written, not through an alias";
constexpr char kExcessiveAliasing[] = "the document contains excessive aliasing, which kubectl refuses";

// Refuses what kubectl cannot turn into JSON, each node once (a scalar at
// each use, as a key or a value).
class JSONCheck {
 public:
  Error Value(const Node& node) {
    if (node.IsSequence() || node.IsMapping()) {
      // Only a node with an anchor is reached again.
      if (!node.Anchor().empty() && !seen_.insert(node.Identity()).second) return nullptr;
      for (const Node& item : node.Items()) TARVIX_RETURN_IF_ERROR(Value(item));
      for (const auto& [key, value] : node.Members()) {
        TARVIX_RETURN_IF_ERROR(Key(key));
        if (isMerge(key)) TARVIX_RETURN_IF_ERROR(Merged(value));
        TARVIX_RETURN_IF_ERROR(Value(value));
      }
      return nullptr;
    }
    auto read = readScalar(node);
    if (!read.ok()) return read.error();
    if (*read == Read::kInfinite) return yamldoc::FaultAt(node.Mark(), "kubectl loads no infinity or NaN");
    return nullptr;
  }

 private:
  Error Key(const Node& key) {
    if (key.IsSequence() || key.IsMapping()) {
      return yamldoc::FaultAt(key.Mark(), std::string("kubectl loads no key that is ") +
                                              (key.IsSequence() ? "a list" : "a mapping"));
    }
    auto read = readScalar(key);
    if (!read.ok()) return read.error();
    if (*read == Read::kNull) return yamldoc::FaultAt(key.Mark(), "kubectl loads no key that is null");
    return nullptr;
  }

  static Error Merged(const Node& value) {
    if (value.IsMapping()) return nullptr;
    if (!value.IsSequence()) return yamldoc::FaultAt(value.Mark(), kMergeWhat);
    if (value.IsAlias()) return yamldoc::FaultAt(value.Mark(), kMergeAliasedList);
    for (const Node& item : value.Items()) {
      if (!item.IsMapping()) return yamldoc::FaultAt(item.Mark(), kMergeWhat);
    }
    return nullptr;
  }

  std::unordered_set<const void*> seen_;
};

// The kubeconfig's schema: what each field of its JSON decodes into.
struct Type;
struct Field {
  std::string_view key;
  const Type* type;
};
struct Type {
  enum class Kind { kString, kBool, kBytes, kAny, kStruct, kList, kMap } kind;
  const Type* element = nullptr;  // of a list or a map
  std::vector<Field> fields = {};  // of a struct
};

const Type& configType() {
  using K = Type::Kind;
  static const Type str{K::kString}, boolean{K::kBool}, bytes{K::kBytes}, any{K::kAny};
  static const Type strings{K::kList, &str};
  static const Type extension{K::kStruct, nullptr, {{"name", &str}, {"extension", &any}}};
  static const Type extensions{K::kList, &extension};
  static const Type preferences{K::kStruct, nullptr, {{"colors", &boolean}, {"extensions", &extensions}}};
  static const Type cluster{K::kStruct,
                            nullptr,
                            {{"server", &str},
                             {"tls-server-name", &str},
                             {"insecure-skip-tls-verify", &boolean},
                             {"certificate-authority", &str},
                             {"certificate-authority-data", &bytes},
                             {"proxy-url", &str},
                             {"disable-compression", &boolean},
                             {"extensions", &extensions}}};
  static const Type env{K::kStruct, nullptr, {{"name", &str}, {"value", &str}}};
  static const Type envs{K::kList, &env};
  static const Type exec{K::kStruct,
                         nullptr,
                         {{"command", &str},
                          {"args", &strings},
                          {"env", &envs},
                          {"apiVersion", &str},
                          {"installHint", &str},
                          {"provideClusterInfo", &boolean},
                          {"interactiveMode", &str}}};
  static const Type stringMap{K::kMap, &str};
  static const Type authProvider{K::kStruct, nullptr, {{"name", &str}, {"config", &stringMap}}};
  static const Type extra{K::kMap, &strings};
  static const Type authInfo{K::kStruct,
                             nullptr,
                             {{"client-certificate", &str},
                              {"client-certificate-data", &bytes},
                              {"client-key", &str},
                              {"client-key-data", &bytes},
                              {"token", &str},
                              {"tokenFile", &str},
                              {"as", &str},
                              {"as-uid", &str},
                              {"as-groups", &strings},
                              {"as-user-extra", &extra},
                              {"username", &str},
                              {"password", &str},
                              {"auth-provider", &authProvider},
                              {"exec", &exec},
                              {"extensions", &extensions}}};
  static const Type context{K::kStruct,
                            nullptr,
                            {{"cluster", &str}, {"user", &str}, {"namespace", &str}, {"extensions", &extensions}}};
  static const Type namedCluster{K::kStruct, nullptr, {{"name", &str}, {"cluster", &cluster}}};
  static const Type namedUser{K::kStruct, nullptr, {{"name", &str}, {"user", &authInfo}}};
  static const Type namedContext{K::kStruct, nullptr, {{"name", &str}, {"context", &context}}};
  static const Type clusters{K::kList, &namedCluster}, users{K::kList, &namedUser}, contexts{K::kList, &namedContext};
  static const Type config{K::kStruct,
                           nullptr,
                           {{"kind", &str},
                            {"apiVersion", &str},
                            {"preferences", &preferences},
                            {"clusters", &clusters},
                            {"users", &users},
                            {"contexts", &contexts},
                            {"current-context", &str},
                            {"extensions", &extensions}}};
  return config;
}

// The entries of a mapping as kubectl's reader reads them: its members in
// order, a merge key setting the entries of what it merges, a later entry
// of a key over an earlier one. The keys are the texts of the nodes, which
// outlive it, or what binary data stands for.
class Entries {
 public:
  explicit Entries(const Node& map) { add(map, 0); }
  const std::vector<std::pair<std::string_view, Node>>& List() const { return entries_; }

 private:
  // A mapping of the schema holds a few keys: they are looked for one by
  // one, and through an index once there are more.
  static constexpr size_t kIndexed = 16;

  void add(const Node& map, int depth) {
    // The reader refused merges nested deeper, and JSONCheck merges of
    // anything but mappings.
    if (depth > yamldoc::kMaxDepth) return;
    for (const auto& [key, value] : map.Members()) {
      if (!isMerge(key)) {
        if (yamldoc::TagOf(key.Tag()) == yamldoc::YAMLTag::kBinary) {
          set(decoded_.emplace_front(yamldoc::StringOf(key)), value);
        } else {
          set(key.Text(), value);
        }
      } else if (value.IsMapping()) {
        add(value, depth + 1);
      } else {
        for (size_t i = value.Size(); i > 0; --i) add(value.Items()[i - 1], depth + 1);
      }
    }
  }
  void set(std::string_view key, const Node& value) {
    if (entries_.size() < kIndexed) {
      for (auto& entry : entries_) {
        if (entry.first == key) {
          entry.second = value;
          return;
        }
      }
    } else if (index_.empty()) {
      for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
    }
    if (entries_.size() >= kIndexed) {
      const auto [at, fresh] = index_.emplace(key, entries_.size());
      if (!fresh) {
        entries_[at->second].second = value;
        return;
      }
    }
    entries_.emplace_back(key, value);
  }

  std::vector<std::pair<std::string_view, Node>> entries_;
  std::unordered_map<std::string_view, size_t> index_;
  // Keys of binary data, where the texts stay put.
  std::forward_list<std::string> decoded_;
};

// Refuses a value of the wrong type in a field of the schema, each node
// once for each type.
class TypeCheck {
 public:
  Error Check(const Node& node, const Type& type) {
    using K = Type::Kind;
    if (type.kind == K::kAny) return nullptr;
    // Only a node with an anchor is reached again.
    if (!node.Anchor().empty() && !seen_.insert({node.Identity(), &type}).second) return nullptr;
    Read read = Read::kString;
    auto kind = readKind(node, read);
    if (!kind.ok()) return kind.error();
    if (!node.IsSequence() && !node.IsMapping() && read == Read::kNull) return nullptr;
    const auto refuse = [&](std::string_view what) {
      return yamldoc::FaultAt(node.Mark(), path() + " is not " + std::string(what) + " (kubectl reads " + *kind +
                                               " there)");
    };
    switch (type.kind) {
      case K::kString:
        if (node.IsSequence() || node.IsMapping() || read != Read::kString) return refuse("a string");
        return nullptr;
      case K::kBool:
        if (node.IsSequence() || node.IsMapping() || read != Read::kBool) return refuse("a boolean");
        return nullptr;
      case K::kBytes: {
        if (node.IsSequence() || node.IsMapping() || read != Read::kString) return refuse("base64 data");
        const bool binary = yamldoc::TagOf(node.Tag()) == yamldoc::YAMLTag::kBinary;
        if (!(binary ? isBase64(yamldoc::StringOf(node)) : isBase64(node.Text()))) {
          return yamldoc::FaultAt(node.Mark(), path() + " is not base64 data (illegal base64 data)");
        }
        return nullptr;
      }
      case K::kList: {
        if (!node.IsSequence()) return yamldoc::FaultAt(node.Mark(), path() + " is not a list");
        for (size_t i = 0; i < node.Size(); ++i) {
          path_.push_back({true, i, {}});
          TARVIX_RETURN_IF_ERROR(Check(node.Items()[i], *type.element));
          path_.pop_back();
        }
        return nullptr;
      }
      case K::kStruct:
      case K::kMap: {
        if (!node.IsMapping()) return yamldoc::FaultAt(node.Mark(), path() + " is not a mapping");
        const Entries entries(node);
        for (const auto& [key, value] : entries.List()) {
          const Type* field = type.element;
          if (type.kind == K::kStruct) {
            field = nullptr;
            for (const Field& f : type.fields) {
              if (f.key == key) field = f.type;
            }
            if (field == nullptr) continue;
          }
          path_.push_back({false, 0, key});
          TARVIX_RETURN_IF_ERROR(Check(value, *field));
          path_.pop_back();
        }
        return nullptr;
      }
      case K::kAny:
        break;
    }
    return nullptr;
  }

 private:
  struct Hash {
    size_t operator()(const std::pair<const void*, const Type*>& p) const {
      return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
    }
  };
  // The path to the node checked: keys, and indexes of lists' items;
  // written out only for a refusal.
  struct Step {
    bool item;
    size_t index;
    std::string_view key;
  };
  std::string path() const {
    std::string out;
    for (const Step& step : path_) {
      if (step.item) {
        text::AppendIndexStep(out, step.index);
      } else {
        text::AppendKeyStep(out, step.key);
      }
    }
    return out;
  }
  std::vector<Step> path_;
  std::unordered_set<std::pair<const void*, const Type*>, Hash> seen_;
};

// The kind and the version of the file: kubectl reads only a "Config" of
// "v1" (or neither named).
Error checkKindAndVersion(const Node& root) {
  const Entries entries(root);
  for (const auto& [key, value] : entries.List()) {
    const std::string_view want = key == "kind" ? "Config" : key == "apiVersion" ? "v1" : "";
    if (want.empty()) continue;
    auto read = readScalar(value);
    if (!read.ok() || *read != Read::kString) continue;
    const std::string text = yamldoc::StringOf(value);
    if (text.empty() || text == want) continue;
    return yamldoc::FaultAt(value.Mark(), std::string(key) + " " + text::Quote(text) + " is not " + text::Quote(want) +
                                              ", the only one kubectl loads");
  }
  return nullptr;
}

// kubectl's YAML reader counts the nodes it decodes, an alias and each node
// of what it stands for, and apart those it decodes through an alias. Past
// 1,000 nodes it refuses the document ("document contains excessive
// aliasing") once the share of the latter passes 99%, or from 400,000 nodes
// on a share that falls evenly to 10% at 4,000,000 and stays there. It
// decodes the document in order, a merge key's list of mappings from the
// last, and checks at every node. Within an alias both counts grow and the
// share with them, so that a check where the alias ends tells what one
// within it would: what an alias stands for is counted at once.
//
// A node reached again is an alias of the place where it is reached first,
// as the file wrote it and as the writer writes it back.
class AliasShare {
 public:
  // The place of the alias (or node) at which kubectl refuses root; none
  // where it does not.
  std::optional<yamldoc::Place> RefusedAt(const Node& root) {
    measure(root);
    if (!again_) return std::nullopt;
    decoded_ = 1;  // the document around the root
    walk(root, Slot{});
    return refused_;
  }

 private:
  // Where a node stands: the collection holding it and its index there (an
  // item's, or 2i for the key of a mapping's member i and 2i+1 for its
  // value); none for the root.
  struct Slot {
    const void* parent = nullptr;
    size_t index = 0;
    bool operator==(const Slot&) const = default;
  };
  // A node that may be reached more than once: where it is reached first,
  // and what kubectl decodes of it there.
  struct Shared {
    Slot first;
    size_t size = 0;
  };

  static double allowedShare(size_t decoded) {
    constexpr size_t kLow = 400'000;
    constexpr size_t kHigh = 4'000'000;
    if (decoded <= kLow) return 0.99;
    if (decoded >= kHigh) return 0.10;
    return 0.99 - 0.89 * (static_cast<double>(decoded - kLow) / static_cast<double>(kHigh - kLow));
  }
  bool over() const {
    return aliased_ > 100 && decoded_ > 1000 &&
           static_cast<double>(aliased_) / static_cast<double>(decoded_) > allowedShare(decoded_);
  }
  // After a node decoded but through an alias the share is lower, and up
  // to 400,000 nodes the share allowed the same: only the node that passes
  // 1,000 and those past 400,000 may pass it.
  bool overAfterOwnNode() const { return (decoded_ == 1001 || decoded_ > 400'000) && over(); }

  // The node reached again at slot, or none where slot reaches it first or
  // it is reached once.
  const Shared* again(const Node& node, const Slot& slot) const {
    if (node.SoleHandle()) return nullptr;
    const auto it = shared_.find(node.Identity());
    return it == shared_.end() || it->second.first == slot ? nullptr : &it->second;
  }

  // What kubectl decodes of node where it is reached first, in the
  // document's order, learning where each node that may be reached again is
  // reached first and what it decodes to there: a merge key and its list
  // are not decoded, the list's mappings are.
  size_t measure(const Node& node) {
    size_t size = 1;
    const void* self = node.Identity();
    const std::vector<Node>& items = node.Items();
    for (size_t i = 0; i < items.size(); ++i) size += reach(items[i], self, i);
    const std::vector<Node::Member>& members = node.Members();
    for (size_t i = 0; i < members.size(); ++i) {
      const auto& [key, value] = members[i];
      if (!isMerge(key)) {
        size += reach(key, self, 2 * i);
        size += reach(value, self, 2 * i + 1);
        continue;
      }
      reach(key, self, 2 * i);
      const size_t merged = reach(value, self, 2 * i + 1);
      // A list merged is decoded mapping by mapping.
      size += value.IsSequence() && again(value, Slot{self, 2 * i + 1}) == nullptr ? merged - 1 : merged;
    }
    return size;
  }

  // What kubectl decodes of child where it stands at index in parent.
  size_t reach(const Node& child, const void* parent, size_t index) {
    if (child.SoleHandle()) return child.Items().empty() && child.Members().empty() ? 1 : measure(child);
    const auto [it, fresh] = shared_.try_emplace(child.Identity(), Shared{{parent, index}});
    // A reference outlives the rehashes of the nodes measured below.
    Shared& shared = it->second;
    if (!fresh) {
      again_ = true;
      return 1 + shared.size;
    }
    shared.size = measure(child);
    return shared.size;
  }

  // Calls f(child, slot) for each node of node's content that kubectl
  // decodes, in its order: a merge key's value, or the mappings of its list
  // from the last, and not the key nor the list.
  template <typename F>
  void eachDecoded(const Node& node, F&& f) const {
    for (size_t i = 0; i < node.Items().size(); ++i) f(node.Items()[i], Slot{node.Identity(), i});
    for (size_t i = 0; i < node.Members().size(); ++i) {
      const auto& [key, value] = node.Members()[i];
      const Slot valueSlot{node.Identity(), 2 * i + 1};
      if (!isMerge(key)) {
        f(key, Slot{node.Identity(), 2 * i});
      } else if (value.IsSequence() && !again(value, valueSlot)) {
        for (size_t j = value.Size(); j > 0; --j) f(value.Items()[j - 1], Slot{value.Identity(), j - 1});
        continue;
      }
      f(value, valueSlot);
    }
  }

  void walk(const Node& node, const Slot& slot) {
    ++decoded_;
    if (overAfterOwnNode()) {
      refused_ = node.Mark();
      return;
    }
    if (const Shared* shared = again(node, slot)) {
      decoded_ += shared->size;
      aliased_ += shared->size;
      if (over()) refused_ = node.Mark();
      return;
    }
    eachDecoded(node, [&](const Node& child, const Slot& at) {
      if (!refused_) walk(child, at);
    });
  }

  std::unordered_map<const void*, Shared> shared_;
  bool again_ = false;
  size_t decoded_ = 0;
  size_t aliased_ = 0;
  std::optional<yamldoc::Place> refused_;
};

}  // namespace

Error CheckAsKubectlLoads(const Node& root) {
  TARVIX_RETURN_IF_ERROR(JSONCheck().Value(root));
  if (const auto place = ExcessiveAliasingAt(root)) return yamldoc::FaultAt(*place, kExcessiveAliasing);
  TARVIX_RETURN_IF_ERROR(TypeCheck().Check(root, configType()));
  return checkKindAndVersion(root);
}

std::optional<yamldoc::Place> ExcessiveAliasingAt(const Node& root) { return AliasShare().RefusedAt(root); }

bool IsKubectlMergeKey(const Node& key) { return isMerge(key); }

std::optional<Node> KubectlMember(const Node& map, std::string_view key) {
  if (!map.IsMapping()) return std::nullopt;
  const Entries entries(map);
  for (const auto& [k, value] : entries.List()) {
    if (k == key) return value;
  }
  return std::nullopt;
}

}  // namespace tarvix::mk8s
