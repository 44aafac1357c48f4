/*
 * Answers shell completion for file-name flags, profile names and regions. The profile and region
 * functions get their data through callbacks kept in one process-wide source, which
 * SetCompletionConfigSource replaces as a whole; it has to be installed before they can offer
 * candidates. Region completion asks for the current endpoint, picks a region table by its host
 * and narrows that table to the typed prefix. A missing callback or a failed one yields no
 * candidates and the error directive.
 */
#include "cli/completion/completion.h"

#include <cstdlib>

#include "base/io/io.h"
#include "base/text/quote.h"
#include "base/text/strings.h"

namespace tarvix::cli {

namespace {

// Created at first use with both callbacks empty, so it does not depend on the initialization
// order of other globals.
CompletionConfigSource& source() {
  static CompletionConfigSource s;
  return s;
}

const std::vector<EndpointRegion>& publicRegions() {
  static const std::vector<EndpointRegion> regions = {
      {"eu-north1", "Finland"},
      {"eu-south1", "Madrid, Spain"},
      {"eu-west1", "France"},
      {"eu-west2", "France"},
      {"me-west1", "Israel"},
      {"us-central1", "Kansas City, Missouri, US"},
      {"us-north1", "Woodbury, Minnesota, US"},
      {"uk-south1", "United Kingdom"},
      {"uk-south2", "United Kingdom"},
  };
  return regions;
}

const std::vector<EndpointRegion>& testRegions() {
  static const std::vector<EndpointRegion> regions = {{"beta", ""}, {"omega", ""}, {"gamma", ""}};
  return regions;
}

}  // namespace

std::vector<std::string>& TestInstallationDomainSuffixes() {
  // Installations for testing the cloud itself; the public one needs none.
  static std::vector<std::string> suffixes = {".mgmt.tarvix-hosting.internal", ".preprod.tarvix.internal",
                                              ".staging.tarvix.internal"};
  return suffixes;
}

void SetCompletionConfigSource(CompletionConfigSource s) { source() = std::move(s); }

void RegisterFileAutocompletion(command::Command& cmd, const std::string& flagName) {
  Error err = cmd.RegisterFlagCompletionFunc(
      flagName, [](command::Command&, const command::Args&, const std::string&) {
        return std::make_pair(std::vector<std::string>{}, static_cast<int>(command::ShellCompDirectiveDefault));
      });
  // Registration fails while the command tree is being built, before there is a caller to report
  // to, so the message goes straight to stderr.
  if (err) {
    (void)io::Stderr()->Write("register flag completion for " + text::Quote(flagName) + " flag: " + err.Message() +
                              "\n");
    std::abort();
  }
}

std::pair<std::vector<std::string>, int> ProfilesArgsFunction(command::Command& cmd, const command::Args&,
                                                              const std::string&) {
  // Calling an empty std::function throws, so this check has to come first.
  if (!source().listProfiles) return {{}, command::ShellCompDirectiveError};
  auto names = source().listProfiles(cmd);
  if (!names.ok()) return {{}, command::ShellCompDirectiveError};
  // Returns all the names and ignores the typed word, unlike RegionsArgsFunction, which filters by
  // it.
  return {*names, command::ShellCompDirectiveNoFileComp};
}

// Reduces the endpoint to a bare lower-case host before matching. "API.Tarvix.Cloud.:443" becomes
// "api.tarvix.cloud", matches no test mark and gets the public regions, as an empty endpoint does.
std::vector<EndpointRegion> RegionsForEndpoint(const std::string& endpoint) {
  std::string host = text::ToLower(endpoint);
  // The port goes first: the root dot is at the end of the string only once ":443" has been cut
  // off.
  if (auto colon = host.find(':'); colon != std::string::npos) host.resize(colon);
  if (!host.empty() && host.back() == '.') host.pop_back();
  bool testing = host.find("testing") != std::string::npos;
  for (const auto& suffix : TestInstallationDomainSuffixes()) {
    testing = testing || text::HasSuffix(host, suffix);
  }
  return testing ? testRegions() : publicRegions();
}

std::pair<std::vector<std::string>, int> RegionsArgsFunction(command::Command& cmd, const command::Args&,
                                                             const std::string& toComplete) {
  if (!source().currentEndpoint) return {{}, command::ShellCompDirectiveError};
  auto endpoint = source().currentEndpoint(cmd);
  if (!endpoint.ok()) return {{}, command::ShellCompDirectiveError};
  std::vector<std::string> out;
  for (const auto& r : RegionsForEndpoint(*endpoint)) {
    if (!text::HasPrefix(r.name, toComplete)) continue;
    // A tab separates the candidate from its description; without a description the bare name is
    // offered, with no trailing tab.
    out.push_back(r.description.empty() ? r.name : r.name + "\t" + r.description);
  }
  return {out, command::ShellCompDirectiveNoFileComp};
}

}  // namespace tarvix::cli
