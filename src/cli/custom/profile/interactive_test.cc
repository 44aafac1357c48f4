#include "cli/custom/profile/interactive.h"

#include <gtest/gtest.h>

#include "cli/errors/kinds.h"

namespace tarvix::cli::profile {
namespace {

namespace pb = ::tarvix::iam::v2;

pb::Tenant tenant(const std::string& id, const std::string& name, pb::TenantStatus::TenantState state) {
  pb::Tenant t;
  t.mutable_metadata()->set_id(id);
  t.mutable_metadata()->set_name(name);
  t.mutable_status()->set_tenant_state(state);
  return t;
}

pb::Project project(const std::string& id, const std::string& name, const std::string& region, int state) {
  pb::Project p;
  p.mutable_metadata()->set_id(id);
  p.mutable_metadata()->set_name(name);
  p.mutable_spec()->set_region(region);
  p.mutable_status()->set_project_state(static_cast<pb::ProjectStatus::ProjectState>(state));
  return p;
}

template <class T>
services::Seq<T> seqOf(std::vector<T> items, Error failAfter = Error()) {
  return [items, failAfter](const std::function<bool(Result<T>)>& yield) {
    for (const auto& item : items) {
      if (!yield(item)) return;
    }
    if (failAfter) yield(failAfter);
  };
}

std::vector<std::string> ids(const auto& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.metadata().id());
  return out;
}

TEST(ProfileDiscovery, TenantsFilteredAndSorted) {
  Listings l;
  l.tenants = [](const Context&) {
    return seqOf<pb::Tenant>({
        tenant("t-zeta", "zeta", pb::TenantStatus::ACTIVE),
        tenant("t-parked", "parked", pb::TenantStatus::PARKED),
        tenant("t-parking", "parking", pb::TenantStatus::PARKING),
        tenant("t-none", "none", pb::TenantStatus::STATE_UNSPECIFIED),
        tenant("t-alpha", "alpha", pb::TenantStatus::CREATING),
        tenant("t-new", "Beta", static_cast<pb::TenantStatus::TenantState>(42)),
        tenant("t-mine", "mine", pb::TenantStatus::ACTIVATING),
    });
  };
  auto got = getAvailableTenants(Context::Background(), l, "t-mine");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(ids(*got), (std::vector<std::string>{"t-mine", "t-new", "t-alpha", "t-zeta"}))
      << "current first, then names in byte order; an undeclared state stays";

  l.tenants = [](const Context&) {
    return seqOf<pb::Tenant>({tenant("t-a", "a", pb::TenantStatus::ACTIVE)}, errors::New("page 2 refused"));
  };
  auto failed = getAvailableTenants(Context::Background(), l, "");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().Message(), "page 2 refused");
  EXPECT_NE(errors::As<clierrors::ExtraCallError>(failed.error()), nullptr);
}

TEST(ProfileDiscovery, Projects) {
  std::vector<std::string> walked;
  Listings l;
  l.projects = [&walked](const Context&, const std::string& tenantID) {
    walked.push_back(tenantID);
    if (tenantID == "t-broken") {
      return seqOf<pb::Project>({project("p-partial", "partial", "r", 2)}, errors::New("refused"));
    }
    return seqOf<pb::Project>({
        project("p-b-" + tenantID, "b", "eu", 2),
        project("p-purging-" + tenantID, "purging", "eu", 3),
        project("p-parking-" + tenantID, "parking", "eu", 6),
        project("p-parked-" + tenantID, "parked", "eu", 7),
        project("p-none-" + tenantID, "none", "eu", 0),
        project("p-a-" + tenantID, "a", "eu", 1),
    });
  };
  const std::vector<pb::Tenant> tenants = {tenant("t-one", "one", pb::TenantStatus::ACTIVE),
                                           tenant("t-broken", "broken", pb::TenantStatus::ACTIVE)};

  auto one = getAvailableProjects(Context::Background(), l, tenants, "t-x", "p-b-t-x");
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(walked, std::vector<std::string>{"t-x"}) << "a tenant ID lists that tenant alone";
  EXPECT_EQ(ids(*one), (std::vector<std::string>{"p-b-t-x", "p-a-t-x"}));

  walked.clear();
  auto every = getAvailableProjects(Context::Background(), l, tenants, "", "");
  ASSERT_TRUE(every.ok()) << "a tenant that fails is skipped without a report";
  EXPECT_EQ(walked, (std::vector<std::string>{"t-one", "t-broken"}));
  EXPECT_EQ(ids(*every), (std::vector<std::string>{"p-a-t-one", "p-b-t-one", "p-partial"}));

  auto failed = getAvailableProjects(Context::Background(), l, tenants, "t-broken", "");
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(errors::As<clierrors::ExtraCallError>(failed.error()), nullptr);
}

