// How deep a document someone else wrote may nest, YAML and JSON alike:
// far deeper than any document a reader expects, and shallow enough for the
// readers, which walk documents recursively.
#pragma once

namespace tarvix::text {

inline constexpr int kMaxDocumentDepth = 400;
// What a reader says of a document nested deeper.
inline constexpr char kNestsTooDeeply[] = "the document nests too deeply";

}  // namespace tarvix::text
