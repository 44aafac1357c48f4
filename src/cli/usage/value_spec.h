// The documented value constraints of a flag, as the help and the input
// schema read them back from the flag's annotation. The definitions side
// (validating and storing a spec while a command is built) belongs to the
// flag library; this is the reader only.
#pragma once

#include <string>
#include <vector>

#include "cli/command/flags.h"

namespace tarvix::usage {

struct ValueSpec {
  std::string Format;
  std::string Pattern;
  std::string Minimum;
  std::string Maximum;
  std::string Default;
  std::vector<std::string> Examples;

  bool Empty() const {
    return Format.empty() && Pattern.empty() && Minimum.empty() && Maximum.empty() && Default.empty() &&
           Examples.empty();
  }
  // One line for help: "Range: `1` to `9`; default: `3`", or "" when empty.
  std::string Summary() const;
};

// The spec stored as JSON in the flag's value-spec annotation; empty when
// the annotation is absent or does not decode.
ValueSpec ValueSpecOf(const command::Flag& flag);

// text as an inline code span: fenced by one backquote more than its longest
// run of backquotes, with a blank inside each fence when it holds any.
std::string CodeSpan(const std::string& text);

}  // namespace tarvix::usage
