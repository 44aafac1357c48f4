#include "cli/output/printer/held_texts.h"

#include <lz4.h>

#include <algorithm>

namespace tarvix::output {
namespace {

// LZ4 at its default speed. The texts held are the pages of a listing,
// whose items repeat each other's field names and much of their values, so
// even LZ4's plain matching shrinks them several times over, for a small
// part of what writing them costs; deflate, at its fastest level, cost as
// much as writing them again where the values vary as real ones do (random
// IDs and keys), and decompressing it a third of that.
constexpr int kAcceleration = 1;

// Replaces out with the size bytes that packed was compressed from.
bool expand(std::string_view packed, size_t size, std::string& out) {
  if (size > out.capacity()) {
    // Room for this block exactly, not the double that growing would give.
    std::string().swap(out);
    out.reserve(size);
  }
  out.resize(size);
  // (Both sizes fit an int: the block was compressed.)
  return LZ4_decompress_safe(packed.data(), out.data(), static_cast<int>(packed.size()), static_cast<int>(size)) ==
         static_cast<int>(size);
}

}  // namespace

bool HeldTexts::compress(std::string_view text, std::string& out) {
  if (text.empty() || text.size() > LZ4_MAX_INPUT_SIZE) return false;
  if (state_.empty()) state_.resize(static_cast<size_t>(LZ4_sizeofState()));
  // Written into room for the worst case, then copied to a string of its
  // own size; room for a much larger block than usual is let go after.
  const int bound = LZ4_compressBound(static_cast<int>(text.size()));
  if (scratch_.size() < static_cast<size_t>(bound)) scratch_.resize(static_cast<size_t>(bound));
  const int size = LZ4_compress_fast_extState(state_.data(), text.data(), scratch_.data(),
                                              static_cast<int>(text.size()), bound, kAcceleration);
  const bool smaller = size > 0 && static_cast<size_t>(size) < text.size();
  if (smaller) out.assign(scratch_.data(), static_cast<size_t>(size));
  if (scratch_.size() > 2 * std::max(block_, kBlock)) std::string().swap(scratch_);
  return smaller;
}

std::string& HeldTexts::Begin() {
  if (open_.size() >= block_) close();
  begun_ = open_.size();
  return open_;
}

void HeldTexts::Take(std::string& text) {
  std::string& open = Begin();
  if (open.empty()) {
    open.swap(text);
  } else {
    open.append(text);
  }
  text.clear();
  End();
}

void HeldTexts::End() {
  total_ += open_.size() - begun_;
  ends_.push_back(open_.size());
}

void HeldTexts::close() {
  blocks_.push_back(Block{openFirst_, open_.size(), false, {}});
  openFirst_ = ends_.size();
  if (total_ <= start_) {
    blocks_.back().bytes = std::move(open_);
    open_ = std::string();
    return;
  }
  // Once compression begins, the blocks kept as they were go first; a
  // block that would not shrink stays as it is.
  for (; packed_ + 1 < blocks_.size(); ++packed_) {
    Block& b = blocks_[packed_];
    std::string packed;
    if (compress(b.bytes, packed)) {
      b.bytes = std::move(packed);
      b.packed = true;
    }
  }
  Block& b = blocks_.back();
  b.packed = compress(open_, b.bytes);
  if (!b.packed) b.bytes = open_;
  packed_ = blocks_.size();
  // Its room serves the next block.
  open_.clear();
}

size_t HeldTexts::HeldBytes() const {
  size_t bytes = open_.size();
  for (const Block& b : blocks_) bytes += b.bytes.size();
  return bytes;
}

void HeldTexts::Clear() {
  std::vector<Block>().swap(blocks_);
  packed_ = 0;
  std::string().swap(state_);
  std::string().swap(scratch_);
  std::string().swap(open_);
  openFirst_ = 0;
  std::vector<size_t>().swap(ends_);
  begun_ = 0;
  total_ = 0;
}

Result<std::string_view> HeldTexts::Reader::Text(size_t i) {
  HeldTexts& t = texts_;
  // The block of text i: the open one, or the last whose first text is at
  // most i.
  size_t b = t.blocks_.size();
  if (i < t.openFirst_) {
    auto after = std::upper_bound(t.blocks_.begin(), t.blocks_.end(), i,
                                  [](size_t text, const Block& block) { return text < block.first; });
    b = static_cast<size_t>(after - t.blocks_.begin()) - 1;
  }
  if (b != block_) {
    if (release_ && block_ < t.blocks_.size()) std::string().swap(t.blocks_[block_].bytes);
    block_ = b;
    if (b == t.blocks_.size()) {
      bytes_ = t.open_;
    } else if (Block& block = t.blocks_[b]; !block.packed) {
      bytes_ = block.bytes;
    } else {
      if (!expand(block.bytes, block.size, unpacked_)) {
        block_ = static_cast<size_t>(-1);
        return errors::New("decompress a block of held text");
      }
      bytes_ = unpacked_;
      if (release_) std::string().swap(block.bytes);
    }
  }
  const size_t first = b == t.blocks_.size() ? t.openFirst_ : t.blocks_[b].first;
  const size_t from = i == first ? 0 : t.ends_[i - 1];
  return bytes_.substr(from, t.ends_[i] - from);
}

}  // namespace tarvix::output
