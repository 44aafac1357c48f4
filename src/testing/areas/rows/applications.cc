// The applications area's rows: Kubernetes releases and VM application
// templates of applications v1alpha1, each service under an address name of
// its own; the release inputs and the container secrets of templates are
// hidden in logs.
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace applications_rows {
namespace {

// The closing dot is part of the prefix, so a1 + "DiskMount" is a full type name. As it is built
// at program start, ApplicationsRows must not be called from another source file's static
// initializer.
const std::string a1 = "tarvix.applications.v1alpha1.";

// Sets the tables that describe the API itself: members, methods, fields, enums and oneofs. Each
// is assigned whole, so the function replaces what was there and a helper that adds to one of them
// has to run later.
void AddShapes(AreaRows& rows) {
  // Rows made by NamesInOrder stand beside rows with written numbers, which are needed where the
  // numbering has gaps: global_only is 7 after categories at 5, and kind is 1000 in both the
  // request and the spec. The "_min_disk_size_bytes" is the synthetic oneof that protobuf makes
  // for an optional field. In EnvironmentVariable, value and sensitive_value share the oneof
  // "data", so a variable holds one or the other.
  rows.members = {
      NamesInOrder(a1 + "K8sReleaseService", {"Get", "List", "Create", "Update", "Delete"}),
      NamesInOrder(a1 + "VmAppTemplateService", {"Get", "List"}),
      {a1 + "ListVmAppTemplatesRequest",
       {{"parent_id", 1, ""},
        {"page_size", 2, ""},
        {"page_token", 3, ""},
        {"search", 4, ""},
        {"categories", 5, ""},
        {"global_only", 7, ""},
        {"kind", 1000, ""}}},
      {a1 + "VmAppTemplateSpec", {{"container_template", 1, "definition"}, {"kind", 1000, ""}}},
      {a1 + "EnvironmentVariable", {{"key", 1, ""}, {"value", 10, "data"}, {"sensitive_value", 11, "data"}}},
      {a1 + "ContainerDefinition.InjectedFile", {{"id", 1, ""}, {"container_path", 2, ""}, {"content", 3, ""}}},
      {a1 + "VmAppTemplateStatus",
       {{"description", 1, ""},
        {"icon_url", 2, ""},
        {"input_fields", 3, ""},
        {"supported_platforms", 4, ""},
        {"categories", 5, ""},
        {"dark_icon_url", 6, ""},
        {"min_disk_size_bytes", 7, "_min_disk_size_bytes"}}},
  };

  // Only the two listings have a row. Neither is marked as paginated, although the template
  // request has page_size and page_token.
  rows.methods = {
      {.method = a1 + "K8sReleaseService.List",
       .input = a1 + "ListK8sReleasesRequest",
       .output = a1 + "ListK8sReleasesResponse",
       .paginated = false},
      {.method = a1 + "VmAppTemplateService.List",
       .input = a1 + "ListVmAppTemplatesRequest",
       .output = a1 + "ListVmAppTemplatesResponse",
       .paginated = false},
  };

  const auto kImmutable = IMMUTABLE;
  // An empty ID-kind list is a statement of its own: the template listing's parent_id is tied to
  // no kind, which is why AddFill expects a tenant to fit there, while the release listing takes a
  // project only. The update request's metadata names a parent kind just as the create request's
  // does, yet AddFill expects nothing to be filled on update, so that entry alone does not mean a
  // fill.
  rows.fields = {
      {.field = a1 + "K8sReleaseSpec.cluster_id", .behaviors = Behaviors{kImmutable}, .required = true},
      {.field = a1 + "K8sReleaseSpec.values", .behaviors = Behaviors{INPUT_ONLY}, .required = false},
      {.field = a1 + "K8sReleaseSpec.set", .behaviors = Behaviors{INPUT_ONLY}},
      {.field = a1 + "K8sRelease.status", .behaviors = Behaviors{OUTPUT_ONLY}},
      {.field = a1 + "GetK8sReleaseRequest.id", .idKinds = Strings{"applicationrelease"}, .required = true},
      {.field = a1 + "ListK8sReleasesRequest.parent_id", .idKinds = Strings{"project"}, .required = true},
      {.field = a1 + "ListK8sReleasesRequest.cluster_id", .idKinds = Strings{"mk8scluster"}, .required = true},
      {.field = a1 + "CreateK8sReleaseRequest.metadata", .parentKinds = Strings{"project"}, .required = false},
      {.field = a1 + "UpdateK8sReleaseRequest.metadata", .parentKinds = Strings{"project"}, .required = false},
      {.field = a1 + "ListVmAppTemplatesRequest.parent_id", .idKinds = Strings{}, .required = false},
      {.field = a1 + "GetVmAppTemplateRequest.id", .idKinds = Strings{}, .required = true},
      {.field = a1 + "ContainerDefinition.runtime_user", .behaviors = Behaviors{MEANINGFUL_EMPTY_VALUE}},
      {.field = a1 + "ContainerDefinition.max_attempts", .presence = true},
      {.field = a1 + "VmAppTemplateSpec.kind", .behaviors = Behaviors{NON_EMPTY_DEFAULT}},
      {.field = a1 + "DiskMount.id", .idKinds = Strings{"computedisk"}, .required = true},
  };

  // Numbers do not follow the life of a release: INSTALLING is 5, after DEPLOYED at 3 and FAILED
  // at 4, so states must not be compared by size. The bucket mount has READ_WRITE at 1, the
  // reverse of the endpoint mounts in the AI area.
  rows.enums = {
      {a1 + "K8sReleaseStatus.State",
       {{"UNSPECIFIED", 0}, {"CREATED", 1}, {"RUNNING", 2}, {"DEPLOYED", 3}, {"FAILED", 4}, {"INSTALLING", 5}}},
      {a1 + "TemplateInputField.Type",
       {{"TYPE_UNSPECIFIED", 0},
        {"STRING", 1},
        {"INTEGER", 2},
        {"BOOLEAN", 3},
        {"LIST", 4},
        {"STRUCT", 5},
        {"VAULTCRATE_SECRET_VERSION", 6}}},
      {a1 + "StorageBucketMount.Mode", {{"MODE_UNSPECIFIED", 0}, {"READ_WRITE", 1}, {"READ_ONLY", 2}}},
  };
  // The last part of each name has to agree with the members table: "data" and "definition" are
  // the oneof names given there. Only "data" is required. The kind field of VmAppTemplateSpec lies
  // outside "definition" and so is not listed as a member.
  rows.oneofs = {
      {.oneof = a1 + "EnvironmentVariable.data", .members = Strings{"value", "sensitive_value"}, .required = true},
      {.oneof = a1 + "ContainerDefinition.gpu", .members = Strings{"gpu_count", "all_gpus"}, .required = false},
      {.oneof = a1 + "ContainerDefinition.Volume.storage",
       .members = Strings{"boot_disk", "disk", "filesystem", "storage_bucket", "external_s3"},
       .required = false},
      {.oneof = a1 + "VmAppTemplateSpec.definition", .members = Strings{"container_template"}, .required = false},
  };
}

// Sets what a user or a log gets to see: the command texts, the sensitive fields and the messages
// that hold such fields.
void AddTexts(AreaRows& rows) {
  rows.comments = {
      // The release group and its method commands show no text.
      {a1 + "K8sReleaseService", ""},
      {a1 + "K8sReleaseService.Create", ""},
      {a1 + "K8sReleaseSpec.cluster_id", ""},
      {a1 + "K8sReleaseSpec", ""},
      {a1 + "VmAppTemplateService", "Provides access to the VM app template catalog."},
      {a1 + "VmAppTemplateService.List", "Retrieves a list of VM app templates."},
      {a1 + "GetVmAppTemplateRequest.id", "The ID of the template to retrieve."},
      {a1 + "ListVmAppTemplatesRequest.kind",
       "The template kind filter: \"workbay\" or legacy \"covm\".\nAn empty value selects legacy \"covm\" templates."},
  };
  using Mark = MarkedFieldRow::Mark;
  // An environment variable's plain value is not marked here, only its sensitive_value, whereas
  // the AI area marks the value itself. The release's values and set are input-only in AddShapes
  // as well. The two marks are separate, and neither stands in for the other.
  rows.marked = {
      {a1 + "K8sReleaseSpec.values", Mark::kSensitive},
      {a1 + "K8sReleaseSpec.set", Mark::kSensitive},
      {a1 + "ContainerDefinition.registry_password", Mark::kSensitive},
      {a1 + "ContainerDefinition.InjectedFile.content", Mark::kSensitive},
      {a1 + "EnvironmentVariable.sensitive_value", Mark::kSensitive},
      {a1 + "ExternalS3Mount.access_key_id", Mark::kSensitive},
      {a1 + "ExternalS3Mount.secret_access_key", Mark::kSensitive},
      {a1 + "ExternalS3Mount.session_token", Mark::kSensitive},
  };
  // A message can be true through what it nests: ContainerDefinition.Volume has no marked field of
  // its own. Of the release requests, Create and Update are true, while Get and List are false.
  rows.redacts = {
      {a1 + "K8sRelease", true},
      {a1 + "K8sReleaseSpec", true},
      {a1 + "CreateK8sReleaseRequest", true},
      {a1 + "UpdateK8sReleaseRequest", true},
      {a1 + "ListK8sReleasesResponse", true},
      {a1 + "K8sReleaseStatus", false},
      {a1 + "GetK8sReleaseRequest", false},
      {a1 + "ListK8sReleasesRequest", false},
      {a1 + "ContainerDefinition", true},
      {a1 + "ContainerDefinition.Volume", true},
      {a1 + "EnvironmentVariable", true},
      {a1 + "VmAppTemplate", true},
      {a1 + "ListVmAppTemplatesResponse", true},
      {a1 + "ContainerDefinition.Port", false},
      {a1 + "DiskMount", false},
      {a1 + "TemplateInput", false},
      {a1 + "VmAppTemplateStatus", false},
      {a1 + "ListVmAppTemplatesRequest", false},
  };
}

void AddFill(AreaRows& rows) {
  const std::string kReleases = "/tarvix.applications.v1alpha1.K8sReleaseService/List";
  const std::string kCreate = "/tarvix.applications.v1alpha1.K8sReleaseService/Create";
  const std::string kTemplates = "/tarvix.applications.v1alpha1.VmAppTemplateService/List";
  // The columns are those of the AI area's cases. The tenant "tenant-e00tnt" shows the effect of
  // the ID kinds in AddShapes: the release listing wants a project and stays without a parent_id,
  // while the template listing names no kind and takes it. On create, a rejected tenant must not
  // leave an empty metadata behind, so the whole word "metadata" is the unwanted text.
  rows.parentFill = {
      {"release list takes a project parent", "project-e00proj", "tenant-e00tnt", kReleases, "",
       R"("parent_id":"project-e00proj")", ""},
      {"release list skips a tenant that is not a project", "", "tenant-e00tnt", kReleases, "", "", "parent_id"},
      {"template list takes a tenant of any kind", "", "tenant-e00tnt", kTemplates, "",
       R"("parent_id":"tenant-e00tnt")", ""},
      {"release create takes a project-kind tenant", "", "project-e00tnt", kCreate, "",
       R"("metadata":{"parent_id":"project-e00tnt"})", ""},
      {"release create: the parent ID wins", "project-e00proj", "project-e00tnt", kCreate, "",
       R"("metadata":{"parent_id":"project-e00proj"})", "e00tnt"},
      {"release create adds no metadata for another kind", "", "tenant-e00tnt", kCreate, "", "", "metadata"},
      {"release create keeps the caller's parent", "project-e00proj", "", kCreate,
       R"({"metadata":{"parent_id":"project-e00mine"}})", R"("parent_id":"project-e00mine")", "e00proj"},
      {"release update fills nothing", "project-e00proj", "project-e00tnt",
       "/tarvix.applications.v1alpha1.K8sReleaseService/Update", R"({"metadata":{"id":"applicationrelease-e00r"}})",
       R"("id":"applicationrelease-e00r")", "parent_id"},
  };
  const std::string kUpdate = "/tarvix.applications.v1alpha1.K8sReleaseService/Update";
  // Sets spec.values and leaves out spec.set. That gap is what the first case below depends on, so
  // adding set to this request would undo it.
  const std::string kRequest = R"({"metadata":{"id":"applicationrelease-e00r"},"spec":{"values":"a: 1"}})";
  // Both cases send the same request. In the first, "spec.set" stands in the last column, as the
  // mask worked out from the field the request leaves out. In the second it stands one column
  // earlier, as the mask the caller brought.
  rows.resetMasks = {
      {"release: computed from the request", kUpdate, kRequest, "", "spec.set"},
      {"release: the caller's own", kUpdate, kRequest, "spec.set", ""},
  };
}

}  // namespace
}  // namespace applications_rows

// Starts from empty rows on each call and returns them by value. The three helpers write separate
// tables, so their order does not matter as long as that holds.
AreaRows ApplicationsRows() {
  using namespace applications_rows;
  AreaRows rows;
  rows.area = "applications";
  // The two services have different addresses, so the keys are full service names. A prefix for
  // the whole area, as the AI rows use, could not tell them apart, and a further service would
  // need a pair of its own.
  rows.addresses = {{a1 + "K8sReleaseService", "deployment-manager.mkt"}, {a1 + "VmAppTemplateService", "apps.msp"}};
  AddShapes(rows);
  AddTexts(rows);
  AddFill(rows);
  return rows;
}

}  // namespace tarvix::areas
