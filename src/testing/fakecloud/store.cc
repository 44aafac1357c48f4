/*
 * Serves the fake's resource and operation calls through protobuf reflection, with all state in
 * maps behind one mutex. Serve takes the lock and picks a handler by method name; the handlers run
 * under that lock and must not take it again, as the mutex is not recursive. Calls that answer
 * with an operation go through StartOperation, and later reads of it count down to Finish, which
 * writes its status. Changes to a resource are stored in the call that starts the operation, if
 * the configured outcome is OK, and do not wait for the operation to finish. resources_ and order_
 * must change together, since listings dereference the resource of each ID in order_.
 */
#include "testing/fakecloud/store.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>

#include "google/rpc/status.pb.h"
#include "sdk/proto/fieldmask/mask/parse.h"
#include "sdk/proto/fieldmask/protobuf/patch.h"
#include "sdk/schemadocs/resource_id.h"
#include "sdk/schemadocs/schema_pool.h"
#include "sdk/schemadocs/service_shape.h"
#include "testing/fakecloud/reflection.h"
#include "testing/fakecloud/status.h"
#include "tarvix/annotations.pb.h"

namespace tarvix::fakecloud {
namespace {

namespace pb = google::protobuf;
using namespace reflect;

constexpr std::int64_t kDefaultPageSize = 100;
constexpr std::int64_t kMaxPageSize = 1000;
constexpr std::string_view kPageTokenPrefix = "offset-";

std::chrono::system_clock::time_point Now() { return std::chrono::system_clock::now(); }

// Goes by the short name and two fields, not by the full name, so that the Operation messages of
// different packages and versions all count.
bool IsOperation(const pb::Descriptor* d) {
  return d->name() == "Operation" && d->FindFieldByName("resource_id") != nullptr &&
         d->FindFieldByName("status") != nullptr;
}

// The resource type of a service: what its Get method returns.
const pb::Descriptor* ResourceType(const pb::ServiceDescriptor* service) {
  // Null when the service has no Get or its Get answers with an operation; Serve then skips the
  // resource handlers.
  const pb::MethodDescriptor* get = service->FindMethodByName("Get");
  if (get == nullptr || IsOperation(get->output_type())) return nullptr;
  return get->output_type();
}

// Accepts "v1" and "v1alpha1"; "vpc" fails on its second character and stays an area word.
bool IsVersion(std::string_view part) {
  return part.size() >= 2 && part[0] == 'v' && std::isdigit(static_cast<unsigned char>(part[1]));
}

// The area words of a package: "tarvix.msp.postgresql.v1alpha1" gives
// "msppostgresql".
std::string Area(const std::string& package) {
  std::string out;
  std::size_t start = 0;
  // The last part sets dot to the package's size, so start ends one past it and the loop stops. An
  // empty package runs once and adds nothing.
  while (start <= package.size()) {
    std::size_t dot = package.find('.', start);
    if (dot == std::string::npos) dot = package.size();
    std::string_view part(package.data() + start, dot - start);
    if (part != "tarvix" && !IsVersion(part)) out.append(part);
    start = dot + 1;
  }
  return out;
}

// A resource-ID type word for a message: its area and its lower-case name.
std::string TypeWord(const std::string& package, const std::string& name) {
  // "tarvix.msp.postgresql.v1alpha1" with "Cluster" gives "msppostgresqlcluster". Characters other
  // than letters and digits are dropped, and so are digits at the front.
  std::string word;
  for (char c : Area(package) + name) {
    if (std::isalnum(static_cast<unsigned char>(c))) word.push_back(static_cast<char>(std::tolower(c)));
  }
  while (!word.empty() && std::isdigit(static_cast<unsigned char>(word.front()))) word.erase(word.begin());
  // The word ends up with 3 to 50 characters: "vm" becomes "fakevm", and an empty word becomes
  // "fake".
  if (word.size() < 3) word = "fake" + word;
  if (word.size() > 50) word.resize(50);
  return word;
}

// The type word of the IDs of a resource: the kind the schema gives the
// IDs of the service that serves it (where no service is given, the one of
// its package whose Get answers with it), so that the CLI takes the IDs the
// fake makes; the made-up word of TypeWord where there is none.
std::string KindWord(const pb::Descriptor* type, const pb::ServiceDescriptor* service) {
  // The service of its package whose Get answers with the resource, found
  // once for each resource type.
  static std::mutex mu;
  // Shared by all stores of the process, so it has a mutex of its own; a store's mu_ guards just
  // that store.
  static std::map<std::string, const pb::ServiceDescriptor*> found;
  if (service == nullptr) {
    std::lock_guard<std::mutex> lock(mu);
    // The null goes in before the search and stays if nothing matches. fresh is true for the first
    // lookup of a type alone, so a failed search is not repeated either.
    auto [it, fresh] = found.emplace(type->full_name(), nullptr);
    const std::string package = type->file()->package() + ".";
    for (const std::string& name : fresh ? schemadocs::IndexedServiceNames() : std::vector<std::string>()) {
      // Keeps services directly in the package: for "a.b." it takes "a.b.Disks" and passes over
      // "a.b.c.Disks", which has a further dot.
      if (!name.starts_with(package) || name.find('.', package.size()) != std::string::npos) continue;
      const schemadocs::ServiceShape* shape = schemadocs::IndexedServiceShape(name);
      const schemadocs::MethodShape* get = shape != nullptr ? shape->Method("Get") : nullptr;
      if (get != nullptr && get->outputType == type->full_name()) {
        it->second = schemadocs::FindService(name);
        break;
      }
    }
    service = it->second;
  }
  if (service != nullptr) {
    const std::vector<std::string> kinds = schemadocs::ServiceResourceTypes(*service);
    // The first kind decides. An empty list or a leading "*" names no kind to use, so the made-up
    // word serves instead.
    if (!kinds.empty() && kinds.front() != "*") return kinds.front();
  }
  return TypeWord(type->file()->package(), type->name());
}

// Copies a message into one of the same layout (possibly another version of
// the same message).
void Convert(const pb::Message& from, pb::Message& to) {
  // CopyFrom needs both messages to have the same descriptor. Other pairs go through the wire
  // format, which matches fields by number and not by name.
  if (from.GetDescriptor() == to.GetDescriptor()) {
    to.CopyFrom(from);
  } else {
    to.ParseFromString(from.SerializeAsString());
  }
}

// The option is repeated, so a field can carry INPUT_ONLY beside other behaviors.
bool InputOnly(const pb::FieldDescriptor& f) {
  const auto& behaviors = f.options().GetRepeatedExtension(tarvix::field_behavior);
  return std::find(behaviors.begin(), behaviors.end(), tarvix::INPUT_ONLY) != behaviors.end();
}

// What a read answers: the stored resource without the fields that the
// service accepts and never returns (a secret's first payload, say).
void DropInputOnly(pb::Message& m) {
  const pb::Reflection& r = *m.GetReflection();
  std::vector<const pb::FieldDescriptor*> set;
  // The set fields are collected first, so clearing one does not disturb the loop. Unset messages
  // are not in the list, so MutableMessage below creates none. Maps are not descended into.
  r.ListFields(m, &set);
  for (const pb::FieldDescriptor* f : set) {
    if (InputOnly(*f)) {
      r.ClearField(&m, f);
    } else if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE && !f->is_map()) {
      if (f->is_repeated()) {
        for (int i = 0; i < r.FieldSize(m, f); ++i) DropInputOnly(*r.MutableRepeatedMessage(&m, f, i));
      } else {
        DropInputOnly(*r.MutableMessage(&m, f));
      }
    }
  }
}

// The answer of a method that returns a resource: the resource itself, or
// a response that holds it in a field of its type; either way without the
// input-only fields.
void Answer(const pb::Message& stored, pb::Message& to) {
  const pb::Descriptor* type = to.GetDescriptor();
  // Takes the first singular field whose type is exactly the stored one. With no such field the
  // response is filled as the resource itself.
  for (int i = 0; i < type->field_count(); ++i) {
    const pb::FieldDescriptor* f = type->field(i);
    if (f->is_repeated() || f->message_type() != stored.GetDescriptor()) continue;
    pb::Message* held = to.GetReflection()->MutableMessage(&to, f);
    held->CopyFrom(stored);
    // Strips the copy in the response; the stored message keeps its input-only fields, so later
    // updates still work on the full resource.
    DropInputOnly(*held);
    return;
  }
  Convert(stored, to);
  DropInputOnly(to);
}

// A half-open range of indexes into the matching items, and the token for the page after it, empty
// on the last page.
struct Page {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string nextToken;
};

grpc::Status Paginate(const pb::Message& request, std::size_t total, Page& page) {
  std::int64_t size = GetInt(request, "page_size");
  // Negative sizes are turned away before the cast to size_t below, which would make them huge.
  if (size < 0) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "page_size must not be negative");
  if (size == 0) size = kDefaultPageSize;
  // A request for 5000 items is cut to 1000 without an error.
  size = std::min(size, kMaxPageSize);
  const std::string token = GetString(request, "page_token");
  page.begin = 0;
  if (!token.empty()) {
    const char* first = token.data() + kPageTokenPrefix.size();
    const char* last = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(first, last, page.begin);
    if (!token.starts_with(kPageTokenPrefix) || ec != std::errc() || ptr != last || page.begin > total) {
      return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "invalid page token " + token);
    }
  }
  // With 250 items and a size of 100, "offset-200" gives the range 200 to 250 and no further
  // token; the page before it, 100 to 200, hands out "offset-200". An offset equal to the total
  // gives an empty page.
  page.end = std::min(total, page.begin + static_cast<std::size_t>(size));
  page.nextToken = page.end < total ? std::string(kPageTokenPrefix) + std::to_string(page.end) : std::string();
  return grpc::Status::OK;
}

