/*
 * Packs names and their texts into one byte string and looks a name up in it without unpacking.
 * Encode writes a head, a table of entries, a hash table of slots and a blob holding the names and
 * texts. Load checks the head against the total size and keeps pointers into the caller's bytes,
 * which must outlive the index and the views Find returns. Encode and Find must agree on NameSlot
 * and on stepping to the next slot.
 */
#include "sdk/schemadocs/name_index.h"

#include <cstring>

namespace tarvix::schemadocs {

namespace {

// Copies the bytes because the offset need not be aligned; the caller checks the range first.
std::uint32_t read32(std::string_view raw, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, raw.data() + at, sizeof v);
  return v;
}

void put32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

// Bits of a table at most half full.
unsigned slotBitsFor(std::size_t count) {
  // Starting at 1 gives even an empty index two slots. For 13 names the loop stops at 5 bits: 32
  // slots, where 26 are needed.
  unsigned bits = 1;
  while ((std::size_t{1} << bits) < 2 * count) ++bits;
  return bits;
}

}  // namespace

NameIndex NameIndex::Load(std::string_view raw, const char (&magic)[8]) {
  NameIndex index;
  if (raw.size() < kIndexHeadSize || std::memcmp(raw.data(), magic, sizeof magic) != 0) return index;
  const std::uint32_t count = read32(raw, sizeof magic);
  const std::uint32_t bits = read32(raw, sizeof magic + 4);
  const std::uint32_t blobSize = read32(raw, sizeof magic + 8);
  // Find shifts a 32-bit one by this count, which is undefined from 32 on.
  if (bits < 1 || bits > 31) return index;
  const std::size_t entries = std::size_t{count} * sizeof(IndexEntry);
  const std::size_t slots = (std::size_t{1} << bits) * sizeof(std::uint32_t);
  // Find reads slots and entries without further range checks on the strength of this equality.
  if (raw.size() != kIndexHeadSize + entries + slots + blobSize) return index;
  index.entries_ = reinterpret_cast<const IndexEntry*>(raw.data() + kIndexHeadSize);
  index.slots_ = reinterpret_cast<const std::uint32_t*>(raw.data() + kIndexHeadSize + entries);
  index.count_ = count;
  index.slotBits_ = bits;
  index.blob_ = raw.substr(kIndexHeadSize + entries + slots);
  return index;
}

std::string NameIndex::Encode(const std::vector<std::pair<std::string, std::string>>& entries,
                              const char (&magic)[8]) {
  const unsigned bits = slotBitsFor(entries.size());
  std::vector<std::uint32_t> slots(std::size_t{1} << bits, 0);
  const std::uint32_t mask = static_cast<std::uint32_t>(slots.size() - 1);
  std::string table;
  std::string blob;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& [name, text] = entries[i];
    // Offsets count from the start of the blob: a first pair "a", "text of a" gives 0, 1, 1, 9.
    put32(table, static_cast<std::uint32_t>(blob.size()));
    put32(table, static_cast<std::uint32_t>(name.size()));
    blob += name;
    put32(table, static_cast<std::uint32_t>(blob.size()));
    put32(table, static_cast<std::uint32_t>(text.size()));
    blob += text;
    std::uint32_t at = NameSlot(name, bits);
    while (slots[at] != 0) at = (at + 1) & mask;
    // Stored one too high, since 0 marks a free slot.
    slots[at] = static_cast<std::uint32_t>(i + 1);
  }
  std::string out(magic, sizeof magic);
  put32(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, bits);
  put32(out, static_cast<std::uint32_t>(blob.size()));
  put32(out, 0);
  out += table;
  out.append(reinterpret_cast<const char*>(slots.data()), slots.size() * sizeof(std::uint32_t));
  out += blob;
  return out;
}

std::optional<std::string_view> NameIndex::Find(std::string_view name) const {
  if (count_ == 0) return std::nullopt;
  const std::uint32_t mask = (std::uint32_t{1} << slotBits_) - 1;
  std::uint32_t at = NameSlot(name, slotBits_);
  // Every slot at most once, whatever the table holds.
  for (std::uint32_t probes = 0; probes <= mask; ++probes, at = (at + 1) & mask) {
    const std::uint32_t slot = slots_[at];
    // Encode would have put the name here at the latest, so a free slot ends the search.
    if (slot == 0) return std::nullopt;
    if (slot > count_) continue;
    const IndexEntry& e = entries_[slot - 1];
    if (e.nameLength != name.size() || std::size_t{e.nameOffset} + e.nameLength > blob_.size()) continue;
    if (std::memcmp(blob_.data() + e.nameOffset, name.data(), name.size()) != 0) continue;
    // The name matched and occurs once, so no later slot can help.
    if (std::size_t{e.textOffset} + e.textLength > blob_.size()) return std::nullopt;
    return blob_.substr(e.textOffset, e.textLength);
  }
  return std::nullopt;
}

}  // namespace tarvix::schemadocs
