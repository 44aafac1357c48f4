// A held value cut short where a text shows it: a server that shortens a
// long message ("tvx1.a0Af..." or "[truncated]"), a log that keeps a line's
// first bytes, a display that keeps a token's head and tail around an
// ellipsis, a value split between a message and the trailer after it. The
// run the text keeps is the value's beginning or its end, which no form of
// the value holds whole, and it is hidden where a run of at least kCutBytes,
// and half the value, is its beginning (or its end) and the text cuts it
// there: an ellipsis ("...", "…", JSON's "\u2026") or "[truncated]" after
// the beginning (before the end), the end of the text, of a text it quotes
// (QuotedSpans) or of a paragraph after it, past white space and closing
// quotes and brackets (the start of one of those, or the value of a label or
// key, after ":" or "=", before it). A beginning and an end of the same
// value around one ellipsis are hidden with it where each is at least
// kCutPieceBytes and both together that long. Every held value of kCutBytes or more is
// held so, in a table that grows as values come, whatever their number: a
// text is read once for the keys of all of them, and a value is compared
// only where a text holds a key of its.
//
// A piece long enough to be hidden alone holds the value's first half (or
// its last) whole, so a value's keys are eight bytes inside each half: where
// a pair of bytes stands that ordinary text holds least (so that a text is
// read further at few places), nearer the middle of the value, where values
// of one kind (cloud-init texts, keys of one format) differ even where they
// begin or end alike, and where few values have a key already. Around an
// ellipsis, where shorter pieces of a value's beginning and end are hidden
// together, the value's first and last eight bytes are looked up too.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/secrets/secret_registry.h"

namespace tarvix::secrets {

// The registry adds to one while no search reads it, and to a copy of it
// while one does (SecretRegistry::refresh): a search reads it without a lock.
// The values added wait for their keys until a text long enough to hold a
// piece of one is searched, which keys them under a lock of its own: the
// pages of a listing whose texts are all short never pay for them.
struct HeldForms::Ends {
  Ends() = default;
  // A copy keys the values that wait first, so that the one copied changes
  // no more while it is read.
  Ends(const Ends& other);

  // Holds values (views of the registry's, which keeps them while it lives)
  // by their keys; a shorter one than kCutBytes is no value cut short.
  void Add(std::span<const std::string_view> values);
  // Adds to runs the pieces of held values that text cuts short, each text
  // it quotes (quoted) ending and starting where it does.
  void Find(std::string_view text, QuotedSpans quoted, SecretRuns& runs) const;
  // The longest value held so.
  size_t Longest() const { return longest_; }

  // The keys of a half are held at this many offsets, so that where they
  // are many a text is read at every kStride-th place only: one of them
  // stands at such a place in every piece long enough.
  static constexpr size_t kStride = 4;

  // Pairs of bytes by the halves of their bytes: a pair of bit k is where
  // the tables of the first byte's halves and of the second's all have it.
  struct alignas(16) PairTables {
    std::array<unsigned char, 16> firstLows{};
    std::array<unsigned char, 16> firstHighs{};
    std::array<unsigned char, 16> secondLows{};
    std::array<unsigned char, 16> secondHighs{};
  };

 private:
  // What a key is of a value: the eight bytes that end its first half or
  // begin its last, offset bytes further in, as it stands or as a JSON
  // writer quotes it; or its first or last eight.
  enum Kind : uint8_t { kFirstHalf, kLastHalf, kFirst, kLast };
  struct Slot {
    uint32_t hash = 0;
    uint32_t value = 0;
    Kind kind = kFirstHalf;
    uint8_t offset = 0;
    bool used = false;
  };
  // Keys by 32 bits of their hash, in a table of open addressing a quarter
  // empty at least: a key is known by those bits alone (the value is
  // compared with the text where one stands), so that thousands of values
  // take a few bytes each. A key held for kMostAKey values already is held
  // for no more, so that a text where it stands compares a few only.
  struct Keys {
    // The slots in blocks of kBlockSlots (the whole table in one while it
    // is smaller), each a small allocation: the keys of a long listing's
    // values, made at once after its pages were let go, take the memory
    // those pages gave back, which an array of megabytes would not.
    std::vector<std::unique_ptr<Slot[]>> blocks;
    uint32_t slotBits = 0;
    size_t count = 0;
    static constexpr uint32_t kBlockBits = 10;
    static constexpr size_t kBlockSlots = size_t{1} << kBlockBits;
    // The hashes by their first bits, a bit each, kKeySpread bits a key at
    // least, so that a text's eight bytes are looked up only where one may
    // be held.
    std::vector<uint64_t> filter;
    uint32_t filterBits = 0;
    static constexpr size_t kMostAKey = 8;
    static constexpr size_t kKeySpread = 32;

    Keys() = default;
    Keys(const Keys& other) { *this = other; }
    Keys& operator=(const Keys& other);