// The list field of a listing response that holds items of the type.
const pb::FieldDescriptor* ItemsField(const pb::Descriptor* response, const pb::Descriptor* type) {
  // A null type accepts the first repeated message field. Operation types match by shape, so the
  // list may hold another package's Operation.
  for (int i = 0; i < response->field_count(); ++i) {
    const pb::FieldDescriptor* f = response->field(i);
    if (f->is_repeated() && f->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE &&
        (type == nullptr || f->message_type() == type || (IsOperation(type) && IsOperation(f->message_type())))) {
      return f;
    }
  }
  return nullptr;
}

}  // namespace

// The header only forward-declares Message, and destroying the maps' unique_ptrs needs the
// complete type. Constructor and destructor are therefore defined here, after message.h is
// included.
Store::Store() = default;
Store::~Store() = default;

// Resources and operations draw on the same counter, so no two generated IDs share a number. With
// the word "disk" the first ID is "disk-e00fake000000000001". Callers hold mu_, which guards
// nextID_.
std::string Store::NewID(const std::string& typeWord) {
  char weak[32];
  std::snprintf(weak, sizeof weak, "fake%012llu", static_cast<unsigned long long>(nextID_++));
  return typeWord + "-e00" + weak;
}

// The generated factory knows the message types linked into the program, so type must be one of
// them. The caller owns the new, empty message.
std::unique_ptr<pb::Message> Store::NewMessage(const pb::Descriptor* type) const {
  const pb::Message* prototype = pb::MessageFactory::generated_factory()->GetPrototype(type);
  return std::unique_ptr<pb::Message>(prototype->New());
}

