#include "testing/fakecloud/sample_instances.h"

#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "base/text/base64.h"

namespace tarvix::fakecloud {
namespace {

using google::protobuf::util::MessageDifferencer;

// The varied instances are the same for a seed, differ between seeds, and
// differ from each other in what sets real ones apart: IDs, names, labels
// and the key in the cloud-init text, a well-formed OpenSSH key of the kind
// asked for, or random bytes of a length of their own.
TEST(VariedInstancesTest, SeededAndVariedAsRealOnes) {
  struct Case {
    SSHKeys keys;
    std::string type;
    size_t minBytes, maxBytes;  // of the blob
    bool openSSH;               // the blob begins with the type's name
  };
  const Case cases[] = {{SSHKeys::kEd25519, "ssh-ed25519", 51, 51, true},
                        {SSHKeys::kRSA4096, "ssh-rsa", 535, 535, true},
                        {SSHKeys::kRandom, "ssh-rsa", 200, 420, false}};
  constexpr int kCount = 300;
  const std::regex keyLine("\n      - (ssh-[a-z0-9]+) ([A-Za-z0-9+/=]+) [a-z]+@[a-z]+-[a-z0-9]{4}\n$");
  const std::regex hostname("^[a-z0-9][a-z0-9-]{0,61}[a-z0-9]$");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const auto list = VariedInstances(kCount, 7, c.keys);
    ASSERT_EQ(list.items_size(), kCount);
    // (Compared as messages: maps are written in no fixed order.)
    EXPECT_TRUE(MessageDifferencer::Equals(list, VariedInstances(kCount, 7, c.keys))) << "same seed";
    EXPECT_FALSE(MessageDifferencer::Equals(list, VariedInstances(kCount, 8, c.keys))) << "another seed";
    std::set<std::string> ids, names, labels, keys;
    std::set<size_t> sizes;
    for (const auto& in : list.items()) {
      ids.insert(in.metadata().id());
      names.insert(in.metadata().name());
      std::string all;
      for (const auto& [k, v] : in.metadata().labels()) all += k + "=" + v + ";";
      labels.insert(all);
      EXPECT_TRUE(std::regex_match(in.spec().hostname(), hostname)) << in.spec().hostname();
      std::smatch key;
      const std::string& init = in.spec().cloud_init_user_data();
      ASSERT_TRUE(std::regex_search(init, key, keyLine)) << init;
      EXPECT_EQ(key[1].str(), c.type);
      auto blob = text::DecodeBase64(key[2].str());
      ASSERT_TRUE(blob.ok()) << blob.error().Message();
      EXPECT_GE(blob->size(), c.minBytes);
      EXPECT_LE(blob->size(), c.maxBytes);
      if (c.openSSH) {
        EXPECT_EQ(blob->substr(0, 4 + c.type.size()), std::string("\0\0\0", 3) + char(c.type.size()) + c.type);
      }
      sizes.insert(blob->size());
      keys.insert(key[2].str());
      EXPECT_EQ(in.status().network_interfaces_size(), in.spec().network_interfaces_size());
    }
    EXPECT_EQ(ids.size(), size_t{kCount});
    EXPECT_EQ(keys.size(), size_t{kCount});
    EXPECT_EQ(sizes.size() > 1, c.minBytes < c.maxBytes);
    EXPECT_GT(names.size(), size_t{kCount} * 9 / 10);
    EXPECT_GT(labels.size(), size_t{kCount} * 9 / 10);
  }
}

}  // namespace
}  // namespace tarvix::fakecloud
