#include "cli/custom/profile/interactive.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include <google/protobuf/descriptor.h>

#include "base/term/color.h"
#include "base/text/strings.h"
#include "cli/errors/kinds.h"
#include "cli/interactive/prompt/line_prompt.h"
#include "sdk/config/errors/errors.h"
#include "sdk/sdk.h"
#include "sdk/services/tarvix/iam/v2/project_service.h"
#include "sdk/services/tarvix/iam/v2/services.h"
#include "sdk/services/tarvix/iam/v2/tenant_service.h"
#include "tarvix/iam/v2/project_service.pb.h"
#include "tarvix/iam/v2/tenant_service.pb.h"

namespace tarvix::cli::profile {
namespace {

namespace pb = ::tarvix::iam::v2;
using interactive::SelectTemplates;

// Walks a listing to its end; the first failure ends it and comes back.
template <class T>
Error walk(const services::Seq<T>& seq, std::vector<T>& out) {
  Error failure;
  seq([&](Result<T> item) {
    if (!item.ok()) {
      failure = item.error();
      return false;
    }
    out.push_back(std::move(item).value());
    return true;
  });
  return failure;
}

// The one given ID first, the rest by name in byte order.
template <class T>
void sortCurrentFirst(std::vector<T>& items, const std::string& currentID) {
  std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
    const bool aCurrent = a.metadata().id() == currentID;
    const bool bCurrent = b.metadata().id() == currentID;
    if (aCurrent != bCurrent) return aCurrent;
    if (aCurrent) return false;
    return a.metadata().name() < b.metadata().name();
  });
}

bool hiddenTenant(const pb::Tenant& t) {
  switch (t.status().tenant_state()) {
    case pb::TenantStatus::STATE_UNSPECIFIED:
    case pb::TenantStatus::PARKING:
    case pb::TenantStatus::PARKED:
      return true;
    default:
      return false;
  }
}

bool hiddenProject(const pb::Project& p) {
  switch (p.status().project_state()) {
    case pb::ProjectStatus::STATE_UNSPECIFIED:
    case pb::ProjectStatus::PURGING:
    case pb::ProjectStatus::PARKING:
    case pb::ProjectStatus::PARKED:
      return true;
    default:
      return false;
  }
}

// The state's name in lower case; a value the schema does not name (a
// newer server) shows as its number.
std::string projectStateText(int value) {
  const auto* enumType = pb::ProjectStatus::ProjectState_descriptor();
  if (const auto* named = enumType->FindValueByNumber(value)) return text::ToLower(named->name());
  return std::to_string(value);
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// "▸ id | name" for the row under the cursor, "  id | name" for the others.
std::string rowStart(bool active, const std::string& id, const std::string& name, bool styled) {
  std::string line = active ? term::Colorize("▸", term::Color::kBold, styled) : std::string(" ");
  line += " " + id + term::Colorize(" | ", term::Color::kFaint, styled) + name;
  return line;
}

std::string currentMark(bool styled) { return " [" + term::Colorize("current", term::Color::kCyan, styled) + "]"; }

std::string chosenLine(std::string_view label, const std::string& id, bool styled) {
  return term::Colorize(std::string(label) + ":", term::Color::kFaint, styled) + " " + id;
}

// The list's templates over a copy of the rows (the templates outlive the
// call); line draws one row, under the cursor or not.
template <class Row, class Line>
SelectTemplates templatesOf(const char* label, const std::vector<Row>& list, bool styled, Line line) {
  auto rows = std::make_shared<const std::vector<Row>>(list);
  SelectTemplates t;
  t.label = label;
  t.active = [rows, styled, line](size_t i) { return line((*rows)[i], true, styled); };
  t.inactive = [rows, styled, line](size_t i) { return line((*rows)[i], false, styled); };
  t.selected = [rows, styled, label](size_t i) { return chosenLine(label, (*rows)[i].ID, styled); };
  return t;
}

// The ID of the row the user picks; a failed selection is an InternalError.
template <class Row>
Result<std::string> chooseRow(const interactive::Streams& s, const char* label, const std::vector<Row>& rows,
                              SelectTemplates (*templates)(const std::vector<Row>&, bool),
                              bool (*matches)(const Row&, std::string_view)) {
  auto chosen = interactive::SelectItemWithOptions(
      s, label, rows.size(), templates(rows, interactive::Interactive(s)),
      [&rows, matches](std::string_view input, size_t i) { return i < rows.size() && matches(rows[i], input); });
  if (!chosen.ok()) return clierrors::NewInternalError(chosen.error());
  return rows[static_cast<size_t>(*chosen)].ID;
}

}  // namespace

Error validateProfileName(std::string_view name, const Config& cfg) {
  if (name.empty()) return errors::New("the name must contain at least one character");
  if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c) != 0; })) {
    return errors::New("the name must not have spaces");
  }
  if (cfg.HasProfile(std::string(name))) return errors::New("profile already exists");
  return Error();
}

Result<std::string> inputProfileName(const interactive::Streams& s, const Config& cfg) {
  interactive::LinePrompt prompt;
  prompt.label = "Profile name";
  prompt.validate = [&cfg](std::string_view answer) { return validateProfileName(answer, cfg); };
  return interactive::RunLinePrompt(s, prompt);
}

Result<std::string> chooseProfile(const interactive::Streams& s, const Config& cfg) {
  std::vector<std::string> names;
  for (const auto& [name, _] : cfg.Profiles()) names.push_back(name);
  if (names.empty()) {
    return configerror::NewError(
        config::NewGetProfileError(errors::New("no profiles found"), std::vector<std::string>{}));
  }
  std::sort(names.begin(), names.end());
  auto chosen = interactive::SelectItem(s, "Which profile you want to update", names);
  if (!chosen.ok()) return chosen.error();
  return names[static_cast<size_t>(*chosen)];
}