    size_t Size() const { return blocks.empty() ? 0 : size_t{1} << slotBits; }
    const Slot& At(size_t i) const { return blocks[i >> kBlockBits][i & (kBlockSlots - 1)]; }
    // Whether it held key (not where it holds it for the value already, or
    // for kMostAKey others).
    bool Hold(uint64_t key, Slot slot);
    // Whether key is held for kMostAKey values already.
    bool Crowded(uint64_t key) const;
    // Calls found(slot) for each slot of the key at text[at, at + 8).
    template <typename Found>
    void ForEach(std::string_view text, size_t at, Found&& found) const;

   private:
    // Makes the blocks of a table of 1 << slotBits empty slots.
    void makeBlocks();
    void place(const Slot& slot);
    void filterHolds(uint32_t hash);
  };
  // Adds the pair of bytes of a key of a half at offset 0 for the text to be
  // read for.
  void holdPair(const char* key, size_t offset);
  // The piece of value that begins at text[at] and ends before limit (the
  // end of the text it is in), and the one that ends at text[end] and
  // begins at start or after.
  void head(std::string_view text, size_t at, size_t limit, std::string_view value, SecretRuns& runs) const;
  void tail(std::string_view text, size_t start, size_t end, std::string_view value, SecretRuns& runs) const;
  // The places of a text where a value's first (or last) bytes stand, read
  // once however many ellipses look there.
  struct EndsNear;
  // Whether text[at, at + 8) is the key of slot (of ends_) as one of its
  // value's quotings writes it, not another key of the same hash.
  bool endKeyAt(std::string_view text, size_t at, const Slot& slot) const;
  // The pieces of a value's beginning and end the ellipsis at text[begin,
  // end) stands between.
  void aroundEllipsis(std::string_view text, size_t begin, size_t end, EndsNear& near, SecretRuns& runs) const;

  Ends& operator=(const Ends&) = default;
  // Keys the values that wait, where some do; and those values (of
  // values_, those after the ones keyPlaces_ has).
  void keyWaiting() const;
  void key();

  // How many values wait for their keys, which a search reads first (0
  // once they are keyed, never more again while searches read it): the lock
  // is taken only while some wait.
  struct Waiting {
    std::mutex keying;
    std::atomic<size_t> count{0};
    Waiting() = default;
    Waiting(const Waiting& other) : count(other.count.load()) {}
    Waiting& operator=(const Waiting& other) {
      count = other.count.load();
      return *this;
    }
  };
  mutable Waiting lazily_;

  // In deques, which grow by small blocks as pages come and keys are made,
  // never copied whole into an array twice as large.
  std::deque<std::string_view> values_;
  // Whether values_[i] reads alike in every quoting.
  std::vector<bool> plain_;
  // Where the keys of each half of values_[i] begin.
  struct KeyPlaces {
    uint32_t first;
    uint32_t last;
  };
  std::deque<KeyPlaces> keyPlaces_;
  // The keys of the values' halves, which the text is read for, and of their
  // first and last bytes, which it is read for around an ellipsis only.
  Keys halves_;
  Keys ends_;
  // The first bytes of the keys of ends_ that begin values and that end
  // them, each once, up to one more than kFewBegins (then they are many).
  std::string firstsBegin_;
  std::string lastsBegin_;
  static constexpr size_t kFewBegins = 4;
  // The longest value held by its first and last bytes.
  size_t longest_ = 0;
  // The fewest bytes of a text that a piece hidden may take: a piece, or
  // two around an ellipsis, of kCutBytes and half its value at least, each
  // byte of it a byte of the text at least.
  size_t shortest_ = SIZE_MAX;
  // The pairs of bytes the keys of the halves at offset 0 begin with, a bit
  // each; and, where they are few (a token and the values of a request),
  // those pairs and those an ellipsis begins with by the halves of their
  // bytes, a bit of eight for each pair, so that where the processor looks
  // bytes up by their halves 32 at once, a text is read 32 places at a time
  // for them.
  std::vector<uint64_t> pairBits_ = std::vector<uint64_t>(65536 / 64, 0);
  std::vector<std::array<unsigned char, 2>> pairs_;
  static constexpr size_t kFewPairs = 64;
  PairTables pairTables_;
  // Whether the processor looks bytes up 32 at once (asked once).
  bool wide_ = false;
};

namespace internal {

// The ways of writing a text that the gate reads a value cut short in: as
// it stands, and as a JSON writer quotes it: in ASCII or not, its \u
// escapes' digits in capitals or not, "/" escaped or not, "<", ">" and "&"
// escaped or not (Go). A JSON quoting is those of kJSONAscii ... kJSONAngles
// it has.
inline constexpr unsigned kJSONAscii = 1;
inline constexpr unsigned kJSONCapitals = 2;
inline constexpr unsigned kJSONSlash = 4;
inline constexpr unsigned kJSONAngles = 8;
inline constexpr unsigned kAsItStands = 16;
// The quotings that write text each otherwise, kAsItStands first.
std::vector<unsigned> quotingsOf(std::string_view text);
// text as quoting writes it, and how long that is.
std::string quotedAs(std::string_view text, unsigned quoting);
size_t quotedLength(std::string_view text, unsigned quoting);
// text in every one of its quotings.
std::vector<std::string> quotedAsJSON(std::string_view text);

}  // namespace internal

}  // namespace tarvix::secrets
