// The texts the gate reads inside a text, each searched as a text of its
// own, its runs hidden where the bytes that give them stand. An echo may
// quote a text that is itself quoted: a JSON text inside another, a YAML
// or Python quoting inside a JSON message, a URL percent-encoded twice.
// Where an escape of the text stands for the beginning of another escape
// ("\\\\u0026", "%252B", "&amp;#233;"), the text around it is read one
// level, its escapes to the bytes they stand for and its layout kept, and
// the search reads that text as it reads any: its own escapes one level
// more, so that every reading the search knows applies inside every other,
// up to kMostLevels in all. A list of bytes (hex parted by ":" or "-", 0x-
// or 0X-prefixed bytes, decimal numbers in brackets, Java's signed ones) is
// read as the bytes it lists, and a text with characters a reader does not
// see (unseen.h) without them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/secrets/search/search.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::secrets::internal {

// A text read out of another: its bytes, and for each the place [begin,
// end) in the other of the bytes that give it.
struct InnerText {
  std::string bytes;
  std::vector<std::pair<size_t, size_t>> places;

  void Add(unsigned char byte, size_t begin, size_t end) {
    bytes += static_cast<char>(byte);
    places.emplace_back(begin, end);
  }
};

// The levels of escapes the search reads in all: the stream's one, and one
// more for each text inside read out of the text around it.
inline constexpr size_t kMostLevels = 3;

// The fewest bytes a list holds where it may hold a held value: one as
// short as a value may be.
inline constexpr size_t kFewestListed = SecretRegistry::kMinBytes;

// text read one level from `from` to where the escape that goes on past
// `to` ends: each escape as the bytes it stands for (decodeAt), every
// other byte, line breaks and blanks too, as it stands.
InnerText readOneLevel(std::string_view text, size_t from, size_t to);

// The same as YAML reads a double-quoted scalar (yamlDecodedAt): its fold
// as nothing, its escaped blank as a blank.
InnerText readYamlLevel(std::string_view text, size_t from, size_t to);

// The texts inside text from `from` on: around each escape whose bytes
// begin an escape with what follows them (or YAML's fold), reach() bytes of
// text on either side, read one level (stretches that meet are one); and
// each list of bytes, as its bytes. One scan of the text, 32 bytes a step
// where the processor can, finds where those may stand; most texts hold
// none, and the search's first scan (formsFrom) tells where they may begin.
std::vector<InnerText> textsInside(std::string_view text, const std::function<size_t()>& reach, size_t from = 0);

// Whether the list of bytes whose ":", "x" of "0x" or "[" stands at
// text[at] (see textsInside) holds as many bytes as a value, two in a row
// of which begin a form of m; end is where the list ends (past at), before
// which no other list begins.
bool listBeginsForm(const HeldForms::Matchers& m, std::string_view text, size_t at, size_t& end);

// Adds to stretches, kept in order, the stretch [at - reach, at + reach) of
// a text of size bytes, made one with the last where the two meet.
inline void addStretch(std::vector<std::pair<size_t, size_t>>& stretches, size_t at, size_t reach, size_t size) {
  const size_t begin = at > reach ? at - reach : 0;
  const size_t end = std::min(size, at + reach);
  if (!stretches.empty() && begin <= stretches.back().second) {
    stretches.back().second = end;
  } else {
    stretches.emplace_back(begin, end);
  }
}

// Adds to runs the places in the outer text of the runs found in inner.
void addOuterRuns(const InnerText& inner, const SecretRuns& found, SecretRuns& runs);

}  // namespace tarvix::secrets::internal
