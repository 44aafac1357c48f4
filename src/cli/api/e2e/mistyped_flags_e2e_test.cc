// End-to-end tests of the refusal of a mistyped command, flag name, flag
// value or --format value: the suggestion, where there is one, names the
// closest names, and nothing is sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::mistyped_flags_e2e {
namespace {

class MistypedFlagsE2E : public GeneratedE2E {};

TEST_F(MistypedFlagsE2E, SuggestionsAreTheClosestNames) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string want;  // the first line of the refusal
  };
  const Case cases[] = {
      // The names at the smallest edit distance, in characters, when it is
      // within half the word's bytes.
      {"a command two letters off", {"cmpte"},
       "Error: unknown command \"cmpte\" for \"tarvix\", did you mean \"compute\" ?"},
      {"a command's name cut short is too far", {"comp"}, "Error: unknown command \"comp\" for \"tarvix\""},
      {"commands at one distance, in byte order", {"am"},
       "Error: unknown command \"am\" for \"tarvix\", did you mean \"ai\" or \"iam\" ?"},
      {"a one-letter word is offered nothing", {"i"}, "Error: unknown command \"i\" for \"tarvix\""},
      {"a multi-byte letter is one edit", {"c\xC3\xB6mpute"},
       "Error: unknown command \"c\xC3\xB6mpute\" for \"tarvix\", did you mean \"compute\" ?"},
      {"a command below the root", {"compute", "dsk"},
       "Error: unknown command \"dsk\" for \"tarvix compute\", did you mean \"disk\" ?"},
      {"a flag two letters off", {"compute", "disk", "list", "--frmt", "json"},
       "Error: unknown flag --frmt for \"tarvix compute disk list\", did you mean --format ?"},
      {"a flag's name cut short is too far", {"compute", "disk", "create", "--size-gib", "5"},
       "Error: unknown flag --size-gib for \"tarvix compute disk create\""},
      {"flags at one distance, in byte order", {"compute", "disk", "create", "--size-xibibytes", "1"},
       "Error: unknown flag --size-xibibytes for \"tarvix compute disk create\", did you mean --size-gibibytes or "
       "--size-kibibytes ?"},
      // Two edits in characters, four in bytes: within the six bytes' half.
      {"a flag in multi-byte letters", {"compute", "disk", "create", "--n\xC3\xA4m\xC3\xA9", "x"},
       "Error: unknown flag --n\xC3\xA4m\xC3\xA9 for \"tarvix compute disk create\", did you mean --name ?"},
      {"a flag close in spelling", {"compute", "disk", "list", "--formt", "json"},
       "Error: unknown flag --formt for \"tarvix compute disk list\", did you mean --format ?"},
      {"a format close in spelling", {"compute", "disk", "list", "--format", "jsn"},
       "Error: invalid argument \"jsn\" for \"--format\" flag: unknown format: jsn"},
      {"a format in capitals", {"compute", "disk", "list", "--format", "YAML"},
       "Error: invalid argument \"YAML\" for \"--format\" flag: unknown format: YAML"},
      {"a template's kind mistyped", {"compute", "disk", "list", "--format", "jsonpth={.items}"},
       "Error: invalid argument \"jsonpth={.items}\" for \"--format\" flag: unknown format: jsonpth={.items}"},
      // After the ID the words and flags are the command's: its parser
      // refuses an unknown one.
      {"a flag after the ID", {"vpc", "subnet", "update", "vpcsubnet-e00abc", "--nme", "x"},
       "Error: unknown flag: --nme"},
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

// A field named by a key of 30 MB is quoted by its first 40 characters on
// standard error and in the log file, and nothing is sent.
TEST_F(MistypedFlagsE2E, ALongUnknownFieldIsQuotedCut) {
  const std::string cut = std::string(40, 'k') + "…";
  const std::string file = writeFile("long.json", "{\"metadata\": {\"name\": \"d\"}, \"" + std::string(30'000'000, 'k') +
                                                       "\": 1}");
  auto r = run({"compute", "disk", "create", "--file", file});
  EXPECT_EQ(r.exitCode, 2) << r.err.substr(0, 500);
  EXPECT_EQ(r.err,
            "Error: read protojson from file specified by --file: field " + cut + ": unknown field \"" + cut +
                "\" in tarvix.compute.v1.CreateDiskRequest at line 1, column 29\n");
  EXPECT_LT(logFiles().size(), 10'000u);
  EXPECT_TRUE(cloud_->Calls().empty());
}

}  // namespace
}  // namespace tarvix::mistyped_flags_e2e