// Needs mu_ held. The pointer belongs to resources_ and dies when the entry is erased or replaced.
pb::Message* Store::FindResource(const std::string& id) {
  auto it = resources_.find(id);
  return it == resources_.end() ? nullptr : it->second.get();
}

// Takes mu_ itself, so a handler running under Serve must not call it. Unlike Create, it sets no
// times or version and does not check for a name already in use.
std::string Store::AddResource(const pb::Message& resource) {
  std::lock_guard<std::mutex> lock(mu_);
  std::unique_ptr<pb::Message> copy(resource.New());
  copy->CopyFrom(resource);
  const pb::Descriptor* type = resource.GetDescriptor();
  std::string id;
  if (pb::Message* md = MutableMessage(*copy, "metadata")) {
    id = GetString(*md, "id");
    if (id.empty()) {
      id = NewID(KindWord(type, nullptr));
      SetString(*md, "id", id);
    }
  } else {
    // Without metadata there is no field to hold the ID, so it serves as the map key and return
    // value alone.
    id = NewID(KindWord(type, nullptr));
  }
  // Must come before the assignment below, which would make the ID look known. A resource added
  // again under its ID replaces the old message and keeps its place in the order.
  if (resources_.find(id) == resources_.end()) order_[type->full_name()].push_back(id);
  resources_[id] = std::move(copy);
  return id;
}

