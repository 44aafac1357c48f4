// What, besides the request message, decides the two input texts of a
// generated command.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "cli/api/inschema/method_mode.h"

namespace google::protobuf {
class MethodDescriptor;
class ServiceDescriptor;
}  // namespace google::protobuf

namespace tarvix::inschema {

// The documentation comment of a schema element by full name, lines joined
// by "\n", empty when it has none.
using CommentLookup = std::function<Result<std::string>(std::string_view fullName)>;

struct SchemaOptions {
  MethodMode mode = MethodMode::Plain;
  // The request's own parent_id is filled from the profile when empty, so
  // the body need not carry it.
  bool parentFilled = false;
  // The service's resource has no name: a create request does not need one.
  bool resourceUnnamed = false;
  // The schema describes a preflight check, whose required inputs depend on
  // its action.
  bool preflight = false;
  // The request is a bulk update, whose list holds whole update requests: an
  // element without an ID creates its resource, so the structure
  // description shows its immutable fields too.
  bool bulkElements = false;
  // Full names of fields the command gives no flag (a service table leaves
  // the flag out): the structure description, which follows the flags,
  // leaves them out as well; the JSON Schema of the body keeps them.
  std::set<std::string> structureOmits;
  // Unset: the comments the build kept of the compiled-in schema.
  CommentLookup comments;
};

// The options of a method's command: its mode, whether the client fills the
// parent (GetByName, List, ListAggregated), whether the resource that the
// service's Get returns is unnamed and whether the method is the service's
// preflight check.
SchemaOptions SchemaOptionsFor(const google::protobuf::MethodDescriptor& method);

// The service's resources have no names. The resource type is what the
// service's reads return; only resource types carry the marking, so a
// service without Get (whose resource comes back from GetById and the like)
// is judged by its other methods.
bool ResourceUnnamed(const google::protobuf::ServiceDescriptor& service);

}  // namespace tarvix::inschema
