// The validator on the AI schema's own messages and rules: field rules
// (lengths in characters, bytes skipped when empty, item rules under an
// item bound) and the expression rules, which use presence of oneof
// members, size, exists, all, the string tests, string joining and an enum
// compared with a number.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "cli/validation/validator.h"
#include "tarvix/ai/v1/endpoint.pb.h"
#include "tarvix/ai/v1/endpoint_service.pb.h"
#include "tarvix/ai/v1/job.pb.h"
#include "tarvix/ai/v1/job_service.pb.h"
#include "tarvix/ai/v1/pricing.pb.h"
#include "tarvix/ai/v1/workbay.pb.h"
#include "tarvix/ai/v1/workbay_service.pb.h"

namespace tarvix::validation {
namespace {

namespace ai = tarvix::ai::v1;
using Disk = tarvix::compute::v1::DiskSpec;

// The violations of m, one "path [rule]" line each ("[rule]" for a message
// rule of m itself); empty when m is valid; "error: ..." when a rule cannot
// be evaluated, which must never happen to the schema's own rules.
std::string Violations(const google::protobuf::Message& m) {
  Error err = Validate(m);
  if (!err) return "";
  const auto* v = errors::As<ValidationError>(err);
  // An error of another type means that a rule could not be evaluated. The prefix matches no
  // expected list, so the case fails and shows the message.
  if (v == nullptr) return "error: " + err.Message();
  std::string out;
  // Lines keep the order in which the validator reports, so an expected text of several lines pins
  // that order too. Without a workspace, for example, the message rule comes first and "workspace
  // [required]" second.
  for (const Violation& x : v->Violations()) {
    if (!out.empty()) out += "\n";
    out += (x.field_path.empty() ? "" : x.field_path + " ") + "[" + x.rule_id + "]";
  }
  return out;
}

// One change to a valid message and the violations it must lead to. edit gets a copy of the base,
// so cases do not depend on one another.
template <class M>
struct Case {
  std::string name;
  std::function<void(M&)> edit;
  std::string want;  // Violations()
  std::string text;  // a part of the error's text; empty for no check
};

template <class M>
void Check(const M& valid, const std::vector<Case<M>>& cases) {
  // A base with violations of its own would blur each result below. ASSERT leaves only this
  // function, so the calling test still goes on to whatever follows its Check.
  ASSERT_EQ(Violations(valid), "") << "the base must be valid";
  for (const auto& c : cases) {
    M m = valid;
    c.edit(m);
    EXPECT_EQ(Violations(m), c.want) << c.name;
    // Violations() keeps rule IDs and drops the messages, so the wording needs a second Validate.
    if (!c.text.empty()) {
      Error err = Validate(m);
      // A message that turns out valid gives npos here and fails as well: an expected text implies
      // an expected error.
      EXPECT_NE(err ? err.Message().find(c.text) : std::string::npos, std::string::npos)
          << c.name << ": " << (err ? err.Message() : "valid");
    }
  }
}

// Tells limits in characters from limits in bytes: Chars(128) is 256 bytes long and still passes a
// limit of 128 characters.
std::string Chars(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\xc3\xa9";  // two bytes, one character
  return s;
}

// Adds a file of each size at /f.
template <class S>
void AddFiles(S& s, std::initializer_list<size_t> sizes) {
  // Files are added in the order of sizes, so index 2 in an expected path is the third size. They
  // all share one path, and the expected lists show that this raises no violation.
  for (size_t size : sizes) {
    auto* f = s.add_injected_files();
    f->set_container_path("/f");
    f->set_content(std::string(size, 'x'));
  }
}

// Adds a volume with S3 settings of an endpoint and a region; the volume.
template <class S>
auto* AddS3Volume(S& s) {
  auto* v = s.add_volumes();
  // Source, container path and authentication stay unset, which job and endpoint specs accept. The
  // returned element belongs to s, and a case edits it further to add the part under test.
  v->set_mode(S::VolumeMount::READ_WRITE);
  v->mutable_s3_config()->set_endpoint("https://s3");
  v->mutable_s3_config()->set_region("eu");
  return v;
}

// model is a oneof, and calling mutable_...() selects a member even if nothing is written to it.
// The base therefore counts as set with an empty on_demand, and Clear() is what brings back the
// missing model.
TEST(ValidateAI, PricingModel) {
  ai::PricingModelSpec valid;
  valid.mutable_on_demand();
  Check<ai::PricingModelSpec>(valid, {
      {"no member", [](auto& m) { m.Clear(); }, "model [required]"},
      {"spot price", [](auto& m) { m.mutable_follows_spot_price(); }, ""},
      {"policy without ID", [](auto& m) { m.mutable_spot_pricing_policy(); }, "spot_pricing_policy.id [required]"},
      {"policy", [](auto& m) { m.mutable_spot_pricing_policy()->set_id("pricingpolicy-e00x"); }, ""},
  });
}

// An image is all that a valid job needs, so the base holds nothing else. Two gpu entries pass
// here, where endpoint and workbay specs refuse the second one; what a job may not do is name gpu
// and cpu together.
TEST(ValidateAI, JobSpec) {
  ai::JobSpec valid;
  valid.set_image("img");
  using S = ai::JobSpec;
  // Limits are tried on both sides of the edge: restart attempts of -1 pass and -2 fail, and a
  // file of 3145728 bytes (3 x 1024 x 1024) passes while 3145729 bytes fail.
  Check<S>(valid, {
      {"gpu and cpu", [](S& s) { s.add_gpu("h100:8"); s.add_cpu("amd:16"); }, "[hardware_selector_exclusive]",
       "Select either gpu or cpu"},
      {"gpu alone, two selectors", [](S& s) { s.add_gpu("h100"); s.add_gpu("l40s"); }, ""},
      {"an empty selector", [](S& s) { s.add_cpu(""); }, "cpu[0] [string.min_len]"},
      {"no image", [](S& s) { s.clear_image(); }, "image [required]"},
      {"variable name starting with a digit", [](S& s) { s.add_environment_variables()->set_name("1A"); },
       "environment_variables[0].name [string.pattern]"},
      {"variable name with a hyphen", [](S& s) { s.add_environment_variables()->set_name("A-B"); },
       "environment_variables[0].name [string.pattern]"},
      {"variable name starting with an underscore", [](S& s) { s.add_environment_variables()->set_name("_A1"); }, ""},
      {"secret reference without IDs",
       [](S& s) {
         auto* v = s.add_environment_variables();
         v->set_name("A");
         // Touching the reference makes it present without any ID. A variable with no reference at
         // all passes, as the _A1 case shows; the rule applies once the reference is set.
         v->mutable_vaultcrate_secret();
       },
       "environment_variables[0] [vaultcrate_secret_if_set]", "vaultcrate_secret must set secret_id or version_id"},
      {"ports",
       [](S& s) {
         // Four ports, of which only the third passes. The first leaves the container port at 0,
         // the second has 65536 for both numbers, and the last lacks a protocol. host_port is
         // reported for the second alone, so leaving it unset is accepted although container_port
         // may not be 0.
         auto* zero = s.add_ports();
         zero->set_protocol(S::Port::HTTP);
         auto* high = s.add_ports();
         high->set_container_port(65536);
         high->set_host_port(65536);
         high->set_protocol(S::Port::TCP);
         auto* ok = s.add_ports();
         ok->set_container_port(1);
         ok->set_protocol(S::Port::UDP);
         s.add_ports()->set_container_port(80);
       },
       "ports[0].container_port [int32.gte_lte]\nports[1].container_port [int32.gte_lte]\n"
       "ports[1].host_port [int32.gte_lte]\nports[3].protocol [required]"},
      {"restart attempts -1 and 0 pass", [](S& s) { s.set_restart_attempts(-1); }, ""},
      {"restart attempts -2", [](S& s) { s.set_restart_attempts(-2); }, "restart_attempts [int64.gte]"},
      {"shared memory -1", [](S& s) { s.set_shm_size_bytes(-1); }, "shm_size_bytes [int64.gte]"},
      {"working directory of 128 characters", [](S& s) { s.set_working_dir(Chars(128)); }, ""},
      {"working directory of 129 characters", [](S& s) { s.set_working_dir(Chars(129)); },
       "working_dir [string.max_len]"},
      {"file paths",
       [](S& s) {
         // The root, a relative path, an empty segment and a trailing slash fail in turn.
         // /etc/app.conf at index 4 passes and so is not in the expected list.
         for (const char* p : {"/", "a/b", "/a//b", "/a/", "/etc/app.conf"}) s.add_injected_files()->set_container_path(p);
       },
       "injected_files[0].container_path [string.pattern]\ninjected_files[1].container_path [string.pattern]\n"
       "injected_files[2].container_path [string.pattern]\ninjected_files[3].container_path [string.pattern]"},
      {"file content: empty and 3 MiB pass, one byte more fails",
       [](S& s) { AddFiles(s, {0, 3145728, 3145729}); },
       "injected_files[2].content [bytes.max_len]"},
      {"volume without a mode", [](S& s) { s.add_volumes()->set_source("computefilesystem-e00x"); },
       "volumes[0].mode [required]"},
      {"S3 volume without authentication",
       [](S& s) { AddS3Volume(s); },
       ""},
      {"S3 secret reference without IDs",
       [](S& s) { AddS3Volume(s)->mutable_s3_config()->mutable_vaultcrate_secret(); },
       "volumes[0].s3_config [vaultcrate_secret_if_set]"},
      {"S3 keys without the secret key",
       [](S& s) { AddS3Volume(s)->mutable_s3_config()->mutable_credentials()->set_access_key_id("k"); },
       "volumes[0].s3_config.credentials.secret_access_key [required]"},
      {"disk without a type", [](S& s) { s.mutable_disk()->set_size_bytes(1); }, "disk.type [required]"},
  });
}

// Keeping selectors apart from platform and preset is a rule of the create request, not of the
// spec: the endpoint spec below accepts gpu beside a platform. The expected lines have no path
// because the rule belongs to the request message itself.
TEST(ValidateAI, CreateRequestsKeepSelectorsAndPlatformApart) {
  ai::CreateJobRequest job;
  job.mutable_metadata()->set_parent_id("project-e00x");
  job.mutable_spec()->set_image("img");
  // The first two cases pair each selector with a different hardware field, gpu with platform and
  // cpu with preset. Without a spec only the missing field is reported, so the expression rule has
  // to cope with an absent spec.
  Check<ai::CreateJobRequest>(job, {
      {"gpu with a platform", [](auto& r) { r.mutable_spec()->add_gpu("h100"); r.mutable_spec()->set_platform("p"); },
       "[selector_hardware_exclusive]", "Jobs cannot combine gpu or cpu with platform or preset"},
      {"cpu with a preset", [](auto& r) { r.mutable_spec()->add_cpu("amd:16"); r.mutable_spec()->set_preset("p"); },
       "[selector_hardware_exclusive]"},
      {"platform and preset", [](auto& r) { r.mutable_spec()->set_platform("p"); r.mutable_spec()->set_preset("q"); },
       ""},
      {"no spec", [](auto& r) { r.clear_spec(); }, "spec [required]"},
  });
}

// The disk has a type but no size, which an endpoint accepts and a workbay does not. Platform and
// preset are already set, so adding a gpu is enough to break the rule of the create request.
ai::EndpointSpec ValidEndpoint() {
  ai::EndpointSpec s;
  s.set_image("img");
  s.set_platform("gpu-h100-sxm");
  s.set_preset("1gpu-16vcpu-200gb");
  s.mutable_disk()->set_type(Disk::NETWORK_SSD);
  return s;
}

// preemptible and the pricing model have to agree. A preemptible endpoint needs
// follows_spot_price, so both no model and on_demand fail; a regular one may have no model or
// on_demand, but not the spot price.
TEST(ValidateAI, EndpointSpec) {
  using S = ai::EndpointSpec;
  // A selector stands in for platform and preset: clearing both gives two violations, and adding a
  // gpu after that gives none. Of the two token secrets, only an empty vaultcrate one is reported.
  Check<S>(ValidEndpoint(), {
      {"preemptible without a pricing model", [](S& s) { s.set_preemptible(true); },
       "[pricing_model_matches_preemptible]", "Select pricing_model.follows_spot_price or"},
      {"preemptible on demand", [](S& s) { s.set_preemptible(true); s.mutable_pricing_model()->mutable_on_demand(); },
       "[pricing_model_matches_preemptible]"},
      {"preemptible at the spot price",
       [](S& s) { s.set_preemptible(true); s.mutable_pricing_model()->mutable_follows_spot_price(); }, ""},
      {"regular at the spot price", [](S& s) { s.mutable_pricing_model()->mutable_follows_spot_price(); },
       "[pricing_model_matches_preemptible]"},
      {"regular on demand", [](S& s) { s.mutable_pricing_model()->mutable_on_demand(); }, ""},
      {"no hardware at all", [](S& s) { s.clear_platform(); s.clear_preset(); },
       "[platform_required]\n[preset_required]", "platform is required"},
      {"a GPU selector instead", [](S& s) { s.clear_platform(); s.clear_preset(); s.add_gpu("h100"); }, ""},
      {"gpu and cpu", [](S& s) { s.add_gpu("h100"); s.add_cpu("amd:16"); }, "[hardware_selector_exclusive]"},
      {"gpu with a platform passes the spec", [](S& s) { s.add_gpu("h100"); }, ""},
      {"two GPU selectors", [](S& s) { s.add_gpu("h100"); s.add_gpu("l40s"); }, "gpu [repeated.max_items]"},
      {"an empty GPU selector", [](S& s) { s.add_gpu(""); }, "gpu[0] [string.min_len]"},
      {"no disk", [](S& s) { s.clear_disk(); }, "disk [required]"},
      {"token secret without IDs", [](S& s) { s.mutable_auth_token_vaultcrate_secret(); },
       "[auth_token_vaultcrate_secret_if_set]"},
      {"second store's token secret without IDs", [](S& s) { s.mutable_auth_token_keyhoard_secret(); }, ""},
      {"variable with a value and a secret",
       [](S& s) {
         auto* v = s.add_environment_variables();
         v->set_name("A");
         v->set_value("1");
         v->mutable_vaultcrate_secret()->set_secret_id("vcsec-e00x");
       },
       ""},
      {"file paths: dot segments pass, a trailing slash does not",
       [](S& s) {
         // The path rule of an endpoint looks at form only, so /a/../b passes. A workbay has a
         // separate rule against such segments.
         for (const char* p : {"/a/../b", "/a/"}) {
           auto* f = s.add_injected_files();
           f->set_container_path(p);
           f->set_content("x");
         }
       },
       "injected_files[1].container_path [string.pattern]"},
      {"file content: empty and 64 KiB pass, one byte more fails",
       [](S& s) { AddFiles(s, {0, 65536, 65537}); },
       "injected_files[2].content [bytes.max_len]"},
      {"S3 volume without authentication",
       [](S& s) { AddS3Volume(s); },
       ""},
      {"working directory of 129 characters", [](S& s) { s.set_working_dir(Chars(129)); },
       "working_dir [string.max_len]"},
      {"host port 0, container port 0",
       [](S& s) {
         // Both numbers stay at 0, and only container_port is reported.
         auto* p = s.add_ports();
         p->set_protocol(S::Port::HTTP);
       },
       "ports[0].container_port [int32.gte_lte]"},
  });

  // Wraps the same valid spec in a request. A gpu beside the platform, which the spec cases above
  // let pass, is refused at this level.
  ai::CreateEndpointRequest create;
  create.mutable_metadata()->set_parent_id("project-e00x");
  *create.mutable_spec() = ValidEndpoint();
  Check<ai::CreateEndpointRequest>(create, {
      {"gpu with a platform", [](auto& r) { r.mutable_spec()->add_gpu("h100"); }, "[selector_hardware_exclusive]",
       "Endpoints cannot combine gpu or cpu with platform or preset"},
  });
}

// There is no template, so the spec has to bring its own image, workspace path and primary route.
ai::WorkbaySpec ValidWorkbay() {
  ai::WorkbaySpec s;
  s.set_image("img");
  s.set_platform("cpu-d3");
  s.set_preset("4vcpu-16gb");
  s.mutable_disk()->set_type(Disk::NETWORK_SSD);
  s.mutable_disk()->set_size_bytes(100);
  s.mutable_workspace()->set_container_path("/workspace");
  // The route must name an HTTP entry of ports, so this number and the entry below belong
  // together. Changing the protocol or either number alone breaks primary_route_matches_http_port.
  s.mutable_primary_route()->set_container_port(8888);
  auto* port = s.add_ports();
  port->set_container_port(8888);
  port->set_protocol(ai::WorkbaySpec::Port::HTTP);
  return s;
}

// Adds a volume that is complete apart from what a case changes, and returns it for further edits.
// The element stays owned by s.
ai::WorkbaySpec::VolumeMount* AddVolume(ai::WorkbaySpec& s, const std::string& path) {
  auto* v = s.add_volumes();
  v->set_source("computefilesystem-e00x");
  v->set_container_path(path);
  v->set_mode(ai::WorkbaySpec::VolumeMount::READ_WRITE);
  return v;
}

// A template decides who supplies what. Without one, image, workspace path and primary route are
// required; with one, image, route and container command belong to the template, and setting any
// of them is a violation.
TEST(ValidateAI, WorkbaySpec) {
  using S = ai::WorkbaySpec;
  // Turns the valid base into a templated spec. Call it first in an edit, because it clears the
  // image and the route that the edit may then set again. Workspace path and ports stay, since a
  // templated spec accepts them.
  auto templated = [](S& s) {
    s.clear_image();
    s.clear_primary_route();
    s.mutable_template_()->set_id("vmapptemplate-e00x");
  };
  // Some edits capture templated by reference. That holds because Check runs them before it
  // returns.
  Check<S>(ValidWorkbay(), {
      {"template with an image", [&](S& s) { templated(s); s.set_image("img"); }, "[template_declares_image]",
       "image is declared by the template and must not be set"},
      {"template without a workspace path", [&](S& s) { templated(s); s.mutable_workspace()->clear_container_path(); },
       ""},
      {"template with a route and a command",
       [&](S& s) {
         // The route points at the HTTP port of the base, so only the template rules object: one
         // to the route, one to the command.
         templated(s);
         s.mutable_primary_route()->set_container_port(8888);
         s.set_container_command("run");
       },
       "[template_declares_primary_route]\n[template_owns_container_shape]"},
      {"no workspace path", [](S& s) { s.mutable_workspace()->clear_container_path(); },
       "[workspace_path_required_without_template]"},
      {"no workspace", [](S& s) { s.clear_workspace(); }, "[workspace_path_required_without_template]\nworkspace [required]"},
      {"no image", [](S& s) { s.clear_image(); }, "[image_required_without_template]"},
      {"no route", [](S& s) { s.clear_primary_route(); }, "[primary_route_required_without_template]"},
      {"route on a TCP port", [](S& s) { s.mutable_ports(0)->set_protocol(S::Port::TCP); },
       "[primary_route_matches_http_port]", "primary_route.container_port must reference an HTTP port from ports"},
      {"route on no port", [](S& s) { s.mutable_primary_route()->set_container_port(9999); },
       "[primary_route_matches_http_port]"},
      {"volumes inside, at and around the workspace",
       [](S& s) {
         // Two volumes, one inside the workspace and one at its very path, yet a single violation:
         // the rule belongs to the spec, which reports it once and without an index.
         AddVolume(s, "/workspace/data");
         AddVolume(s, "/workspace");
       },
       "[volume_paths_do_not_overlap_workspace]"},
      {"workspace below a volume",
       [](S& s) {
         // Overlap counts in the other direction too, as the volume now contains the workspace.
         // The next case shows that whole segments are compared: /workspace2 shares the leading
         // letters but is another directory.
         s.mutable_workspace()->set_container_path("/workspace/project");
         AddVolume(s, "/workspace");
       },
       "[volume_paths_do_not_overlap_workspace]"},
      {"volume beside the workspace", [](S& s) { AddVolume(s, "/workspace2"); }, ""},
      {"any volume with a templated empty workspace",
       [&](S& s) {
         // Without a workspace path there is nothing to overlap, so the volume at /workspace that
         // failed above passes.
         templated(s);
         s.mutable_workspace()->clear_container_path();
         AddVolume(s, "/workspace");
       },
       ""},
      {"dot segments in volume paths",
       [](S& s) {
         // A segment that is exactly one or two dots fails in the middle, at the end and on its
         // own. The name .hidden only begins with a dot, so volumes[3] is not reported.
         for (const char* p : {"/data/./x", "/data/..", "/.", "/data/.hidden"}) AddVolume(s, p);
       },
       "volumes[0] [container_path_has_no_dot_segments]\nvolumes[1] [container_path_has_no_dot_segments]\n"
       "volumes[2] [container_path_has_no_dot_segments]"},
      {"volume path forms", [](S& s) { AddVolume(s, "/a/"); AddVolume(s, "a"); },
       "volumes[0].container_path [string.pattern]\nvolumes[1].container_path [string.pattern]"},
      {"dot segments in the workspace", [](S& s) { s.mutable_workspace()->set_container_path("/w/../x"); },
       "workspace [container_path_has_no_dot_segments]"},
      {"dot segments in a file path",
       [](S& s) {
         // For a file the rule sits on the field, so the reported path ends in container_path. For
         // volumes and the workspace it sits on the message, and the path stops there.
         auto* f = s.add_injected_files();
         f->set_container_path("/etc/./x");
         f->set_content("x");
       },
       "injected_files[0].container_path [container_path_has_no_dot_segments]"},
      {"S3 source forms",
       [](S& s) {
         // Only a bucket with the scheme and no path passes: the second source has a path after
         // the bucket, the third lacks the scheme.
         for (const char* source : {"s3://bucket", "s3://bucket/path", "bucket"}) {
           // volumes_size() is read before the volume is added, which gives /v-0, /v-1 and /v-2,
           // so the paths differ.
           auto* v = AddVolume(s, std::string("/v-") + std::to_string(s.volumes_size()));
           v->set_source(source);
           auto* s3 = v->mutable_s3_config();
           s3->set_endpoint("https://s3");
           s3->set_region("eu");
           s3->mutable_vaultcrate_secret()->set_secret_id("vcsec-e00x");
         }
       },
       "volumes[1] [s3_config_requires_s3_source_uri]\nvolumes[2] [s3_config_requires_s3_source_uri]"},
      {"S3 volume without its secret",
       [](S& s) {
         // Job and endpoint specs accept an S3 volume without authentication; a workbay requires
         // the secret. The source is a bare bucket, so the rule on its form stays quiet.
         auto* v = AddVolume(s, "/v");
         v->set_source("s3://b");
         v->mutable_s3_config()->set_endpoint("e");
         v->mutable_s3_config()->set_region("r");
       },
       "volumes[0].s3_config.vaultcrate_secret [required]"},
      {"gpu and cpu", [](S& s) { s.add_gpu("h100"); s.add_cpu("amd:16"); }, "[hardware_selector_exclusive]"},
      {"two GPU selectors", [](S& s) { s.add_gpu("a"); s.add_gpu("b"); }, "gpu [repeated.max_items]"},
      {"no hardware", [](S& s) { s.clear_platform(); s.clear_preset(); }, "[platform_required]\n[preset_required]"},
      {"variable without a value source", [](S& s) { s.add_environment_variables()->set_name("A"); },
       "environment_variables[0].value_source [required]"},
      {"variable with an empty value", [](S& s) { auto* v = s.add_environment_variables(); v->set_name("_A"); v->set_value(""); },
       ""},
      {"variable secret without IDs",
       [](S& s) {
         // Selecting the secret fills value_source even though it is empty, so only the missing ID
         // is reported. In the case before, an empty string passed to set_value() counted as a
         // value in the same way.
         auto* v = s.add_environment_variables();
         v->set_name("A");
         v->mutable_vaultcrate_secret();
       },
       "environment_variables[0] [vaultcrate_secret_if_set]"},
      {"unset protocol and mode",
       [](S& s) {
         // The base already has ports[0], so this port is ports[1], while the volume is the first
         // one. Setting the mode to MODE_UNSPECIFIED counts as not setting it.
         s.add_ports()->set_container_port(1);
         AddVolume(s, "/v")->set_mode(S::VolumeMount::MODE_UNSPECIFIED);
       },
       "ports[1].protocol [required]\nvolumes[0].mode [required]"},
      {"disk of 0 bytes", [](S& s) { s.mutable_disk()->set_size_bytes(0); }, "disk.size_bytes [int64.gt]"},
      {"file content: empty passes here, 65537 bytes fail",
       [](S& s) { AddFiles(s, {0, 65537}); },
       "injected_files[1].content [bytes.max_len]"},
      {"registry secret version of no characters", [](S& s) { s.mutable_registry_credentials(); },
       "registry_credentials.vaultcrate_secret_version [string.min_len]"},
  });

  // Creation is stricter than the spec alone: an empty file passes in the cases above and is
  // refused in a request.
  ai::CreateWorkbayRequest create;
  create.mutable_metadata()->set_parent_id("project-e00x");
  *create.mutable_spec() = ValidWorkbay();
  Check<ai::CreateWorkbayRequest>(create, {
      {"an empty file",
       [](auto& r) {
         // The content is left unset. The violation names no file, since the rule belongs to the
         // request and not to the file's field.
         auto* f = r.mutable_spec()->add_injected_files();
         f->set_container_path("/f");
       },
       "[injected_file_content_required]", "injected file content must not be empty"},
      {"gpu with a platform", [](auto& r) { r.mutable_spec()->add_gpu("h100"); }, "[selector_hardware_exclusive]",
       "Workbays cannot combine gpu or cpu with platform or preset"},
  });
}

}  // namespace
}  // namespace tarvix::validation
