// The strict JSON reader (RFC 8259, nothing looser) of every JSON text that
// comes from outside the CLI: request documents, files, servers' answers,
// helpers' output. It tells a handler each value with its place, and
// refuses text at the character that is wrong, saying what it expected and
// what it found in words of its own ("line 4, column 5: expected ',' or
// '}', found a string"): the text it refuses may hold a secret, so it quotes
// none of it but a single punctuation character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "base/text/document_depth.h"

namespace tarvix::jsontext {

// Where a value starts: its byte offset, and its line and column (columns
// count bytes from 1, on the first line from after a byte order mark).
struct Place {
  size_t offset = 0;
  int line = 1;
  int column = 1;
};

// "line 3, column 5: <what>".
Error FaultAt(const Place& at, std::string_view what);

enum class ScalarKind { kString, kNumber, kTrue, kFalse, kNull };

// Receives the values in the order of the text. A call that returns an
// error ends the reading with that error.
class Handler {
 public:
  virtual ~Handler() = default;
  virtual Error BeginObject(const Place& at) = 0;
  // A member's key, unescaped; its value follows.
  virtual Error Key(const Place& at, std::string&& key) = 0;
  // end: the offset just past the closing bracket.
  virtual Error EndObject(size_t end) = 0;
  virtual Error BeginArray(const Place& at) = 0;
  virtual Error EndArray(size_t end) = 0;
  // text: a string unescaped, a number as written, empty for a literal;
  // end: the offset just past the value.
  virtual Error Scalar(const Place& at, size_t end, ScalarKind kind, std::string&& text) = 0;
};

struct ReadOptions {
  // Only the first value counts and whatever follows it is left unread, as
  // a stream reader takes it.
  bool firstValue = false;
  // Deeper nesting is refused ("the document nests too deeply").
  int maxDepth = text::kMaxDocumentDepth;
};

// Reads one JSON text into the handler: nil, the reader's refusal, or the
// handler's error.
Error Read(std::string_view text, Handler& handler, const ReadOptions& options = {});

}  // namespace tarvix::jsontext
