#include "sdk/schemadocs/name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvix::schemadocs {
namespace {

// An index in the indexer's layout: magic, count, entries, then the blob of
// names and texts. names must be sorted; each text is "text of " + name.
std::string rawIndex(const std::vector<std::string>& names) {
  std::string blob;
  std::vector<IndexEntry> entries;
  for (const std::string& n : names) {
    IndexEntry e{};
    e.nameOffset = static_cast<std::uint32_t>(blob.size());
    e.nameLength = static_cast<std::uint32_t>(n.size());
    blob += n;
    const std::string text = "text of " + n;
    e.textOffset = static_cast<std::uint32_t>(blob.size());
    e.textLength = static_cast<std::uint32_t>(text.size());
    blob += text;
    entries.push_back(e);
  }
  std::string raw(kIndexMagic, sizeof kIndexMagic);
  const auto count = static_cast<std::uint32_t>(entries.size());
  raw.append(reinterpret_cast<const char*>(&count), sizeof count);
  raw.append(reinterpret_cast<const char*>(entries.data()), entries.size() * sizeof(IndexEntry));
  return raw + blob;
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
  for (const std::string& r : {std::string(), foreign, raw.substr(0, raw.size() - 1)}) {
    const NameIndex index = NameIndex::Load(r, kIndexMagic);
    EXPECT_EQ(index.size(), 0u);
    EXPECT_FALSE(index.Find("a"));
  }
}

}  // namespace
}  // namespace tarvix::schemadocs
