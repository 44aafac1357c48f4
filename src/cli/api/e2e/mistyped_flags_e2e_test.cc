// End-to-end tests of the refusal of a mistyped flag name or --format value:
// the suggestion names what the word most likely meant, and nothing is
// sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::mistyped_flags_e2e {
namespace {

class MistypedFlagsE2E : public GeneratedE2E {};

TEST_F(MistypedFlagsE2E, TheSuggestionNamesWhatTheWordMostLikelyMeant) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string want;  // the first line of the refusal
  };
  const Case cases[] = {
      {"a flag the word begins", {"compute", "disk", "create", "--size-gib", "5"},
       "Error: unknown flag --size-gib for \"tarvix compute disk create\", did you mean --size-gibibytes ?"},
      {"flags the word begins", {"compute", "disk", "create", "--size", "5"},
       "Error: unknown flag --size for \"tarvix compute disk create\", did you mean --size-bytes or --size-gibibytes "
       "or --size-kibibytes or --size-mebibytes ?"},
      {"a flag close in spelling", {"compute", "disk", "list", "--formt", "json"},
       "Error: unknown flag --formt for \"tarvix compute disk list\", did you mean --format ?"},
      {"a format close in spelling", {"compute", "disk", "list", "--format", "jsn"},
       "Error: invalid argument \"jsn\" for \"--format\" flag: unknown format: jsn"},
      {"a format in capitals", {"compute", "disk", "list", "--format", "YAML"},
       "Error: invalid argument \"YAML\" for \"--format\" flag: unknown format: YAML"},
      {"a template's kind mistyped", {"compute", "disk", "list", "--format", "jsonpth={.items}"},
       "Error: invalid argument \"jsonpth={.items}\" for \"--format\" flag: unknown format: jsonpth={.items}"},
      // The ID first, as help writes the command: the flags after it are
      // the command's all the same.
      {"a flag after the ID", {"vpc", "subnet", "update", "vpcsubnet-e00abc", "--nme", "x"},
       "Error: unknown flag --nme for \"tarvix vpc subnet update\", did you mean --name ?"},
      {"a flag after the ID and other flags",
       {"compute", "disk", "get", "computedisk-e00abc", "--format", "json", "--formt"},
       "Error: unknown flag --formt for \"tarvix compute disk get\", did you mean --format ?"},
      {"an enum value close in spelling", {"compute", "disk", "create", "--type", "network-hdd"},
       "Error: invalid argument \"network-hdd\" for \"--type\" flag: unexpected flag value \"network-hdd\". "
       "Possible values: network_ssd|network_hdd|network_ssd_non_replicated|network_ssd_io_m3"},
      {"an enum value in capitals with blanks", {"compute", "disk", "create", "--type", " SSD "},
       "Error: invalid argument \" SSD \" for \"--type\" flag: unexpected flag value \" SSD \". "
       "Possible values: network_ssd|network_hdd|network_ssd_non_replicated|network_ssd_io_m3"},
      {"a format two letters away", {"compute", "disk", "list", "--format", "name"},
       "Error: invalid argument \"name\" for \"--format\" flag: unknown format: name"},
      {"a format near none", {"compute", "disk", "list", "--format", "xml"},
       "Error: invalid argument \"xml\" for \"--format\" flag: unknown format: xml"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.want) << c.name;
    EXPECT_TRUE(cloud_->Calls().empty()) << c.name << ": a call was made";
  }
}

}  // namespace
}  // namespace tarvix::mistyped_flags_e2e
