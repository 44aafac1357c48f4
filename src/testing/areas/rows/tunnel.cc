// The tunnel area's rows: tunnels of projects.
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace tunnel_rows {
namespace {

// Dynamically initialised, so TunnelRows must not run from another file's static initialiser,
// where tn may still be empty. The trailing dot lets message and service names be joined on
// directly.
const std::string tn = "tarvix.tunnel.v1.";

}  // namespace
}  // namespace tunnel_rows

// Starts from a fresh AreaRows on each call, so the lists can be assigned whole; a second
// assignment to the same list would drop the first.
AreaRows TunnelRows() {
  using namespace tunnel_rows;
  AreaRows rows;
  rows.area = "tunnel";
  rows.addresses = {{"tarvix.tunnel.", "applicationtunnel.mkt"}};
  rows.members = {
      NamesInOrder(tn + "TunnelService", {"Get", "List", "ListAggregated", "Create", "Update", "Delete"}),
      NamesInOrder(tn + "ListTunnelRequest", {"parent_id", "page_size", "page_token", "filter", "region"}),
      // Across regions there is no region to name.
      NamesInOrder(tn + "ListAggregatedTunnelsRequest", {"parent_id", "page_size", "page_token", "filter"}),
  };
  // Both methods answer with the same response type and differ in their request. The names are
  // copied exactly: the plain request is ListTunnelRequest, in the singular, the aggregated one
  // ListAggregatedTunnelsRequest, in the plural.
  rows.methods = {
      {.method = tn + "TunnelService.List", .input = tn + "ListTunnelRequest", .output = tn + "ListTunnelsResponse"},
      {.method = tn + "TunnelService.ListAggregated",
       .input = tn + "ListAggregatedTunnelsRequest",
       .output = tn + "ListTunnelsResponse"},
  };
  // The same metadata is required on Tunnel but not on CreateTunnelRequest, though both accept a
  // project as parent. One row may carry kinds and the required mark together.
  rows.fields = {
      {.field = tn + "Tunnel.metadata", .parentKinds = Strings{"project"}, .required = true},
      {.field = tn + "CreateTunnelRequest.metadata", .parentKinds = Strings{"project"}, .required = false},
      {.field = tn + "UpdateTunnelRequest.spec", .required = true},
      {.field = tn + "GetTunnelRequest.id", .idKinds = Strings{"applicationtunnel"}, .required = true},
      {.field = tn + "ListTunnelRequest.parent_id", .idKinds = Strings{"project"}, .required = true},
      {.field = tn + "Tunnel.status", .behaviors = Behaviors{OUTPUT_ONLY}},
  };
  // Protobuf puts enum values in the scope around their enum. ConnectionState sits directly in the
  // package, so its values carry a long prefix; State is nested in TunnelStatus and can use short
  // ones.
  rows.enums = {
      {tn + "ConnectionState",
       {{"CONNECTION_STATE_UNSPECIFIED", 0}, {"CONNECTION_STATE_DISCONNECTED", 1}, {"CONNECTION_STATE_CONNECTED", 2}}},
      {tn + "TunnelStatus.State", {{"UNSPECIFIED", 0}, {"CREATED", 1}, {"DELETED", 2}}},
  };
  rows.comments = {
      {tn + "TunnelService",
       "TunnelService provides methods for managing tunnels.\nIt supports CRUD operations for creating secure tunnel "
       "connections for applications."},
      {tn + "UpdateTunnelRequest.metadata",
       "Metadata identifying the tunnel to update. The `id` field is required;\n`resource_version`, when non-zero, "
       "enables optimistic concurrency control."},
      {tn + "TunnelSpec.title", "Human-readable display name for the tunnel."},
  };
  rows.redacts = {{tn + "Tunnel", false}};
  // Call paths have the gRPC form, a slash before the service and one before the method:
  // /tarvix.tunnel.v1.TunnelService/List. The rows.methods names above use a dot there instead.
  const std::string svc = "/" + tn + "TunnelService/";
  // The parent is tried before the tenant, and an ID counts only if its kind, the part before the
  // hyphen, is accepted. With project-e00proj and project-e00tnt the parent is sent; with
  // tenant-e00prnt and tenant-e00tnt neither is. A parent_id already in the request stays, as
  // project-e00mine shows.
  rows.parentFill = {
      {"tunnel list keeps the caller's parent", "project-e00proj", "project-e00tnt", svc + "List",
       R"({"parent_id":"project-e00mine"})", R"("parent_id":"project-e00mine")", "e00proj"},
      {"tunnel list: the project parent, the tenant not consulted", "project-e00proj", "project-e00tnt",
       svc + "List", "", R"("parent_id":"project-e00proj")", "e00tnt"},
      {"tunnel list: a tenant parent and a non-project tenant, no parent", "tenant-e00prnt", "tenant-e00tnt",
       svc + "List", "", "", "parent_id"},
      {"tunnel create adds no metadata when no ID is accepted", "tenant-e00prnt", "", svc + "Create",
       R"({"spec":{"title":"t"}})", R"("title":"t")", "metadata"},
      {"tunnel create: the parent wins over the tenant", "project-e00proj", "project-e00tnt", svc + "Create",
       R"({"metadata":{"name":"n"}})", R"("parent_id":"project-e00proj")", "e00tnt"},
  };
  const std::string update = R"({"metadata":{"id":"applicationtunnel-e00x"},"spec":{"title":"t"}})";
  // The request sets spec.title but no description, and the computed case looks for description: a
  // field the caller left out. The second case passes a mask of its own, spec.title, with the same
  // request.
  rows.resetMasks = {
      {"tunnel: computed from the request", svc + "Update", update, "", "description"},
      {"tunnel: the caller's own", svc + "Update", update, "spec.title", ""},
  };
  return rows;
}

}  // namespace tarvix::areas
