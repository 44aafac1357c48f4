#include "sdk/schemadocs/schemadocs.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/text/quote.h"
#include "sdk/schemadocs/descriptor_set.h"

namespace tarvix::schemadocs {
namespace {

namespace pb = google::protobuf;
using Path = std::vector<int>;

// Field numbers of descriptor.proto that make up source-location paths.
constexpr int kFileMessages = 4;
constexpr int kFileEnums = 5;
constexpr int kFileServices = 6;
constexpr int kFileExtensions = 7;
constexpr int kMessageFields = 2;
constexpr int kMessageNested = 3;
constexpr int kMessageEnums = 4;
constexpr int kMessageExtensions = 6;
constexpr int kMessageOneofs = 8;
constexpr int kEnumValues = 2;
constexpr int kServiceMethods = 2;
constexpr int kSetFile = 1;
constexpr int kFileName = 1;

Path MessagePath(const pb::Descriptor* d) {
  if (d->containing_type() == nullptr) return {kFileMessages, d->index()};
  Path p = MessagePath(d->containing_type());
  p.insert(p.end(), {kMessageNested, d->index()});
  return p;
}

Path EnumPath(const pb::EnumDescriptor* e) {
  if (e->containing_type() == nullptr) return {kFileEnums, e->index()};
  Path p = MessagePath(e->containing_type());
  p.insert(p.end(), {kMessageEnums, e->index()});
  return p;
}

Path FieldPath(const pb::FieldDescriptor* f) {
  if (!f->is_extension()) {
    Path p = MessagePath(f->containing_type());
    p.insert(p.end(), {kMessageFields, f->index()});
    return p;
  }
  if (f->extension_scope() == nullptr) return {kFileExtensions, f->index()};
  Path p = MessagePath(f->extension_scope());
  p.insert(p.end(), {kMessageExtensions, f->index()});
  return p;
}

// The file and the source-location path of the element, or no file.
struct Element {
  const pb::FileDescriptor* file = nullptr;
  Path path;
};

Element Find(const std::string& name) {
  const pb::DescriptorPool* pool = pb::DescriptorPool::generated_pool();
  if (const auto* d = pool->FindMessageTypeByName(name)) return {d->file(), MessagePath(d)};
  if (const auto* f = pool->FindFieldByName(name)) return {f->file(), FieldPath(f)};
  if (const auto* f = pool->FindExtensionByName(name)) return {f->file(), FieldPath(f)};
  if (const auto* o = pool->FindOneofByName(name)) {
    Path p = MessagePath(o->containing_type());
    p.insert(p.end(), {kMessageOneofs, o->index()});
    return {o->containing_type()->file(), std::move(p)};
  }
  if (const auto* e = pool->FindEnumTypeByName(name)) return {e->file(), EnumPath(e)};
  if (const auto* v = pool->FindEnumValueByName(name)) {
    Path p = EnumPath(v->type());
    p.insert(p.end(), {kEnumValues, v->index()});
    return {v->type()->file(), std::move(p)};
  }
  if (const auto* s = pool->FindServiceByName(name)) return {s->file(), {kFileServices, s->index()}};
  if (const auto* m = pool->FindMethodByName(name)) {
    return {m->service()->file(), {kFileServices, m->service()->index(), kServiceMethods, m->index()}};
  }
  return {};
}

// Drops the blank after "//" on every line and the final line break.
std::string Tidy(const std::string& raw) {
  std::string out;
  out.reserve(raw.size());
  bool lineStart = true;
  for (char c : raw) {
    if (lineStart && c == ' ') {
      lineStart = false;
      continue;
    }
    lineStart = c == '\n';
    out.push_back(c);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The serialized FileDescriptorProto of the named file in the embedded set,
// found by reading only the name of each entry; empty when it is not there.
std::string_view FindFileBytes(std::string_view set, std::string_view fileName) {
  using pb::internal::WireFormatLite;
  pb::io::CodedInputStream in(reinterpret_cast<const std::uint8_t*>(set.data()),
                              static_cast<int>(set.size()));
  in.SetTotalBytesLimit(static_cast<int>(set.size()));
  while (std::uint32_t tag = in.ReadTag()) {
    if (WireFormatLite::GetTagFieldNumber(tag) != kSetFile ||
        WireFormatLite::GetTagWireType(tag) != WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
      if (!WireFormatLite::SkipField(&in, tag)) return {};
      continue;
    }
    std::uint32_t length = 0;
    if (!in.ReadVarint32(&length)) return {};
    const int start = in.CurrentPosition();
    if (static_cast<std::size_t>(start) + length > set.size()) return {};
    std::string_view entry = set.substr(static_cast<std::size_t>(start), length);

    // protoc writes the name first; any other order is still handled.
    pb::io::CodedInputStream file(reinterpret_cast<const std::uint8_t*>(entry.data()),
                                  static_cast<int>(entry.size()));
    while (std::uint32_t fileTag = file.ReadTag()) {
      if (WireFormatLite::GetTagFieldNumber(fileTag) == kFileName &&
          WireFormatLite::GetTagWireType(fileTag) == WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
        std::string name;
        if (WireFormatLite::ReadString(&file, &name) && name == fileName) return entry;
        break;
      }
      if (!WireFormatLite::SkipField(&file, fileTag)) break;
    }
    if (!in.Skip(static_cast<int>(length))) return {};
  }
  return {};
}

struct PathHash {
  std::size_t operator()(const Path& p) const {
    std::size_t h = p.size();
    for (int v : p) h = h * 1000003u ^ static_cast<std::size_t>(v);
    return h;
  }
};

// Leading comments of one file by source-location path.
using FileComments = std::unordered_map<Path, std::string, PathHash>;

class Cache {
 public:
  // The comments of the named file, read on first use; null when the
  // embedded set does not hold the file or the entry does not decode.
  const FileComments* Get(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = files_.find(fileName);
    if (it != files_.end()) return it->second.get();
    std::unique_ptr<FileComments> comments;
    std::string_view bytes = FindFileBytes(EmbeddedDescriptorSet(), fileName);
    pb::FileDescriptorProto proto;
    if (!bytes.empty() && proto.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
      comments = std::make_unique<FileComments>();
      for (const auto& loc : proto.source_code_info().location()) {
        if (!loc.has_leading_comments()) continue;
        comments->emplace(Path(loc.path().begin(), loc.path().end()), loc.leading_comments());
      }
    }
    // A missing file is remembered too, so it is searched for only once.
    return files_.emplace(fileName, std::move(comments)).first->second.get();
  }

 private:
  std::mutex mu_;
  std::map<std::string, std::unique_ptr<FileComments>, std::less<>> files_;
};

Cache& TheCache() {
  static Cache* cache = new Cache();
  return *cache;
}

}  // namespace

Result<std::string> LeadingComment(std::string_view fullName) {
  Element element = Find(std::string(fullName));
  if (element.file == nullptr) return errors::New("unknown schema element " + text::Quote(fullName));
  const FileComments* comments = TheCache().Get(element.file->name());
  if (comments == nullptr) {
    return errors::New("no schema comments for file " + text::Quote(element.file->name()));
  }
  auto it = comments->find(element.path);
  if (it == comments->end()) return std::string();
  return Tidy(it->second);
}

}  // namespace tarvix::schemadocs
