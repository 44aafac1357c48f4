// The validator on the managed-service schema's own rules: the bounds of the
// PostgreSQL server parameters and of the pooler, the bootstrap names, the
// backup replication settings, the shared resource types and the
// message-level rules of an MLflow create request.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/validation/validator.h"
#include "tarvix/msp/mlflow/v1alpha1/cluster_service.pb.h"
#include "tarvix/msp/postgresql/v1alpha1/backup_service.pb.h"
#include "tarvix/msp/postgresql/v1alpha1/cluster_service.pb.h"
#include "tarvix/msp/v1alpha1/common.pb.h"

namespace tarvix::validation::msp_rules_test {
namespace {

namespace pg = tarvix::msp::postgresql::v1alpha1;
namespace ml = tarvix::msp::mlflow::v1alpha1;

// Reduces the outcome to text, with "" for a message that passes, so a table can state either
// result as a plain string.
std::string Report(const google::protobuf::Message& m) {
  Error err = Validate(m);
  return err ? err.Message() : "";
}

// A cluster specification that passes, for the cases to break.
pg::ClusterSpec ValidSpec() {
  pg::ClusterSpec s;
  s.mutable_config()->set_version("16");
  // The schema field is named template; the generated accessor gains a trailing underscore because
  // the word is reserved in C++.
  auto* t = s.mutable_config()->mutable_template_();
  t->mutable_resources()->set_platform("cpu-e2");
  t->mutable_resources()->set_preset("2vcpu-8gb");
  // A count has to be given here, since the "no hosts" case shows that zero is reported.
  t->mutable_hosts()->set_count(1);
  t->mutable_disk()->set_type("network-ssd");
  t->mutable_disk()->set_size_gibibytes(96);
  s.mutable_bootstrap()->set_user_name("app");
  s.mutable_bootstrap()->set_db_name("appdb");
  return s;
}

TEST(ValidateMsp, PostgresqlClusterSpec) {
  struct Case {
    std::string name;
    std::function<void(pg::ClusterSpec&)> set;
    std::string wantPart;  // in the report; "" for valid
  };
  // These helpers create the sub-message as a side effect of reaching into it. A passing case such
  // as "pool of 5" therefore also shows that the remaining fields of that sub-message may stay
  // unset.
  auto params = [](pg::ClusterSpec& s) { return s.mutable_config()->mutable_postgresql_config_16(); };
  auto pooler = [](pg::ClusterSpec& s) { return s.mutable_config()->mutable_pooler_config(); };
  auto backup = [](pg::ClusterSpec& s) { return s.mutable_backup(); };
  // Limits are mostly tested from both sides: pools of 5 and 12800 pass while 4 and 12801 fail.
  // Zero is treated by field: a statement timeout explicitly set to 0 passes, a host count of 0 is
  // reported as missing, and a host count of -1 passes because it is not zero. The 63-character
  // user name is 62 letters plus a hyphen, so it also shows that a hyphen may come last.
  const Case cases[] = {
      {"valid as it stands", [](auto&) {}, ""},
      {"pool of 4", [&](auto& s) { pooler(s)->set_max_pool_size(4); }, "max_pool_size"},
      {"pool of 5", [&](auto& s) { pooler(s)->set_max_pool_size(5); }, ""},
      {"pool of 12800", [&](auto& s) { pooler(s)->set_max_pool_size(12800); }, ""},
      {"pool of 12801", [&](auto& s) { pooler(s)->set_max_pool_size(12801); }, "max_pool_size"},
      {"a zero timeout is set and valid", [&](auto& s) { params(s)->set_statement_timeout(0); }, ""},
      {"99 connections", [&](auto& s) { params(s)->set_max_connections(99); }, "max_connections"},
      {"100 connections", [&](auto& s) { params(s)->set_max_connections(100); }, ""},
      {"largest shared buffers", [&](auto& s) { params(s)->set_shared_buffers(8589934584); }, ""},
      {"shared buffers past the bound", [&](auto& s) { params(s)->set_shared_buffers(8589934585); },
       "shared_buffers"},
      {"naptime 0", [&](auto& s) { params(s)->set_autovacuum_naptime(0); }, "autovacuum_naptime"},
      {"cost delay -1", [&](auto& s) { params(s)->set_autovacuum_vacuum_cost_delay(-1); }, ""},
      {"cost delay -2", [&](auto& s) { params(s)->set_autovacuum_vacuum_cost_delay(-2); },
       "autovacuum_vacuum_cost_delay"},
      {"scale factors at their bounds",
       [&](auto& s) {
         // One factor is 0.0 and the other 100.0, so the case passes only if both values are
         // accepted.
         params(s)->set_autovacuum_vacuum_scale_factor(0.0);
         params(s)->set_autovacuum_analyze_scale_factor(100.0);
       },
       ""},
      {"63-character user name", [](auto& s) { s.mutable_bootstrap()->set_user_name(std::string(62, 'a') + "-"); },
       ""},
      {"64-character user name", [](auto& s) { s.mutable_bootstrap()->set_user_name(std::string(64, 'a')); },
       "User name must not exceed 63 characters."},
      {"user name starting with a hyphen", [](auto& s) { s.mutable_bootstrap()->set_user_name("-app"); },
       "User name must match the pattern"},
      {"user name with a dot", [](auto& s) { s.mutable_bootstrap()->set_user_name("a.b"); },
       "User name must match the pattern"},
      {"empty user name", [](auto& s) { s.mutable_bootstrap()->clear_user_name(); }, "user_name"},
      {"database name with a dot", [](auto& s) { s.mutable_bootstrap()->set_db_name("a.b"); },
       "Database name must match the pattern"},
      {"256-character description", [](auto& s) { s.set_description(std::string(256, 'd')); }, ""},
      {"257-character description", [](auto& s) { s.set_description(std::string(257, 'd')); }, "description"},
      {"replication every 59 seconds", [&](auto& s) { backup(s)->mutable_replication_interval()->set_seconds(59); },
       "replication_interval"},
      {"replication every minute", [&](auto& s) { backup(s)->mutable_replication_interval()->set_seconds(60); }, ""},
      {"a repeated region",
       [&](auto& s) {
         // The same region is added twice because the rule concerns duplicates, not the region's
         // name.
         backup(s)->add_replication_regions("eu-west1");
         backup(s)->add_replication_regions("eu-west1");
       },
       "replication_regions"},
      {"no hosts", [](auto& s) { s.mutable_config()->mutable_template_()->mutable_hosts()->set_count(0); }, "count"},
      {"negative hosts are the service's business",
       [](auto& s) { s.mutable_config()->mutable_template_()->mutable_hosts()->set_count(-1); }, ""},
      {"empty preset", [](auto& s) { s.mutable_config()->mutable_template_()->mutable_resources()->clear_preset(); },
       "preset"},
  };
  for (const Case& c : cases) {
    // A fresh copy per case keeps one case's change from showing up in the next report.
    pg::ClusterSpec spec = ValidSpec();
    c.set(spec);
    const std::string report = Report(spec);
    if (c.wantPart.empty()) {
      EXPECT_EQ(report, "") << c.name;
    } else {
      // Looks for a fragment, because the report may contain a path, a rule and further violations
      // around it. The fragment is either a field name or part of a rule's own message.
      EXPECT_NE(report.find(c.wantPart), std::string::npos) << c.name << ": " << report;
    }
  }
}

TEST(ValidateMsp, RequestsNamingTheirResources) {
  struct Case {
    std::string name;
    // The requests are of unrelated generated types, so each case builds its own and returns it
    // through the common Message base; the pointer converts on return.
    std::function<std::unique_ptr<google::protobuf::Message>()> make;
    bool valid;
  };
  // The ID rule differs by request: a delete without an ID passes validation, whereas stop and
  // start are refused.
  const Case cases[] = {
      {"delete without an ID", [] { return std::make_unique<pg::DeleteClusterRequest>(); }, true},
      {"stop without an ID", [] { return std::make_unique<pg::StopClusterRequest>(); }, false},
      {"start without an ID", [] { return std::make_unique<pg::StartClusterRequest>(); }, false},
      {"backup get without a backup",
       [] {
         auto r = std::make_unique<pg::GetBackupRequest>();
         // The cluster is named so that the backup's own ID is what the request lacks.
         r->set_cluster_id("postgresql-e00c");
         return r;
       },
       false},
      {"backup listing of page size -1",
       [] {
         auto r = std::make_unique<pg::ListBackupsByClusterRequest>();
         r->set_cluster_id("postgresql-e00c");
         // The next case sends the same cluster ID with the page size left at 0 and passes, so the
         // refusal here comes from the negative number.
         r->set_page_size(-1);
         return r;
       },
       false},
      {"backup listing of page size 0",
       [] {
         auto r = std::make_unique<pg::ListBackupsByClusterRequest>();
         r->set_cluster_id("postgresql-e00c");
         return r;
       },
       true},
      {"shared listing of page size -1",
       [] {
         // A different message from the backup listing above, taken from the shared package, with
         // its own check against negative page sizes.
         auto r = std::make_unique<tarvix::msp::v1alpha1::ListRequest>();
         r->set_parent_id("project-e00p");
         r->set_page_size(-1);
         return r;
       },
       false},
  };
  for (const Case& c : cases) {
    auto m = c.make();
    // Compares validity alone. The report is printed on failure to show which rule gave the
    // unexpected result.
    EXPECT_EQ(Report(*m).empty(), c.valid) << c.name << ": " << Report(*m);
  }
}

// The message-level rules report their own identifiers and messages.
TEST(ValidateMsp, MlflowCreateRequest) {
  // Returns a new request on each call, so every variant below differs from the passing one by its
  // own edit alone.
  auto valid = [] {
    ml::CreateClusterRequest r;
    r.mutable_metadata()->set_parent_id("project-e00p");
    r.mutable_metadata()->set_name("ml");
    r.mutable_spec()->set_admin_username("admin");
    r.mutable_spec()->set_admin_password("pw");
    r.mutable_spec()->set_service_account_id("serviceaccount-e00sa");
    return r;
  };
  // Confirms the baseline first; without it, the failures below could come from some other field.
  EXPECT_EQ(Report(valid()), "");
  auto noName = valid();
  // Clears the name but leaves the metadata message present with its parent, so the expected text
  // is about the name and not about missing metadata.
  noName.mutable_metadata()->clear_name();
  EXPECT_NE(Report(noName).find("metadata.name should not be empty"), std::string::npos) << Report(noName);
  auto noParent = valid();
  noParent.mutable_metadata()->clear_parent_id();
  EXPECT_NE(Report(noParent).find("metadata.parent_id should not be empty"), std::string::npos) << Report(noParent);
  auto noPassword = valid();
  noPassword.mutable_spec()->clear_admin_password();
  // Matches on the field name, unlike the two checks above, which match the wording of the
  // message-level rules.
  EXPECT_NE(Report(noPassword).find("admin_password"), std::string::npos) << Report(noPassword);
  // The service picks a size and a network when none is given.
  auto defaults = valid();
  defaults.mutable_spec()->clear_size();
  defaults.mutable_spec()->clear_network_id();
  EXPECT_EQ(Report(defaults), "");
}

}  // namespace
}  // namespace tarvix::validation::msp_rules_test
