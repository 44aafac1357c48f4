/*
 * Checks the registered schema and the comment lookup against expectations written out by hand.
 * The registry tests look up files, messages and other names; where they ask the generated pool
 * directly, they first pass the name to RegisterFileOf. The comment tests read texts with
 * LeadingComment, both for whole files walked by ForEachElement and for chosen names, and hold
 * KnownElementComment to the same answers. The tests keep no state of their own, but the generated
 * pool is shared by the whole process, so a file that one test registers stays registered for the
 * others.
 */
#include "sdk/schemadocs/schemadocs.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sdk/schemadocs/schema_pool.h"

namespace tarvix::schemadocs {
namespace {

namespace pb = google::protobuf;

// The pool belongs to protobuf and lives as long as the process, so nothing here frees it. Its
// lookups answer null for a name they cannot find, which the tests compare against.
const pb::DescriptorPool* Pool() { return pb::DescriptorPool::generated_pool(); }

// Every schema file is linked in and registered, those that declare nothing
// and those that no code names included.
TEST(SchemaRegistry, EveryFileIsRegistered) {
  // These are the names by which .proto files import each other, not paths in the source tree.
  const char* const files[] = {
      "tarvix/annotations.proto",
      "google/rpc/status.proto",
      "buf/validate/validate.proto",
      "tarvix/common/v1/error.proto",
      "tarvix/common/v1/metadata.proto",
      "tarvix/common/v1/operation.proto",
      "tarvix/common/v1/operation_service.proto",
      "tarvix/common/v1/progress_tracker.proto",
      "tarvix/common/v1/preflight_check.proto",
      "tarvix/common/v1/resource_event.proto",
      "tarvix/common/v1/warning.proto",
      "tarvix/common/v1alpha1/metadata.proto",
      "tarvix/common/v1alpha1/operation.proto",
      "tarvix/common/v1alpha1/operation_service.proto",
      "tarvix/common/error/v1alpha1/common_errors.proto",
      "tarvix/common/error/v1alpha1/error.proto",
  };
  for (const char* file : files) {
    // A missing file does not end the loop, so one run reports all the files that are not
    // registered.
    EXPECT_NE(FindFile(file), nullptr) << file;
  }
}

// The messages with their fields in declaration order and their numbers.
TEST(SchemaRegistry, MessagesHaveTheirFields) {
  // The fields are compared by position, so they stand in declaration order and not in the order
  // of their numbers: ServiceError has retry_type last, although its number 30 is lower than the
  // 100 of bad_request.
  struct Case {
    std::string message;
    std::vector<std::pair<std::string, int>> fields;
  };
  // A nested message is named through its parent, as in BadRequest.Violation. Gaps in the numbers
  // are part of the expectation: ResourceMetadata goes from labels at 7 to region at 9. Since the
  // field count is compared as well, a field added to one of these messages in the schema must
  // also be added here, at the place where it is declared.
  const std::vector<Case> cases = {
      {"google.rpc.Status", {{"code", 1}, {"message", 2}, {"details", 3}}},
      {"tarvix.common.v1.ServiceError",
       {{"service", 1}, {"code", 2}, {"bad_request", 100}, {"bad_resource_state", 110},
        {"resource_not_found", 111}, {"resource_already_exists", 112}, {"out_of_range", 113},
        {"permission_denied", 120}, {"resource_conflict", 130}, {"operation_aborted", 131},
        {"operation_conflict", 132}, {"too_many_requests", 140}, {"quota_failure", 141},
        {"not_enough_resources", 142}, {"internal_error", 999}, {"retry_type", 30}}},
      {"tarvix.common.v1.BadRequest.Violation", {{"field", 1}, {"message", 2}, {"related_fields", 3}}},
      {"tarvix.common.v1.OperationAborted",
       {{"operation_id", 1}, {"aborted_by_operation_id", 2}, {"resource_id", 3}}},
      {"tarvix.common.v1.OperationConflict", {{"conflicting_operation_id", 1}, {"resource_id", 2}}},
      {"tarvix.common.v1.QuotaFailure.Violation",
       {{"quota", 1}, {"message", 2}, {"limit", 3}, {"requested", 4}, {"region", 10}}},
      {"tarvix.common.v1.NotEnoughResources.Violation",
       {{"resource_type", 1}, {"message", 2}, {"requested", 3}}},
      {"tarvix.common.v1.InternalError", {{"request_id", 1}, {"trace_id", 2}}},
      {"tarvix.common.v1.ResourceMetadata",
       {{"id", 1}, {"parent_id", 2}, {"name", 3}, {"resource_version", 4}, {"created_at", 5},
        {"updated_at", 6}, {"labels", 7}, {"region", 9}}},
      {"tarvix.common.v1.GetByNameRequest", {{"parent_id", 1}, {"name", 2}, {"region", 3}}},
      {"tarvix.common.v1.Operation",
       {{"id", 1}, {"description", 2}, {"created_at", 3}, {"created_by", 4}, {"finished_at", 5},
        {"request", 6}, {"request_headers", 11}, {"resource_id", 7}, {"status", 10},
        {"progress_tracker", 12}, {"progress_data", 9}}},
      {"tarvix.common.v1.Operation.RequestHeader", {{"values", 1}}},
      {"tarvix.common.v1.GetOperationRequest", {{"id", 1}}},
      {"tarvix.common.v1.ListOperationsRequest", {{"resource_id", 1}, {"page_size", 2}, {"page_token", 3}}},
      {"tarvix.common.v1.ListOperationsResponse", {{"operations", 1}, {"next_page_token", 2}}},
      {"tarvix.common.v1.ProgressTracker",
       {{"description", 1}, {"started_at", 2}, {"estimated_finished_at", 3}, {"finished_at", 4},
        {"work_done", 10}, {"steps", 20}}},
      {"tarvix.common.v1.ProgressTracker.WorkDone", {{"total_tick_count", 1}, {"done_tick_count", 2}}},
      {"tarvix.common.v1.ProgressTracker.Step",
       {{"description", 1}, {"started_at", 2}, {"finished_at", 4}, {"work_done", 10}}},
      {"tarvix.common.v1.PreflightCheckContext",
       {{"action", 1}, {"tool", 2}, {"unknown_paths", 3}, {"paths_require_recreate", 4}}},
      {"tarvix.common.v1.PreflightCheckDiagnostic", {{"severity", 1}, {"summary", 2}, {"details", 3}, {"path", 4}}},
      {"tarvix.common.v1.PreflightCheckResult",
       {{"diagnostics", 1}, {"paths_require_recreate", 2}, {"requires_user_approval", 3}}},
      {"tarvix.common.v1.ResourceEvent", {{"occurred_at", 1}, {"level", 2}, {"code", 3}, {"message", 4}, {"error", 10}}},
      {"tarvix.common.v1.RecurrentResourceEvent",
       {{"first_occurred_at", 1}, {"last_occurrence", 2}, {"occurrence_count", 3}}},
      {"tarvix.common.v1.Warnings", {{"warnings", 1}}},
      {"tarvix.common.v1.Warning",
       {{"target", 1}, {"code", 2}, {"summary", 3}, {"summary_fallback", 4}, {"details", 5},
        {"details_fallback", 6}, {"path", 7}}},
      {"tarvix.common.v1alpha1.Operation",
       {{"id", 1}, {"description", 2}, {"created_at", 3}, {"created_by", 4}, {"finished_at", 5},
        {"request", 6}, {"request_headers", 11}, {"resource_id", 7}, {"resource", 8},
        {"progress_data", 9}, {"status", 10}}},
      {"tarvix.common.v1alpha1.Operation.request_header", {{"values", 1}}},
      {"tarvix.common.v1alpha1.ListOperationsRequest",
       {{"resource_id", 1}, {"page_size", 2}, {"page_token", 3}, {"filter", 4}}},
      {"tarvix.common.v1alpha1.ListOperationsByParentRequest",
       {{"parent_id", 1}, {"page_size", 2}, {"page_token", 3}, {"filter", 4}}},
      {"tarvix.common.error.v1alpha1.ServiceError",
       {{"service", 1}, {"code", 2}, {"bad_request", 100}, {"bad_resource_state", 110},
        {"resource_not_found", 111}, {"resource_already_exists", 112}, {"out_of_range", 113},
        {"permission_denied", 120}, {"resource_conflict", 130}, {"operation_aborted", 131},
        {"too_many_requests", 140}, {"quota_failure", 141}, {"internal_error", 999}, {"retry_type", 30}}},
      {"tarvix.common.error.v1alpha1.BadRequest.Violation", {{"field", 1}, {"message", 2}}},
      {"tarvix.common.error.v1alpha1.QuotaFailure.Violation",
       {{"quota", 1}, {"message", 2}, {"limit", 3}, {"requested", 4}}},
  };
  for (const Case& c : cases) {
    const pb::Descriptor* d = FindMessageType(c.message);
    // This has to end the test, because the next line reads through the pointer.
    ASSERT_NE(d, nullptr) << c.message;
    // The loop below takes its bound from the descriptor but also indexes c.fields with it, so a
    // differing count must stop the test before it reads past the end of the vector.
    ASSERT_EQ(d->field_count(), static_cast<int>(c.fields.size())) << c.message;
    for (int i = 0; i < d->field_count(); ++i) {
      // field(i) counts in declaration order, not by field number. For google.rpc.Status, i = 2
      // gives "details", whose number is 3.
      EXPECT_EQ(d->field(i)->name(), c.fields[i].first) << c.message << " field " << i;
      EXPECT_EQ(d->field(i)->number(), c.fields[i].second) << c.message << " field " << i;
    }
  }
}

// Covers names of mixed kinds with one list. A name passes if one of the lookups knows it, so the
// test shows that the name exists but not which kind of element it is.
TEST(SchemaRegistry, EnumsServicesAndMethodsResolve) {
  // An enum value is named beside its enum and not inside it: UNIT_OF_WORK is listed as
  // ServiceError.UNIT_OF_WORK, without RetryType in between. Extensions are listed under the
  // package that declares them, not under the options message they extend.
  const char* const names[] = {
      "tarvix.common.v1.ServiceError.RetryType",
      "tarvix.common.v1.ServiceError.UNIT_OF_WORK",
      "tarvix.common.v1.PreflightCheckContext.RECREATE",
      "tarvix.common.v1.PreflightCheckDiagnostic.WARNING",
      "tarvix.common.v1.ResourceEvent.ERROR",
      "tarvix.common.v1.Warning.TARGET_CONSOLE",
      "tarvix.common.v1.Warning.CODE_OUTDATED_TOOL_VERSION",
      "tarvix.common.v1.OperationService",
      "tarvix.common.v1.OperationService.Get",
      "tarvix.common.v1.OperationService.List",
      "tarvix.common.v1alpha1.OperationService.Get",
      "tarvix.common.v1alpha1.OperationService.List",
      "tarvix.common.error.v1alpha1.ServiceError.NOTHING",
      "buf.validate.field",
      "buf.validate.oneof",
      "buf.validate.message",
  };
  for (const char* name : names) {
    // Enum values and extensions: the pool's own lookups, once the file that
    // declares the name is registered.
    EXPECT_TRUE(RegisterFileOf(name)) << name;
    // Full names are unique within a pool, so the order of the lookups does not change the answer;
    // the chain stops at the first one that finds the name.
    const bool found = FindEnumType(name) != nullptr ||
                       Pool()->FindEnumValueByName(name) != nullptr ||
                       FindService(name) != nullptr ||
                       FindMethod(name) != nullptr ||
                       Pool()->FindExtensionByName(name) != nullptr;
    EXPECT_TRUE(found) << name;
  }
  // The published extension numbers of the rule options.
  EXPECT_EQ(Pool()->FindExtensionByName("buf.validate.field")->number(), 1159);
  // The three rule options can share the number 1159 because an extension number has to be unique
  // only within the message it extends, and these extend the options of fields, oneofs and
  // messages.
  EXPECT_EQ(Pool()->FindExtensionByName("buf.validate.oneof")->number(), 1159);
  EXPECT_EQ(Pool()->FindExtensionByName("buf.validate.message")->number(), 1159);
  // Checks that the types a method refers to are resolved to descriptors. The full names matter
  // because tarvix.common.v1alpha1 declares an Operation as well.
  const pb::MethodDescriptor* get = FindMethod("tarvix.common.v1.OperationService.Get");
  EXPECT_EQ(get->input_type()->full_name(), "tarvix.common.v1.GetOperationRequest");
  EXPECT_EQ(get->output_type()->full_name(), "tarvix.common.v1.Operation");
}

// Walks every element of a file that can carry a comment, by full name.
void ForEachElement(const pb::FileDescriptorProto& file, const std::function<void(const std::string&)>& visit) {
  // The dot is added only when there is a package; a file without one would otherwise yield names
  // that begin with a dot. For the package tarvix.common.v1 the prefix is "tarvix.common.v1.".
  const std::string pkg = file.package().empty() ? "" : file.package() + ".";
  // A scope is either empty or ends in a dot, so the walkers can put a name straight after it.
  // With the scope "tarvix.common.v1.ServiceError." the enum RetryType is visited as
  // ServiceError.RetryType and its value CALL as ServiceError.CALL, both under the package.
  std::function<void(const pb::EnumDescriptorProto&, const std::string&)> walkEnum =
      [&](const pb::EnumDescriptorProto& e, const std::string& scope) {
        visit(scope + e.name());
        // Enum values are siblings of their enum.
        for (const auto& v : e.value()) visit(scope + v.name());
      };
  // Held in a std::function because the walker calls itself for nested messages, and a lambda
  // stored with auto could not name itself in its own initialiser. It captures by reference, so it
  // must not outlive this call.
  std::function<void(const pb::DescriptorProto&, const std::string&)> walkMessage =
      [&](const pb::DescriptorProto& m, const std::string& scope) {
        const std::string name = scope + m.name();
        visit(name);
        for (const auto& f : m.field()) visit(name + "." + f.name());
        // An extension declared inside a message takes the name of that message as its scope, not
        // the name of the message it extends.
        for (const auto& f : m.extension()) visit(name + "." + f.name());
        // The list also holds the oneofs that protobuf makes up for proto3 optional fields, so the
        // lookup has to accept their names too.
        for (const auto& o : m.oneof_decl()) visit(name + "." + o.name());
        for (const auto& e : m.enum_type()) walkEnum(e, name + ".");
        // Nested types include the entry messages that protobuf generates for map fields. They are
        // not written out in the source, but they are visited like the others and must be
        // readable.
        for (const auto& n : m.nested_type()) walkMessage(n, name + ".");
      };
  // Only messages and enums nest, so only they need walkers; extensions and services at file level
  // are visited directly. A method's request and response types are not followed, since they are
  // visited in the file that declares them.
  for (const auto& m : file.message_type()) walkMessage(m, pkg);
  for (const auto& e : file.enum_type()) walkEnum(e, pkg);
  for (const auto& f : file.extension()) visit(pkg + f.name());
  for (const auto& s : file.service()) {
    visit(pkg + s.name());
    for (const auto& m : s.method()) visit(pkg + s.name() + "." + m.name());
  }
}

// Every element of every registered schema file can be read: commented ones
// from the index, the others as the empty text.
TEST(SchemaDocs, EveryRegisteredElementIsReadable) {
  const char* const files[] = {
      "tarvix/annotations.proto",        "google/rpc/status.proto",
      "buf/validate/validate.proto",     "tarvix/common/v1/error.proto",
      "tarvix/common/v1/metadata.proto", "tarvix/common/v1/operation.proto",
      "tarvix/compute/v1/instance.proto", "tarvix/compute/v1/instance_service.proto",
      "tarvix/compute/v1/disk.proto",    "tarvix/compute/v2/maintenance_service.proto",
  };
  // The counts guard the test against passing without having checked much: if the walk visited
  // nothing, no assertion inside it would fail, but the lower bounds at the end would.
  int elements = 0;
  int commented = 0;
  for (const char* name : files) {
    const pb::FileDescriptor* fd = FindFile(name);
    ASSERT_NE(fd, nullptr) << name;
    // The walker works on the message form of a file, so the descriptor is copied into one. CopyTo
    // leaves out source comments, so the texts checked below cannot come from this copy.
    pb::FileDescriptorProto file;
    fd->CopyTo(&file);
    ForEachElement(file, [&](const std::string& element) {
      ++elements;
      Result<std::string> comment = LeadingComment(element);
      // Inside the lambda a failed assertion returns from the lambda only. The walk goes on with
      // the next element, so one run names all the unreadable elements of a file, and the failed
      // result is not dereferenced below.
      ASSERT_TRUE(comment.ok()) << element << ": " << comment.error().Message();
      if (!comment->empty()) ++commented;
    });
  }
  // These are floors and not exact counts, so that new elements or comments in the schema do not
  // break the test.
  EXPECT_GT(elements, 500);
  EXPECT_GT(commented, 200);
}

// Compares exact texts for elements of different kinds, among them messages, fields, enums, enum
// values, services, methods and extensions.
TEST(SchemaDocs, LeadingComments) {
  // An empty comment here means that the element exists and has no text, which is a success. A
  // name that does not exist is an error instead, as the UnknownElement test shows.
  struct Case {
    std::string name;
    std::string comment;
  };
  // The expected texts hold no comment markers and no space or line break at either end, but
  // breaks between lines are kept: the text for region has "\n" after its first and second
  // sentences. ServiceError.details is not among the fields listed for that message in the
  // registry test, so the lookup has to go beyond fields. The values of an enum at file level
  // stand directly under the package, as in tarvix.OUTPUT_ONLY.
  const std::vector<Case> cases = {
      {"tarvix.common.v1.ResourceMetadata",
       "Common resource metadata."},
      {"tarvix.common.v1.ResourceMetadata.parent_id",
       "Identifier of the parent resource to which the resource belongs."},
      {"tarvix.common.v1.ResourceMetadata.region",
       "Resource region, such as `eu-north1` or `us-central1`.\nApplicable when `parent_id` is a project ID.\nIf omitted, "
       "the project's default region is used."},
      {"tarvix.common.v1.GetByNameRequest.name", ""},
      {"tarvix.common.v1.ProgressTracker.WorkDone.done_tick_count", "Ticks done so far."},
      {"tarvix.common.v1.ServiceError.details", "What went wrong, in structured form; at most one is set."},
      {"tarvix.common.v1.ServiceError.RetryType", "What may be repeated after a failure."},
      {"tarvix.common.v1.ServiceError.CALL", "The failed call itself may be repeated."},
      {"tarvix.common.v1.Warning.TARGET_CLI", "The command-line client."},
      {"tarvix.common.v1.OperationService", "Reads long-running operations."},
      {"tarvix.common.v1.OperationService.List", "Lists the operations of a resource, one page at a time."},
      {"tarvix.field_behavior", ""},
      {"tarvix.sensitive", "The value is hidden when the message is logged."},
      {"tarvix.FIELD_BEHAVIOR_UNSPECIFIED", ""},
      {"tarvix.OUTPUT_ONLY", "Set by the service only (statuses); a patch never changes it in the data."},
      {"google.rpc.Status.code", "The status code, one of the gRPC status codes; 0 means success."},
  };
  for (const Case& c : cases) {
    Result<std::string> got = LeadingComment(c.name);
    // Must stop on failure, because the next line reads the value out of the result.
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*got, c.comment) << c.name;
    // This function returns a plain string and has no way to report an error, so for known names
    // it must give the same text as LeadingComment, including the empty one.
    EXPECT_EQ(KnownElementComment(c.name), c.comment) << c.name << " (known element)";
  }
  // Imported files keep their comments too (their wording is not ours).
  Result<std::string> imported = LeadingComment("google.protobuf.Timestamp.seconds");
  ASSERT_TRUE(imported.ok()) << imported.error().Message();
  // Looks for a single word, so that a protobuf release which rewords the comment does not break
  // the test.
  EXPECT_NE(imported->find("seconds"), std::string::npos) << *imported;
}

// A name that matches no element is an error that quotes the name as it was given, even when it is
// empty. A package counts as unknown too: tarvix.common.v1 has many declarations below it but is
// not an element itself.
TEST(SchemaDocs, UnknownElement) {
  struct Case {
    std::string name;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"tarvix.common.v1.NoSuchMessage", "unknown schema element \"tarvix.common.v1.NoSuchMessage\""},
      {"", "unknown schema element \"\""},
      {"tarvix.common.v1", "unknown schema element \"tarvix.common.v1\""},
  };
  for (const Case& c : cases) {
    Result<std::string> got = LeadingComment(c.name);
    // The error is read only once the result is known to have failed.
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(got.error().Message(), c.error) << c.name;
    // A caller that does not tell the two apart reads no comment.
    EXPECT_EQ(KnownElementComment(c.name), "") << c.name;
  }
}

}  // namespace
}  // namespace tarvix::schemadocs
