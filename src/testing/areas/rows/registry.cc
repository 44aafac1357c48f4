// The registry area's rows: container registries and their artifacts (the
// `image` commands), both served under the registry's address, and the two
// schema files of the package that declare nothing.
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace registry_rows {
namespace {

const std::string rg = "tarvix.registry.v1.";

}  // namespace
}  // namespace registry_rows

// Every list is assigned once on a fresh AreaRows, so blocks can move freely as long as svc,
// artifacts and update stay ahead of the cases that read them.
AreaRows RegistryRows() {
  using namespace registry_rows;
  AreaRows rows;
  rows.area = "registry";
  // The prefix names neither version nor service, so one row stands for RegistryService and
  // ArtifactService alike.
  rows.addresses = {{"tarvix.registry.", "registry"}};
  rows.placeholders = {"tarvix/registry/v1/images_service.proto", "tarvix/registry/v1/registry_proxy_service.proto"};
  // RegistryStatus starts at number 10 and jumps from 11 to 15, so its numbers are spelled out;
  // the other rows need only names in order.
  rows.members = {
      NamesInOrder(rg + "RegistryService",
                   {"Get", "GetByName", "List", "ListAggregated", "Create", "Update", "Delete"}),
      NamesInOrder(rg + "ArtifactService", {"Get", "List", "Delete"}),
      {rg + "RegistryStatus", {{"state", 10, ""}, {"images_count", 11, ""}, {"registry_fqdn", 15, ""}}},
      NamesInOrder(rg + "ListAggregatedRegistriesRequest", {"parent_id", "page_size", "page_token", "filter"}),
  };
  // Types of tarvix.common.v1 are written in full, because rg would place them in the registry
  // package. ListAggregated has no response type named after itself: its output is
  // ListRegistriesResponse.
  rows.methods = {
      {.method = rg + "RegistryService.GetByName", .input = "tarvix.common.v1.GetByNameRequest"},
      {.method = rg + "RegistryService.ListAggregated", .output = rg + "ListRegistriesResponse"},
      {.method = rg + "ArtifactService.Delete", .output = "tarvix.common.v1.Operation"},
  };
  // The two list requests want different parents: registries are listed in a project, artifacts in
  // a registry. An ID that suits one is passed over for the other, which the fill cases below rely
  // on.
  rows.fields = {
      {.field = rg + "RegistrySpec.images_count", .behaviors = Behaviors{OUTPUT_ONLY}},
      {.field = rg + "CreateRegistryRequest.metadata", .parentKinds = Strings{"project"}, .required = false},
      {.field = rg + "ListRegistriesRequest.parent_id", .idKinds = Strings{"project"}, .required = false},
      {.field = rg + "DeleteRegistryRequest.id", .idKinds = Strings{"registry"}, .required = true},
      {.field = rg + "ListArtifactsRequest.parent_id", .idKinds = Strings{"registry"}, .required = false},
      {.field = rg + "GetArtifactRequest.id", .idKinds = Strings{"artifact"}, .required = true},
  };
  // Neither enum has an unspecified value at 0 where one would expect it.
  rows.enums = {
      {rg + "RegistryStatus.State", {{"CREATING", 0}, {"ACTIVE", 1}, {"DELETING", 2}, {"SUSPENDED", 3}}},
      {rg + "Artifact.Type",
       {{"BLOB", 0},
        {"MANIFEST", 1},
        {"DEB_PACKAGE", 2},
        {"MANIFEST_LIST", 3},
        {"RELEASE_INDEX", 4},
        {"PACKAGE_INDEX", 5},
        {"GZIPPED_PACKAGE_INDEX", 6}}},
      {rg + "Artifact.Status", {{"STATUS_UNSPECIFIED", 0}, {"ACTIVE", 1}, {"DELETING", 2}}},
  };
  // The image commands, the registry commands of the main verbs and most of
  // their flags have no texts.
  rows.comments = {
      {rg + "ArtifactService", ""},
      {rg + "ArtifactService.List", ""},
      {rg + "ListArtifactsRequest.parent_id", ""},
      {rg + "RegistryService", ""},
      {rg + "RegistryService.Create", ""},
      {rg + "RegistrySpec.description", ""},
      {rg + "RegistryService.GetByName",
       "Gets the Registry resource by its parent IAM container `parent_id` and `name`."},
      {rg + "ListRegistriesRequest.region",
       "Region in which to list resources, such as `eu-north1` or `us-central1`.\nIf omitted, the default resource "
       "region is used."},
  };
  // The flag false says that these messages are not walked for secrets; the secret stores' rows
  // pair true with messages that hold a payload.
  rows.redacts = {{rg + "Registry", false}, {rg + "Artifact", false}};
  const std::string svc = "/" + rg + "RegistryService/";
  const std::string artifacts = "/" + rg + "ArtifactService/";
  // Columns run title, parent ID, tenant ID, path, request, expected text, forbidden text. The
  // parent ID is tried first and the tenant ID second, against the kinds the method accepts: for
  // ListAggregated, computedisk-e00disk fails and project-e00tnt is taken. GetByName limits no
  // kind, so tenant-e00prnt passes there though List refuses it, and only text that is no ID, such
  // as "not an id", is skipped. Delete keeps the request as given, even with two project IDs at
  // hand.
  rows.parentFill = {
      {"registry list takes a project parent", "project-e00proj", "tenant-e00tnt", svc + "List", "",
       R"("parent_id":"project-e00proj")", ""},
      {"registry list: no project among the IDs, no parent", "tenant-e00prnt", "tenant-e00tnt", svc + "List", "", "",
       "parent_id"},
      {"registry list across regions takes a project-kind tenant ID", "computedisk-e00disk", "project-e00tnt",
       svc + "ListAggregated", "", R"("parent_id":"project-e00tnt")", ""},
      {"registry by name takes a parent of any kind", "tenant-e00prnt", "", svc + "GetByName", R"({"name":"r"})",
       R"("parent_id":"tenant-e00prnt")", ""},
      {"registry by name skips a malformed parent for the tenant", "not an id", "tenant-e00tnt", svc + "GetByName",
       R"({"name":"r"})", R"("parent_id":"tenant-e00tnt")", ""},
      {"registry create: both IDs projects, the parent wins", "project-e00proj", "project-e00tnt", svc + "Create", "",
       R"("metadata":{"parent_id":"project-e00proj"})", "e00tnt"},
      {"registry delete fills nothing", "project-e00proj", "project-e00tnt", svc + "Delete",
       R"({"id":"registry-e00x"})", R"("id":"registry-e00x")", "parent_id"},
      // Artifacts are listed in a registry: a project is never filled in.
      {"artifact list skips a project parent", "project-e00proj", "tenant-e00tnt", artifacts + "List", "", "",
       "parent_id"},
      {"artifact list takes a registry parent", "registry-e00reg", "", artifacts + "List", "",
       R"("parent_id":"registry-e00reg")", ""},
  };
  // Shared by both mask cases: one has the mask computed from this body, the other sends
  // spec.description as the caller's own mask.
  const std::string update = R"({"metadata":{"id":"registry-e00x"},"spec":{"description":"d"}})";
  rows.resetMasks = {
      {"registry: computed from the request", svc + "Update", update, "", "labels"},
      {"registry: the caller's own", svc + "Update", update, "spec.description", ""},
  };
  return rows;
}

}  // namespace tarvix::areas
