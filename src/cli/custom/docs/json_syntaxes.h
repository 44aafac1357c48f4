// The block of input examples at the end of a generated command's reference
// page: the input structure with tags and comments, and a command line with
// example values ready to copy.
#pragma once

#include <string>

namespace tarvix::cli::docs {

// Two tabs, "Full" then "CopyPaste Friendly", for the input-structure text
// schema of the command reached by usedPath; in the Mintlify markup or in
// the internal documentation builder's. A structure that does not decode
// shows the decoding error in both tabs.
std::string GenerateJSONSyntaxes(const std::string& schema, const std::string& usedPath, bool mintlify);

}  // namespace tarvix::cli::docs
