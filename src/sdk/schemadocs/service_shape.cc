/*
 * Tells which methods a service has and what types they use, from text embedded at build time,
 * with protobuf descriptors as the fallback. IndexedServiceShape finds a service's text and parses
 * it on first use; FindServiceShape tries that first and otherwise fills the same structure from a
 * descriptor. Both keep their results in one process-wide cache behind a mutex. Entries are not
 * removed or changed, so callers may hold the returned pointers and read through them without the
 * lock.
 */
#include "sdk/schemadocs/service_shape.h"

#include <google/protobuf/descriptor.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "sdk/schemadocs/comment_index.h"
#include "sdk/schemadocs/id_argument.h"
#include "sdk/schemadocs/index_format.h"
#include "sdk/schemadocs/name_index.h"
#include "sdk/schemadocs/schema_pool.h"
#include "sdk/schemadocs/service_deprecation.h"
#include "sdk/schemadocs/unnamed_resource.h"
#include "tarvix/annotations.pb.h"

namespace tarvix::schemadocs {
namespace {

namespace pb = google::protobuf;

// Loaded on the first call. C++ runs the initialisation of a local static once, even when several
// threads arrive together.
const NameIndex& Services() {
  static const NameIndex index = NameIndex::Load(EmbeddedServiceIndex(), kServiceIndexMagic);
  return index;
}

// "<api service name>[\t<deprecation JSON>]\n<method> <input> <output> <0|1> <0|1>[\t<deprecation JSON>]\n...";
// compact JSON holds no raw tab. A method line that does not hold five words
// is a build fault and is skipped.
ServiceShape Parse(std::string_view fullName, std::string_view text) {
  ServiceShape shape;
  shape.fullName = std::string(fullName);
  // Text without a line break leaves end at npos: the whole text is then the head, the loop is not
  // entered and the service has no methods.
  std::size_t end = text.find('\n');
  std::string_view head = text.substr(0, end);
  const std::size_t tab = head.find('\t');
  shape.apiServiceName = std::string(head.substr(0, tab));
  if (tab != std::string_view::npos) shape.deprecationDetails = std::string(head.substr(tab + 1));
  // Text that ends in a line break yields one last empty line, which has no spaces and is skipped
  // below.
  while (end != std::string_view::npos) {
    const std::size_t start = end + 1;
    end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::string_view details;
    // The JSON is cut off before the words are counted, because its strings may hold spaces.
    if (const std::size_t lineTab = line.find('\t'); lineTab != std::string_view::npos) {
      details = line.substr(lineTab + 1);
      line = line.substr(0, lineTab);
    }
    // The four spaces of a five-word line. Once one is missing, npos is passed on to the rest, so
    // testing d is enough. In "Get A B 1 0" they are at 3, 5, 7 and 9, which gives takesID true
    // and returnsUnnamed false.
    const std::size_t a = line.find(' ');
    const std::size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
    const std::size_t c = b == std::string_view::npos ? b : line.find(' ', b + 1);
    const std::size_t d = c == std::string_view::npos ? c : line.find(' ', c + 1);
    // A further space after d means a sixth word, so such a line is skipped too.
    if (d == std::string_view::npos || line.find(' ', d + 1) != std::string_view::npos) continue;
    shape.methods.push_back(MethodShape{std::string(line.substr(0, a)), std::string(line.substr(a + 1, b - a - 1)),
                                        std::string(line.substr(b + 1, c - b - 1)), line.substr(c + 1, d - c - 1) == "1",
                                        line.substr(d + 1) == "1", std::string(details)});
  }
  return shape;
}

// Must fill the same fields as Parse, since callers cannot tell where a shape came from.
ServiceShape FromDescriptor(const pb::ServiceDescriptor& service) {
  ServiceShape shape;
  shape.fullName = std::string(service.full_name());
  shape.apiServiceName = service.options().GetExtension(::tarvix::api_service_name);
  shape.deprecationDetails = ServiceDeprecationDetailsJSON(service);
  for (int i = 0; i < service.method_count(); ++i) {
    const pb::MethodDescriptor& m = *service.method(i);
    shape.methods.push_back(MethodShape{std::string(m.name()), std::string(m.input_type()->full_name()),
                                        std::string(m.output_type()->full_name()), TakesIDArgument(m),
                                        ReturnsUnnamedResource(m), MethodDeprecationDetailsJSON(m)});
  }
  return shape;
}

// Shapes are parsed once and kept; the tree holds pointers to them.
struct Cache {
  // Guards both maps.
  std::mutex mu;
  // std::less<> lets find take a string_view without building a string. The two maps are separate
  // so that IndexedServiceShape does not return a shape made from a descriptor.
  std::map<std::string, std::unique_ptr<const ServiceShape>, std::less<>> indexed;
  std::map<std::string, std::unique_ptr<const ServiceShape>, std::less<>> described;
};

Cache& TheCache() {
  // Not deleted, so the pointers handed out stay valid while other statics are destroyed at exit.
  static Cache* cache = new Cache();
  return *cache;
}

}  // namespace

// The name must match exactly, including case. The result points into this shape's own vector.
const MethodShape* ServiceShape::Method(std::string_view name) const {
  for (const auto& m : methods) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

bool ServiceShape::ResourceUnnamed() const {
  for (const auto& m : methods) {
    if (m.returnsUnnamed) return true;
  }
  return false;
}

const ServiceShape* IndexedServiceShape(std::string_view fullName) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mu);
  // The lock is held from this lookup to the insertion, so two threads cannot both parse the same
  // service. Unknown names are not remembered.
  if (auto it = cache.indexed.find(fullName); it != cache.indexed.end()) return it->second.get();
  std::optional<std::string_view> text = Services().Find(fullName);
  if (!text) return nullptr;
  auto shape = std::make_unique<const ServiceShape>(Parse(fullName, *text));
  const ServiceShape* out = shape.get();
  cache.indexed.emplace(std::string(fullName), std::move(shape));
  return out;
}

std::vector<std::string> IndexedServiceNames() {
  const NameIndex& index = Services();
  std::vector<std::string> names;
  names.reserve(index.size());
  for (std::uint32_t i = 0; i < index.size(); ++i) names.emplace_back(index.NameAt(i));
  return names;
}

const ServiceShape* FindServiceShape(std::string_view fullName) {
  // Has to come before the lock below: it takes the same mutex, which a thread must not lock
  // twice.
  if (const ServiceShape* shape = IndexedServiceShape(fullName)) return shape;
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mu);
  if (auto it = cache.described.find(fullName); it != cache.described.end()) return it->second.get();
  const pb::ServiceDescriptor* service = FindService(fullName);
  if (service == nullptr) return nullptr;
  auto shape = std::make_unique<const ServiceShape>(FromDescriptor(*service));
  const ServiceShape* out = shape.get();
  cache.described.emplace(std::string(fullName), std::move(shape));
  return out;
}

}  // namespace tarvix::schemadocs
