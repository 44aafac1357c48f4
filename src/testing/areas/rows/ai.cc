// The AI area's rows: jobs, endpoints, Workbays, hardware offers and pricing
// models, all served under one address name.
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace ai_rows {
namespace {

// The trailing dot belongs to the prefix, so a plain join gives a full protobuf name: ai + "Job"
// is "tarvix.ai.v1.Job", and ai + "JobSpec.VolumeMount.Mode" reaches a nested type. This string
// and the two after it are built at program start, so AIRows must not be called from another
// source file's static initializer, which may run before they exist.
const std::string ai = "tarvix.ai.v1.";
// The output of the calls that change a resource: Create, Delete, Start, Restart, Stop and Cancel.
// It lives in the common package, so it is spelt in full and must not be joined to ai.
const std::string kOperation = "tarvix.common.v1.Operation";
// Only the Workbay lookup takes this shared request. Endpoints and jobs have by-name requests of
// their own in the AI package, which is why the Workbay's parent-ID cases, texts and field names
// differ from theirs further down.
const std::string kByName = "tarvix.common.v1.GetByNameRequest";

// Turns one table into two kinds of rows: a method row for each call and, for each service, a
// member row with its method names. Both are appended, so running it twice on the same rows would
// double them.
void AddServices(AreaRows& rows) {
  // Filled by position from the braces below. The three members are all strings, so swapping input
  // and output in an entry still compiles and only shows up as a wrong row.
  struct Method {
    // The name is the bare method name, completed with the service in the loop. The input and
    // output are already full type names, because some of them come from the common package.
    std::string name, input, output;
  };
  // A vector of pairs keeps the services and their methods in the order written here, where a map
  // would sort the services. The method order is handed on to NamesInOrder, so a new method has to
  // go at its proper place in the list. ListAggregated has a request type of its own but shares
  // the response type of List.
  const std::vector<std::pair<std::string, std::vector<Method>>> services = {
      {"WorkbayService",
       {{"Get", ai + "GetWorkbayRequest", ai + "Workbay"},
        {"GetByName", kByName, ai + "Workbay"},
        {"List", ai + "ListWorkbaysRequest", ai + "ListWorkbaysResponse"},
        {"ListAggregated", ai + "ListAggregatedWorkbaysRequest", ai + "ListWorkbaysResponse"},
        {"Create", ai + "CreateWorkbayRequest", kOperation},
        {"Delete", ai + "DeleteWorkbayRequest", kOperation},
        {"Restart", ai + "RestartWorkbayRequest", kOperation},
        {"Stop", ai + "StopWorkbayRequest", kOperation}}},
      {"EndpointService",
       {{"Get", ai + "GetEndpointRequest", ai + "Endpoint"},
        {"GetByName", ai + "GetEndpointByNameRequest", ai + "Endpoint"},
        {"List", ai + "ListEndpointsRequest", ai + "ListEndpointsResponse"},
        {"ListAggregated", ai + "ListAggregatedEndpointsRequest", ai + "ListEndpointsResponse"},
        {"Create", ai + "CreateEndpointRequest", kOperation},
        {"Delete", ai + "DeleteEndpointRequest", kOperation},
        {"Start", ai + "StartEndpointRequest", kOperation},
        {"Restart", ai + "RestartEndpointRequest", kOperation},
        {"Stop", ai + "StopEndpointRequest", kOperation}}},
      {"JobService",
       {{"Get", ai + "GetJobRequest", ai + "Job"},
        {"GetByName", ai + "GetJobByNameRequest", ai + "Job"},
        {"List", ai + "ListJobsRequest", ai + "ListJobsResponse"},
        {"ListAggregated", ai + "ListAggregatedJobsRequest", ai + "ListJobsResponse"},
        {"Create", ai + "CreateJobRequest", kOperation},
        {"Delete", ai + "DeleteJobRequest", kOperation},
        {"Cancel", ai + "CancelJobRequest", kOperation},
        {"Restart", ai + "RestartJobRequest", kOperation}}},
      {"HardwareService", {{"List", ai + "ListHardwareRequest", ai + "ListHardwareResponse"}}},
  };
  // No AI method carries a behaviour: the listings page without the mark.
  for (const auto& [service, methods] : services) {
    // Declared inside the loop so that each service starts with an empty list. Outside it, the
    // names of WorkbayService would run on into the row of EndpointService.
    Strings names;
    for (const Method& m : methods) {
      names.push_back(m.name);
      // The service and method names are joined with a dot: "JobService" and "Cancel" give
      // "tarvix.ai.v1.JobService.Cancel". The parent-fill cases write the same call as a path with
      // slashes instead, so the two forms cannot be swapped. The request fields are set to an
      // explicit empty value rather than left out of the row.
      rows.methods.push_back({.method = ai + service + "." + m.name,
                              .input = m.input,
                              .output = m.output,
                              .paginated = false,
                              .requestFields = RequestFields{}});
    }
    // Runs once the inner loop has gathered the names, so a service gives a single member row:
    // HardwareService gives one that holds just "List".
    rows.members.push_back(NamesInOrder(ai + service, names));
  }
}

// Numbers that do not follow the declaration order, the view at 101, and
// the filter that is 5 in a listing and 4 across regions.
void AddMembers(AreaRows& rows) {
  // Inserted at the end, not assigned, because AddServices has already put its service rows in
  // this table and an assignment would drop them. An entry gives the field name, its number and
  // the oneof it belongs to, with an empty text for none. The "_exit_code" of JobStatus is the
  // synthetic oneof that protobuf makes for an optional field, and it agrees with the presence row
  // in AddFields. Numbers must not be copied between the specs: gpu is 35 for jobs and endpoints
  // but 36 for Workbays, and injected_files is 32 there but 33 here.
  rows.members.insert(
      rows.members.end(),
      {
          {ai + "JobSpec",
           {{"image", 1, ""},           {"environment_variables", 2, ""}, {"ports", 3, ""},           {"container_command", 4, ""},
            {"args", 5, ""},            {"working_dir", 6, ""},           {"volumes", 7, ""},         {"registry_credentials", 10, ""},
            {"platform", 20, ""},       {"preset", 21, ""},               {"shm_size_bytes", 22, ""}, {"disk", 23, ""},
            {"subnet_id", 24, ""},      {"public_ip", 25, ""},            {"ssh_authorized_keys", 26, ""},
            {"preemptible", 27, ""},    {"pricing_model", 28, ""},        {"restart_attempts", 30, ""}, {"timeout", 31, ""},
            {"injected_files", 32, ""}, {"gpu", 35, ""},                  {"cpu", 36, ""}}},
          {ai + "EndpointSpec",
           {{"image", 1, ""},          {"environment_variables", 2, ""}, {"ports", 3, ""},
            {"container_command", 4, ""}, {"args", 5, ""},              {"working_dir", 6, ""},
            {"volumes", 7, ""},        {"registry_credentials", 10, ""}, {"platform", 20, ""},
            {"preset", 21, ""},        {"shm_size_bytes", 22, ""},       {"disk", 23, ""},
            {"subnet_id", 24, ""},     {"public_ip", 25, ""},            {"ssh_authorized_keys", 26, ""},
            {"preemptible", 27, ""},   {"pricing_model", 28, ""},        {"auth_token", 30, ""},
            {"auth_token_vaultcrate_secret", 31, ""}, {"injected_files", 32, ""}, {"gpu", 35, ""},
            {"cpu", 36, ""},           {"auth_token_keyhoard_secret", 37, ""}}},
          {ai + "WorkbaySpec",
           {{"image", 1, ""},           {"environment_variables", 2, ""}, {"ports", 3, ""},          {"container_command", 4, ""},
            {"args", 5, ""},            {"working_dir", 6, ""},           {"volumes", 7, ""},        {"registry_credentials", 10, ""},
            {"platform", 20, ""},       {"preset", 21, ""},               {"shm_size_bytes", 22, ""}, {"disk", 23, ""},
            {"subnet_id", 24, ""},      {"public_ip", 25, ""},            {"ssh_authorized_keys", 26, ""},
            {"workspace", 30, ""},      {"primary_route", 31, ""},        {"template", 32, ""},      {"injected_files", 33, ""},
            {"auth_token_vaultcrate_secret", 34, ""}, {"gpu", 36, ""},    {"cpu", 37, ""},           {"auth_token_keyhoard_secret", 38, ""}}},
          {ai + "JobStatus",
           {{"private_endpoints", 1, ""}, {"public_endpoints", 2, ""}, {"instances", 10, ""}, {"state", 20, ""},
            {"state_details", 21, ""},   {"started_at", 22, ""},      {"finished_at", 23, ""},
            {"exit_code", 25, "_exit_code"}}},
          {ai + "JobSpec.VolumeMount.S3Config",
           {{"endpoint", 1, ""}, {"region", 3, ""}, {"credentials", 4, "auth"}, {"vaultcrate_secret", 5, "auth"}}},
          {ai + "EndpointSpec.VolumeMount.S3Config",
           {{"endpoint", 1, ""}, {"region", 3, ""}, {"credentials", 4, "auth"}, {"vaultcrate_secret", 5, "auth"}}},
          {ai + "WorkbaySpec.VolumeMount.S3Config", {{"endpoint", 1, ""}, {"region", 2, ""}, {"vaultcrate_secret", 3, ""}}},
          {ai + "WorkbaySpec.EnvironmentVariable",
           {{"name", 1, ""}, {"value", 2, "value_source"}, {"vaultcrate_secret", 3, "value_source"}}},
          {ai + "PricingModelSpec",
           {{"on_demand", 1, "model"}, {"follows_spot_price", 2, "model"}, {"spot_pricing_policy", 3, "model"}}},
          {ai + "Hardware",
           {{"selector", 1, ""}, {"gpu_model", 2, ""}, {"gpu_count", 3, ""}, {"cpu_family", 4, ""}, {"payg_vcpu", 5, ""},
            {"payg_memory_gib", 6, ""}, {"purchasing_modes", 7, ""}}},
          {ai + "GetJobRequest", {{"id", 1, ""}, {"view", 101, ""}}},
          {ai + "GetEndpointRequest", {{"id", 1, ""}, {"view", 101, ""}}},
          {ai + "GetWorkbayRequest", {{"id", 1, ""}, {"view", 101, ""}}},
          {ai + "ListJobsRequest", {{"parent_id", 1, ""}, {"page_size", 2, ""}, {"page_token", 3, ""}, {"region", 4, ""}, {"filter", 5, ""}}},
          {ai + "ListAggregatedJobsRequest", {{"parent_id", 1, ""}, {"page_size", 2, ""}, {"page_token", 3, ""}, {"filter", 4, ""}}},
          {ai + "ListAggregatedEndpointsRequest",
           {{"parent_id", 1, ""}, {"page_size", 2, ""}, {"page_token", 3, ""}, {"filter", 4, ""}}},
          {ai + "ListAggregatedWorkbaysRequest",
           {{"parent_id", 1, ""}, {"page_size", 2, ""}, {"page_token", 3, ""}, {"filter", 4, ""}}},
      });
}

// Like names with different numbers: the values are read only with their
// enum.
void AddEnums(AreaRows& rows) {
  // One table serves the ports of Workbays, endpoints and jobs, so an edit here changes what is
  // expected of three enums at once. If one of them gains a value of its own, it needs a separate
  // list.
  const std::vector<std::pair<std::string, int>> protocol = {
      {"PROTOCOL_UNSPECIFIED", 0}, {"HTTP", 1}, {"TCP", 2}, {"UDP", 3}};
  // Used for Workbay and job mounts, but not for endpoint mounts, where the two modes have swapped
  // numbers. The number 1 means READ_WRITE on a job and READ_ONLY on an endpoint, so the
  // endpoint's list is written out in its own row and must not be folded into this one.
  const std::vector<std::pair<std::string, int>> readWriteFirst = {
      {"MODE_UNSPECIFIED", 0}, {"READ_WRITE", 1}, {"READ_ONLY", 2}};
  // Shared by the three Get requests, whose view field has number 101 in AddMembers.
  const std::vector<std::pair<std::string, int>> view = {{"VIEW_UNSPECIFIED", 0}, {"SECRET", 1}};
  // Serves the Workbay, its instances and the endpoint's instances. The endpoint itself is left
  // out of the sharing because it has no FAILED: its list jumps from STOPPED at 6 to ERROR at 8
  // and leaves 7 unused, so the later numbers still agree with this table.
  const std::vector<std::pair<std::string, int>> workbayState = {
      {"STATE_UNSPECIFIED", 0}, {"PROVISIONING", 1}, {"STARTING", 2}, {"RUNNING", 3}, {"STOPPING", 4},
      {"DELETING", 5},          {"STOPPED", 6},      {"FAILED", 7},   {"ERROR", 8},   {"IMAGE_PULLING", 9}};
  // A state number says nothing without its enum. The number 8 is ERROR for a Workbay, CANCELLED
  // for a job and FAILED for a job instance, because the instance enum adds COMPLETING at 4 and so
  // moves the later states up by one. The table is assigned whole, so values added to it before
  // this point would be lost.
  rows.enums = {
      {ai + "WorkbaySpec.Port.Protocol", protocol},
      {ai + "EndpointSpec.Port.Protocol", protocol},
      {ai + "JobSpec.Port.Protocol", protocol},
      {ai + "WorkbaySpec.VolumeMount.Mode", readWriteFirst},
      {ai + "JobSpec.VolumeMount.Mode", readWriteFirst},
      {ai + "EndpointSpec.VolumeMount.Mode", {{"MODE_UNSPECIFIED", 0}, {"READ_ONLY", 1}, {"READ_WRITE", 2}}},
      {ai + "WorkbayStatus.State", workbayState},
      {ai + "WorkbayInstanceStatus.State", workbayState},
      {ai + "EndpointStatus.State",
       {{"STATE_UNSPECIFIED", 0}, {"PROVISIONING", 1}, {"STARTING", 2}, {"RUNNING", 3}, {"STOPPING", 4},
        {"DELETING", 5}, {"STOPPED", 6}, {"ERROR", 8}, {"IMAGE_PULLING", 9}}},
      {ai + "EndpointInstanceStatus.State", workbayState},
      {ai + "JobStatus.State",
       {{"STATE_UNSPECIFIED", 0}, {"PROVISIONING", 1}, {"STARTING", 2}, {"RUNNING", 3}, {"CANCELLING", 4},
        {"DELETING", 5}, {"COMPLETED", 6}, {"FAILED", 7}, {"CANCELLED", 8}, {"ERROR", 9}, {"IMAGE_PULLING", 10}}},
      {ai + "JobInstanceStatus.State",
       {{"STATE_UNSPECIFIED", 0}, {"PROVISIONING", 1}, {"STARTING", 2}, {"RUNNING", 3}, {"COMPLETING", 4},
        {"CANCELLING", 5}, {"DELETING", 6}, {"COMPLETED", 7}, {"FAILED", 8}, {"CANCELLED", 9}, {"ERROR", 10},
        {"IMAGE_PULLING", 11}}},
      {ai + "GetWorkbayRequest.View", view},
      {ai + "GetEndpointRequest.View", view},
      {ai + "GetJobRequest.View", view},
      {ai + "Hardware.PurchasingMode",
       {{"PURCHASING_MODE_UNSPECIFIED", 0}, {"PAYG", 1}, {"PVM_MARKET", 2}, {"PVM_PRICING_POLICY", 3}}},
  };
}

// Fills the field table in two steps: a written list of mixed facts, then rows made from a short
// table of ID kinds. The assignment has to come first, since it would wipe out rows pushed before
// it.
void AddFields(AreaRows& rows) {
  const auto kImmutable = IMMUTABLE;
  const auto kInput = INPUT_ONLY;
  const auto kDefault = NON_EMPTY_DEFAULT;
  // Set on on_demand and follows_spot_price, the two pricing branches that carry both this
  // behaviour and immutability. The third branch, spot_pricing_policy, is only immutable.
  const auto kEmpty = MEANINGFUL_EMPTY_VALUE;
  // A row names just the facts it is about, and the members left out keep their defaults. The
  // named members must follow the order in which the struct declares them, or the code does not
  // compile. Fields of the same name differ between the specs: disk is required on an endpoint but
  // not on a job, and auth_token_keyhoard_secret is immutable on a Workbay but not on an endpoint.
  // The number 28 of pricing_model is also written in AddMembers, so a change has to be made in
  // both places.
  rows.fields = {
      {.field = ai + "PricingModelSpec.on_demand", .behaviors = Behaviors{kEmpty, kImmutable}},
      {.field = ai + "PricingModelSpec.follows_spot_price", .behaviors = Behaviors{kEmpty, kImmutable}},
      {.field = ai + "PricingModelSpec.spot_pricing_policy", .behaviors = Behaviors{kImmutable}},
      {.field = ai + "SpotPricingPolicySpec.id", .behaviors = Behaviors{kImmutable}, .idKinds = Strings{"pricingpolicy"},
       .required = true},
      {.field = ai + "JobSpec.pricing_model", .number = 28, .behaviors = Behaviors{kImmutable}},
      {.field = ai + "EndpointSpec.pricing_model", .number = 28, .behaviors = Behaviors{kImmutable}},
      {.field = ai + "JobSpec.subnet_id", .behaviors = Behaviors{kDefault}, .idKinds = Strings{"vpcsubnet"}},
      {.field = ai + "WorkbaySpec.subnet_id", .behaviors = Behaviors{kImmutable, kDefault}},
      {.field = ai + "WorkbaySpec.template", .behaviors = Behaviors{kInput, kImmutable}},
      {.field = ai + "WorkbaySpec.auth_token_keyhoard_secret", .behaviors = Behaviors{kInput, kImmutable}},
      {.field = ai + "EndpointSpec.auth_token_keyhoard_secret", .behaviors = Behaviors{kInput}},
      {.field = ai + "EndpointSpec.VolumeMount.S3Config.S3Credentials.session_token", .behaviors = Behaviors{kInput}},
      {.field = ai + "EndpointSpec.FileInjection.content", .behaviors = Behaviors{kInput}},
      {.field = ai + "EndpointSpec.VaultCrateSecretRef.secret_id", .behaviors = Behaviors{kDefault},
       .idKinds = Strings{"vcsec"}},
      {.field = ai + "WorkbaySpec.Template.input_field_values", .behaviors = Behaviors{kInput}},
      {.field = ai + "WorkbaySpec.Template.id", .idKinds = Strings{"vmapptemplate"}, .required = true},
      {.field = ai + "WorkbaySpec.RegistryCredentials.vaultcrate_secret_version", .idKinds = Strings{"vcsecver"}},
      {.field = ai + "Job.status", .behaviors = Behaviors{OUTPUT_ONLY}},
      {.field = ai + "Endpoint.status", .behaviors = Behaviors{OUTPUT_ONLY}},
      {.field = ai + "Workbay.status", .behaviors = Behaviors{OUTPUT_ONLY}},
      // Only the job's exit code has explicit presence.
      {.field = ai + "JobStatus.exit_code", .presence = true},
      {.field = ai + "JobSpec.restart_attempts", .presence = false},
      {.field = ai + "EndpointSpec.disk", .required = true},
      {.field = ai + "JobSpec.disk", .required = false},
      {.field = ai + "WorkbaySpec.workspace", .required = true},
      {.field = ai + "JobInstanceStatus.compute_instance_state", .required = true},
      {.field = ai + "EndpointInstanceStatus.compute_instance_state", .required = false},
  };
  // The ID kinds that the parent-ID fill and the commands read.
  struct IDKinds {
    // Written without the package, which the loop below puts in front. A field of a common type,
    // such as the shared by-name request, therefore cannot be listed in this table.
    std::string field;
    // The first list holds the kinds of ID the field itself takes, the second the kinds of parent
    // that a metadata field takes. Each entry of the table fills exactly one of the two. Both have
    // the same type, so a list in the wrong place still compiles.
    Strings kinds, parentKinds;
  };
  // The project entries are what the parent-fill cases rest on: a Create request takes its parent
  // inside metadata, while by-name and listing requests take it in parent_id. Fields that name the
  // resource itself want its own kind, such as "aijob" or "aiendpoint", so a project ID does not
  // fit them.
  const std::vector<IDKinds> kinds = {
      {"Job.metadata", {}, {"project"}},
      {"Endpoint.metadata", {}, {"project"}},
      {"Workbay.metadata", {}, {"project"}},
      {"CreateJobRequest.metadata", {}, {"project"}},
      {"CreateEndpointRequest.metadata", {}, {"project"}},
      {"CreateWorkbayRequest.metadata", {}, {"project"}},
      {"GetJobRequest.id", {"aijob"}, {}},
      {"CancelJobRequest.id", {"aijob"}, {}},
      {"GetEndpointRequest.id", {"aiendpoint"}, {}},
      {"StopEndpointRequest.id", {"aiendpoint"}, {}},
      {"GetWorkbayRequest.id", {"workbay"}, {}},
      {"StopWorkbayRequest.id", {"workbay"}, {}},
      {"GetJobByNameRequest.parent_id", {"project"}, {}},
      {"GetEndpointByNameRequest.parent_id", {"project"}, {}},
      {"ListAggregatedWorkbaysRequest.parent_id", {"project"}, {}},
      {"ListHardwareRequest.parent_id", {"project"}, {}},
      {"JobSpec.VaultCrateSecretRef.secret_id", {"vcsec"}, {}},
      {"JobSpec.VolumeMount.S3Config.VaultCrateSecretRef.version_id", {"vcsecver"}, {}},
      {"JobInstanceStatus.compute_instance_id", {"computeinstance"}, {}},
  };
  for (const IDKinds& k : kinds) {
    // Both lists are set even when one is empty, unlike the rows above that leave them out. The
    // entry for GetJobRequest.id becomes "tarvix.ai.v1.GetJobRequest.id" with the ID kinds
    // {"aijob"} and an empty list of parent kinds.
    rows.fields.push_back({.field = ai + k.field, .idKinds = k.kinds, .parentKinds = k.parentKinds});
  }
}

// The rows are filled by position, and the two flags at the end are both booleans, so their order
// is easy to get wrong without an error. The last part of a oneof's name has to match the third
// entry of its fields in AddMembers: "auth" stands there on credentials and vaultcrate_secret for
// jobs and endpoints. The Workbay's S3Config has no such entry there and so has no auth row here.
// A oneof with a single branch, such as source_config, is still listed.
void AddOneofs(AreaRows& rows) {
  rows.oneofs = {
      {ai + "PricingModelSpec.model", Strings{"on_demand", "follows_spot_price", "spot_pricing_policy"}, true, true},
      {ai + "WorkbaySpec.EnvironmentVariable.value_source", Strings{"value", "vaultcrate_secret"}, true, false},
      {ai + "JobSpec.VolumeMount.source_config", Strings{"s3_config"}, false, false},
      {ai + "JobSpec.VolumeMount.S3Config.auth", Strings{"credentials", "vaultcrate_secret"}, false, false},
      {ai + "EndpointSpec.VolumeMount.S3Config.auth", Strings{"credentials", "vaultcrate_secret"}, false, false},
      {ai + "WorkbaySpec.VolumeMount.source_config", Strings{"s3_config"}, false, false},
  };
}

// The texts that the generated commands show: group and command
// descriptions, flag usages and enum value notes.
void AddComments(AreaRows& rows) {
  // Added to the text of the three by-name methods. The two leading line breaks set the notice off
  // as a paragraph of its own. AIRows has a variable of the same name with a different text, so
  // the two are not interchangeable.
  const std::string byName = "\n\nDeprecated: Use List with filter = 'metadata.name = \"name\"'.";
  // The compiler joins the neighbouring literals, so the text breaks only where a line break is
  // written, not where a literal ends. The result is four lines, and "Other expressions are "
  // needs its closing space to stay apart from "invalid." The three ListAggregated requests share
  // it.
  const std::string filter =
      "Filters results by exact, case-sensitive metadata.name equality. For example: metadata.name = \"training\".\n"
      "The name is a JSON string. Escape double quotes and backslashes with a backslash. Other expressions are "
      "invalid.\nResults can contain multiple resources with the same name.\nKeep the filter unchanged across pages.";
  // Used for the endpoint and job by-name requests. The Workbay's row writes its own version,
  // because the shared request also accepts a parent that is not a project and the text has to say
  // when the region applies.
  const std::string region =
      "Region in which to search for the resource, such as `eu-north1` or `us-central1`.\n"
      "If omitted, the project's region is used.";
  // The key is a full protobuf name, be it of a service, a method, a field or an enum value.
  // Protobuf scopes an enum value beside its enum, not inside it, so the key is
  // "GetJobRequest.SECRET" and not "GetJobRequest.View.SECRET". List and Create have no row here,
  // nor does HardwareService, which gets no generated commands.
  rows.comments = {
      {ai + "WorkbayService", "Service to create/manage Workbays."},
      {ai + "EndpointService", "Service to create/manage endpoints."},
      {ai + "JobService", "Service to create/manage jobs."},
      {ai + "WorkbayService.Get", "Returns the specified Workbay."},
      {ai + "WorkbayService.GetByName", "Returns the specified Workbay by name." + byName},
      {ai + "WorkbayService.ListAggregated", "Lists Workbays across the project's available regions."},
      {ai + "WorkbayService.Delete", "Deletes a Workbay."},
      {ai + "WorkbayService.Restart", "Restarts a Workbay."},
      {ai + "WorkbayService.Stop", "Stops a Workbay."},
      {ai + "EndpointService.Get", "Returns the specified endpoint."},
      {ai + "EndpointService.GetByName", "Returns the specified endpoint by name." + byName},
      {ai + "EndpointService.ListAggregated", "Lists endpoints across the project's available regions."},
      {ai + "EndpointService.Delete", "Deletes an endpoint."},
      {ai + "EndpointService.Start", "Starts an endpoint."},
      {ai + "EndpointService.Restart", "Restarts an endpoint."},
      {ai + "EndpointService.Stop", "Stops an endpoint."},
      {ai + "JobService.Get", "Returns the specified job."},
      {ai + "JobService.GetByName", "Returns the specified job by name." + byName},
      {ai + "JobService.ListAggregated", "Lists jobs across the project's available regions."},
      {ai + "JobService.Delete", "Deletes a job."},
      {ai + "JobService.Cancel", "Cancels a job."},
      {ai + "JobService.Restart", "Restarts a job."},
      // Workbay requests.
      {ai + "GetWorkbayRequest.id", "The ID of the Workbay to retrieve."},
      {ai + "GetWorkbayRequest.view", "The response view. The default is VIEW_UNSPECIFIED."},
      {ai + "GetWorkbayRequest.VIEW_UNSPECIFIED", "Masks environment-variable values and omits injected-file content."},
      {ai + "GetWorkbayRequest.SECRET",
       "Includes unmasked environment-variable values and injected-file content.\n"
       "Requires the resource.workbay.getSensitiveData permission."},
      {"tarvix.common.v1.GetByNameRequest.region",
       "Region in which to search for the resource, such as `eu-north1` or `us-central1`.\n"
       "Applicable when `parent_id` is a project ID.\nIf omitted, the project's region is used."},
      {"tarvix.common.v1.GetByNameRequest.parent_id", ""},
      {"tarvix.common.v1.GetByNameRequest.name", ""},
      {ai + "ListAggregatedWorkbaysRequest.parent_id", "The ID of the project that contains the Workbays."},
      {ai + "ListAggregatedWorkbaysRequest.page_size", "The maximum number of Workbays to return."},
      {ai + "ListAggregatedWorkbaysRequest.page_token",
       "The next_page_token from the previous response. Use an empty string for the first page."},
      {ai + "ListAggregatedWorkbaysRequest.filter", filter},
      {ai + "DeleteWorkbayRequest.id", "The ID of the Workbay to delete."},
      {ai + "RestartWorkbayRequest.id", "The ID of the Workbay to restart."},
      {ai + "StopWorkbayRequest.id", "The ID of the Workbay to stop."},
      // Endpoint requests.
      {ai + "GetEndpointRequest.id", ""},
      {ai + "GetEndpointRequest.view",
       "With SECRET, Get returns injected-file content, inline S3 credentials and the\n"
       "inline registry password. SECRET requires resource.aiendpoint.getSensitiveData."},
      {ai + "GetEndpointRequest.VIEW_UNSPECIFIED", ""},
      {ai + "GetEndpointRequest.SECRET", ""},
      {ai + "GetEndpointByNameRequest.parent_id", ""},
      {ai + "GetEndpointByNameRequest.name", ""},
      {ai + "GetEndpointByNameRequest.region", region},
      {ai + "ListAggregatedEndpointsRequest.parent_id", ""},
      {ai + "ListAggregatedEndpointsRequest.page_size", ""},
      {ai + "ListAggregatedEndpointsRequest.page_token", ""},
      {ai + "ListAggregatedEndpointsRequest.filter", filter},
      {ai + "DeleteEndpointRequest.id", ""},
      {ai + "StartEndpointRequest.id", ""},
      {ai + "RestartEndpointRequest.id", ""},
      {ai + "StopEndpointRequest.id", ""},
      // Job requests.
      {ai + "GetJobRequest.id", ""},
      {ai + "GetJobRequest.view",
       "SECRET includes injected-file content and unmasked inline S3 credentials and requires\n"
       "resource.aijob.getSensitiveData."},
      {ai + "GetJobRequest.VIEW_UNSPECIFIED", ""},
      {ai + "GetJobRequest.SECRET", ""},
      {ai + "GetJobByNameRequest.parent_id", ""},
      {ai + "GetJobByNameRequest.name", ""},
      {ai + "GetJobByNameRequest.region", region},
      {ai + "ListAggregatedJobsRequest.parent_id", ""},
      {ai + "ListAggregatedJobsRequest.page_size", ""},
      {ai + "ListAggregatedJobsRequest.page_token", ""},
      {ai + "ListAggregatedJobsRequest.filter", filter},
      {ai + "DeleteJobRequest.id", ""},
      {ai + "CancelJobRequest.id", ""},
      {ai + "RestartJobRequest.id", ""},
  };
}

// Fills two tables that have to agree: the fields marked as sensitive, and whether a given message
// has anything to redact. A newly marked field may also turn a message's row below from false to
// true.
void AddRedaction(AreaRows& rows) {
  using Mark = MarkedFieldRow::Mark;
  // The braced list lives as long as the loop, so the references to its temporary strings stay
  // valid. Each prefix keeps its closing dot for the join below.
  for (const std::string& spec : {ai + "JobSpec.", ai + "EndpointSpec."}) {
    // These six paths exist in both specs, which makes twelve rows. Workbays are not in the loop
    // because their S3Config and registry credentials point to stored secrets and have no inline
    // values to mark.
    for (const char* field :
         {"EnvironmentVariable.value", "VolumeMount.S3Config.S3Credentials.access_key_id",
          "VolumeMount.S3Config.S3Credentials.secret_access_key", "VolumeMount.S3Config.S3Credentials.session_token",
          "RegistryCredentials.password", "FileInjection.content"}) {
      // The prefix "tarvix.ai.v1.JobSpec." and "FileInjection.content" give
      // "tarvix.ai.v1.JobSpec.FileInjection.content".
      rows.marked.push_back({spec + field, Mark::kSensitive});
    }
  }
  // Appended so that the twelve rows of the loop stay, for sixteen in all. The auth_token is
  // marked for endpoints alone, since the job spec in AddMembers has no such field.
  rows.marked.insert(rows.marked.end(), {
                                            {ai + "EndpointSpec.auth_token", Mark::kSensitive},
                                            {ai + "WorkbaySpec.EnvironmentVariable.value", Mark::kSensitive},
                                            {ai + "WorkbaySpec.FileInjection.content", Mark::kSensitive},
                                            {ai + "WorkbaySpec.Template.input_field_values", Mark::kSensitive},
                                        });
  // True does not need a marked field in the message itself: wrappers such as ListJobsResponse
  // count because of what they carry. The false rows matter as much, as they catch marking that
  // reaches too far. WorkbaySpec.RegistryCredentials is false although the job and endpoint
  // passwords are marked, because the Workbay's type names a secret version instead.
  rows.redacts = {
      {ai + "Job", true},
      {ai + "CreateJobRequest", true},
      {ai + "ListJobsResponse", true},
      {ai + "JobStatus", false},
      {ai + "JobSpec.Port", false},
      {ai + "JobSpec.VaultCrateSecretRef", false},
      {ai + "Endpoint", true},
      {ai + "CreateEndpointRequest", true},
      {ai + "ListEndpointsResponse", true},
      {ai + "EndpointSpec.DiskSpec", false},
      {ai + "Workbay", true},
      {ai + "WorkbaySpec.Template", true},
      {ai + "CreateWorkbayRequest", true},
      {ai + "ListWorkbaysResponse", true},
      {ai + "WorkbaySpec.VolumeMount", false},
      {ai + "WorkbaySpec.RegistryCredentials", false},
      {ai + "WorkbayStatus", false},
      {ai + "PricingModelSpec", false},
      {ai + "Hardware", false},
      {ai + "GetJobRequest", false},
  };
}

// What the generic call path fills from a profile's parent and tenant IDs.
void AddParentFill(AreaRows& rows) {
  // These are gRPC paths, with a slash before the service's full name and another before the
  // method, unlike the dotted names in the other tables. Paths that a single case uses are written
  // in that case.
  const std::string kHardware = "/tarvix.ai.v1.HardwareService/List";
  const std::string kJobList = "/tarvix.ai.v1.JobService/List";
  const std::string kJobCreate = "/tarvix.ai.v1.JobService/Create";
  const std::string kEndpointCreate = "/tarvix.ai.v1.EndpointService/Create";
  const std::string kWorkbayByName = "/tarvix.ai.v1.WorkbayService/GetByName";
  // A case gives its title, the profile's parent ID, its tenant ID, the path, the caller's
  // request, a text the filled request must hold and one it must not. The kind is the part of an
  // ID before the first dash. A parent of a fitting kind wins, then a tenant of a fitting kind,
  // and otherwise nothing is added: "tenant-e00par" with "project-e00tnt" gives "project-e00tnt"
  // for hardware. A parent sent by the caller stays. The unwanted text is often just a tail such
  // as "e00tnt", which finds the wrong ID wherever it lands.
  rows.parentFill = {
      {"hardware: a project parent fills, the tenant is not looked at", "project-e00proj", "project-e00tnt", kHardware,
       "", R"("parent_id":"project-e00proj")", "e00tnt"},
      {"hardware: a parent of another kind is skipped for a project tenant", "tenant-e00par", "project-e00tnt",
       kHardware, "", R"("parent_id":"project-e00tnt")", ""},
      {"hardware: an unparsable parent and a tenant leave it empty", "not an id", "tenant-e00tnt", kHardware, "", "",
       "parent_id"},
      {"hardware: the caller's parent stays", "project-e00proj", "", kHardware,
       R"({"parent_id":"project-e00mine","region":"eu-north1"})", R"("parent_id":"project-e00mine")", "e00proj"},
      {"job list: a tenant parent and a tenant leave it empty", "tenant-e00par", "tenant-e00tnt", kJobList, "", "",
       "parent_id"},
      {"job list across regions fills a project", "project-e00proj", "", "/tarvix.ai.v1.JobService/ListAggregated",
       "", R"("parent_id":"project-e00proj")", ""},
      {"job by name keeps the caller's parent", "project-e00proj", "", "/tarvix.ai.v1.JobService/GetByName",
       R"({"parent_id":"project-e00mine","name":"j"})", R"("parent_id":"project-e00mine")", "e00proj"},
      {"job create: the parent ID wins over the tenant ID", "project-e00proj", "project-e00tnt", kJobCreate, "",
       R"("metadata":{"parent_id":"project-e00proj"})", ""},
      {"job create takes a project-kind tenant ID", "tenant-e00par", "project-e00tnt", kJobCreate, "",
       R"("metadata":{"parent_id":"project-e00tnt"})", ""},
      {"job create adds no metadata when neither ID is a project", "tenant-e00par", "tenant-e00tnt", kJobCreate, "",
       "", "metadata"},
      {"job create keeps the caller's parent", "project-e00proj", "project-e00tnt", kJobCreate,
       R"({"metadata":{"parent_id":"project-e00mine"}})", R"("parent_id":"project-e00mine")", "e00proj"},
      {"endpoint create takes a project parent", "project-e00proj", "", kEndpointCreate, "",
       R"("metadata":{"parent_id":"project-e00proj"})", ""},
      {"job cancel fills nothing", "project-e00proj", "project-e00tnt", "/tarvix.ai.v1.JobService/Cancel",
       R"({"id":"aijob-e00x"})", R"("id":"aijob-e00x")", "parent_id"},
      {"endpoint get fills nothing", "project-e00proj", "project-e00tnt", "/tarvix.ai.v1.EndpointService/Get",
       R"({"id":"aiendpoint-e00x"})", R"("id":"aiendpoint-e00x")", "parent_id"},
      // The common by-name request takes a parent of any kind.
      {"workbay by name takes a tenant-kind parent", "tenant-e00par", "project-e00tnt", kWorkbayByName,
       R"({"name":"w"})", R"("parent_id":"tenant-e00par")", "e00tnt"},
      {"workbay by name skips an unparsable parent for the tenant", "not an id", "tenant-e00tnt", kWorkbayByName,
       R"({"name":"w"})", R"("parent_id":"tenant-e00tnt")", ""},
      {"workbay list takes a project only", "tenant-e00par", "", "/tarvix.ai.v1.WorkbayService/List", "", "",
       "parent_id"},
  };
}

}  // namespace
}  // namespace ai_rows

