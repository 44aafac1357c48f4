#include "sdk/schemadocs/name_index.h"

#include <cstring>

namespace tarvix::schemadocs {

NameIndex NameIndex::Load(std::string_view raw, const char (&magic)[8]) {
  NameIndex index;
  const std::size_t head = sizeof magic + sizeof(std::uint32_t);
  if (raw.size() < head || std::memcmp(raw.data(), magic, sizeof magic) != 0) return index;
  std::uint32_t count = 0;
  std::memcpy(&count, raw.data() + sizeof magic, sizeof count);
  const std::size_t table = static_cast<std::size_t>(count) * sizeof(IndexEntry);
  if (raw.size() - head < table) return index;
  std::string_view blob = raw.substr(head + table);
  const auto* entries = reinterpret_cast<const IndexEntry*>(raw.data() + head);
  for (std::uint32_t i = 0; i < count; ++i) {
    const IndexEntry& e = entries[i];
    if (std::size_t{e.nameOffset} + e.nameLength > blob.size() ||
        std::size_t{e.textOffset} + e.textLength > blob.size()) {
      return index;
    }
  }
  index.entries_ = entries;
  index.count_ = count;
  index.blob_ = blob;
  return index;
}

std::optional<std::string_view> NameIndex::Find(std::string_view name) const {
  // Load checked every entry against the blob: names are read in place.
  const char* blob = blob_.data();
  std::uint32_t lo = 0;
  std::uint32_t hi = count_;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    const IndexEntry& e = entries_[mid];
    const int order = std::string_view(blob + e.nameOffset, e.nameLength).compare(name);
    if (order < 0) {
      lo = mid + 1;
    } else if (order > 0) {
      hi = mid;
    } else {
      return std::string_view(blob + e.textOffset, e.textLength);
    }
  }
  return std::nullopt;
}

}  // namespace tarvix::schemadocs
