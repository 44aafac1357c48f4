/*
 * Turns the words of a command line into values stored through FlagValue objects, and renders the
 * same flags as help text. Parse sorts the words: flag words go to parseLong or parseShortGroup,
 * which settle the value's text and pass it to setFlag, where Set by name arrives too. setFlag
 * holds a secret, checks the bytes, lets the value parse them and only then marks the record as
 * changed. Registration runs through add, which keeps the definition order, the name index and the
 * shorthand index in step. All three hold pointers to one shared record, so a flag set through one
 * set reads as set in each set that shares it.
 */
#include "cli/command/flags.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/io/io.h"
#include "cli/command/internal.h"
#include "base/text/quote.h"
#include "base/text/utf8.h"
#include "cli/command/quote.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::command {
namespace {

// The value name shown after the flag in help ("string", "int", ...); bools
// show none.
std::string usageTypeName(const Flag& f) {
  std::string t = f.value->Type();
  if (t == "bool") return "";
  if (t == "int64") return "int";
  if (t == "uint64") return "uint";
  if (t == "float64") return "float";
  if (t == "stringSlice") return "strings";
  if (t == "intSlice") return "ints";
  return t;
}

// Decides from the default's text alone whether help leaves out the "(default ...)" part, so it
// depends on how each value type writes its zero: "false", "0s", "[]" and so on.
bool defaultIsZero(const Flag& f) {
  const std::string t = f.value->Type();
  const std::string& d = f.defValue;
  if (t == "bool") return d == "false";
  if (t == "string") return d.empty();
  if (t == "duration") return d == "0" || d == "0s";
  // The prefix test also matches "intSlice" and the like, so the inner check lets those fall
  // through to the list case, where the empty text is "[]" and not "0".
  if (t.rfind("int", 0) == 0 || t.rfind("uint", 0) == 0 || t.rfind("float", 0) == 0) {
    if (t.find("Slice") == std::string::npos) return d == "0";
  }
  if (t.find("Slice") != std::string::npos || t.find("Array") != std::string::npos || t == "stringToString") {
    return d == "[]";
  }
  // For the remaining type names any of the usual empty texts counts as zero.
  return d == "false" || d == "<nil>" || d.empty() || d == "0";
}

// Breaks text to lines of at most `width` columns (a little more when that
// avoids a lone short word on the next line); existing line breaks are kept.
std::pair<std::string, std::string> takeLine(const std::string& s, size_t width, size_t slop) {
  // Text shorter than width + slop stays whole: with width 45 and slop 5, up to 49 bytes go on one
  // line, where a strict cut at 45 could leave a word of a few letters alone on the next.
  if (width + slop > s.size()) return {s, ""};
  size_t w = s.find_last_of(" \t\n", width - 1);
  // With no blank to break at, the whole remainder becomes one overlong line; a word is not cut.
  // The empty second half is what ends the loop in wrapUsage.
  if (w == std::string::npos || w == 0) return {s, ""};
  size_t nl = s.rfind('\n', width - 1);
  // A line break before the last blank wins, so text after it is not joined to the line above.
  // Earlier breaks stay inside the returned piece, and indentBreaks indents what follows them.
  if (nl != std::string::npos && nl > 0 && nl < w) return {s.substr(0, nl), s.substr(nl + 1)};
  return {s.substr(0, w), s.substr(w + 1)};
}

std::string indentBreaks(const std::string& s, size_t indent) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == '\n') out.append(indent, ' ');
  }
  return out;
}

// The usage column: indented by `indent`, wrapped at `cols` when cols > 0.
std::string wrapUsage(size_t indent, int cols, std::string s) {
  if (cols <= 0) return indentBreaks(s, indent);
  std::string out;
  // Signed, because the names column can be wider than cols and the difference then goes below
  // zero.
  long room = cols - static_cast<long>(indent);
  if (room < 24) {
    // Too narrow beside the names: start the text on its own line.
    indent = 16;
    // With cols 80 and indent 60 the room is 20, so the text moves to its own line at indent 16
    // with room 64. Below 40 columns even that leaves less than 24, and the text is not wrapped at
    // all.
    room = cols - static_cast<long>(indent);
    out = "\n" + std::string(indent, ' ');
  }
  if (room < 24) return out + indentBreaks(s, indent);
  const size_t slop = 5;
  // At least 24 - 5 = 19 here, so the width - 1 in takeLine cannot wrap below zero.
  const size_t width = static_cast<size_t>(room) - slop;
  auto [first, rest] = takeLine(s, width, slop);
  out += indentBreaks(first, indent);
  while (!rest.empty()) {
    auto [line, more] = takeLine(rest, width, slop);
    out += "\n" + std::string(indent, ' ') + indentBreaks(line, indent);
    rest = std::move(more);
  }
  return out;
}

}  // namespace

