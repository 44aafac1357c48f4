// End-to-end tests of interactive entry (create --interactive) with piped
// answers: what reaches the cloud.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix {
namespace {

using InteractiveEntryE2E = GeneratedE2E;

// A choice starts on its first option, whatever the flags gave: Enter, as
// `yes '' | tarvix ... create -i` gives it, takes that option; a search
// line takes the option it matches.
TEST_F(InteractiveEntryE2E, EnterTakesTheFirstOption) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* method;
    std::vector<std::string> field;  // the path of the enum in the request
    const char* want;
    std::string answers = std::string(200, '\n');
  };
  const Case cases[] = {
      {"a key's algorithm",
       {"kms", "symmetric-key", "create", "-i", "--name", "ik1", "--algorithm", "aes_256", "--async"},
       "/tarvix.kms.v1.SymmetricKeyService/Create",
       {"spec", "algorithm"},
       "AES_128"},
      {"a record's type",
       {"dns", "record", "create", "-i", "--parent-id", "dnszone-e00z", "--relative-name", "www", "--type", "txt",
        "--data", "hello", "--async"},
       "/tarvix.dns.v1.RecordService/Create",
       {"spec", "type"},
       "A"},
      {"a disk's type",
       {"compute", "disk", "create", "-i", "--name", "d1", "--type", "network_hdd", "--size-gibibytes", "10",
        "--async"},
       "/tarvix.compute.v1.DiskService/Create",
       {"spec", "type"},
       "NETWORK_SSD"},
      {"a key's algorithm searched for",
       {"kms", "symmetric-key", "create", "-i", "--name", "ik2", "--algorithm", "aes_128", "--async"},
       "/tarvix.kms.v1.SymmetricKeyService/Create",
       {"spec", "algorithm"},
       "AES_256",
       "\n\n\n\n256\n" + std::string(200, '\n')},
      {"a disk's type nobody chose", {"compute", "disk", "create", "-i", "--name", "d2", "--async"},
       "/tarvix.compute.v1.DiskService/Create", {"spec", "type"}, "NETWORK_SSD"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args, c.answers);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    auto sent = requests(c.method);
    ASSERT_EQ(sent.size(), 1u) << c.name << ": " << r.err;
    nlohmann::json value = sent[0];
    for (const std::string& key : c.field) value = value.value(key, nlohmann::json());
    EXPECT_EQ(value, c.want) << c.name << ": " << sent[0].dump();
  }
}

// A piped answer to a choice that matches none of its options ends the
// entry, naming the options, so that the next run can give one of them.
TEST_F(InteractiveEntryE2E, ARefusedChoiceNamesTheOptions) {
  // parent, name, labels and region take their defaults; then the choice.
  auto r = run({"kms", "symmetric-key", "create", "-i", "--name", "ik1", "--async"}, "\n\n\n\ndes\n\n\n");
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find("\nError: invalid answer to \"algorithm (required) (enum)\": the answer given matches none of "
                       "the choices: AES_128, AES_256\n"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(cloud_->CallsTo("/tarvix.kms.v1.SymmetricKeyService/Create").empty()) << "the service was called";
}

}  // namespace
}  // namespace tarvix