TEST(ProfileSelection, TenantRowsAndLines) {
  const std::vector<pb::Tenant> tenants = {tenant("t-1", "first", pb::TenantStatus::ACTIVE),
                                           tenant("t-2", "second", pb::TenantStatus::ACTIVE)};
  struct Case {
    const char* name;
    std::string current;
    std::vector<std::string> active;  // each row drawn under the cursor
    std::vector<std::string> inactive;
  };
  const Case cases[] = {
      {"current listed",
       "t-2",
       {"▸ t-1 | first", "▸ t-2 | second [current]"},
       {"  t-1 | first", "  t-2 | second [current]"}},
      {"current not listed", "t-old", {"▸ t-old |  [current]", "▸ t-1 | first", "▸ t-2 | second"}, {}},
      {"no current", "", {"▸ t-1 | first", "▸ t-2 | second"}, {}},
  };
  for (const Case& c : cases) {
    auto rows = tenantRows(tenants, c.current);
    auto t = tenantTemplates(rows, false);
    ASSERT_EQ(rows.size(), c.active.size()) << c.name;
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(t.active(i), c.active[i]) << c.name << " row " << i;
    for (size_t i = 0; i < c.inactive.size(); ++i) EXPECT_EQ(t.inactive(i), c.inactive[i]) << c.name << " row " << i;
    EXPECT_EQ(t.label, "Choose Tenant ID to use as a default");
    EXPECT_EQ(t.selected(0), "Choose Tenant ID to use as a default: " + rows[0].ID) << c.name;
  }
  auto styled = tenantTemplates(tenantRows(tenants, "t-1"), true);
  EXPECT_EQ(styled.active(0), "\x1b[1m▸\x1b[0m t-1\x1b[2m | \x1b[0mfirst [\x1b[36mcurrent\x1b[0m]");
  EXPECT_EQ(styled.selected(0), "\x1b[2mChoose Tenant ID to use as a default:\x1b[0m t-1");
}

TEST(ProfileSelection, ProjectRowsAndLines) {
  const std::vector<pb::Project> projects = {project("p-1", "web", "eu-north1", 2), project("p-2", "db", "", 5),
                                             project("p-3", "new", "us", 99)};
  struct Case {
    const char* name;
    bool tenantUnchanged;
    std::string current;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"current listed",
       true,
       "p-1",
       {"▸ p-1 | web (region=eu-north1, state=active) [current]", "▸ p-2 | db (state=activating)",
        "▸ p-3 | new (region=us, state=99)"}},
      {"stored project of the same tenant",
       true,
       "p-old",
       {"▸ p-old |  ", "▸ p-1 | web (region=eu-north1, state=active)", "▸ p-2 | db (state=activating)",
        "▸ p-3 | new (region=us, state=99)"}},
      {"tenant changed",
       false,
       "p-old",
       {"▸ p-1 | web (region=eu-north1, state=active)", "▸ p-2 | db (state=activating)",
        "▸ p-3 | new (region=us, state=99)"}},
  };
  for (const Case& c : cases) {
    auto rows = projectRows(projects, c.tenantUnchanged, c.current);
    auto t = projectTemplates(rows, false);
    ASSERT_EQ(rows.size(), c.lines.size()) << c.name;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(t.active(i), c.lines[i]) << c.name << " row " << i;
      EXPECT_EQ(t.inactive(i), "  " + c.lines[i].substr(std::string("▸ ").size())) << c.name << " row " << i;
    }
  }
  auto styled = projectTemplates(projectRows(projects, true, "p-1"), true);
  EXPECT_EQ(styled.inactive(0),
            "  p-1\x1b[2m | \x1b[0mweb (region=\x1b[36meu-north1\x1b[0m, state=\x1b[36mactive\x1b[0m) "
            "[\x1b[36mcurrent\x1b[0m]");
}

TEST(ProfileSelection, Search) {
  const TenantRow tenantRow{"Tenant-E00ABC", "acme Corp", false};
  const TenantRow currentTenant{"tenant-x", "", true};
  const ProjectRow projectRow{"project-e00q", "Web", "eu-north1", "active", false};
  struct Case {
    const char* input;
    bool tenant, current, project;
  };
  const Case cases[] = {
      {"e00abc", true, false, false},  // the ID is compared in lower case
      {"TENANT", true, true, false},   // the typed text too
      {"Acme", true, false, false},    // typed text is lower-cased...
      {"corp", false, false, false},   // ...the name is not
      {"cur", false, true, false},     // "current" finds the current row
      {"north", false, false, true},   // region
      {"act", false, false, true},     // state
      {"web", false, false, false},    // the project's name as stored: "Web"
      {"", true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tenantMatches(tenantRow, c.input), c.tenant) << c.input;
    EXPECT_EQ(tenantMatches(currentTenant, c.input), c.current) << c.input;
    EXPECT_EQ(projectMatches(projectRow, c.input), c.project) << c.input;
  }
}

}  // namespace
}  // namespace tarvix::cli::profile