// Only the first "=" splits a pair: "A=b=c" keeps "A=" and hides the rest, so a secret that itself
// contains "=" does not show in part.
std::string ShownValue(Sensitive sensitive, std::string_view value) {
  using secrets::kHiddenSecret;
  switch (sensitive) {
    case Sensitive::kNo: return std::string(value);
    case Sensitive::kValue: return std::string(kHiddenSecret);
    case Sensitive::kPairValue: {
      const size_t eq = value.find('=');
      if (eq == std::string_view::npos) return std::string(kHiddenSecret);
      std::string shown(value.substr(0, eq + 1));
      shown += kHiddenSecret;
      return shown;
    }
  }
  // Reached only by an enum value without a case above; such a value is hidden whole rather than
  // shown.
  return std::string(kHiddenSecret);
}

std::string ValuePlace(std::string_view flag, size_t index, size_t count) {
  if (count <= 1) return fmt::format("the {} value", flag);
  const size_t n = index + 1;
  const char* suffix = "th";
  // 11, 12 and 13 keep "th" in every hundred: index 10 gives "11th" and index 110 "111th", while
  // index 20 gives "21st".
  if (n % 100 < 11 || n % 100 > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return fmt::format("the {}{} {} value", n, suffix, flag);
}

ValueError::ValueError(std::string before, std::string piece, bool quoted, std::string after)
    : before_(std::move(before)), piece_(std::move(piece)), after_(std::move(after)), quoted_(quoted) {}

// Builds the message anew around whatever stands in for the piece, with the same quoting, so
// Message and the hidden form differ in nothing else.
std::string ValueError::Text(std::string_view shown) const {
  std::string out = before_;
  if (quoted_) {
    text::AppendQuote(out, shown);
  } else {
    out += shown;
  }
  return out + after_;
}

// The piece is copied into the error, so the error may outlive the text that piece points into.
Error NewValueError(std::string before, std::string_view piece, bool quoted, std::string after) {
  return Error(std::make_shared<ValueError>(std::move(before), std::string(piece), quoted, std::move(after)));
}

// A deprecated shorthand is left out, so messages do not lead users to it, though the parser still
// accepts it.
std::string FlagDisplayName(const Flag& f) {
  if (!f.shorthand.empty() && f.shorthandDeprecated.empty()) return fmt::format("-{}, --{}", f.shorthand, f.name);
  return "--" + f.name;
}

std::string FlagSet::NormalizeName(std::string_view name) const {
  if (!normalize_) return std::string(name);
  return normalize_(*this, name);
}

// Renames the records themselves, and since records are shared, the new name shows wherever a
// record is held. Passing an empty function removes the normaliser but leaves the names as the
// former one made them.
void FlagSet::SetNormalizeFunc(NormalizeFunc fn) {
  normalize_ = std::move(fn);
  std::map<std::string, FlagPtr, std::less<>> rekeyed;
  for (auto& [key, flag] : byName_) {
    std::string normal = NormalizeName(flag->name);
    flag->name = normal;
    rekeyed[normal] = flag;
  }
  byName_ = std::move(rekeyed);
  restamp();
}

// One counter serves all sets in the process, so two separate changes never yield the same stamp.
// Adding 1 keeps 0 for sets that were never stamped. Relaxed order is enough, since the number
// only has to be unique and guards no other data.
void FlagSet::restamp() {
  static std::atomic<uint64_t> last{0};
  stamp_ = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void FlagSet::AddFlag(FlagPtr flag) { add(std::move(flag), true); }

bool FlagSet::AddFlagIfNew(FlagPtr flag) { return add(std::move(flag), false); }

bool FlagSet::add(FlagPtr flag, bool abortIfTaken) {
  // Without a normaliser a name is its own normal form: it is neither
  // copied nor looked up twice (sets are built on every command's path).
  std::string normal = normalize_ ? NormalizeName(flag->name) : std::string();
  // One lookup both tests the name and reserves its slot. The slot holds a null pointer until the
  // shorthand has passed its checks and the flag is stored below.
  auto [at, added] = byName_.try_emplace(normalize_ ? normal : flag->name);
  if (!added) {
    // Returns before the record is touched: a flag turned away keeps its own name, and its
    // shorthand is not checked.
    if (!abortIfTaken) return false;
    AbortMalformed(fmt::format("{} flag redefined: {}", name_.empty() ? "flag set" : name_, flag->name));
  }
  // Must follow the insertion, which copies normal as the map key; moving it earlier would leave
  // an empty key.
  if (normalize_) flag->name = std::move(normal);
  if (flag->shorthand.size() > 1) {
    AbortMalformed(fmt::format("{} shorthand is more than one character", text::Quote(flag->shorthand)));
  }
  if (!flag->shorthand.empty()) {
    auto it = byShort_.find(flag->shorthand);
    if (it != byShort_.end()) {
      AbortMalformed(fmt::format("unable to redefine {} shorthand in {} flag set: it's already used for {} flag",
                                 text::Quote(flag->shorthand), text::Quote(name_), text::Quote(it->second->name)));
    }
  }
  at->second = flag;
  if (!flag->shorthand.empty()) byShort_[flag->shorthand] = flag;
  // Comes last because it moves from flag, which the two indexes above still copy.
  order_.push_back(std::move(flag));
  restamp();
  return true;
}

// The flag already here wins over one of the same name in other, and the new ones follow in
// other's definition order.
void FlagSet::AddFlagSet(const FlagSet& other) {
  for (const FlagPtr& f : other.order_) AddFlagIfNew(f);
}

FlagPtr NewFlag(std::shared_ptr<FlagValue> value, std::string name, std::string shorthand, std::string usage) {
  auto f = std::make_shared<Flag>();
  f->name = std::move(name);
  f->shorthand = std::move(shorthand);
  f->usage = std::move(usage);
  // Reads the current value as the default text, so the default has to be in the storage before
  // the record is made.
  f->defValue = value->String();
  // A bool's bare form means true, whatever value type carries it.
  if (value->Type() == "bool") f->noOptDefVal = "true";
  // Moved last, since String and Type are called on it above.
  f->value = std::move(value);
  return f;
}

// The caller gets the very record the set holds, so fields such as sensitive, localPath or hidden
// can be filled in after the flag is registered.
FlagPtr FlagSet::Var(std::shared_ptr<FlagValue> value, std::string name, std::string shorthand, std::string usage) {
  FlagPtr f = NewFlag(std::move(value), std::move(name), std::move(shorthand), std::move(usage));
  AddFlag(f);
  return f;
}

// Like the helpers below, stores the default through p before calling Var, because NewFlag takes
// the default text from the value. The storage p points to has to stay alive as long as the flag
// is used.
FlagPtr FlagSet::BoolVar(bool* p, std::string name, std::string shorthand, bool def, std::string usage) {
  *p = def;
  return Var(NewBoolValue(p), std::move(name), std::move(shorthand), std::move(usage));
}
FlagPtr FlagSet::StringVar(std::string* p, std::string name, std::string shorthand, std::string def,
                           std::string usage) {
  *p = std::move(def);
  return Var(NewStringValue(p), std::move(name), std::move(shorthand), std::move(usage));
}
FlagPtr FlagSet::IntVar(int64_t* p, std::string name, std::string shorthand, int64_t def, std::string usage) {
  *p = def;
  return Var(NewIntValue(p), std::move(name), std::move(shorthand), std::move(usage));
}
FlagPtr FlagSet::UintVar(uint64_t* p, std::string name, std::string shorthand, uint64_t def, std::string usage) {
  *p = def;
  return Var(NewUintValue(p), std::move(name), std::move(shorthand), std::move(usage));
}
FlagPtr FlagSet::DurationVar(std::chrono::nanoseconds* p, std::string name, std::string shorthand,
                             std::chrono::nanoseconds def, std::string usage) {
  *p = def;
  return Var(NewDurationValue(p), std::move(name), std::move(shorthand), std::move(usage));
}
FlagPtr FlagSet::StringSliceVar(std::vector<std::string>* p, std::string name, std::string shorthand,
                                std::vector<std::string> def, std::string usage) {
  *p = std::move(def);
  return Var(NewStringSliceValue(p), std::move(name), std::move(shorthand), std::move(usage));
}
FlagPtr FlagSet::StringArrayVar(std::vector<std::string>* p, std::string name, std::string shorthand,
                                std::vector<std::string> def, std::string usage) {
  *p = std::move(def);
  return Var(NewStringArrayValue(p), std::move(name), std::move(shorthand), std::move(usage));
}
FlagPtr FlagSet::StringToStringVar(std::map<std::string, std::string>* p, std::string name,
                                   std::string shorthand, std::map<std::string, std::string> def,
                                   std::string usage) {
  *p = std::move(def);
  return Var(NewStringToStringValue(p), std::move(name), std::move(shorthand), std::move(usage));
}

// Without a normaliser the map is searched by the view itself, with no string built. An unknown
// name gives null, which callers test for.
FlagPtr FlagSet::Lookup(std::string_view name) const {
  auto it = normalize_ ? byName_.find(NormalizeName(name)) : byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

// Shorthands bypass the normaliser. Text of any other length cannot match, since add refuses
// longer shorthands and does not index empty ones.
FlagPtr FlagSet::ShorthandLookup(std::string_view shorthand) const {
  if (shorthand.size() != 1) return nullptr;
  auto it = byShort_.find(shorthand);
  return it == byShort_.end() ? nullptr : it->second;
}

// The callback gets the bare line; the line break is added only for standard error. A failed write
// there is ignored, so a notice cannot make a parse fail.
void FlagSet::emitNotice(const std::string& line) const {
  if (notice) {
    notice(line);
  } else {
    (void)io::Stderr()->Write(line + "\n");
  }
}

std::string secretNotUTF8(const Flag& flag, std::string_view value) {
  // The refusal cannot quote a secret, not even around a hidden part, so it
  // names the place of the bytes instead: the byte offset, and for a pair
  // which use of the flag and which key.
  std::string place = fmt::format("invalid UTF-8 at byte offset {}", text::InvalidUTF8At(value));
  if (flag.sensitive == Sensitive::kPairValue) {
    // timesSet counts accepted values only, so the one being refused is the next: after one good
    // --env, the bad one is pair 2.
    place += fmt::format(" of pair {}", flag.timesSet + 1);
    const size_t eq = value.find('=');
    // Without "=" the key is taken as empty and nothing of the item is named, since the whole of
    // it counts as secret.
    const std::string_view key = value.substr(0, eq == std::string_view::npos ? 0 : eq);
    if (!key.empty()) place += " (" + text::Quote(key) + ")";
  }
  return fmt::format("invalid value for {} flag: {}", text::Quote(FlagDisplayName(flag)), place);
}

namespace {

// Holds the secret of a flag's value as soon as it is read, before it is
// parsed or checked: any text that quotes it later (a refusal, a server's
// echo, a warning) shows it hidden. Of a KEY=VALUE flag the value of the
// item, and of each item of a comma-separated list of them, is held, not
// the name.
void holdSecret(Sensitive sensitive, std::string_view value) {
  if (sensitive == Sensitive::kNo) return;
  if (sensitive == Sensitive::kValue) return secrets::HeldSecrets().AddSent(value);
  std::vector<std::string_view> values = {value};
  // Holds everything after the first "=", or the whole text when there is none. For "A=x,B=y" that
  // is "x,B=y", which covers a single value that contains commas.
  if (const size_t eq = value.find('='); eq != std::string_view::npos) values[0] = value.substr(eq + 1);
  // Then reads the same text as a list: "A=x,B=y" adds "x" and "y". An item without "=" adds
  // nothing, as in "A=x,y", where "y" is held only as part of "x,y". At the last item comma equals
  // the size, so start passes it and the loop ends.
  for (size_t start = 0; start <= value.size();) {
    const size_t comma = std::min(value.find(',', start), value.size());
    const std::string_view item = value.substr(start, comma - start);
    if (const size_t eq = item.find('='); eq != std::string_view::npos) values.push_back(item.substr(eq + 1));
    start = comma + 1;
  }
  secrets::HeldSecrets().AddSent(values);
}

}  // namespace

Error FlagSet::setFlag(const FlagPtr& flag, std::string_view value, std::string_view typed) {
  holdSecret(flag->sensitive, value);
  // A flag given by another of its names (an alias, or a spelling the
  // names are normalized from) is named as it was typed.
  const std::string shownName =
      typed.empty() || typed == flag->name ? FlagDisplayName(*flag) : "--" + std::string(typed);
  // Quotes the value through ShownValue, so every refusal built with it hides a secret in the same
  // way.
  const auto invalid = [&](const std::string& why) {
    return fmt::format("invalid argument {} for {} flag: {}", text::Quote(ShownValue(flag->sensitive, value)),
                       text::Quote(shownName), why);
  };
  // Flag values end up in files and requests, which hold text as UTF-8:
  // other bytes are refused before anything is stored, written or sent.
  if (!flag->localPath && !text::ValidUTF8(value)) {
    if (flag->sensitive == Sensitive::kNo) return errors::New(invalid("invalid UTF-8"));
    return errors::New(secretNotUTF8(*flag, value));
  }
  // A refused value leaves changed and timesSet as they were.
  if (Error err = flag->value->Set(value)) {
    if (flag->sensitive == Sensitive::kNo) return errors::WithMessage(err, invalid(err.Message()));
    // The value's own words may quote it, so the refusal keeps them with
    // the value hidden, and not the cause that holds them as they were.
    const auto* quoting = dynamic_cast<const ValueError*>(err.get());
    return errors::New(
        invalid(quoting != nullptr ? quoting->Text(ShownValue(flag->sensitive, quoting->Piece())) : err.Message()));
  }
  flag->changed = true;
  ++flag->timesSet;
  // Sent after each accepted value, so a deprecated flag given twice gives two notices.
  if (!flag->deprecated.empty()) {
    emitNotice(fmt::format("Flag --{} has been deprecated, {}", flag->name, flag->deprecated));
  }
  return nullptr;
}

// Takes the same path as a parsed flag, so secret holding, the UTF-8 check and deprecation notices
// apply here too.
Error FlagSet::Set(std::string_view name, std::string_view value) {
  FlagPtr flag = Lookup(name);
  if (!flag) return errors::New(fmt::format("no such flag -{}", name));
  return setFlag(flag, value);
}

// Replaces the values already stored under key; it does not add to them.
Error FlagSet::SetAnnotation(std::string_view name, std::string key, std::vector<std::string> values) {
  FlagPtr flag = Lookup(name);
  if (!flag) return errors::New(fmt::format("no such flag -{}", name));
  flag->annotations[std::move(key)] = std::move(values);
  return nullptr;
}

// Affects listings only: a hidden flag drops out of the usage text but still parses.
Error FlagSet::MarkHidden(std::string_view name) {
  FlagPtr flag = Lookup(name);
  if (!flag) return errors::New(fmt::format("flag {} does not exist", text::Quote(name)));
  flag->hidden = true;
  return nullptr;
}

Error FlagSet::MarkDeprecated(std::string_view name, std::string message) {
  FlagPtr flag = Lookup(name);
  if (!flag) return errors::New(fmt::format("flag {} does not exist", text::Quote(name)));
  // An empty message is refused because an empty deprecated field is how a record says it is not
  // deprecated.
  if (message.empty()) return errors::New(fmt::format("deprecated message for flag {} must be set", text::Quote(name)));
  flag->deprecated = std::move(message);
  flag->hidden = true;
  return nullptr;
}

// Sorts a copy, so definition order survives in order_.
std::vector<FlagPtr> FlagSet::Sorted() const {
  std::vector<FlagPtr> out = order_;
  std::stable_sort(out.begin(), out.end(), [](const FlagPtr& a, const FlagPtr& b) { return a->name < b->name; });
  return out;
}

std::vector<FlagPtr> FlagSet::listing() const { return sortFlags ? Sorted() : order_; }

// Walks a copy of the list, so fn may add flags to the set; those added are not visited in this
// pass.
void FlagSet::VisitAll(const std::function<void(const FlagPtr&)>& fn) const {
  for (const FlagPtr& f : listing()) fn(f);
}

void FlagSet::Visit(const std::function<void(const FlagPtr&)>& fn) const {
  for (const FlagPtr& f : listing()) {
    if (f->changed) fn(f);
  }
}

bool FlagSet::HasAvailableFlags() const {
  return std::any_of(order_.begin(), order_.end(), [](const FlagPtr& f) { return !f->hidden; });
}

// An unknown name reads as not changed instead of failing.
bool FlagSet::Changed(std::string_view name) const {
  FlagPtr f = Lookup(name);
  return f && f->changed;
}

// Counts flags, not uses: one given three times counts once.
size_t FlagSet::NFlag() const {
  return static_cast<size_t>(std::count_if(order_.begin(), order_.end(), [](const FlagPtr& f) { return f->changed; }));
}

// Unknown flags being skipped: a following word that is not a flag is taken
// as the unknown flag's value, since it most likely is one.
static size_t skipUnknownValue(const std::vector<std::string>& args, size_t next) {
  // An empty word is taken as the value too. A lone "-" is not, and so ends up as a positional
  // argument.
  if (next < args.size() && !(args[next].size() > 0 && args[next][0] == '-')) return next + 1;
  return next;
}

// Steps past the flag word first, so i already points at a possible value word and the caller's
// loop moves on whatever branch is taken.
Error FlagSet::parseLong(const std::vector<std::string>& args, size_t& i) {
  const std::string& s = args[i++];
  std::string_view name = std::string_view(s).substr(2);
  if (name.empty() || name[0] == '-' || name[0] == '=') {
    // Such a word is no flag: it may be the secret the command takes next
    // (a PEM key begins with dashes).
    if (!secretArg || !secretArg(args_)) return errors::New("bad flag syntax: " + s);
    // Held before the error is made, so later text that quotes the word hides it as well.
    secrets::HeldSecrets().AddSent(s);
    return errors::New(fmt::format("bad flag syntax: {}; a value that begins with \"-\" is given after \"--\"",
                                   secrets::kHiddenSecret));
  }
  size_t eq = name.find('=');
  // Kept apart from the value so that "--x=", an explicit empty value, differs from a bare "--x".
  // Only the first "=" splits: "--env=A=b" gives the name "env" and the value "A=b".
  bool hasValue = eq != std::string_view::npos;
  std::string_view value = hasValue ? name.substr(eq + 1) : std::string_view();
  if (hasValue) name = name.substr(0, eq);
  FlagPtr flag = Lookup(name);
  if (!flag) {
    if (!ignoreUnknown) return errors::New(fmt::format("unknown flag: --{}", name));
    // "--x=v" carries its value in the same word, so the next word is left alone.
    if (!hasValue) i = skipUnknownValue(args, i);
    return nullptr;
  }
  std::string v;
  if (hasValue) {
    v = value;
  } else if (!flag->noOptDefVal.empty()) {
    v = flag->noOptDefVal;
  } else if (i < args.size()) {
    // The next word is taken whatever it looks like, even one that begins with "-" or is "--"
    // itself.
    v = args[i++];
  } else {
    return errors::New(fmt::format("flag needs an argument: {}", s));
  }
  // Passes the name as typed, so a refusal names the spelling the user wrote and not the
  // normalised one.
  return setFlag(flag, v, name);
}

// Walks the letters of one word, each a flag, until one takes the rest as its value. With a and b
// bools and c needing a value, "-abcfoo" sets a and b to true and c to "foo".
Error FlagSet::parseShortGroup(const std::vector<std::string>& args, size_t& i) {
  const std::string& s = args[i++];
  std::string_view shorts = std::string_view(s).substr(1);
  while (!shorts.empty()) {
    char c = shorts[0];
    FlagPtr flag = ShorthandLookup(std::string_view(&c, 1));
    if (!flag) {
      if (!ignoreUnknown) {
        return errors::New(fmt::format("unknown shorthand flag: {} in -{}", QuoteChar(c), shorts));
      }
      if (shorts.size() > 2 && shorts[1] == '=') return nullptr;  // "-x=value": the value is in this word
      i = skipUnknownValue(args, i);
      shorts.remove_prefix(1);
      continue;
    }
    std::string v;
    std::string_view rest = shorts.substr(1);
    // "-o=val" drops the "=". This is tested first so that a bool can be given a value as well, as
    // in "-b=false".
    if (shorts.size() > 2 && shorts[1] == '=') {
      v = shorts.substr(2);
      rest = {};
    } else if (!flag->noOptDefVal.empty()) {
      // rest keeps the remaining letters here, so the loop goes on to the next flag in the group.
      v = flag->noOptDefVal;
    } else if (shorts.size() > 1) {
      v = shorts.substr(1);
      rest = {};
    } else if (i < args.size()) {
      // Only the last letter of a group gets here, so at most one known flag takes the following
      // word.
      v = args[i++];
    } else {
      return errors::New(fmt::format("flag needs an argument: {} in -{}", QuoteChar(c), shorts));
    }
    if (!flag->shorthandDeprecated.empty()) {
      // Sent before the value is set, so it appears even when the value is then refused.
      emitNotice(fmt::format("Flag shorthand -{} has been deprecated, {}", flag->shorthand, flag->shorthandDeprecated));
    }
    // A refusal ends the parse, but flags set by earlier letters stay set.
    TARVIX_RETURN_IF_ERROR(setFlag(flag, v));
    shorts = rest;
  }
  return nullptr;
}

// Resets what the last parse collected, not the flags: values, changed and timesSet carry over
// into another call. On an error it stops at once, with the flags set so far and the positional
// arguments before the bad word kept.
Error FlagSet::Parse(const std::vector<std::string>& args) {
  parsed_ = true;
  args_.clear();
  argsLenAtDash_ = -1;
  size_t i = 0;
  while (i < args.size()) {
    const std::string& s = args[i];
    if (s.size() < 2 || s[0] != '-') {
      args_.push_back(s);  // a positional argument ("-" alone included)
      i++;
      continue;
    }
    if (s[1] == '-') {
      if (s.size() == 2) {
        // Taken before the rest is appended: "a -- b c" gives 1 with Args a, b, c. With nothing
        // after "--" it equals the size of Args.
        argsLenAtDash_ = static_cast<int>(args_.size());
        // The "--" itself is dropped, and the words after it are kept unread, even those that look
        // like flags.
        args_.insert(args_.end(), args.begin() + static_cast<long>(i) + 1, args.end());
        break;
      }
      TARVIX_RETURN_IF_ERROR(parseLong(args, i));
    } else {
      TARVIX_RETURN_IF_ERROR(parseShortGroup(args, i));
    }
  }
  return nullptr;
}

std::string FlagSet::FlagUsages() const { return FlagUsagesWrapped(0); }

// Works in two passes: the first builds each flag's left part and finds the widest, the second
// pads to that width, which is not known until all visible flags have been seen.
std::string FlagSet::FlagUsagesWrapped(int cols) const {
  struct Line {
    std::string head, usage;
  };
  std::vector<Line> lines;
  size_t maxHead = 0;
  for (const FlagPtr& f : listing()) {
    if (f->hidden) continue;
    Line line;
    if (!f->shorthand.empty() && f->shorthandDeprecated.empty()) {
      line.head = fmt::format("  -{}, --{}", f->shorthand, f->name);
    } else {
      // Six blanks match the width of "  -c, ", so the long names line up with or without a
      // shorthand.
      line.head = fmt::format("      --{}", f->name);
    }
    std::string typeName = usageTypeName(*f);
    if (!typeName.empty()) line.head += " " + typeName;
    if (!f->noOptDefVal.empty()) {
      const std::string t = f->value->Type();
      // Shows what the bare form implies, as in string[="auto"]. A bool whose bare form means true
      // is skipped, as that is what a reader expects.
      if (t == "string") {
        line.head += fmt::format("[=\"{}\"]", f->noOptDefVal);
      } else if (t != "bool" || f->noOptDefVal != "true") {
        line.head += fmt::format("[={}]", f->noOptDefVal);
      }
    }
    maxHead = std::max(maxHead, line.head.size());
    line.usage = f->usage;
    if (!defaultIsZero(*f)) {
      if (f->value->Type() == "string") {
        line.usage += fmt::format(" (default {})", text::Quote(f->defValue));
      } else {
        line.usage += fmt::format(" (default {})", f->defValue);
      }
    }
    // MarkDeprecated also hides the flag, so this text shows only for a deprecated record whose
    // hidden field is off.
    if (!f->deprecated.empty()) line.usage += fmt::format(" (DEPRECATED: {})", f->deprecated);
    lines.push_back(std::move(line));
  }
  std::string out;
  for (const Line& line : lines) {
    out += line.head;
    // The text starts 3 columns past the widest left part: with maxHead 20, a part of 12 gets 11
    // blanks and ends at column 23, the same indent wrapUsage gives to continuation lines.
    out.append(maxHead - line.head.size() + 3, ' ');
    out += wrapUsage(maxHead + 3, cols, line.usage);
    out += '\n';
  }
  return out;
}

}  // namespace tarvix::command
