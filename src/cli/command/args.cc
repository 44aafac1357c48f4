// The built-in positional-argument validators.
#include <fmt/format.h>

#include <algorithm>

#include "cli/command/command.h"
#include "cli/command/internal.h"
#include "base/text/quote.h"
#include "cli/command/quote.h"

namespace tarvix::command {

// Just the first extra word is quoted in the error, worded as an unknown command, since a stray
// word here is often a mistyped subcommand.
PositionalArgs NoArgs() {
  return [](Command& cmd, const Args& args) -> Error {
    if (args.empty()) return nullptr;
    return errors::New(fmt::format("unknown command {} for {}", text::Quote(args[0]), text::Quote(cmd.CommandPath())));
  };
}

PositionalArgs ArbitraryArgs() {
  return [](Command&, const Args&) -> Error { return nullptr; };
}

// The count is cast to int so that the comparison is signed. A zero or negative n accepts any
// count, where an unsigned comparison would turn -1 into a huge minimum.
PositionalArgs MinimumNArgs(int n) {
  return [n](Command&, const Args& args) -> Error {
    if (static_cast<int>(args.size()) >= n) return nullptr;
    return errors::New(fmt::format("requires at least {} arg(s), only received {}", n, args.size()));
  };
}

PositionalArgs MaximumNArgs(int n) {
  return [n](Command&, const Args& args) -> Error {
    if (static_cast<int>(args.size()) <= n) return nullptr;
    return errors::New(fmt::format("accepts at most {} arg(s), received {}", n, args.size()));
  };
}

PositionalArgs ExactArgs(int n) {
  return [n](Command&, const Args& args) -> Error {
    if (static_cast<int>(args.size()) == n) return nullptr;
    return errors::New(fmt::format("accepts {} arg(s), received {}", n, args.size()));
  };
}

// Both ends count: RangeArgs(1, 3) accepts 1, 2 or 3 words. With min above max, no count passes.
PositionalArgs RangeArgs(int min, int max) {
  return [min, max](Command&, const Args& args) -> Error {
    int n = static_cast<int>(args.size());
    if (n >= min && n <= max) return nullptr;
    return errors::New(fmt::format("accepts between {} and {} arg(s), received {}", min, max, n));
  };
}

// An empty validArgs list accepts everything. Entries are compared without their description, so
// "json\tJSON output" matches the word "json"; an entry without a tab is kept whole. The
// comparison is exact, case included.
PositionalArgs OnlyValidArgs() {
  return [](Command& cmd, const Args& args) -> Error {
    if (cmd.validArgs.empty()) return nullptr;
    std::vector<std::string> valid;
    valid.reserve(cmd.validArgs.size());
    // A valid argument may carry a description after a tab.
    for (const std::string& v : cmd.validArgs) valid.push_back(v.substr(0, v.find('\t')));
    for (const std::string& a : args) {
      if (std::find(valid.begin(), valid.end(), a) == valid.end()) {
        return errors::New(
            fmt::format("invalid argument {} for {}{}", text::Quote(a), text::Quote(cmd.CommandPath()), DidYouMean(cmd, args[0])));
      }
    }
    return nullptr;
  };
}

// Validators run in list order and the first error ends the check, so put the one whose message
// matters most first. Empty entries are skipped, and an empty list accepts everything.
PositionalArgs MatchAll(std::vector<PositionalArgs> validators) {
  return [validators = std::move(validators)](Command& cmd, const Args& args) -> Error {
    for (const PositionalArgs& v : validators) {
      if (v) TARVIX_RETURN_IF_ERROR(v(cmd, args));
    }
    return nullptr;
  };
}

}  // namespace tarvix::command
