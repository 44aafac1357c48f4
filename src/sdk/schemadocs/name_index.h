// A sorted index of texts by name as the schema indexer writes it (see
// indexer.cc), read in place from the embedded bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sdk/schemadocs/index_format.h"

namespace tarvix::schemadocs {

class NameIndex {
 public:
  // The index in raw; an index with another magic, or one that does not
  // hold together (a build fault), is read as empty rather than out of
  // bounds.
  static NameIndex Load(std::string_view raw, const char (&magic)[8]);

  // The text under name (a binary search).
  std::optional<std::string_view> Find(std::string_view name) const;

  std::uint32_t size() const { return count_; }
  // The name of entry i (0 <= i < size()), in the index's sorted order.
  std::string_view NameAt(std::uint32_t i) const { return At(entries_[i].nameOffset, entries_[i].nameLength); }

 private:
  std::string_view At(std::uint32_t offset, std::uint32_t length) const { return blob_.substr(offset, length); }

  const IndexEntry* entries_ = nullptr;
  std::uint32_t count_ = 0;
  std::string_view blob_;
};

}  // namespace tarvix::schemadocs
