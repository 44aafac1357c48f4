// Flags of the command-line framework: typed values behind a small interface,
// flag records shared between flag sets, and flag sets that parse argument
// lists. See docs/command-framework.md for the contract.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::command {

// The value behind a flag. Set parses the text and stores it; String gives
// the current value as text; Type names the value kind in help ("string",
// "bool", "duration", "stringSlice", "stringToString", ...).
class FlagValue {
 public:
  virtual ~FlagValue() = default;
  virtual std::string String() const = 0;
  virtual Error Set(std::string_view text) = 0;
  virtual std::string Type() const = 0;
  // The fixed list of accepted values, for values that have one.
  virtual std::optional<std::vector<std::string>> PossibleValuesSet() const { return std::nullopt; }
};

// A flag's value completion; defined and filled by the command layer.
struct FlagCompletion;

// Why a boolean flag refused its value.
inline constexpr std::string_view kBoolFlagTakes = "a boolean flag takes true or false";

// What of a flag's value is a secret, which an error that quotes the value
// shows as "**HIDDEN**" (the flag, the reason and any offset stay).
enum class Sensitive {
  kNo,
  kValue,  // the whole value
  // The VALUE of a KEY=VALUE item, whose KEY names it; an item without
  // "=" is hidden whole.
  kPairValue,
};

// The value as an error may quote it.
std::string ShownValue(Sensitive sensitive, std::string_view value);
// Where a value that a refusal hides stands among the count values of a
// repeated flag, index counted from 0: "the 2nd --env value", or "the --env
// value" when it is the only one.
std::string ValuePlace(std::string_view flag, size_t index, size_t count);

struct Flag;
// The refusal of a sensitive flag's value that is not UTF-8: the flag and
// the place of the first bad byte, never the value ("invalid value for
// "--env" flag: invalid UTF-8 at byte offset 9 of pair 2 ("API_KEY")").
std::string secretNotUTF8(const Flag& flag, std::string_view value);

// A value's refusal whose words quote the value, or one piece of it: a
// flag whose value is secret says the same with the piece hidden.
class ValueError : public errors::ErrorImpl {
 public:
  // before, the piece (between double quotes when quoted), after.
  ValueError(std::string before, std::string piece, bool quoted, std::string after);
  std::string Message() const override { return Text(piece_); }
  // The same words with shown in the piece's place.
  std::string Text(std::string_view shown) const;
  const std::string& Piece() const { return piece_; }

 private:
  std::string before_, piece_, after_;
  bool quoted_;
};
Error NewValueError(std::string before, std::string_view piece, bool quoted, std::string after);

// One flag. Flag records are shared (an alias command shares its original's
// flags), so they are held by shared_ptr.
struct Flag {
  std::string name;        // without dashes
  std::string shorthand;   // one character, or empty
  std::string usage;
  std::shared_ptr<FlagValue> value;
  std::string defValue;    // the value's text when the flag was defined
  std::string noOptDefVal; // value implied by the bare form ("true" for bools); empty: needs a value
  bool changed = false;    // set on the command line
  size_t timesSet = 0;     // the values taken so far, for a repeated flag
  bool hidden = false;
  std::string deprecated;  // non-empty: deprecated, with this message
  std::string shorthandDeprecated;
  std::map<std::string, std::vector<std::string>> annotations;
  // The value names a local file that is only opened, never written into a
  // file or sent as text: it is taken as the bytes it is, as a path may be.
  // Any other value that is not UTF-8 is refused when it is set.
  bool localPath = false;
  // The value is a secret, or holds one: errors quoting it hide it.
  Sensitive sensitive = Sensitive::kNo;
  // Registered with Command::RegisterFlagCompletionFunc; travels with the
  // record, so every command sharing the flag completes it alike.
  std::shared_ptr<FlagCompletion> completion;
};
using FlagPtr = std::shared_ptr<Flag>;

