// Node-group messages that carry cloud-init data are logged with the data
// hidden, while the message that goes out keeps it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/proto/redact/log_value.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/common/v1/preflight_check.pb.h"
#include "tarvix/mk8s/v1/node_group.pb.h"
#include "tarvix/mk8s/v1/node_group_service.pb.h"

namespace tarvix {
namespace {

namespace mk8s = ::tarvix::mk8s::v1;

// Holds a line break and a key, as a real cloud-init document would. Both the search for a leak
// and the count of hidden marks rest on the requests below being filled with this value.
constexpr char kSecret[] = "#cloud-config\nssh_authorized_keys: [ssh-ed25519 AAAAsecret]";
// Has no newline or quote, so a plain search finds it even where the text form escapes the rest of
// the value. It must stay a substring of kSecret, or the check for its absence would prove
// nothing.
constexpr char kSecretPart[] = "AAAAsecret";

TEST(Mk8sRedaction, CloudInitDataIsHiddenInLogs) {
  struct Case {
    std::string name;
    // Builds a fresh message per case; the concrete unique_ptr converts to the base pointer, so
    // one loop serves unrelated request types.
    std::function<std::unique_ptr<google::protobuf::Message>()> make;
    int hidden;                     // "**HIDDEN**" occurrences in the log text
    // Guards against hiding too much: a log that dropped the whole message would also contain no
    // secret.
    std::vector<std::string> kept;  // texts that stay in the log
  };
  const std::vector<Case> cases = {
      {"create request",
       [] {
         auto r = std::make_unique<mk8s::CreateNodeGroupRequest>();
         r->mutable_metadata()->set_name("ng");
         r->mutable_spec()->mutable_template_()->set_cloud_init_user_data(kSecret);
         return r;
       },
       1, {"ng"}},
      {"update request",
       [] {
         auto r = std::make_unique<mk8s::UpdateNodeGroupRequest>();
         r->mutable_spec()->mutable_template_()->set_cloud_init_user_data(kSecret);
         r->mutable_spec()->set_fixed_node_count(3);
         return r;
       },
       1, {"fixed_node_count: 3"}},
      {"preflight request keeps context and metadata",
       [] {
         auto r = std::make_unique<mk8s::PreflightCheckNodeGroupRequest>();
         r->mutable_context()->set_tool("cli");
         r->mutable_metadata()->set_parent_id("mk8scluster-e00clu");
         r->mutable_spec()->mutable_template_()->set_cloud_init_user_data(kSecret);
         return r;
       },
       1, {"tool: \"cli\"", "mk8scluster-e00clu"}},
      {"list response hides every item",
       [] {
         auto r = std::make_unique<mk8s::ListNodeGroupsResponse>();
         // Two items show that redaction goes on past the first element of a repeated field.
         for (int i = 0; i < 2; ++i) r->add_items()->mutable_spec()->mutable_template_()->set_cloud_init_user_data(kSecret);
         return r;
       },
       2, {}},
  };
  for (const Case& c : cases) {
    auto msg = c.make();
    // Taken before logging, so the last check can prove that redaction worked on something other
    // than the caller's message.
    const std::string before = msg->SerializeAsString();
    const std::string text = redact::RedactedMessage::Of(*msg)->Text();
    int hidden = 0;
    // Resumes one character past the last hit, so the loop moves forward and ends at npos.
    for (size_t at = text.find("**HIDDEN**"); at != std::string::npos; at = text.find("**HIDDEN**", at + 1)) ++hidden;
    EXPECT_EQ(hidden, c.hidden) << c.name << ": " << text;
    EXPECT_EQ(text.find(kSecretPart), std::string::npos) << c.name << ": " << text;
    for (const auto& k : c.kept) EXPECT_NE(text.find(k), std::string::npos) << c.name << ": " << k << " in " << text;
    EXPECT_EQ(msg->SerializeAsString(), before) << c.name << ": the message logged is not changed";
  }
}

}  // namespace
}  // namespace tarvix
