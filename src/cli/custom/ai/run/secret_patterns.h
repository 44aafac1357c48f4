// The file names that hold credentials by convention. One list each, shared
// by the packaging rules, the command's help and the starter ignore file, so
// what the help promises is what the packager does.
#pragma once

#include <array>
#include <string_view>

namespace tarvix::airun {

// In this order; the first that matches a file is the one reported.
inline constexpr std::array<std::string_view, 21> kSecretPatterns = {
    ".env",          ".env.*",         "*.env",
    "credentials.json", "application_default_credentials.json", ".netrc",
    ".pypirc",       ".aws/credentials", ".git-credentials",
    ".npmrc",        "kubeconfig",     "secrets.yaml",
    "service-account.json", "terraform.tfvars", "token.txt",
    "id_rsa",        "id_dsa",         "id_ecdsa",
    "id_ed25519",    "*.key",          "*.pem",
};

// Exact base names that look like secret files but are templates.
inline constexpr std::array<std::string_view, 3> kSecretExemptions = {".env.example", ".env.sample",
                                                                       ".env.template"};

}  // namespace tarvix::airun
