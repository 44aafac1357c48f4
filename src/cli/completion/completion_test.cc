/*
 * Checks which region table an endpoint selects, and how the completion functions filter
 * candidates and report errors. The second test replaces the process-wide completion source
 * several times, so its steps depend on their order.
 */
#include "cli/completion/completion.h"

#include <gtest/gtest.h>

namespace tarvix::cli {
namespace {

TEST(RegionsForEndpointTest, PublicAndTestInstallations) {
  struct Case {
    std::string endpoint;
    std::string first;
    size_t count;
  };
  // The rows cover an empty endpoint, upper case with a root dot and a port, "testing" inside the
  // host, and a test suffix followed by a root dot.
  const Case cases[] = {
      {"", "eu-north1", 9},
      {"api.tarvix.cloud", "eu-north1", 9},
      {"API.Tarvix.Cloud.:443", "eu-north1", 9},
      {"api.testing.example", "beta", 3},
      {"x.preprod.tarvix.internal.", "beta", 3},
  };
  for (const auto& c : cases) {
    auto regions = RegionsForEndpoint(c.endpoint);
    // Has to be an ASSERT: front() on an empty vector is undefined.
    ASSERT_EQ(regions.size(), c.count) << c.endpoint;
    EXPECT_EQ(regions.front().name, c.first) << c.endpoint;
  }
  // The word alone is enough; it need not be part of a longer domain.
  auto test = RegionsForEndpoint("testing");
  EXPECT_EQ(test[1].name, "omega");
  EXPECT_EQ(test[2].name, "gamma");
  EXPECT_TRUE(test[0].description.empty());
}

TEST(RegionsArgsFunctionTest, FiltersByPrefixWithDescriptions) {
  auto cmd = command::Command::New();
  cmd->use = "x";
  SetCompletionConfigSource({nullptr, [](command::Command&) -> Result<std::string> { return std::string("api.example:443"); }});
  // The port in the endpoint does not matter, and "eu-" keeps four of the nine public regions.
  auto [candidates, directive] = RegionsArgsFunction(*cmd, {}, "eu-");
  EXPECT_EQ(candidates, (std::vector<std::string>{"eu-north1\tFinland", "eu-south1\tMadrid, Spain", "eu-west1\tFrance",
                                                  "eu-west2\tFrance"}));
  EXPECT_EQ(directive, command::ShellCompDirectiveNoFileComp);

  SetCompletionConfigSource({nullptr, [](command::Command&) -> Result<std::string> { return errors::New("no config"); }});
  auto [none, errDirective] = RegionsArgsFunction(*cmd, {}, "");
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(errDirective, command::ShellCompDirectiveError);

  // listProfiles is still nullptr in the source installed above, so this takes the path for a
  // missing callback.
  auto [profiles, profilesDirective] = ProfilesArgsFunction(*cmd, {}, "");
  EXPECT_TRUE(profiles.empty());
  EXPECT_EQ(profilesDirective, command::ShellCompDirectiveError);
  // Empties the shared source so that the lambdas do not stay installed for tests that run later
  // in the process.
  SetCompletionConfigSource({});
}

}  // namespace
}  // namespace tarvix::cli
