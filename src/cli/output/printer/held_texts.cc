#include "cli/output/printer/held_texts.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace tarvix::output {
namespace {

// The fastest level: the texts held are pages of a listing, whose items
// repeat each other's field names and much of their values, so even it
// shrinks them several times over.
constexpr int kLevel = 1;
// Raw deflate, without a zlib header or checksum: a block never leaves the
// process, and computing the checksum both ways costs a fifth of the work.
constexpr int kWindowBits = -15;
// A hash table a quarter of the default size: sliding it along with the
// window is much of the work at this level, and the blocks come out barely
// larger.
constexpr int kMemLevel = 6;

// Appends text compressed to out, each segment of it (see
// HeldTexts::kSegment) a raw deflate stream of its own that starts from the
// dictionary, one after the other; false if it could not be, or would not
// be smaller.
bool compress(std::string_view text, std::string_view dictionary, std::string& out) {
  // (The result may be a little larger than the text.)
  if (text.size() > std::numeric_limits<uInt>::max() / 2) return false;
  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // Written through a small buffer: the result is a fraction of the text,
  // and room for the whole text would be filled in for nothing.
  char buffer[16 << 10];
  bool whole = true;
  for (size_t at = 0; whole && at < text.size(); at += HeldTexts::kSegment) {
    if ((at > 0 && deflateReset(&z) != Z_OK) ||
        (!dictionary.empty() && deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                                                     static_cast<uInt>(dictionary.size())) != Z_OK)) {
      whole = false;
      break;
    }
    const size_t size = std::min(HeldTexts::kSegment, text.size() - at);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + at));
    z.avail_in = static_cast<uInt>(size);
    int status = Z_OK;
    while (status == Z_OK) {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      status = deflate(&z, Z_FINISH);
      out.append(buffer, sizeof buffer - z.avail_out);
    }
    whole = status == Z_STREAM_END;
  }
  deflateEnd(&z);
  out.shrink_to_fit();
  return whole && out.size() < text.size();
}

// Replaces out with the size bytes that packed was compressed from, with
// the dictionary.
bool expand(std::string_view packed, size_t size, std::string_view dictionary, std::string& out) {
  if (size > out.capacity()) {
    // Room for this block exactly, not the double that growing would give.
    std::string().swap(out);
    out.reserve(size);
  }
  out.resize(size);
  z_stream z{};
  if (inflateInit2(&z, kWindowBits) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(size);
  // The streams of the segments, one after the other.
  auto segment = [&] {
    if (!dictionary.empty() && inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                                                    static_cast<uInt>(dictionary.size())) != Z_OK) {
      return Z_DATA_ERROR;
    }
    return inflate(&z, Z_FINISH);
  };
  int status = segment();
  while (status == Z_STREAM_END && z.avail_in > 0 && inflateReset(&z) == Z_OK) status = segment();
  const bool whole = status == Z_STREAM_END && z.avail_out == 0 && z.avail_in == 0;
  inflateEnd(&z);
  return whole;
}

}  // namespace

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
  if (packed_ == 0) {
    // The start of the first block, unless it is shorter.
    const std::string& first = blocks_.size() > 1 ? blocks_.front().bytes : open_;
    if (first.size() >= kDictionary) dictionary_.assign(first, 0, kDictionary);
  }
  // Once compression begins, the blocks kept as they were go first; a
  // block that would not shrink stays as it is.
  for (; packed_ + 1 < blocks_.size(); ++packed_) {
    Block& b = blocks_[packed_];
    std::string packed;
    if (compress(b.bytes, dictionary_, packed)) {
      b.bytes = std::move(packed);
      b.packed = true;
    }
  }
  Block& b = blocks_.back();
  b.packed = compress(open_, dictionary_, b.bytes);
  if (!b.packed) b.bytes = open_;
  packed_ = blocks_.size();
  // Its room serves the next block.
  open_.clear();
}

size_t HeldTexts::HeldBytes() const {
  size_t bytes = open_.size() + dictionary_.size();
  for (const Block& b : blocks_) bytes += b.bytes.size();
  return bytes;
}

void HeldTexts::Clear() {
  std::vector<Block>().swap(blocks_);
  packed_ = 0;
  std::string().swap(dictionary_);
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
      if (!expand(block.bytes, block.size, t.dictionary_, inflated_)) {
        block_ = static_cast<size_t>(-1);
        return errors::New("inflate a block of held text");
      }
      bytes_ = inflated_;
      if (release_) std::string().swap(block.bytes);
    }
  }
  const size_t first = b == t.blocks_.size() ? t.openFirst_ : t.blocks_[b].first;
  const size_t from = i == first ? 0 : t.ends_[i - 1];
  return bytes_.substr(from, t.ends_[i] - from);
}

}  // namespace tarvix::output
