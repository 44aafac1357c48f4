// An index of texts by name as the schema indexer writes it (see
// index_format.h), read in place from the embedded bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/schemadocs/index_format.h"

namespace tarvix::schemadocs {

class NameIndex {
 public:
  // The index in raw; an index with another magic, or one whose parts do
  // not add up to its size (a build fault), is read as empty rather than
  // out of bounds. An entry that points outside the index is never found.
  static NameIndex Load(std::string_view raw, const char (&magic)[8]);

  // The bytes of an index of these (name, text) pairs: sorted by name, each
  // name once.
  static std::string Encode(const std::vector<std::pair<std::string, std::string>>& entries,
                            const char (&magic)[8]);

  // The text under name (a hash lookup).
  std::optional<std::string_view> Find(std::string_view name) const;

  std::uint32_t size() const { return count_; }
  // The name of entry i (0 <= i < size()), in the index's sorted order.
  std::string_view NameAt(std::uint32_t i) const { return At(entries_[i].nameOffset, entries_[i].nameLength); }

 private:
  // Blob bytes [offset, offset + length), or none when they are outside it.
  std::string_view At(std::uint32_t offset, std::uint32_t length) const {
    return std::size_t{offset} + length <= blob_.size() ? blob_.substr(offset, length) : std::string_view();
  }

  const IndexEntry* entries_ = nullptr;
  const std::uint32_t* slots_ = nullptr;
  std::uint32_t count_ = 0;
  unsigned slotBits_ = 0;
  std::string_view blob_;
};

}  // namespace tarvix::schemadocs
