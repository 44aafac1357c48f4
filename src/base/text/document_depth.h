// How deep a document someone else wrote may nest, YAML and JSON alike. The
// YAML library stops by itself a little below 500 levels, so the one limit
// is set where every reader, the library's included, gets to say it first.
#pragma once

namespace tarvix::text {

inline constexpr int kMaxDocumentDepth = 400;

}  // namespace tarvix::text