// The caller gets a copy because the stored message may change or go away once the lock is
// released.
std::unique_ptr<pb::Message> Store::Resource(const std::string& id) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = resources_.find(id);
  if (it == resources_.end()) return nullptr;
  std::unique_ptr<pb::Message> copy(it->second->New());
  copy->CopyFrom(*it->second);
  return copy;
}

// Looking at an operation this way is not a poll: pollsLeft stays as it is, and a running
// operation stays running.
std::unique_ptr<pb::Message> Store::Operation(const std::string& id) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = operations_.find(id);
  if (it == operations_.end()) return nullptr;
  std::unique_ptr<pb::Message> copy(it->second.message->New());
  copy->CopyFrom(*it->second.message);
  return copy;
}

// An unknown type gives an empty list. The lookup uses find, as a const method cannot add an entry
// to order_.
std::vector<std::string> Store::ResourceIDs(const std::string& typeName) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = order_.find(typeName);
  return it == order_.end() ? std::vector<std::string>() : it->second;
}

grpc::Status Store::Serve(const pb::MethodDescriptor& method, const pb::Message& request, pb::Message& response,
                          const OperationBehavior& ops, const std::string& resetMask) {
  // Held for the whole call, so calls run one after another and a handler's checks still hold when
  // it writes.
  std::lock_guard<std::mutex> lock(mu_);
  const pb::ServiceDescriptor* service = method.service();
  const std::string& name = method.name();
  // Compares the short name, so each package's OperationService reads the same operations_ map.
  if (service->name() == "OperationService") {
    if (name == "Get") return GetOperation(request, response);
    if (name == "List") return ListOperations(request, response);
    // Other methods of an operation service answer OK and leave the response empty.
    return grpc::Status::OK;
  }
  const pb::Descriptor* type = ResourceType(service);
  const bool returnsOperation = IsOperation(method.output_type());
  if (type != nullptr) {
    if (name == "Create") return Create(method, type, request, response, ops);
    if (name == "Get") return Get(method, request, response);
    if (name == "GetByName") return GetByName(method, type, request, response);
    // The store keeps no regions: a listing across them is the listing.
    if (name == "List" || name == "ListAggregated") return List(type, request, response);
    if (name == "Update") return Update(method, request, response, ops, resetMask);
    // A delete that names its resource otherwise (a backup by its cluster's
    // ID and its own) starts an operation over nothing stored, below.
    if (name == "Delete" && request.GetDescriptor()->FindFieldByName("id") != nullptr) {
      return Delete(method, request, response, ops);
    }
  }
  if (!returnsOperation) return grpc::Status::OK;
  // Any other method that starts an operation (Start, Stop, ...) acts on the
  // resource its request names.
  const std::string id = GetString(request, "id");
  pb::Message* resource = id.empty() ? nullptr : FindResource(id);
  // A request without an ID goes on with a null resource, and so does one to a service without a
  // resource type. Only a given ID that should name a stored resource can fail here.
  if (type != nullptr && !id.empty() && resource == nullptr) return ResourceNotFound(service->full_name(), id);
  StartOperation(method, request, id, resource, ops, response);
  return grpc::Status::OK;
}

