// Output handed to a writer in pieces as it is made, so that a large result
// (a list of thousands of resources) is never held as one text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "base/io/io.h"

namespace tarvix::output {

// Producers append to Text(); Flush() writes what has gathered once it is a
// chunk's worth. On a terminal the control characters are escaped as
// WriterPrintln escapes them: a chunk ends on a whole character, so the
// escaped pieces are the escaped text of the whole. A failed write is kept
// and ends the writing; later output is dropped.
class ChunkedWriter {
 public:
  static constexpr size_t kChunk = size_t{64} << 10;

  explicit ChunkedWriter(io::Writer& w, size_t chunk = kChunk);

  std::string& Text() { return text_; }

  void Flush() {
    if (text_.size() >= chunk_) Write(false);
  }
  // Whether what was appended so far ends with a line break.
  bool EndsLine() const { return (text_.empty() ? last_ : text_.back()) == '\n'; }
  // Writes the rest; the first failure of the writing, if any.
  Error Finish();
  // Drops what has gathered and writes nothing more.
  void Discard();

 private:
  void Write(bool last);

  io::Writer& w_;
  size_t chunk_;
  bool terminal_;
  std::string text_;
  std::string escaped_;
  char last_ = 0;  // the last byte of what was written
  bool stopped_ = false;
  Error err_;
};

// The length of the longest prefix of text that holds only whole UTF-8
// sequences as the control-character escaping reads them: a sequence cut
// at the end is left to the next piece.
size_t WholeCharactersPrefix(std::string_view text);

}  // namespace tarvix::output