Listings SDKListings(std::shared_ptr<sdk::SDK> sdk) {
  Listings l;
  l.tenants = [sdk](const Context& ctx) {
    return services::iam::v2::Services(sdk).Tenant()->Filter(ctx, pb::ListTenantsRequest());
  };
  l.projects = [sdk](const Context& ctx, const std::string& tenantID) {
    pb::ListProjectsRequest request;
    request.set_parent_id(tenantID);
    return services::iam::v2::Services(sdk).Project()->Filter(ctx, request);
  };
  return l;
}

Result<std::vector<pb::Tenant>> getAvailableTenants(const Context& ctx, const Listings& listings,
                                                    const std::string& currentTenantID) {
  std::vector<pb::Tenant> all;
  if (Error err = walk(listings.tenants(ctx), all)) return clierrors::NewExtraCallError(err);
  std::vector<pb::Tenant> shown;
  for (auto& t : all) {
    if (!hiddenTenant(t)) shown.push_back(std::move(t));
  }
  sortCurrentFirst(shown, currentTenantID);
  return shown;
}

Result<std::vector<pb::Project>> getAvailableProjects(const Context& ctx, const Listings& listings,
                                                      const std::vector<pb::Tenant>& tenants,
                                                      const std::string& tenantID, const std::string& currentParentID) {
  std::vector<pb::Project> all;
  if (!tenantID.empty()) {
    if (Error err = walk(listings.projects(ctx, tenantID), all)) return clierrors::NewExtraCallError(err);
  } else {
    // Without a tenant every listed tenant's projects are offered; one that
    // cannot be listed just offers fewer.
    for (const auto& t : tenants) (void)walk(listings.projects(ctx, t.metadata().id()), all);
  }
  std::vector<pb::Project> shown;
  for (auto& p : all) {
    if (!hiddenProject(p)) shown.push_back(std::move(p));
  }
  sortCurrentFirst(shown, currentParentID);
  return shown;
}

std::vector<TenantRow> tenantRows(const std::vector<pb::Tenant>& tenants, const std::string& currentID) {
  std::vector<TenantRow> rows;
  bool anyCurrent = false;
  for (const auto& t : tenants) {
    TenantRow row{t.metadata().id(), t.metadata().name(), t.metadata().id() == currentID};
    anyCurrent = anyCurrent || row.Current;
    rows.push_back(std::move(row));
  }
  if (!currentID.empty() && !anyCurrent) rows.insert(rows.begin(), TenantRow{currentID, "", true});
  return rows;
}

std::vector<ProjectRow> projectRows(const std::vector<pb::Project>& projects, bool tenantUnchanged,
                                    const std::string& currentID) {
  std::vector<ProjectRow> rows;
  bool anyCurrent = false;
  for (const auto& p : projects) {
    ProjectRow row{p.metadata().id(), p.metadata().name(), p.spec().region(),
                   projectStateText(p.status().project_state()), p.metadata().id() == currentID};
    anyCurrent = anyCurrent || row.Current;
    rows.push_back(std::move(row));
  }
  // After a change of tenant the old project belongs to another tenant.
  if (tenantUnchanged && !currentID.empty() && !anyCurrent) {
    rows.insert(rows.begin(), ProjectRow{currentID, "", "", "", true});
  }
  return rows;
}

SelectTemplates tenantTemplates(const std::vector<TenantRow>& rows, bool styled) {
  return templatesOf(kChooseTenantLabel, rows, styled, [](const TenantRow& r, bool active, bool styled) {
    return rowStart(active, r.ID, r.Name, styled) + (r.Current ? currentMark(styled) : "");
  });
}

SelectTemplates projectTemplates(const std::vector<ProjectRow>& rows, bool styled) {
  return templatesOf(kChooseProjectLabel, rows, styled, [](const ProjectRow& r, bool active, bool styled) {
    std::string out = rowStart(active, r.ID, r.Name, styled) + " ";
    if (r.Region.empty() && r.State.empty()) return out;
    // The current mark belongs to the details: a row without them has none.
    out += "(";
    if (!r.Region.empty()) out += "region=" + term::Colorize(r.Region, term::Color::kCyan, styled);
    if (!r.Region.empty() && !r.State.empty()) out += ", ";
    if (!r.State.empty()) out += "state=" + term::Colorize(r.State, term::Color::kCyan, styled);
    out += ")";
    if (r.Current) out += currentMark(styled);
    return out;
  });
}

bool tenantMatches(const TenantRow& row, std::string_view input) {
  const std::string needle = text::ToLower(input);
  return contains(text::ToLower(row.ID), needle) || contains(row.Name, needle) ||
         (row.Current && contains("current", needle));
}

bool projectMatches(const ProjectRow& row, std::string_view input) {
  const std::string needle = text::ToLower(input);
  return contains(text::ToLower(row.ID), needle) || contains(row.Name, needle) || contains(row.Region, needle) ||
         contains(row.State, needle) || (row.Current && contains("current", needle));
}

Result<std::string> chooseTenantID(const interactive::Streams& s, const std::vector<pb::Tenant>& tenants,
                                   const std::string& currentID) {
  return chooseRow(s, kChooseTenantLabel, tenantRows(tenants, currentID), tenantTemplates, tenantMatches);
}

Result<std::string> chooseParentID(const interactive::Streams& s, const std::vector<pb::Project>& projects,
                                   bool tenantUnchanged, const std::string& currentID) {
  return chooseRow(s, kChooseProjectLabel, projectRows(projects, tenantUnchanged, currentID), projectTemplates,
                   projectMatches);
}

}  // namespace tarvix::cli::profile
