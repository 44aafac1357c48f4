// The indexes of the schema's leading comments, of its services, of the
// files that declare its names and of the resource types its ID annotations
// name (see indexer.cc), embedded in the program at build time.
#pragma once

#include <string_view>

namespace tarvix::schemadocs {

// The serialized index; valid for the life of the program.
std::string_view EmbeddedCommentIndex();
std::string_view EmbeddedServiceIndex();
std::string_view EmbeddedSymbolIndex();
std::string_view EmbeddedKindIndex();

}  // namespace tarvix::schemadocs
