// Installations made by Homebrew are updated by Homebrew, not by replacing
// files under its prefix.
#pragma once

#include <optional>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "cli/update/check.h"

namespace tarvix::update {

struct HomebrewPackage {
  std::string brew;         // PREFIX/bin/brew
  std::string kind;         // "--formula" or "--cask"
  std::string receiptPath;  // the package's INSTALL_RECEIPT.json

  // "<tap>/tarvix" from the receipt.
  Result<std::string> PackageName() const;
};

// The Homebrew package the executable at resolvedPath belongs to, found
// from the layout PREFIX/Cellar/tarvix/<version>/... or
// PREFIX/Caskroom/tarvix/...; none for any other path. Homebrew keeps that
// layout on every system it runs on, Linux as well as macOS.
std::optional<HomebrewPackage> HomebrewInstallation(const std::string& resolvedPath);

// Asks Homebrew whether the package is outdated (5 s at most).
Result<CheckResult> CheckHomebrew(const Context& ctx, const HomebrewPackage& pkg);

// Parses the answer of `brew outdated --json=v2` for the package of kind;
// exitCode is brew's (1 means something is outdated).
Result<CheckResult> ParseHomebrewOutdated(const std::string& json, const std::string& kind, int exitCode);

}  // namespace tarvix::update
