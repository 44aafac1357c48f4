// PEM blocks (RFC 7468, with the header lines of RFC 1421): reading one
// block out of a text and writing a block in its canonical form.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvix::normalizers::pem {

struct Block {
  std::string type;                            // the label: "CERTIFICATE"
  std::map<std::string, std::string> headers;  // "Proc-Type: 4,ENCRYPTED" and the like
  std::string bytes;                           // the decoded body
};

// The first complete block of data (text before its begin line is passed
// over) and the text after it; nothing when no complete block is found.
std::optional<Block> Decode(std::string_view data, std::string_view& rest);

// The begin line, the headers (Proc-Type first, the others sorted by key)
// and an empty line when there are any, the body in Base64 lines of 64
// characters, and the end line; every line ends with a line feed.
std::string Encode(const Block& block);

}  // namespace tarvix::normalizers::pem