// Builds the resource from the request, checks it for duplicates, fills in its metadata, answers,
// and stores it as the last step, so a rejected request leaves no resource behind.
grpc::Status Store::Create(const pb::MethodDescriptor& method, const pb::Descriptor* type,
                           const pb::Message& request, pb::Message& response, const OperationBehavior& ops) {
  std::unique_ptr<pb::Message> resource = NewMessage(type);
  CopyMatchingFields(request, *resource);
  const std::string typeWord = KindWord(type, ResourceType(method.service()) == type ? method.service() : nullptr);
  std::string id;
  if (pb::Message* md = MutableMessage(*resource, "metadata")) {
    id = GetString(*md, "id");
    const std::string parent = GetString(*md, "parent_id");
    const std::string name = GetString(*md, "name");
    // resources_ is keyed by ID alone, so an ID taken by a resource of another type is refused
    // too.
    if (!id.empty() && FindResource(id) != nullptr) return ResourceAlreadyExists(method.service()->full_name(), id);
    // Names are unique within one type and parent: two disks named "a" may exist under different
    // parents. Unnamed resources never clash. The error carries the ID of the existing resource,
    // not the name.
    if (!name.empty()) {
      for (const std::string& other : order_[type->full_name()]) {
        const pb::Message* omd = GetMessage(*resources_[other], "metadata");
        if (omd != nullptr && GetString(*omd, "parent_id") == parent && GetString(*omd, "name") == name) {
          return ResourceAlreadyExists(method.service()->full_name(), other);
        }
      }
    }
    if (id.empty()) id = NewID(typeWord);
    SetString(*md, "id", id);
    SetTime(*md, "created_at", Now());
    SetTime(*md, "updated_at", Now());
    // Update adds one to this for each change, so the first update yields version 2.
    SetInt(*md, "resource_version", 1);
  } else {
    id = NewID(typeWord);
  }
  if (IsOperation(method.output_type())) {
    // Runs for a failing outcome as well: the call itself answers OK, and the configured error
    // reaches the caller in the operation's status.
    StartOperation(method, request, id, resource.get(), ops, response);
  } else if (response.GetDescriptor() == type) {
    response.CopyFrom(*resource);
  }
  // A request with dry_run set is answered like any other but creates
  // nothing, as the service validates such a request and stores nothing.
  const pb::FieldDescriptor* dryRun = request.GetDescriptor()->FindFieldByName("dry_run");
  const bool validateOnly = dryRun != nullptr && dryRun->cpp_type() == pb::FieldDescriptor::CPPTYPE_BOOL &&
                            !dryRun->is_repeated() && request.GetReflection()->GetBool(request, dryRun);
  // With a failing outcome or a dry run the resource is dropped here. The ID number it drew is
  // used up all the same.
  if (ops.code == grpc::StatusCode::OK && !validateOnly) {
    order_[type->full_name()].push_back(id);
    // The move empties resource, so it has to follow the steps above that read it for the
    // operation or the response.
    resources_[id] = std::move(resource);
  }
  return grpc::Status::OK;
}

grpc::Status Store::Get(const pb::MethodDescriptor& method, const pb::Message& request, pb::Message& response) {
  const std::string id = GetString(request, "id");
  const pb::Message* resource = FindResource(id);
  // A stored resource of another type is reported as not found, so an ID from one service cannot
  // be read through another.
  if (resource == nullptr || resource->GetDescriptor() != ResourceType(method.service())) {
    return ResourceNotFound(method.service()->full_name(), id);
  }
  Answer(*resource, response);
  return grpc::Status::OK;
}

grpc::Status Store::GetByName(const pb::MethodDescriptor& method, const pb::Descriptor* type,
                              const pb::Message& request, pb::Message& response) {
  const std::string parent = GetString(request, "parent_id");
  const std::string name = GetString(request, "name");
  // Goes in creation order and answers with the first match. An empty parent matches resources
  // under any parent, so a name used under two of them gives the older one.
  for (const std::string& id : order_[type->full_name()]) {
    const pb::Message* md = GetMessage(*resources_[id], "metadata");
    if (md != nullptr && GetString(*md, "name") == name && (parent.empty() || GetString(*md, "parent_id") == parent)) {
      Answer(*resources_[id], response);
      return grpc::Status::OK;
    }
  }
  return grpc::Status(grpc::StatusCode::NOT_FOUND,
                      "resource with name " + name + " not found in " + (parent.empty() ? "any parent" : parent));
}

