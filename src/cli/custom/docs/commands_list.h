// A flat listing of every command of the tree with its flags and flag
// aliases, as one YAML or JSON document or as a text outline, for the
// maintainers who check what the command line offers.
#pragma once

#include <string>

#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/command/command.h"

namespace tarvix::cli::docs {

struct ListOptions {
  bool withInner = false;       // list commands named "inner" and below
  bool withDeprecated = false;  // mark deprecated commands and flags
  bool withHidden = false;      // list hidden flags
};

// Writes the listing of the whole tree of cmd in the output kind format
// ("yaml", "json" or "text") to out. The flag-name normalisation of the
// generated commands is off while it is made, so flag aliases are shown as
// themselves. A text outline that fails on the way is written up to the
// failing command; a document is written only whole.
Error PrintCommandsList(command::Command& cmd, io::Writer& out, const std::string& format,
                        const ListOptions& options);

}  // namespace tarvix::cli::docs
