// The example area's rows: the example compute instance with its testing
// fixture, the audited demo resource and the audit test messages. No
// command is built for any of them; the compute services have clients.
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace example_rows {
namespace {

// As with the two prefixes below, the closing dot belongs to the value, so a short name is
// appended directly. The strings are built during static initialization, so ExampleRows must not
// run from a static initializer of another translation unit.
const std::string ex = "tarvix.example.compute.v1alpha1.";
const std::string demo = "tarvix.example.audit.demo.v1.";
// This package has no version part, unlike the two above. Its sibling package "another" matches
// none of the three prefixes, so its message is written out in full where it appears.
const std::string at = "tarvix.example.audit.test.";
// A complete type name without a closing dot. It stands in the service tables beside short names
// such as "Instance", so it must keep its package.
const std::string kOperation = "tarvix.common.v1.Operation";
// Shared by the three deprecated methods below. The full stop is part of the expected text.
const std::string kMethodDeprecation = "method deprecation description.";

// Adds the compute rows. Lists are extended at the end and not assigned, because AddAudit adds to
// many of the same ones; an assignment in either function could drop the other's rows.
void AddCompute(AreaRows& rows) {
  // Each entry gives a method, its input and its output. Several methods share a request: Get,
  // GetDeprecated and NotInCLI take GetInstanceRequest, and List and ListInstanceIDs take
  // ListInstancesRequest. A rule that differs between such methods therefore has to be looked up
  // by method name, as the fill cases below show for the two lists. The methods that change an
  // instance, Create, Update, Delete and Start, return an operation and not the instance.
  AddService(rows, ex, "InstanceService",
             {{"Get", "GetInstanceRequest", "Instance"},
              {"List", "ListInstancesRequest", "ListInstancesResponse"},
              {"ListAggregated", "ListInstancesAggregatedRequest", "ListInstancesResponse"},
              {"GetByName", "tarvix.common.v1.GetByNameRequest", "Instance"},
              {"GetByInstanceName", "GetByInstanceNameRequest", "Instance"},
              {"GetSecret", "GetSecretRequest", "GetSecretResponse"},
              {"Create", "CreateInstanceRequest", kOperation},
              {"Update", "UpdateInstanceRequest", kOperation},
              {"Delete", "DeleteInstanceRequest", kOperation},
              {"ListInstanceIDs", "ListInstancesRequest", "ListInstanceIDsResponse"},
              {"Start", "StartInstanceRequest", kOperation},
              {"GetDeprecated", "GetInstanceRequest", "Instance"},
              {"NotInCLI", "GetInstanceRequest", "Instance"}});
  AddService(rows, ex, "CLIDisabledService", {{"Get", "GetInstanceRequest", "Instance"}});
  // Get and GetDeprecated have the same types here. They differ in the deprecation rows below,
  // where GetDeprecated has a text of its own and Get is covered by its service's row alone.
  AddService(rows, ex, "DeprecatedService",
             {{"Get", "GetInstanceRequest", "Instance"}, {"GetDeprecated", "GetInstanceRequest", "Instance"}});
  AddService(rows, ex, "ReflectionsService", {{"Public", "ReflectionsRequest", "ReflectionsResponse"}});
  // Deprecation of a service and of a method are separate rows. InstanceService has deprecated
  // methods without being deprecated itself, while DeprecatedService has both kinds of row.
  rows.deprecatedServices.push_back({ex + "DeprecatedService", "service deprecation description."});
  // The names are service and method joined by a dot, without the slash of a call path.
  // GetDeprecated exists in two services and needs a row for each.
  rows.deprecatedMethods.insert(rows.deprecatedMethods.end(),
                                {
                                    {ex + "InstanceService.List", kMethodDeprecation},
                                    {ex + "InstanceService.GetDeprecated", kMethodDeprecation},
                                    {ex + "DeprecatedService.GetDeprecated", kMethodDeprecation},
                                });
  // The list repeats the four services added above. A service added there needs its name here as
  // well, since nothing derives one list from the other.
  for (const char* service : {"InstanceService", "CLIDisabledService", "DeprecatedService", "ReflectionsService"}) {
    // The prefix is a std::string, so adding the character pointer joins text and does not move a
    // pointer.
    rows.noCommands.push_back({ex + service, "a fixture of the schema: its clients are reached from code only"});
  }

  // An entry of two values leaves the oneof at its default; a third value names it. In
  // TestDeprecated, c and d share the oneof "o". In TestScalarOptionals the names begin with an
  // underscore because protobuf wraps each proto3 optional field in a one-member oneof of its own:
  // double_field lies in _double_field. These are not choices between fields, so they have no rows
  // under oneofs. TestingSpec passes names without numbers, so a new field has to be put at its
  // declared place and not at the place its number suggests.
  rows.members.insert(
      rows.members.end(),
      {
          // Declared out of number order; 3 to 6, 16 and 17 are free.
          {ex + "InstanceSpec",
           {{"instance_name", 1}, {"description", 2}, {"zone_id", 7}, {"platform_id", 8}, {"network_id", 11},
            {"resources", 9}, {"instance_metadata", 10}, {"boot_disk_id", 12}, {"secondary_disks", 13},
            {"network_interfaces", 14}, {"hostname", 15}, {"service_account_id", 18}, {"testing", 19},
            {"platform_ids", 20}}},
          {ex + "GetInstanceRequest", {{"id", 1}, {"view", 101}, {"resource_version", 5}}},
          {ex + "InstanceStatus", {{"state", 10}, {"compute_node", 11}, {"reconciling", 100}}},
          // optional_string (23) is declared between 17 and 18.
          NamesInOrder(ex + "TestingSpec",
                       {"any", "duration", "timestamp", "recursive", "any_out", "duration_out", "timestamp_out",
                        "recursive_out", "non_empty_default", "test_tf_validators", "sensitive_input_only", "dur",
                        "time", "duration_array", "optional_well_known", "optional_message", "optional_string",
                        "sio_repeated", "sio_map", "sio_obj", "sio_enum", "sio_bool", "scalars", "scalar_arrays",
                        "scalar_optionals", "deprecated", "map_message_value", "repeated_message", "test_sensitive",
                        "test_struct", "test_value", "not_in_cli", "not_in_tf", "tf_renamed", "just_boolean",
                        "normalized_string", "some_k8s_field1", "some_k8s_field2", "contextual_settings",
                        "public_output_only", "public_output_only_fields", "empty_choice_first",
                        "empty_choice_second"}),
          {ex + "TestDeprecated",
           {{"a", 1, ""}, {"b", 2, ""}, {"c", 3, "o"}, {"d", 4, "o"}, {"e1", 5, ""}, {"e2", 6, ""}, {"message", 7, ""},
            {"only_details", 8, ""}}},
          {ex + "TestScalarOptionals",
           {{"double_field", 1, "_double_field"}, {"float_field", 2, "_float_field"},
            {"int32_field", 3, "_int32_field"}, {"int64_field", 4, "_int64_field"},
            {"uint32_field", 5, "_uint32_field"}, {"uint64_field", 6, "_uint64_field"},
            {"sint32_field", 7, "_sint32_field"}, {"sint64_field", 8, "_sint64_field"},
            {"fixed32_field", 9, "_fixed32_field"}, {"fixed64_field", 10, "_fixed64_field"},
            {"sfixed32_field", 11, "_sfixed32_field"}, {"sfixed64_field", 12, "_sfixed64_field"},
            {"bool_field", 13, "_bool_field"}, {"string_field", 14, "_string_field"},
            {"bytes_field", 15, "_bytes_field"}, {"enum_field", 16, "_enum_field"}}},
      });
  // In proto3 an unset enum field reads as the value numbered 0, so an InstanceView that was not
  // set reads as BASIC. A nested enum carries its message in the name, as in TestDeprecated.E,
  // while InstanceView and TestEnum sit directly in the package.
  rows.enums.insert(rows.enums.end(),
                    {
                        // The zero value's name begins STATUS, not STATE.
                        {ex + "InstanceStatus.State",
                         {{"STATUS_UNSPECIFIED", 0}, {"PROVISIONING", 1}, {"RUNNING", 2}, {"STOPPING", 3},
                          {"STOPPED", 4}, {"STARTING", 5}, {"RESTARTING", 6}, {"UPDATING", 7}, {"ERROR", 8},
                          {"CRASHED", 9}, {"DELETING", 10}}},
                        {ex + "InstanceView", {{"BASIC", 0}, {"FULL", 1}}},
                        {ex + "TestEnum", {{"UNSPECIFIED", 0}, {"SPECIFIED", 1}, {"EXTRA_SPECIFIED", 2}}},
                        {ex + "TestDeprecated.E", {{"ZERO", 0}, {"ONE", 1}}},
                    });
  // The oneof's name is the message's full name, a dot and the oneof. TestTFProtovalidateOneof and
  // TestTFValidators both have a test_oneof with members a and b, but only the first is required,
  // so the two rows must not be merged or swapped.
  rows.oneofs.insert(rows.oneofs.end(),
                     {
                         {.oneof = ex + "TestingSpec.wellknown", .members = Strings{"dur", "time"}},
                         {.oneof = ex + "TestingSpec.empty_choice",
                          .members = Strings{"empty_choice_first", "empty_choice_second"}},
                         {.oneof = ex + "TestTFProtovalidateOneof.test_oneof", .members = Strings{"a", "b"},
                          .required = true},
                         {.oneof = ex + "TestTFValidators.test_oneof", .members = Strings{"a", "b"}},
                     });
  // A member left out keeps its default, while one written as false or as an empty list is stated
  // on purpose, so don't shorten such rows. The presence rows show both sides: the two optional_
  // fields have presence, while sio_bool and TestScalars.int32_field do not. Without presence, a
  // bool set to false can't be told from one that was not set. The kind testresource on
  // Instance.metadata is also the one the create cases below accept: testresource-e00prnt is
  // taken, tenant-e00tnt is not.
  rows.fields.insert(
      rows.fields.end(),
      {
          {.field = ex + "Instance.metadata", .idKinds = Strings{}, .parentKinds = Strings{"testresource"},
           .required = true},
          {.field = ex + "Instance.status", .behaviors = Behaviors{OUTPUT_ONLY}},
          {.field = ex + "InstanceSpec.platform_id", .behaviors = Behaviors{IMMUTABLE}, .idKinds = Strings{"platform"}},
          {.field = ex + "InstanceSpec.network_id", .idKinds = Strings{"network"}, .required = false},
          {.field = ex + "InstanceSpec.platform_ids", .idKinds = Strings{"platform"}},
          {.field = ex + "InstanceSpec.zone_id", .required = true},
          {.field = ex + "InstanceSpec.service_account_id", .required = true},
          // The create request's metadata is unmarked: its fill takes its
          // parent type from a rule of the SDK.
          {.field = ex + "CreateInstanceRequest.metadata", .idKinds = Strings{}, .parentKinds = Strings{},
           .required = false},
          {.field = ex + "GetSecretResponse.secret", .required = true},
          {.field = ex + "TestingSpec.sensitive_input_only", .behaviors = Behaviors{INPUT_ONLY}},
          {.field = ex + "TestingSpec.any_out", .behaviors = Behaviors{OUTPUT_ONLY}},
          {.field = ex + "TestingSpec.non_empty_default", .behaviors = Behaviors{NON_EMPTY_DEFAULT}},
          {.field = ex + "TestingSpec.public_output_only", .behaviors = Behaviors{PUBLIC_OUTPUT_ONLY}},
          {.field = ex + "TestingSpec.empty_choice_first", .behaviors = Behaviors{MEANINGFUL_EMPTY_VALUE},
           .messageType = ex + "EmptyChoiceSpec"},
          {.field = ex + "TestingSpec.optional_string", .presence = true},
          {.field = ex + "TestingSpec.optional_message", .presence = true},
          {.field = ex + "TestingSpec.sio_bool", .behaviors = Behaviors{INPUT_ONLY}, .presence = false},
          {.field = ex + "TestScalars.int32_field", .presence = false},
          {.field = ex + "TestDeprecated.message", .behaviors = Behaviors{MEANINGFUL_EMPTY_VALUE}},
      });
  // A row holds the field, the day it takes effect and the message. The values are set per field
  // and can differ within one message, as b and message show. The row for message is independent
  // of its behavior row above; both apply to the same field.
  rows.fieldDeprecations.insert(rows.fieldDeprecations.end(),
                                {
                                    {ex + "TestDeprecated.b", "2035-08-02", "field deprecation message"},
                                    {ex + "TestDeprecated.message", "2035-08-01", "message field deprecation message"},
                                    {ex + "TestDeprecated.only_details", "2035-08-01", "deprecation message"},
                                    {ex + "TestDeprecated.a", "", ""},
                                });

  // These rows name single fields, and the redacts rows below name whole messages. The two go
  // together: InstanceSpec, TestingSpec and WithSensitive have a marked field here and are true
  // there. When a mark is added or removed, check the redacts rows of the message and of those
  // that contain it.
  rows.marked.insert(rows.marked.end(), {{ex + "InstanceSpec.description"},
                                         {ex + "TestingSpec.sensitive_input_only"},
                                         {ex + "WithSensitive.secret"}});
  // The names share one message, so the loop adds the message part. TestingSpec has sio_ fields
  // too, sio_bool among them, but those are different fields and get no mark from this loop.
  for (const char* f : {"sio_str_list", "sio_str_map", "sio_bool", "sio_int32", "sio_int64", "sio_uint64", "sio_enum",
                        "sio_obj", "sio_with_sensitive"}) {
    // The sum runs from left to right and starts with a std::string, so it does not try to add a
    // literal to a pointer, which would not compile.
    rows.marked.push_back({ex + "TestSensitive." + f});
  }
  // The flag covers what a message contains as well as its own fields. Instance and the create and
  // update requests have no marked field of their own in these rows, yet are true because they
  // carry the spec. The false rows matter as much as the true ones: they fail if redaction spreads
  // to a message that should be logged as it is.
  rows.redacts.insert(rows.redacts.end(), {
                                              {ex + "Instance", true},
                                              {ex + "InstanceSpec", true},
                                              {ex + "ListInstancesResponse", true},
                                              {ex + "CreateInstanceRequest", true},
                                              {ex + "UpdateInstanceRequest", true},
                                              {ex + "TestingSpec", true},
                                              {ex + "TestSensitive", true},
                                              {ex + "WithSensitive", true},
                                              // Not marked, and logged in clear.
                                              {ex + "GetSecretResponse", false},
                                              {ex + "GetSecretRequest", false},
                                              {ex + "InstanceStatus", false},
                                              {ex + "TestSimple", false},
                                              {ex + "Recursive", false},
                                              {ex + "ReflectionsRequest", false},
                                          });

  // The call paths are written out and not built from ex, so a change of package has to be made in
  // both places.
  const std::string kList = "/tarvix.example.compute.v1alpha1.InstanceService/List";
  const std::string kCreate = "/tarvix.example.compute.v1alpha1.InstanceService/Create";
  // The values have the same order as in the DNS cases: label, parent ID, tenant ID, path, body,
  // text to find, text to be absent. Unlike the DNS zone list, this list accepts an ID of the kind
  // tenant, so "not an id" is passed over and tenant-e00tnt is sent. The instance IDs case offers
  // two parsable tenant IDs and the same request type, and still expects no parent_id. The
  // expected create text includes the closing brace, so metadata must hold the parent ID and
  // nothing after it.
  rows.parentFill.insert(
      rows.parentFill.end(),
      {
          {"example list falls back to the tenant ID past an unparsable parent", "not an id", "tenant-e00tnt", kList,
           "", R"("parent_id":"tenant-e00tnt")", ""},
          {"example instance IDs list fills nothing", "tenant-e00prnt", "tenant-e00tnt",
           "/tarvix.example.compute.v1alpha1.InstanceService/ListInstanceIDs", "", "", "parent_id"},
          {"example create: the parent ID wins", "testresource-e00prnt", "testresource-e00tnt", kCreate, "",
           R"("metadata":{"parent_id":"testresource-e00prnt"})", ""},
          {"example create adds no metadata for a tenant of another type", "", "tenant-e00tnt", kCreate, "", "",
           "metadata"},
      });
  const std::string kUpdate = "/tarvix.example.compute.v1alpha1.InstanceService/Update";
  // Only hostname is set under spec. The second case below passes a mask that names this same
  // field, so body and mask should be changed together.
  const std::string kUpdateBody = R"({"metadata":{"id":"instance-e00x"},"spec":{"hostname":"h"}})";
  // Both cases send the same body and differ in the caller's mask. Without one the mask is
  // computed and must mention spec; with spec.hostname given, the caller's mask stands and no
  // computed name is expected.
  rows.resetMasks.insert(rows.resetMasks.end(),
                         {
                             {"example instance: computed from the request", kUpdate, kUpdateBody, "", "spec"},
                             {"example instance: the caller's own", kUpdate, kUpdateBody, "spec.hostname", ""},
                         });
}

// Adds the rows of the demo package and of the audit test messages. It extends the lists
// AddCompute may already have filled, so it must append as well.
void AddAudit(AreaRows& rows) {
  // Several methods repeat the types of a plain one: GetWithoutAuthorization and GetWithoutState
  // match Get, and CreateNotAuditable matches Create. The types can't tell them apart, so a mix-up
  // of their names would not show in the input and output columns. CreateBatch returns an empty
  // message where the other changing methods return an operation, and GetByName has a request of
  // its own, not the common one used by InstanceService.
  AddService(rows, demo, "TestResourceService",
             {{"Get", "GetTestResourceRequest", "TestResource"},
              {"GetByName", "GetTestResourceByNameRequest", "TestResource"},
              {"GetWithoutAuthorization", "GetTestResourceRequest", "TestResource"},
              {"GetWithoutState", "GetTestResourceRequest", "TestResource"},
              {"Create", "CreateTestResourceRequest", kOperation},
              {"CreateNotAuditable", "CreateTestResourceRequest", kOperation},
              {"CreateBatch", "CreateTestResourcesBatchRequest", "google.protobuf.Empty"},
              {"Update", "UpdateTestResourceRequest", kOperation},
              {"Delete", "DeleteTestResourceRequest", kOperation}});
  AddService(rows, demo, "TestResourceAnonymousService",
             {{"GetWithoutAuthentication", "GetTestResourceRequest", "TestResource"}});
  // Both demo services are repeated here by hand, as in AddCompute. The test message package has
  // no service rows and so needs none here.
  for (const char* service : {"TestResourceService", "TestResourceAnonymousService"}) {
    rows.noCommands.push_back({demo + service, "an audited demo service: no address name, no client, no command"});
  }
  // The spelling publicWithAny is the field's name in the schema, unlike the underscored names
  // around it, and must stay so. In the private-fields row, the oneof that holds oneof_regular is
  // itself named "oneof".
  rows.members.insert(rows.members.end(),
                      {
                          {demo + "DeleteTestResourceInContainerRequest", {{"container_id", 1}, {"dry_run", 2}}},
                          {at + "TestMessageWithManyMixedFields",
                           {{"regular_string_a", 2}, {"regular_string_b", 4}, {"regular_string_c", 6}}},
                          {at + "TestMessageWithPrivateFields",
                           {{"public_string", 2, ""}, {"regular_string", 3, ""}, {"enum", 4, ""},
                            {"oneof_regular", 6, "oneof"}, {"nested_message", 8, ""},
                            {"map_with_private_values", 10, ""}, {"regular_map", 11, ""}, {"regular_list", 12, ""},
                            {"regular_int", 15, ""}, {"list_with_private", 30, ""}}},
                          {at + "TestMessageWithNestedPublicWithAny", {{"public_string", 1}, {"publicWithAny", 2}}},
                          {"tarvix.example.audit.another.TestMessageAnotherPackageWithPrivateField",
                           {{"another_public", 2}}},
                      });
  // There is also a TestEnum in the compute package, with other values; the package prefix is what
  // keeps the two rows apart.
  rows.enums.insert(rows.enums.end(), {
                                          // No unspecified value: an unset state reads as CREATED.
                                          {demo + "TestResourceStatus.State", {{"CREATED", 0}, {"ERROR", 1}}},
                                          {at + "TestEnum", {{"VALUE1", 0}, {"VALUE2", 1}}},
                                      });
  rows.oneofs.insert(rows.oneofs.end(),
                     {
                         {.oneof = at + "TestMessageWithMultipleOneofs.all_public_oneof",
                          .members = Strings{"oneof_public_a", "oneof_public_b"}},
                         {.oneof = at + "TestMessageWithMultipleOneofs.test_oneof", .members = Strings{"oneof_public"}},
                     });
  // Required is stated for one level at a time. A create request may leave out spec, but
  // sensitive_field is required within a spec that is given.
  rows.fields.insert(rows.fields.end(),
                     {
                         {.field = demo + "TestResource.metadata", .idKinds = Strings{}, .parentKinds = Strings{},
                          .required = true},
                         {.field = demo + "TestResource.status", .behaviors = Behaviors{OUTPUT_ONLY}},
                         {.field = demo + "TestResourceSpec.sensitive_field", .required = true},
                         {.field = demo + "CreateTestResourceRequest.spec", .required = false},
                     });
  // The one marked field of the demo package. The true rows for demo messages below follow from
  // it: the resource, the create and update requests and the batch requests carry the spec that
  // holds it.
  rows.marked.push_back({demo + "TestResourceSpec.sensitive_field"});
  // The test messages have no marked field, so their true rows have another cause, the Any, whose
  // content can't be known from the schema. TestMessageWithNestedPublicWithAny is true through its
  // member publicWithAny. A name that speaks of private fields does not count:
  // TestMessageWithPrivateFields is false.
  rows.redacts.insert(rows.redacts.end(),
                      {
                          {demo + "TestResourceSpec", true},
                          {demo + "TestResource", true},
                          {demo + "MovableTestResource", true},
                          {demo + "CreateTestResourceRequest", true},
                          {demo + "UpdateTestResourceRequest", true},
                          {demo + "CreateTestResourcesBatchRequest", true},
                          {demo + "UpdateTestResourceBatchRequest", true},
                          {demo + "TestResourceStatus", false},
                          {demo + "GetTestResourceRequest", false},
                          {demo + "DeleteTestResourceInContainerRequest", false},
                          // Only the messages that hold an Any, directly or below.
                          {at + "TestMessagePublicWithAny", true},
                          {at + "TestMessagePublicWithRepeatedAny", true},
                          {at + "TestMessageWithAnyFromAnotherPackage", true},
                          {at + "TestMessagePublicWithCommonTypes", true},
                          {at + "TestMessageWithNestedPublicWithAny", true},
                          {at + "TestMessageWithPrivateFields", false},
                          {at + "TestMessageWithCyclicDependencyA", false},
                          {"tarvix.example.audit.another.TestMessageAnotherPackageWithPrivateField", false},
                      });
}

}  // namespace
}  // namespace example_rows

// Builds a new AreaRows on each call and hands it over by value. The helpers take it by reference
// and add to it in turn.
AreaRows ExampleRows() {
  using namespace example_rows;
  AreaRows rows;
  rows.area = "example";
  // The audited demo services carry no address name.
  rows.addresses = {{ex, "example"}, {demo, ""}};
  // This is a path to a proto source, with slashes, and not a dotted type name, so the ex prefix
  // does not fit here.
  rows.placeholders = {"tarvix/example/compute/v1alpha1/reflections_gateway_only_service.proto"};
  rows.placeholderBindings = true;
  // Both helpers append, so swapping the calls would change the order of the rows but not which
  // rows there are. Calling one twice would add its rows twice, since nothing removes duplicates
  // here.
  AddCompute(rows);
  AddAudit(rows);
  return rows;
}

}  // namespace tarvix::areas
