// Texts held in the order they come until every one has come, as a listing
// of many pages holds them before it prints. Little is kept as it is; once
// the texts add up to a size that matters, they are compressed in blocks of
// several texts each (large enough to compress well) and decompressed again
// one block at a time as they are read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::output {

class HeldTexts {
 public:
  // Once more than kStart bytes of text are held, every block of at least
  // kBlock bytes is compressed when the text after it begins: the block
  // still open, that of the last texts, stays as it is.
  static constexpr size_t kStart = size_t{256} << 10;
  static constexpr size_t kBlock = size_t{128} << 10;

  explicit HeldTexts(size_t start = kStart, size_t block = kBlock) : start_(start), block_(block) {}

  // The next text is what is appended to the string Begin returns until End;
  // nothing else is called between them.
  std::string& Begin();
  void End();
  void Append(std::string_view text) {
    Begin().append(text);
    End();
  }
  // Appends text and leaves it empty: when the text begins a block, it
  // changes places with the block's string instead of being copied (text
  // then keeps that string's room for more).
  void Take(std::string& text);

  size_t Count() const { return ends_.size(); }
  bool Empty() const { return ends_.empty(); }
  // The bytes held: the texts, compressed or not.
  size_t HeldBytes() const;
  // Lets every text go.
  void Clear();

  // Reads the texts back, each block decompressed when one of its texts is
  // first read.
  class Reader {
   public:
    // With release, each block is let go once a text of a later block is
    // read: the texts are then read in order, none twice.
    Reader(HeldTexts& texts, bool release) : texts_(texts), release_(release) {}

    // Text i (below Count()), valid until a text of another block is read.
    Result<std::string_view> Text(size_t i);

   private:
    HeldTexts& texts_;
    const bool release_;
    // The block read last (the open one is blocks_.size()), decompressed
    // into unpacked_ when compressed.
    size_t block_ = static_cast<size_t>(-1);
    std::string_view bytes_;
    std::string unpacked_;
  };

 private:
  struct Block {
    size_t first;  // index of its first text
    size_t size;   // bytes of its texts
    bool packed;   // bytes compressed
    std::string bytes;
  };

  // Ends the open block, compressing it once enough is held.
  void close();
  // Sets out to text compressed; false if it could not be, or would not be
  // smaller.
  bool compress(std::string_view text, std::string& out);

  size_t start_;
  size_t block_;
  std::vector<Block> blocks_;
  // Blocks before it have been offered to compression (once it has begun).
  size_t packed_ = 0;
  // The compressor's state and the room it writes a block into, kept from
  // one block to the next.
  std::string state_;
  std::string scratch_;
  // The texts since the last block, and the index of the first.
  std::string open_;
  size_t openFirst_ = 0;
  // Where each text ends in its block, and where the text being written
  // begins in the open one.
  std::vector<size_t> ends_;
  size_t begun_ = 0;
  // Bytes of every text held.
  size_t total_ = 0;
};

}  // namespace tarvix::output
