/*
 * Runs RunDescribe over a table of flag and argument combinations, with a fake getter in place of
 * the service and a string in place of the terminal. Each case checks the error text and how often
 * the getter ran, which pins the order of the checks as well as their result. Successful cases
 * also compare the printed text.
 */
#include "cli/custom/mk8s/describe.h"

#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include "tarvix/mk8s/v1/cluster.pb.h"

namespace tarvix::mk8s {
namespace {

class StringWriter : public io::Writer {
 public:
  Error Write(std::string_view data) override {
    text.append(data);
    return Error();
  }
  std::string text;
};

TEST(DescribeTest, IDAndLimitRules) {
  struct Case {
    const char* name;
    std::string flagID;
    std::vector<std::string> args;
    int64_t limit;
    std::string wantErr;  // empty: success
    // Tells a refusal before the fetch (0) from one after it (1).
    int wantCalls;
  };
  const Case cases[] = {
      {"argument", "", {"mk8scluster-e00a"}, 5, "", 1},
      {"flag", "mk8scluster-e00a", {}, 5, "", 1},
      {"both the same", "mk8scluster-e00a", {"mk8scluster-e00a"}, 5, "", 1},
      {"both differ", "mk8scluster-e00b", {"mk8scluster-e00a"}, 5, "--id and positional argument must match", 0},
      {"neither", "", {}, 5, "--id must be specified", 0},
      {"negative limit, checked after the call", "mk8scluster-e00a", {}, -1,
       "--max-message-size must be greater than or equal to 0", 1},
  };
  for (const Case& c : cases) {
    int calls = 0;
    DescribeOptions opts;
    opts.flags = {c.flagID, c.limit};
    opts.hasPositional = !c.args.empty();
    opts.positionalID = c.args.empty() ? "" : c.args[0];
    opts.get = [&](const Context&, const std::string& id) -> Result<std::unique_ptr<google::protobuf::Message>> {
      ++calls;
      auto cluster = std::make_unique<::tarvix::mk8s::v1::Cluster>();
      // The ID is echoed into the resource, so the output shows which one reached the getter.
      cluster->mutable_metadata()->set_id(id);
      return std::unique_ptr<google::protobuf::Message>(std::move(cluster));
    };
    auto out = std::make_shared<StringWriter>();
    opts.out = out;
    Error err = RunDescribe(Context::Background(), opts);
    EXPECT_EQ(err ? err.Message() : "", c.wantErr) << c.name;
    EXPECT_EQ(calls, c.wantCalls) << c.name;
    // The ID is the only field set and color is left off, so one plain line is all that is
    // expected.
    if (c.wantErr.empty()) EXPECT_EQ(out->text, "ID:  mk8scluster-e00a\n") << c.name;
  }
}

}  // namespace
}  // namespace tarvix::mk8s
