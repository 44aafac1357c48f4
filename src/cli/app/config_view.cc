/*
 * Adapts the configuration held by a dependency bundle to the interface that warning templates
 * read. ConfigViewOf wraps the bundle's two shared pointers in a view that keeps both objects
 * alive for as long as it exists. Each accessor asks those objects anew, since the view itself
 * caches nothing, and profiles leave it as field-by-field copies rather than references to the
 * live ones.
 */
#include "cli/app/config_view.h"

#include <map>
#include <optional>
#include <string>

#include "cli/config/config.h"
#include "cli/core/deps.h"
#include "sdk/config/reader/reader.h"

namespace tarvix::cli {
namespace {

// Only the allowed fields: the inline private key stays out of templates.
warnings::ProfileFields fieldsOf(const config::Profile& p) {
  // A field added to the profile stays invisible to templates until it is copied here as well.
  warnings::ProfileFields f;
  f.Name = p.Name;
  f.Endpoint = p.Endpoint;
  f.TokenFile = p.TokenFile;
  f.TokenEndpoint = p.TokenEndpoint;
  f.AuthType = p.AuthType;
  f.FederationEndpoint = p.FederationEndpoint;
  f.FederationID = p.FederationID;
  f.ServiceAccountID = p.ServiceAccountID;
  f.PublicKeyID = p.PublicKeyID;
  f.PrivateKeyFilePath = p.PrivateKeyFilePath;
  f.ServiceAccountCredentialsFilePath = p.ServiceAccountCredentialsFilePath;
  f.FederatedSubjectCredentialsFilePath = p.FederatedSubjectCredentialsFilePath;
  f.ParentID = p.ParentID;
  f.TenantID = p.TenantID;
  f.ImpersonateServiceAccountID = p.ImpersonateServiceAccountID;
  return f;
}

class LoadedConfigView final : public warnings::ConfigView {
 public:
  LoadedConfigView(std::shared_ptr<Config> config, std::shared_ptr<config::ConfigInterface> reader)
      : config_(std::move(config)), reader_(std::move(reader)) {}

  std::string LoadedFrom() const override { return config_->GetLoadedFrom(); }

  std::optional<std::string> ReaderConfigPath() const override {
    // A missing reader and a failed path lookup both give nullopt, so a caller can't tell them
    // apart.
    if (!reader_) return std::nullopt;
    auto path = reader_->GetConfigPath();
    if (!path.ok()) return std::nullopt;
    return *path;
  }

  std::map<std::string, warnings::ProfileFields> Profiles() const override {
    std::map<std::string, warnings::ProfileFields> out;
    for (const auto& [name, profile] : config_->Profiles()) {
      // A name whose profile pointer is null is left out, not listed with empty fields.
      if (profile) out.emplace(name, fieldsOf(*profile));
    }
    return out;
  }

  std::optional<warnings::ProfileFields> CurrentProfile() const override {
    auto current = config_->GetCurrentProfile();
    if (!current.ok() || *current == nullptr) return std::nullopt;
    return fieldsOf(**current);
  }

 private:
  std::shared_ptr<Config> config_;
  std::shared_ptr<config::ConfigInterface> reader_;
};

}  // namespace

std::shared_ptr<const warnings::ConfigView> ConfigViewOf(const Deps& deps) {
  // The accessors dereference the config unchecked, so null has to stop here; a null reader may
  // pass.
  if (!deps.Config) return nullptr;
  return std::make_shared<LoadedConfigView>(deps.Config, deps.SDKConfig);
}

}  // namespace tarvix::cli
