#include "sdk/schemadocs/name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tarvix::schemadocs {
namespace {

// An index of names as the indexer writes it: names must be sorted; each
// text is "text of " + name.
std::string rawIndex(const std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const std::string& n : names) entries.emplace_back(n, "text of " + n);
  return NameIndex::Encode(entries, kIndexMagic);
}

// Names with long shared prefixes, names that are prefixes of others, and
// bytes above 0x7f (ordered as unsigned).
std::vector<std::string> sampleNames() {
  std::vector<std::string> names = {
      "a",
      "ab",
      "abc",
      "abd",
      "tarvix.compute.v1.Disk",
      "tarvix.compute.v1.DiskSpec",
      "tarvix.compute.v1.DiskSpec.size",
      "tarvix.compute.v1.DiskSpec.size_gibibytes",
      "tarvix.compute.v1.DiskSpec.type",
      "tarvix.compute.v1alpha1.Disk",
      "tarvix.mk8s.v1.Cluster",
      "z\xc3\xa9",
      "\xff\xfe",
  };
  std::sort(names.begin(), names.end());
  return names;
}

TEST(NameIndexTest, FindsEveryNameAndNothingElse) {
  const std::vector<std::string> names = sampleNames();
  const std::string raw = rawIndex(names);
  const NameIndex index = NameIndex::Load(raw, kIndexMagic);
  ASSERT_EQ(index.size(), names.size());
  // Every prefix of every name, one byte more and one byte changed: each
  // found exactly when it is a name.
  std::vector<std::string> probes = {"", "0", "b", "zz", "\xff", "\xff\xff"};
  for (const std::string& n : names) {
    for (std::size_t len = 0; len <= n.size(); ++len) probes.push_back(n.substr(0, len));
    probes.push_back(n + ".");
    probes.push_back(n + "\x80");
    for (std::size_t at = 0; at < n.size(); ++at) {
      for (char delta : {-1, 1}) {
        std::string changed = n;
        changed[at] = static_cast<char>(changed[at] + delta);
        probes.push_back(changed);
      }
    }
  }
  for (const std::string& probe : probes) {
    const bool isName = std::binary_search(names.begin(), names.end(), probe);
    const auto found = index.Find(probe);
    ASSERT_EQ(found.has_value(), isName) << "probe \"" << probe << "\"";
    if (isName) EXPECT_EQ(*found, "text of " + probe);
  }
}

TEST(NameIndexTest, EmptyForeignOrCutIndexFindsNothing) {
  const std::string raw = rawIndex(sampleNames());
  std::string foreign = raw;
  foreign[0] = 'X';
  std::string noSlots = raw;
  std::memset(noSlots.data() + sizeof kIndexMagic + 4, 0, 4);
  for (const std::string& r : {std::string(), foreign, raw.substr(0, raw.size() - 1), raw + "x", noSlots}) {
    const NameIndex index = NameIndex::Load(r, kIndexMagic);
    EXPECT_EQ(index.size(), 0u);
    EXPECT_FALSE(index.Find("a"));
  }
}

// The parts of the index at fixed places, for damaging it.
struct Parts {
  std::uint32_t count, bits;
  std::size_t entries, slots;
};
Parts partsOf(const std::string& raw) {
  Parts p{};
  std::memcpy(&p.count, raw.data() + sizeof kIndexMagic, 4);
  std::memcpy(&p.bits, raw.data() + sizeof kIndexMagic + 4, 4);
  p.entries = kIndexHeadSize;
  p.slots = p.entries + p.count * sizeof(IndexEntry);
  return p;
}

// A damaged entry or slot (a build fault) hides what it would point to and
// nothing else, and never reads outside the index.
TEST(NameIndexTest, DamagedEntriesAndSlotsStayInBounds) {
  const std::vector<std::string> names = sampleNames();
  const std::string raw = rawIndex(names);
  const Parts p = partsOf(raw);
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    std::string hidden;  // the name no longer found, if any
  };
  const auto entryField = [&](std::size_t entry, std::size_t field, std::uint32_t value) {
    return [=](std::string& r) { std::memcpy(r.data() + p.entries + entry * sizeof(IndexEntry) + field * 4, &value, 4); };
  };
  const std::vector<Case> cases = {
      {"name past the blob", entryField(0, 0, 0xFFFFFFF0u), names[0]},
      {"name too long", entryField(1, 1, 0x7FFFFFFFu), names[1]},
      {"text past the blob", entryField(2, 2, 0xFFFFFFF0u), names[2]},
      {"every slot names a missing entry",
       [&](std::string& r) {
         for (std::size_t i = 0; i < (std::size_t{1} << p.bits); ++i) {
           const std::uint32_t none = p.count + 7;
           std::memcpy(r.data() + p.slots + i * 4, &none, 4);
         }
       },
       ""},
  };
  for (const Case& c : cases) {
    std::string damaged = raw;
    c.damage(damaged);
    const NameIndex index = NameIndex::Load(damaged, kIndexMagic);
    for (const std::string& n : names) {
      const bool shouldFind = c.hidden.empty() ? false : n != c.hidden;
      EXPECT_EQ(index.Find(n).has_value(), shouldFind) << c.name << ": " << n;
    }
    EXPECT_FALSE(index.Find("not a name")) << c.name;
    for (std::uint32_t i = 0; i < index.size(); ++i) EXPECT_LE(index.NameAt(i).size(), damaged.size()) << c.name;
  }
}

// Every name of a large index found, in a table kept at most half full.
TEST(NameIndexTest, LargeIndexFindsEveryName) {
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) names.push_back("tarvix.compute.v1.Message" + std::to_string(i) + ".field");
  std::sort(names.begin(), names.end());
  const std::string raw = rawIndex(names);
  const NameIndex index = NameIndex::Load(raw, kIndexMagic);
  ASSERT_EQ(index.size(), names.size());
  EXPECT_GE(std::size_t{1} << partsOf(raw).bits, 2 * names.size());
  for (std::uint32_t i = 0; i < index.size(); ++i) {
    ASSERT_EQ(index.NameAt(i), names[i]);
    ASSERT_EQ(index.Find(names[i]), "text of " + names[i]);
  }
  EXPECT_FALSE(index.Find("tarvix.compute.v1.Message5000.field"));
}

}  // namespace
}  // namespace tarvix::schemadocs
