#include "sdk/schemadocs/schemadocs.h"

#include <google/protobuf/descriptor.h>

#include <cstring>
#include <optional>

#include "base/text/quote.h"
#include "sdk/schemadocs/comment_index.h"
#include "sdk/schemadocs/index_format.h"

namespace tarvix::schemadocs {
namespace {

namespace pb = google::protobuf;

// The embedded index, checked once; an index that does not hold together
// (a build fault) is treated as empty rather than read out of bounds.
struct Index {
  const IndexEntry* entries = nullptr;
  std::uint32_t count = 0;
  std::string_view blob;

  std::string_view At(std::uint32_t offset, std::uint32_t length) const { return blob.substr(offset, length); }
};

Index Load() {
  std::string_view raw = EmbeddedCommentIndex();
  Index index;
  const std::size_t head = sizeof kIndexMagic + sizeof(std::uint32_t);
  if (raw.size() < head || std::memcmp(raw.data(), kIndexMagic, sizeof kIndexMagic) != 0) return index;
  std::uint32_t count = 0;
  std::memcpy(&count, raw.data() + sizeof kIndexMagic, sizeof count);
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
  index.entries = entries;
  index.count = count;
  index.blob = blob;
  return index;
}

const Index& TheIndex() {
  static const Index index = Load();
  return index;
}

std::optional<std::string_view> Lookup(std::string_view name) {
  const Index& index = TheIndex();
  std::uint32_t lo = 0;
  std::uint32_t hi = index.count;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    const IndexEntry& e = index.entries[mid];
    const std::string_view at = index.At(e.nameOffset, e.nameLength);
    if (at < name) {
      lo = mid + 1;
    } else if (name < at) {
      hi = mid;
    } else {
      return index.At(e.textOffset, e.textLength);
    }
  }
  return std::nullopt;
}

// Whether the process-wide pool knows an element of that name.
bool Known(const std::string& name) {
  const pb::DescriptorPool* pool = pb::DescriptorPool::generated_pool();
  return pool->FindMessageTypeByName(name) || pool->FindFieldByName(name) || pool->FindExtensionByName(name) ||
         pool->FindOneofByName(name) || pool->FindEnumTypeByName(name) || pool->FindEnumValueByName(name) ||
         pool->FindServiceByName(name) || pool->FindMethodByName(name);
}

}  // namespace

Result<std::string> LeadingComment(std::string_view fullName) {
  // Only commented elements are indexed: a miss is an element without a
  // comment, or no element at all.
  if (auto text = Lookup(fullName)) return std::string(*text);
  if (!Known(std::string(fullName))) return errors::New("unknown schema element " + text::Quote(fullName));
  return std::string();
}

}  // namespace tarvix::schemadocs
