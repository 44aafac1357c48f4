// The walker on the secret shapes of the applications and audit schemas:
// sensitive bytes, a sensitive map (one hidden entry, also when empty), a
// sensitive oneof member only when it is the one set, and the way down
// through lists, oneofs and optional parts that may be absent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/proto/redact/log_value.h"
#include "sdk/proto/redact/sanitize.h"
#include "tarvix/applications/v1alpha1/k8s_release_service.pb.h"
#include "tarvix/applications/v1alpha1/vmapp_template.pb.h"
#include "tarvix/audit/v2/audit_event_export_service.pb.h"
#include "tarvix/audit/v2/audit_event_service.pb.h"

namespace tarvix::redact {
namespace {

namespace apps = tarvix::applications::v1alpha1;
namespace audit = tarvix::audit::v2;

// Checks redaction by building messages in memory, passing them through Logged and reading the
// result field by field. Secret fields are compared with kHiddenText, fields beside them with the
// values they were given, so hiding too much fails as well as hiding too little. Where nothing can
// be hidden, the serialized bytes of input and result are compared instead. Several checks go back
// to the input afterwards, since redaction must work on a copy and leave the message itself
// usable.
const std::string kHiddenText(kHidden);

template <typename M>
M Logged(const M& m) {
  // The redacted message is held in a local while its content is copied into a plain M. Callers
  // thus get a typed message of their own, with the usual accessors, that does not depend on this
  // local.
  auto redacted = RedactedMessage::Of(m);
  M copy;
  copy.CopyFrom(*redacted->message());
  return copy;
}

// Two containers: the first with a registry password and an outside S3
// volume beside a disk volume, the second with a plain and a sensitive
// variable and no password at all.
apps::VmAppTemplate TwoContainerTemplate() {
  apps::VmAppTemplate t;
  t.mutable_metadata()->set_id("vmapptemplate-e00t");
  apps::ContainerTemplateDefinition* def = t.mutable_spec()->mutable_container_template();
  def->set_description("two containers");
  apps::ContainerDefinition* first = def->add_containers();
  first->set_name("app");
  first->set_registry_username("puller");
  first->set_registry_password("registry-secret");
  // Order matters here: the test reads the S3 volume as volumes(0) and the disk volume as
  // volumes(1).
  apps::ContainerDefinition::Volume* s3 = first->add_volumes();
  s3->set_mount_path("/data");
  apps::ExternalS3Mount* mount = s3->mutable_external_s3();
  mount->set_endpoint("https://s3.example");
  mount->set_bucket("b");
  mount->set_access_key_id("key-id-secret");
  mount->set_secret_access_key("key-secret");
  mount->set_mode(apps::StorageBucketMount::READ_ONLY);
  mount->set_region("r1");
  apps::ContainerDefinition::Volume* disk = first->add_volumes();
  disk->set_mount_path("/disk");
  disk->mutable_disk()->set_id("computedisk-e00d");
  apps::ContainerDefinition::InjectedFile* file = first->add_injected_files();
  file->set_container_path("/etc/app.conf");  // empty content
  apps::ContainerDefinition* second = def->add_containers();
  second->set_name("sidecar");
  apps::EnvironmentVariable* plain = second->add_environment_variables();
  plain->set_key("MODE");
  plain->set_value("fast");
  apps::EnvironmentVariable* hidden = second->add_environment_variables();
  hidden->set_key("TOKEN");
  hidden->set_sensitive_value("env-secret");
  apps::TemplateInput* input = def->add_inputs();
  input->set_id("token");
  input->mutable_string_input()->set_name("token");
  // This flag is data inside the message, set by whoever wrote the template. It does not make the
  // walker hide default_value: the test expects "shown-default" back.
  input->mutable_string_input()->set_sensitive(true);
  input->mutable_string_input()->set_default_value("shown-default");
  return t;
}

TEST(SecretShapes, TemplateContainers) {
  const apps::VmAppTemplate t = TwoContainerTemplate();
  // Kept in a named variable because first and second below are references into it.
  const apps::VmAppTemplate logged = Logged(t);
  const auto& first = logged.spec().container_template().containers(0);
  const auto& second = logged.spec().container_template().containers(1);

  EXPECT_EQ(first.registry_password(), kHiddenText);
  EXPECT_EQ(second.registry_password(), kHiddenText) << "an empty password is hidden as well";
  EXPECT_EQ(first.registry_username(), "puller");
  const auto& s3 = first.volumes(0).external_s3();
  EXPECT_EQ(s3.access_key_id(), kHiddenText);
  EXPECT_EQ(s3.secret_access_key(), kHiddenText);
  // TwoContainerTemplate never sets a session token, so the mark here comes from the field being
  // sensitive, not from its content.
  EXPECT_EQ(s3.session_token(), kHiddenText) << "an empty token is hidden as well";
  EXPECT_EQ(s3.endpoint(), "https://s3.example");
  EXPECT_EQ(s3.bucket(), "b");
  EXPECT_EQ(s3.mode(), apps::StorageBucketMount::READ_ONLY);
  EXPECT_EQ(s3.region(), "r1");
  EXPECT_EQ(first.volumes(1).disk().id(), "computedisk-e00d");
  EXPECT_EQ(first.injected_files(0).content(), kHiddenText) << "bytes become the ten bytes of the mark";
  EXPECT_EQ(second.environment_variables(0).value(), "fast");
  EXPECT_EQ(second.environment_variables(1).sensitive_value(), kHiddenText);
  // Template data that only describes a form is not a secret.
  EXPECT_EQ(logged.spec().container_template().inputs(0).string_input().default_value(), "shown-default");
  EXPECT_EQ(logged.metadata().id(), "vmapptemplate-e00t");

  const std::string text = RedactedMessage::Of(t)->Text();
  // The text is searched for each secret separately, as one does not stand in for another:
  // "key-secret" does not occur within "key-id-secret", so a leaked key id is caught by its own
  // entry alone.
  for (const char* secret : {"registry-secret", "key-id-secret", "key-secret", "env-secret"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
  }
  EXPECT_EQ(t.spec().container_template().containers(0).registry_password(), "registry-secret")
      << "the logged template is not changed";
  // The empty password became the mark in the logged copy, yet must still be empty in the source.
  EXPECT_TRUE(t.spec().container_template().containers(1).registry_password().empty());

  // A variable that holds its plain value is left alone: the sensitive
  // member is not the one set.
  apps::EnvironmentVariable plain;
  plain.set_key("MODE");
  plain.set_value("fast");
  EXPECT_EQ(Logged(plain).value(), "fast");
  // Setting a oneof member clears the one set before it. Writing the mark into sensitive_value
  // here would therefore both claim a secret that was never given and lose "fast".
  EXPECT_FALSE(Logged(plain).has_sensitive_value());

  // Nothing to walk into: a template without spec, or without a container
  // template, is logged as it is.
  apps::VmAppTemplate bare;
  bare.mutable_spec()->set_kind("workbay");
  // Comparing bytes also catches a submessage created on the way down: an empty container template
  // would read like an absent one, but adds its tag and a zero length to the output.
  EXPECT_EQ(Logged(bare).SerializeAsString(), bare.SerializeAsString());
}

TEST(SecretShapes, ReleaseInputs) {
  struct Case {
    std::string name;
    // Keys within a case must differ: the last check in the loop compares the size of the
    // request's map with the size of this vector, and a repeated key would fill one map entry
    // only.
    std::vector<std::pair<std::string, std::string>> set;
    std::string values;
  };
  const Case cases[] = {
      {"nothing given", {}, ""},
      {"three settings", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, "x: 1"},
  };
  for (const Case& c : cases) {
    apps::CreateK8sReleaseRequest request;
    request.mutable_spec()->set_cluster_id("mk8scluster-e00c");
    request.mutable_spec()->set_values(c.values);
    for (const auto& [k, v] : c.set) (*request.mutable_spec()->mutable_set())[k] = v;
    const apps::CreateK8sReleaseRequest logged = Logged(request);
    EXPECT_EQ(logged.spec().values(), kHiddenText) << c.name;
    // Both cases end with one entry, 0 settings as well as 3, so the log tells neither the keys
    // nor how many there were. ASSERT stops the test on a wrong count, before at() is asked for a
    // key an empty map lacks.
    ASSERT_EQ(logged.spec().set().size(), 1u) << c.name;
    EXPECT_EQ(logged.spec().set().at(kHiddenText), kHiddenText) << c.name;
    EXPECT_EQ(logged.spec().cluster_id(), "mk8scluster-e00c") << c.name;
    EXPECT_EQ(request.spec().set().size(), c.set.size()) << c.name << ": the request sent keeps its settings";
  }

  apps::UpdateK8sReleaseRequest noSpec;
  noSpec.mutable_metadata()->set_id("applicationrelease-e00r");
  EXPECT_EQ(Logged(noSpec).SerializeAsString(), noSpec.SerializeAsString());

  apps::ListK8sReleasesResponse list;
  list.add_items()->mutable_spec()->set_values("v1");
  // The item without spec stands between two that have one, so the check of items(2) shows that
  // the walk goes on past a missing part.
  list.add_items()->mutable_metadata()->set_id("applicationrelease-e00nospec");
  list.add_items()->mutable_spec()->set_values("v3");
  const auto loggedList = Logged(list);
  EXPECT_EQ(loggedList.items(0).spec().values(), kHiddenText);
  // Asked through has_spec because spec() on an absent part returns a default instance, which
  // would look the same as an empty spec.
  EXPECT_FALSE(loggedList.items(1).has_spec()) << "an item without spec stays without";
  EXPECT_EQ(loggedList.items(2).spec().values(), kHiddenText);
}

TEST(SecretShapes, AuditFilters) {
  audit::ListAuditEventRequest events;
  events.set_region("eu-north1");
  EXPECT_EQ(Logged(events).filter(), kHiddenText) << "an empty filter is hidden too";

  audit::StartRequest start;
  start.set_region("eu-north1");
  EXPECT_EQ(Logged(start).SerializeAsString(), start.SerializeAsString()) << "no spec: nothing to hide";
  // The same request grows step by step: no spec, then a spec without params, then params. Each
  // stage is logged anew, so the order of these lines decides what each check sees.
  start.mutable_spec()->mutable_tarvix_object_storage()->mutable_bucket_by_id()->set_id("storagebucket-e00b");
  EXPECT_EQ(Logged(start).SerializeAsString(), start.SerializeAsString()) << "no params: nothing to hide";
  // Setting the event type is what brings params into being. Its filter is still empty, and from
  // here on it is expected to be hidden.
  start.mutable_spec()->mutable_params()->set_event_type(audit::CONTROL_PLANE);
  const audit::StartRequest logged = Logged(start);
  EXPECT_EQ(logged.spec().params().filter(), kHiddenText);
  EXPECT_EQ(logged.spec().params().event_type(), audit::CONTROL_PLANE);
  EXPECT_EQ(logged.spec().tarvix_object_storage().bucket_by_id().id(), "storagebucket-e00b");

  audit::ListAuditEventExportResponse exports;
  exports.add_items()->mutable_spec()->mutable_params()->set_filter("f1");
  exports.add_items()->mutable_metadata()->set_id("auditexport-e00nospec");
  exports.add_items()->mutable_spec()->mutable_params()->set_filter("f3");
  const auto loggedExports = Logged(exports);
  EXPECT_EQ(loggedExports.items(0).spec().params().filter(), kHiddenText);
  EXPECT_FALSE(loggedExports.items(1).has_spec());
  EXPECT_EQ(loggedExports.items(2).spec().params().filter(), kHiddenText);
  // Read from the source after logging: the last item still has its own filter, so hiding inside a
  // list did not reach back into the original.
  EXPECT_EQ(exports.items(2).spec().params().filter(), "f3");
}

}  // namespace
}  // namespace tarvix::redact