class FlagSet;
// Maps a flag name as typed (or as defined) to the name it is stored under,
// so one flag can answer to several spellings.
using NormalizeFunc = std::function<std::string(const FlagSet&, std::string_view)>;

class FlagSet {
 public:
  FlagSet() = default;
  explicit FlagSet(std::string name) : name_(std::move(name)) {}

  // Adds a flag. A name or shorthand already in the set is a programming
  // error and aborts (start-up stops with a message).
  void AddFlag(FlagPtr flag);
  // Adds the flag unless its name is taken (false then); a shorthand
  // already in the set aborts as for AddFlag.
  bool AddFlagIfNew(FlagPtr flag);
  // Adds the flags of other whose names are not yet here (shared records).
  void AddFlagSet(const FlagSet& other);

  FlagPtr Var(std::shared_ptr<FlagValue> value, std::string name, std::string shorthand, std::string usage);
  FlagPtr BoolVar(bool* p, std::string name, std::string shorthand, bool def, std::string usage);
  FlagPtr StringVar(std::string* p, std::string name, std::string shorthand, std::string def, std::string usage);
  FlagPtr IntVar(int64_t* p, std::string name, std::string shorthand, int64_t def, std::string usage);
  FlagPtr UintVar(uint64_t* p, std::string name, std::string shorthand, uint64_t def, std::string usage);
  FlagPtr DurationVar(std::chrono::nanoseconds* p, std::string name, std::string shorthand,
                      std::chrono::nanoseconds def, std::string usage);
  FlagPtr StringSliceVar(std::vector<std::string>* p, std::string name, std::string shorthand,
                         std::vector<std::string> def, std::string usage);
  FlagPtr StringArrayVar(std::vector<std::string>* p, std::string name, std::string shorthand,
                         std::vector<std::string> def, std::string usage);
  FlagPtr StringToStringVar(std::map<std::string, std::string>* p, std::string name, std::string shorthand,
                            std::map<std::string, std::string> def, std::string usage);

  FlagPtr Lookup(std::string_view name) const;
  FlagPtr ShorthandLookup(std::string_view shorthand) const;
  // Sets a flag by name as the command line would (marks it changed).
  Error Set(std::string_view name, std::string_view value);
  Error SetAnnotation(std::string_view name, std::string key, std::vector<std::string> values);
  Error MarkHidden(std::string_view name);
  Error MarkDeprecated(std::string_view name, std::string message);

  // Installs a name normaliser; flags already defined are re-keyed (and
  // renamed) under their normalised names. Lookups and parsing go through it.
  void SetNormalizeFunc(NormalizeFunc fn);
  std::string NormalizeName(std::string_view name) const;
  bool Normalizes() const { return static_cast<bool>(normalize_); }

  // In definition order / sorted by name.
  const std::vector<FlagPtr>& InOrder() const { return order_; }
  std::vector<FlagPtr> Sorted() const;
  // Sorted by name, or in definition order when sortFlags is off.
  void VisitAll(const std::function<void(const FlagPtr&)>& fn) const;
  void Visit(const std::function<void(const FlagPtr&)>& fn) const;  // changed ones, same order
  bool HasFlags() const { return !order_.empty(); }
  bool HasAvailableFlags() const;  // any not hidden
  bool Changed(std::string_view name) const;
  size_t NFlag() const;  // number of changed flags

  // Parses args: flags are set, everything else (and all after "--") is
  // collected as positional arguments, in order.
  Error Parse(const std::vector<std::string>& args);
  const std::vector<std::string>& Args() const { return args_; }
  // Position in Args() of the first argument after "--", or -1.
  int ArgsLenAtDash() const { return argsLenAtDash_; }
  bool Parsed() const { return parsed_; }

