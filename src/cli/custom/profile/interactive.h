// The dialogue parts of `profile create` and `profile update`: the profile
// name prompt, the choice of the profile to update, and the discovery and
// choice of the default tenant and project.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "cli/config/config.h"
#include "cli/interactive/prompt/select.h"
#include "cli/interactive/prompt/streams.h"
#include "sdk/services/paging.h"
#include "tarvix/iam/v2/project.pb.h"
#include "tarvix/iam/v2/tenant.pb.h"

namespace tarvix::sdk {
class SDK;
}  // namespace tarvix::sdk

namespace tarvix::cli::profile {

// Refuses an empty name, one with white space, and the name of a profile
// the configuration holds, with the texts the name prompt shows.
Error validateProfileName(std::string_view name, const Config& cfg);

// "Profile name", asked until validateProfileName accepts the answer.
Result<std::string> inputProfileName(const interactive::Streams& s, const Config& cfg);

// The profile names in ascending order to choose from; a configuration
// error "get profile: no profiles found" when there is none.
Result<std::string> chooseProfile(const interactive::Streams& s, const Config& cfg);

// The two listings discovery walks.
struct Listings {
  std::function<services::Seq<iam::v2::Tenant>(const Context&)> tenants;
  std::function<services::Seq<iam::v2::Project>(const Context&, const std::string& tenantID)> projects;
};

// The listings of the v2 tenant and project services over the SDK.
Listings SDKListings(std::shared_ptr<sdk::SDK> sdk);

// Every tenant but those unspecified, parking or parked; the current one
// first, the others by name. A failed walk gives no tenants and its error
// as an ExtraCallError.
Result<std::vector<iam::v2::Tenant>> getAvailableTenants(const Context& ctx, const Listings& listings,
                                                         const std::string& currentTenantID);

// The projects of tenantID, or with no tenant ID those of every listed
// tenant (a tenant whose walk fails keeps what it gave, silently). Projects
// unspecified, purging, parking or parked are left out; the current one
// first, the others by name. A failed walk under tenantID gives no projects
// and its error as an ExtraCallError.
Result<std::vector<iam::v2::Project>> getAvailableProjects(const Context& ctx, const Listings& listings,
                                                           const std::vector<iam::v2::Tenant>& tenants,
                                                           const std::string& tenantID,
                                                           const std::string& currentParentID);

struct TenantRow {
  std::string ID;
  std::string Name;
  bool Current = false;
};

struct ProjectRow {
  std::string ID;
  std::string Name;
  std::string Region;
  std::string State;  // the state's name in lower case, or its number
  bool Current = false;
};

// One row per tenant; a current ID that no tenant has comes first as a row
// of its own.
std::vector<TenantRow> tenantRows(const std::vector<iam::v2::Tenant>& tenants, const std::string& currentID);
// One row per project; the current ID that no project has comes first only
// while the tenant is unchanged.
std::vector<ProjectRow> projectRows(const std::vector<iam::v2::Project>& projects, bool tenantUnchanged,
                                    const std::string& currentID);

// The list's lines; styled adds the bold marker, faint separators and cyan
// values.
interactive::SelectTemplates tenantTemplates(const std::vector<TenantRow>& rows, bool styled);
interactive::SelectTemplates projectTemplates(const std::vector<ProjectRow>& rows, bool styled);
bool tenantMatches(const TenantRow& row, std::string_view input);
bool projectMatches(const ProjectRow& row, std::string_view input);

inline constexpr const char* kChooseTenantLabel = "Choose Tenant ID to use as a default";
inline constexpr const char* kChooseProjectLabel = "Choose Project ID (parent-id) to use as a default";

// The chosen tenant's ID; a failed selection is an InternalError.
Result<std::string> chooseTenantID(const interactive::Streams& s, const std::vector<iam::v2::Tenant>& tenants,
                                   const std::string& currentID);
Result<std::string> chooseParentID(const interactive::Streams& s, const std::vector<iam::v2::Project>& projects,
                                   bool tenantUnchanged, const std::string& currentID);

}  // namespace tarvix::cli::profile
