#include "sdk/schemadocs/schemadocs.h"

#include <google/protobuf/descriptor.h>

#include "base/text/quote.h"
#include "sdk/schemadocs/comment_index.h"
#include "sdk/schemadocs/index_format.h"
#include "sdk/schemadocs/name_index.h"
#include "sdk/schemadocs/schema_pool.h"
#include "sdk/schemadocs/service_shape.h"

namespace tarvix::schemadocs {
namespace {

namespace pb = google::protobuf;

const NameIndex& Comments() {
  static const NameIndex index = NameIndex::Load(EmbeddedCommentIndex(), kIndexMagic);
  return index;
}

// Services and their methods are answered by the service index, which
// builds no descriptor; other elements by the pool.
bool KnownService(std::string_view name) { return IndexedServiceShape(name) != nullptr; }

bool KnownMethod(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const ServiceShape* shape = IndexedServiceShape(name.substr(0, dot));
  return shape != nullptr && shape->Method(name.substr(dot + 1)) != nullptr;
}

// Whether the process-wide pool knows an element of that name.
bool Known(const std::string& name) {
  if (KnownService(name) || KnownMethod(name)) return true;
  RegisterFileOf(name);
  const pb::DescriptorPool* pool = pb::DescriptorPool::generated_pool();
  return pool->FindMessageTypeByName(name) || pool->FindFieldByName(name) || pool->FindExtensionByName(name) ||
         pool->FindOneofByName(name) || pool->FindEnumTypeByName(name) || pool->FindEnumValueByName(name) ||
         pool->FindServiceByName(name) || pool->FindMethodByName(name);
}

}  // namespace

Result<std::string> LeadingComment(std::string_view fullName) {
  // Only commented elements are indexed: a miss is an element without a
  // comment, or no element at all.
  if (auto text = Comments().Find(fullName)) return std::string(*text);
  if (!Known(std::string(fullName))) return errors::New("unknown schema element " + text::Quote(fullName));
  return std::string();
}

std::string KnownElementComment(std::string_view fullName) { return std::string(KnownElementCommentView(fullName)); }

std::string_view KnownElementCommentView(std::string_view fullName) {
  return Comments().Find(fullName).value_or(std::string_view());
}

}  // namespace tarvix::schemadocs
