// A parsed input document before it meets the schema: the common shape of a
// YAML document and a JSON text, with enough detail (quoted or not, where it
// stood) to convert scalars the way the schema wants and to point at errors.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "base/text/document_depth.h"

namespace google::protobuf {
class Descriptor;
}  // namespace google::protobuf

namespace tarvix::inputdecode {

struct DocNode {
  enum class Kind { kNull, kScalar, kSequence, kMapping };

  Kind kind = Kind::kNull;
  // A scalar that was written quoted: a string whatever it looks like. JSON
  // strings are quoted; JSON numbers and booleans are plain.
  bool quoted = false;
  // A scalar tagged !!binary: text is the base64 of its bytes (quoted too).
  bool binary = false;
  std::string text;
  // Sequence items, or mapping values (keys[i] names items[i]).
  std::vector<DocNode> items;
  std::vector<DocNode> keys;
  // 1-based position in the document; 0 when unknown.
  int line = 0;
  int column = 0;
};

// Documents nested deeper than this are refused: nothing the schema
// describes comes close, and the converters recurse.
inline constexpr int kMaxDocumentDepth = text::kMaxDocumentDepth;

// The one document of a YAML stream, as yamldoc::LoadDocument reads it
// within yamldoc::kRequestDocumentLimits; an empty stream is null, a
// second document with content is an error. Errors carry the position:
// "line 1, column 5: mapping values are not allowed in this context".
// Aliases are expanded, each copy at the alias's place, and merge keys
// ("<<: *base") resolved as yamldoc::MergedEntries resolves them. Given the
// message type the document is read as (one that reads from a mapping), a
// sequence for the document is refused at its start, unread ("expected a
// mapping, found a sequence at line 1, column 1"), and a container the
// type's fields refuse for its kind (a list for a message field, a mapping
// for a string) is kept without its members, for the converter to refuse
// as it is: the reading ends at its first byte, and nothing after it is
// read. What a merge key brings is read whole, since the mapping's own keys
// may replace any of it. A reading that runs out of memory is refused
// (errors::OutOfMemory); the copy made of it throws std::bad_alloc, as the
// converter's output does, for the caller to catch.
Result<DocNode> ParseYAMLDocument(std::string_view text, const google::protobuf::Descriptor* type = nullptr);

// A JSON text (RFC 8259, nothing looser), numbers kept as written, every
// node with its place. Errors name the place and quote none of the text:
// "line 4, column 5: expected ',' or '}', found a string"; "line 1, column
// 1: the document nests too deeply" past kMaxDocumentDepth. Given the
// message type the text is read as (one that reads from an object), a list
// for it is refused at its first byte, unread ("expected an object, found a
// list at line 1, column 1"), and a container the type's fields refuse for
// its kind is kept without its members (which are still read as strictly),
// for the converter to refuse as it is. What is kept counts against the
// budget of a YAML request document (kRequestDocumentLimits), and is refused
// at the node past it: "line 1, column 1500019: the document holds too many
// nodes".
Result<DocNode> ParseJSONDocument(std::string_view text, const google::protobuf::Descriptor* type = nullptr);

}  // namespace tarvix::inputdecode