  // Unknown flags are skipped instead of failing the parse. A skipped
  // "--x" or "-x" also takes the next argument when that is not a flag.
  bool ignoreUnknown = false;
  // Whether the positional argument that follows those collected so far is
  // a secret: a word refused in its place is not quoted.
  std::function<bool(const std::vector<std::string>& before)> secretArg;
  // Listing (VisitAll, FlagUsages) by name; off: in definition order.
  bool sortFlags = true;
  // Where deprecation notices of used flags go ("Flag --x has been
  // deprecated, ...", one line without its line break). Defaults to
  // standard error.
  std::function<void(const std::string&)> notice;

  // The usage lines of the visible flags, one per flag, aligned:
  //   "  -c, --config string   Provide path to config file."
  std::string FlagUsages() const;
  std::string FlagUsagesWrapped(int cols) const;

  // What the set's names are now: a new stamp each time a flag is added or
  // the names are normalised anew, 0 before either. Sets with the same
  // non-zero stamp hold the same flags under the same names (a copy keeps
  // its original's stamp until one of them changes).
  uint64_t Stamp() const { return stamp_; }

 private:
  void restamp();
  bool add(FlagPtr flag, bool abortIfTaken);
  void emitNotice(const std::string& line) const;
  // Parse one flag word at args[i], advancing i past it and its value.
  Error parseLong(const std::vector<std::string>& args, size_t& i);
  Error parseShortGroup(const std::vector<std::string>& args, size_t& i);
  // typed: the long name the command line gave it by, if any.
  Error setFlag(const FlagPtr& flag, std::string_view value, std::string_view typed = {});
  std::vector<FlagPtr> listing() const;

  std::string name_;
  NormalizeFunc normalize_;
  std::vector<FlagPtr> order_;
  std::map<std::string, FlagPtr, std::less<>> byName_;
  std::map<std::string, FlagPtr, std::less<>> byShort_;
  std::vector<std::string> args_;
  int argsLenAtDash_ = -1;
  bool parsed_ = false;
  uint64_t stamp_ = 0;
};

// Value implementations bound to outside storage (the *Var helpers use them).
std::shared_ptr<FlagValue> NewBoolValue(bool* p);
std::shared_ptr<FlagValue> NewStringValue(std::string* p);
std::shared_ptr<FlagValue> NewIntValue(int64_t* p);
// An int64 flag that refuses a value outside [min, max] ("value out of
// range"), for a value a narrower field or a port takes.
std::shared_ptr<FlagValue> NewIntRangeValue(int64_t* p, int64_t min, int64_t max);
// A port, 0 to 65535, of the kind "int", whose decimal digits are read as
// decimal as a resolver and a person read them ("08080" is 8080, not a fault
// of octal; "010" is 10); any other text as NewIntRangeValue reads it.
std::shared_ptr<FlagValue> NewPortValue(int64_t* p);
std::shared_ptr<FlagValue> NewUintValue(uint64_t* p);
std::shared_ptr<FlagValue> NewDurationValue(std::chrono::nanoseconds* p);
std::shared_ptr<FlagValue> NewStringSliceValue(std::vector<std::string>* p);
std::shared_ptr<FlagValue> NewStringArrayValue(std::vector<std::string>* p);
std::shared_ptr<FlagValue> NewStringToStringValue(std::map<std::string, std::string>* p);
// A bool value that holds its own storage, for flags whose value nothing
// else keeps: the storage lives exactly as long as the flag.
std::shared_ptr<FlagValue> NewOwnedBoolValue();

// A flag record as FlagSet::Var defines it, in no set yet: the default
// text is the value's text now, and a bool's bare form means true.
FlagPtr NewFlag(std::shared_ptr<FlagValue> value, std::string name, std::string shorthand, std::string usage);

// True for a flag whose bare form ("--x") takes no value.
inline bool IsBoolLike(const Flag& f) { return !f.noOptDefVal.empty(); }

// The flag as written in messages: "-s, --long" or "--long".
std::string FlagDisplayName(const Flag& f);

}  // namespace tarvix::command
