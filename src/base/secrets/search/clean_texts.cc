#include "base/secrets/search/clean_texts.h"

#include <array>
#include <cstring>
#include <new>

namespace tarvix::secrets::internal {

struct CleanTextSlot {
  uint64_t stamp = 0;
  uint64_t hash = 0;
  // Whether bytes holds the text of the hash (once it came twice).
  bool kept = false;
  uint8_t size = 0;
  std::array<char, CleanTexts::kMostBytes> bytes;
};

namespace {

static_assert(CleanTexts::kMostBytes <= UINT8_MAX);

// Slots by a hash's bits: a text takes the place of the one before it of
// the same bits, so that a thread keeps at most kSlots texts.
constexpr size_t kSlotBits = 10;
constexpr size_t kSlots = size_t{1} << kSlotBits;
using Table = std::array<CleanTextSlot, kSlots>;

// A thread's table, made at its first search; none once the thread's
// objects are destroyed (a search while it exits keeps nothing).
struct Held {
  Table* table = nullptr;
  bool gone = false;
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    delete table;
    table = nullptr;
    gone = true;
  }
};
thread_local Held held;

uint64_t load8(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

uint32_t load4(const char* at) {
  uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// A hash of the text's size and of its bytes at its start, middle and end:
// it chooses a slot and tells most texts apart; the bytes are compared
// before a text is known.
uint64_t hashOf(std::string_view text) {
  const char* const p = text.data();
  const size_t n = text.size();
  uint64_t a;
  uint64_t b;
  uint64_t c;
  if (n >= 8) {
    a = load8(p);
    b = load8(p + (n - 8) / 2);
    c = load8(p + n - 8);
  } else if (n >= 4) {
    a = load4(p);
    b = load4(p + (n - 4) / 2);
    c = load4(p + n - 4);
  } else {
    a = static_cast<unsigned char>(p[0]);
    b = static_cast<unsigned char>(p[n / 2]);
    c = static_cast<unsigned char>(p[n - 1]);
  }
  uint64_t h = (a * 0x9e3779b97f4a7c15ULL) ^ (b * 0xc2b2ae3d27d4eb4fULL) ^ (c * 0x165667b19e3779f9ULL) ^ n;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ULL;
  return h ^ (h >> 32);
}

}  // namespace

bool CleanTexts::known(uint64_t stamp, std::string_view text, Asked& asked) {
  Held& mine = held;
  if (mine.table == nullptr) {
    if (mine.gone) return false;
    // Each slot's own members set, not its bytes, which are read only once
    // written.
    mine.table = new (std::nothrow) Table;
    if (mine.table == nullptr) return false;
  }
  const uint64_t hash = hashOf(text);
  CleanTextSlot& slot = (*mine.table)[hash >> (64 - kSlotBits)];
  asked.slot_ = &slot;
  asked.stamp_ = stamp;
  asked.hash_ = hash;
  return slot.kept && slot.stamp == stamp && slot.hash == hash && slot.size == text.size() &&
         std::memcmp(slot.bytes.data(), text.data(), text.size()) == 0;
}

void CleanTexts::Asked::clean(std::string_view text) const {
  CleanTextSlot& slot = *slot_;
  if (slot.stamp == stamp_ && slot.hash == hash_) {
    // The second time: the text itself is kept.
    std::memcpy(slot.bytes.data(), text.data(), text.size());
    slot.size = static_cast<uint8_t>(text.size());
    slot.kept = true;
    return;
  }
  slot.stamp = stamp_;
  slot.hash = hash_;
  slot.kept = false;
}

}  // namespace tarvix::secrets::internal