grpc::Status Store::List(const pb::Descriptor* type, const pb::Message& request, pb::Message& response) {
  const std::string parent = GetString(request, "parent_id");
  std::vector<const pb::Message*> matching;
  for (const std::string& id : order_[type->full_name()]) {
    const pb::Message* md = GetMessage(*resources_[id], "metadata");
    // Without a parent the whole type is listed, even resources lacking metadata; with one, those
    // are left out.
    if (parent.empty() || (md != nullptr && GetString(*md, "parent_id") == parent)) {
      matching.push_back(resources_[id].get());
    }
  }
  Page page;
  // Pages are cut after filtering, so a token's offset counts matching resources. Each page of a
  // listing has to be asked for with the same parent.
  if (grpc::Status st = Paginate(request, matching.size(), page); !st.ok()) return st;
  const pb::FieldDescriptor* items = ItemsField(response.GetDescriptor(), type);
  if (items != nullptr) {
    for (std::size_t i = page.begin; i < page.end; ++i) {
      Answer(*matching[i], *response.GetReflection()->AddMessage(&response, items));
    }
  }
  SetString(response, "next_page_token", page.nextToken);
  return grpc::Status::OK;
}

grpc::Status Store::Update(const pb::MethodDescriptor& method, const pb::Message& request, pb::Message& response,
                           const OperationBehavior& ops, const std::string& resetMask) {
  const pb::Message* requestMD = GetMessage(request, "metadata");
  // When the request carries metadata, its ID is used even if empty; the top-level "id" is read
  // only for requests without metadata.
  const std::string id = requestMD != nullptr ? GetString(*requestMD, "id") : GetString(request, "id");
  pb::Message* resource = FindResource(id);
  if (resource == nullptr) return ResourceNotFound(method.service()->full_name(), id);
  auto reset = mask::Parse(resetMask);
  if (!reset.ok()) {
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "invalid reset mask: " + reset.error().Message());
  }

  // As the service does: the fields the request sets are merged into the
  // resource, and those its reset mask names while the request leaves them
  // unset are cleared; everything else stays.
  std::unique_ptr<pb::Message> updated(resource->New());
  updated->CopyFrom(*resource);
  if (Error err = fieldmask::PatchWithResetMask(updated.get(), request, reset->get())) {
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "apply the update: " + err.Message());
  }
  const pb::Message* before = GetMessage(*resource, "metadata");
  if (pb::Message* md = MutableMessage(*updated, "metadata"); md != nullptr && before != nullptr) {
    // The identity, place and creation time stay; the version moves on.
    for (const char* field : {"id", "parent_id", "created_at"}) {
      const pb::FieldDescriptor* f = Field(*md, field);
      if (f == nullptr) continue;
      // Cleared first and then restored, so a value from the request cannot survive: a parent_id
      // that was unset before the update is unset after it.
      md->GetReflection()->ClearField(md, f);
      if (before->GetReflection()->HasField(*before, f)) CopyField(*before, f, *md, f);
    }
    // Counts from the stored version, not from the patched copy, which may hold a number sent by
    // the client: a stored 7 becomes 8 whatever the request says.
    SetInt(*md, "resource_version", GetInt(*before, "resource_version") + 1);
    SetTime(*md, "updated_at", Now());
  }
  if (IsOperation(method.output_type())) {
    StartOperation(method, request, id, updated.get(), ops, response);
  } else {
    Answer(*updated, response);
  }
  // Writes into the message that resources_ already owns, so the ID, its type and its place in
  // order_ stay. Any other outcome leaves the old state and version.
  if (ops.code == grpc::StatusCode::OK) resource->CopyFrom(*updated);
  return grpc::Status::OK;
}

grpc::Status Store::Delete(const pb::MethodDescriptor& method, const pb::Message& request, pb::Message& response,
                           const OperationBehavior& ops) {
  const std::string id = GetString(request, "id");
  pb::Message* resource = FindResource(id);
  if (resource == nullptr) return ResourceNotFound(method.service()->full_name(), id);
  // Has to run before the erase below, because resource points into resources_ and the operation
  // takes its type name and content from it.
  if (IsOperation(method.output_type())) StartOperation(method, request, id, resource, ops, response);
  if (ops.code == grpc::StatusCode::OK) {
    // The type name is read while the resource still exists; the erase from resources_ destroys it
    // and so comes last.
    auto& ids = order_[resource->GetDescriptor()->full_name()];
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    resources_.erase(id);
  }
  return grpc::Status::OK;
}

