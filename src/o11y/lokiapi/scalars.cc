/*
 * Checks text-valued parameters against fixed word lists or a set of characters. The two
 * enumerations share the templates below, which take the list as an array reference, so that its
 * length is deduced. Comparison is exact, with no trimming or case folding. The constructors check
 * nothing, so a value may hold any text until one of these methods looks at it.
 */
#include "o11y/lokiapi/scalars.h"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>

#include "o11y/lokiapi/quote.h"

namespace tarvix::lokiapi {
namespace {

constexpr std::string_view kDirections[] = {"backward", "forward", "BACKWARD", "FORWARD"};
constexpr std::string_view kCommandTypes[] = {"query", "export"};

template <size_t N>
bool isWord(std::string_view v, const std::string_view (&words)[N]) {
  return std::find(std::begin(words), std::end(words), v) != std::end(words);
}

template <size_t N>
Result<std::string> marshalWord(std::string_view v, const std::string_view (&words)[N]) {
  if (!isWord(v, words)) return errors::New("invalid value: " + Quote(v));
  return std::string(v);
}

template <class T, size_t N>
errors::Error unmarshalWord(T& target, std::string_view text, const std::string_view (&words)[N]) {
  if (!isWord(text, words)) return errors::New("invalid value: " + Quote(text));
  target = T(std::string(text));
  return errors::Error();
}

template <size_t N>
errors::Error validateWord(std::string_view v, const std::string_view (&words)[N]) {
  // The word goes in raw here, while the two functions above quote it, so an empty word leaves
  // nothing after the colon.
  if (!isWord(v, words)) return errors::New(fmt::format("invalid value: {}", v));
  return errors::Error();
}

}  // namespace

std::vector<Direction> Direction::AllValues() {
  // This list repeats kDirections by hand, so a new word has to be added in both places.
  return {Direction("backward"), Direction("forward"), Direction("BACKWARD"), Direction("FORWARD")};
}
Result<std::string> Direction::MarshalText() const { return marshalWord(*this, kDirections); }
errors::Error Direction::UnmarshalText(std::string_view text) { return unmarshalWord(*this, text, kDirections); }
errors::Error Direction::Validate() const { return validateWord(*this, kDirections); }

std::vector<CreateZORPCommandCommandType> CreateZORPCommandCommandType::AllValues() {
  return {CreateZORPCommandCommandType("query"), CreateZORPCommandCommandType("export")};
}
Result<std::string> CreateZORPCommandCommandType::MarshalText() const { return marshalWord(*this, kCommandTypes); }
errors::Error CreateZORPCommandCommandType::UnmarshalText(std::string_view text) {
  return unmarshalWord(*this, text, kCommandTypes);
}
errors::Error CreateZORPCommandCommandType::Validate() const { return validateWord(*this, kCommandTypes); }

errors::Error PrometheusDuration::Validate() const {
  // all_of is true for an empty text, hence the separate test. Only the characters are checked,
  // not their order: m5 passes, 1.5h fails on the dot.
  bool ok = !empty() && std::all_of(begin(), end(), [](char c) {
    return (c >= '0' && c <= '9') || c == 's' || c == 'm' || c == 'h' || c == 'd' || c == 'w' || c == 'y';
  });
  if (!ok) return errors::New("string: no regex match: ^[0-9smhdwy]+$");
  return errors::Error();
}

}  // namespace tarvix::lokiapi
