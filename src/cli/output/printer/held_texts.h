// Texts held in the order they come until every one has come, as a listing
// of many pages holds them before it prints. Little is kept as it is; once
// the texts add up to a size that matters, they are compressed in blocks of
// several texts each (large enough to compress well) and inflated again one
// block at a time as they are read.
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
  // A block is compressed in segments of at most kSegment bytes, each a
  // stream of its own that starts from the first kDictionary bytes of the
  // first block (when it has them): the texts of a listing repeat each
  // other's field names and much of their values, so a segment compresses
  // as well from its first item as from its last. A segment and the
  // dictionary fit in two windows of 32 KiB, less the look-ahead, so
  // deflate never slides its window and hash chains, which at the fastest
  // level cost as much as finding the matches.
  static constexpr size_t kDictionary = size_t{4} << 10;
  static constexpr size_t kSegment = size_t{59} << 10;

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
  // The bytes held: the texts, compressed or not, and the dictionary of
  // their compression.
  size_t HeldBytes() const;
  // Lets every text go.
  void Clear();

  // Reads the texts back, each block inflated when one of its texts is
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
    // The block read last (the open one is blocks_.size()), inflated into
    // inflated_ when compressed.
    size_t block_ = static_cast<size_t>(-1);
    std::string_view bytes_;
    std::string inflated_;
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

  size_t start_;
  size_t block_;
  std::vector<Block> blocks_;
  // Blocks before it are compressed (once compression has begun), with
  // the dictionary taken from the first block then.
  size_t packed_ = 0;
  std::string dictionary_;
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