// Builds the operation, finishes it at once if no polls are asked for, and gives the caller a
// copy. The stored one is the one that later reads advance. A null resource is allowed.
void Store::StartOperation(const pb::MethodDescriptor& method, const pb::Message& request,
                           const std::string& resourceID, const pb::Message* resource,
                           const OperationBehavior& behavior, pb::Message& response) {
  const pb::Descriptor* type = method.output_type();
  StoredOperation op;
  op.message = NewMessage(type);
  op.pollsLeft = behavior.pollsBeforeDone;
  // Kept with the operation because Finish may run in a much later call, when this call's behavior
  // argument is gone.
  op.outcome = behavior;
  pb::Message& m = *op.message;
  const std::string id = NewID(TypeWord(method.service()->file()->package(), "operation"));
  SetString(m, "id", id);
  // Without a configured text this reads like "Create Disk"; with no resource at hand the
  // service's name takes the second place.
  SetString(m, "description",
            !behavior.description.empty()
                ? behavior.description
                : method.name() + " " +
                      (resource != nullptr ? resource->GetDescriptor()->name() : method.service()->name()));
  SetTime(m, "created_at", Now());
  SetString(m, "created_by", "fakecloud");
  SetAny(m, "request", request);
  SetString(m, "resource_id", resourceID);
  // Attached from the start, while the operation is still running, and left out for a failing
  // outcome.
  if (resource != nullptr && behavior.code == grpc::StatusCode::OK) SetAny(m, "resource", *resource);
  // Before the copy into the response, so that an operation with zero polls comes back already
  // finished.
  if (op.pollsLeft == 0) Finish(op);
  response.CopyFrom(m);
  operationOrder_.push_back(id);
  // Moving op hands over the message's unique_ptr. The ID goes into both containers, as
  // ListOperations walks operationOrder_ and looks each one up.
  operations_.emplace(id, std::move(op));
}

// Writes the status for good and failing outcomes alike. StartOperation sets no status itself, so
// a running operation has none. Callers make sure it runs once per operation, through pollsLeft
// and finished.
void Store::Finish(StoredOperation& op) {
  op.finished = true;
  SetTime(*op.message, "finished_at", Now());
  if (pb::Message* status = MutableMessage(*op.message, "status")) {
    const OperationBehavior& o = op.outcome;
    // Goes through bytes because the field is reached by reflection as a plain Message, while
    // RPCStatus returns the generated type.
    status->ParseFromString(RPCStatus(o.code, o.message, o.details).SerializeAsString());
  }
}

grpc::Status Store::GetOperation(const pb::Message& request, pb::Message& response) {
  const std::string id = GetString(request, "id");
  auto it = operations_.find(id);
  if (it == operations_.end()) return ResourceNotFound("tarvix.common.v1.OperationService", id);
  StoredOperation& op = it->second;
  if (!op.finished) {
    // pollsBeforeDone reads see it running; the next one finishes it.
    if (op.pollsLeft > 0) {
      --op.pollsLeft;
    } else {
      Finish(op);
    }
  }
  // The operation has the type that the starting method returned, which may differ from this
  // service's own Operation type.
  Convert(*op.message, response);
  return grpc::Status::OK;
}

grpc::Status Store::ListOperations(const pb::Message& request, pb::Message& response) {
  const std::string resourceID = GetString(request, "resource_id");
  std::vector<const pb::Message*> matching;
  // Oldest first. Listing does not count as a poll, so it never moves an operation towards its
  // end.
  for (const std::string& id : operationOrder_) {
    const pb::Message& m = *operations_[id].message;
    if (resourceID.empty() || GetString(m, "resource_id") == resourceID) matching.push_back(&m);
  }
  Page page;
  if (grpc::Status st = Paginate(request, matching.size(), page); !st.ok()) return st;
  // No item type is given, so the first repeated message field of the response takes the
  // operations.
  if (const pb::FieldDescriptor* items = ItemsField(response.GetDescriptor(), nullptr)) {
    for (std::size_t i = page.begin; i < page.end; ++i) {
      Convert(*matching[i], *response.GetReflection()->AddMessage(&response, items));
    }
  }
  SetString(response, "next_page_token", page.nextToken);
  return grpc::Status::OK;
}

}  // namespace tarvix::fakecloud