// Builds the area's whole set anew on each call and returns it by value. The short tables are
// written here and the helpers fill the rest through the reference. The members table is the only
// one that two helpers write, and both append to it. The others belong to one helper each, so a
// new helper that adds to an existing table must append to it and run after the one that assigns
// it.
AreaRows AIRows() {
  using namespace ai_rows;
  AreaRows rows;
  rows.area = "ai";
  // One pair is enough for the area, because the names of its four services all begin with this
  // text. The closing dot keeps it from also fitting a package whose name merely starts with "ai".
  rows.addresses = {{"tarvix.ai.", "apps.msp"}};
  // Keyed by the path of the proto file, not by a type name. The helpers have no rows for
  // workbench names, only for the Workbay ones that replace them.
  rows.deprecatedFiles = {
      {"tarvix/ai/v1/workbench.proto", "Use Workbay instead. These descriptors remain for historical audit decoding."},
      {"tarvix/ai/v1/workbench_service.proto",
       "Use WorkbayService instead. These descriptors remain for historical audit decoding."},
  };
  // The advice given with the deprecated methods. AddComments words the same advice more briefly
  // for the command texts, so a change to the filter syntax has to be made in both.
  const std::string byName =
      "Use List with filter = 'metadata.name = \"name\"'. In the CLI, use list --filter. Matching is exact and "
      "case-sensitive; duplicate names can return multiple resources.";
  // The same three methods carry a "Deprecated:" paragraph in AddComments. Adding or removing one
  // here calls for the same change there.
  rows.deprecatedMethods = {
      {ai + "WorkbayService.GetByName", byName},
      {ai + "EndpointService.GetByName", byName},
      {ai + "JobService.GetByName", byName},
  };
  // This leaves out the commands only. The service still has its method and member rows from
  // AddServices and its parent-fill cases, since calls to it go through the generic path as well.
  rows.noCommands = {{ai + "HardwareService", "the hardware offers are listed by a hand-written command"}};
  AddServices(rows);
  AddMembers(rows);
  AddEnums(rows);
  AddFields(rows);
  AddOneofs(rows);
  AddComments(rows);
  AddRedaction(rows);
  AddParentFill(rows);
  return rows;
}

}  // namespace tarvix::areas
