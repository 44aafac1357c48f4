#include "cli/grpc/overrides/overrides.h"

#include <gtest/gtest.h>

#include "cli/errors/exit_code.h"
#include "cli/errors/kinds.h"

namespace tarvix::cli {
namespace {

TEST(ResolverOverridesFromEnvTest, Table) {
  struct Case {
    std::string name;
    env::MapEnv env;
    bool present;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"unset", {}, false, ""},
      {"empty", {{"ZORP_OVERRIDE_RESOLVERS", ""}}, false, ""},
      {"every service to one address", {{"ZORP_OVERRIDE_RESOLVERS", "*=127.0.0.1:9443;insecure"}}, true, ""},
      {"no equals sign", {{"ZORP_OVERRIDE_RESOLVERS", "127.0.0.1:9443"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: missing \"=\" in \"127.0.0.1:9443\""},
      {"unknown option", {{"ZORP_OVERRIDE_RESOLVERS", "*=a:1;fast"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: unknown option \"fast\""},
      {"empty address", {{"ZORP_OVERRIDE_RESOLVERS", "*="}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: empty address for \"*\""},
      {"blank address after a good entry", {{"ZORP_OVERRIDE_RESOLVERS", "a=b:1, tarvix.iam.* = ;insecure"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: empty address for \"tarvix.iam.*\""},
      {"port past 65535", {{"ZORP_OVERRIDE_RESOLVERS", "*=127.0.0.1:99999"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: port \"99999\" of address \"127.0.0.1:99999\" is not in the range 1-65535"},
      {"port 0", {{"ZORP_OVERRIDE_RESOLVERS", "*=[::1]:0"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: port \"0\" of address \"[::1]:0\" is not in the range 1-65535"},
      {"no port digits", {{"ZORP_OVERRIDE_RESOLVERS", "*=localhost:"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: port \"\" of address \"localhost:\" is not in the range 1-65535"},
      {"a long run of zeros", {{"ZORP_OVERRIDE_RESOLVERS", "*=h:000000000000000000000"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: port \"000000000000000000000\" of address \"h:000000000000000000000\" is "
       "not in the range 1-65535"},
      {"negative port", {{"ZORP_OVERRIDE_RESOLVERS", "*=127.0.0.1:-1"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: port \"-1\" of address \"127.0.0.1:-1\" is not in the range 1-65535"},
      {"port with a plus sign", {{"ZORP_OVERRIDE_RESOLVERS", "*=h:+443"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: port \"+443\" of address \"h:+443\" is not in the range 1-65535"},
      {"hexadecimal port", {{"ZORP_OVERRIDE_RESOLVERS", "*=h:0x50"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: port \"0x50\" of address \"h:0x50\" is not in the range 1-65535"},
      {"named port", {{"ZORP_OVERRIDE_RESOLVERS", "*=h:https"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: port \"https\" of address \"h:https\" is not in the range 1-65535"},
      {"blank inside the port", {{"ZORP_OVERRIDE_RESOLVERS", "*=h: 443"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: port \" 443\" of address \"h: 443\" is not in the range 1-65535"},
      {"signed port of a bracketed address", {{"ZORP_OVERRIDE_RESOLVERS", "*=[::1]:-443"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: port \"-443\" of address \"[::1]:-443\" is not in the range 1-65535"},
      {"ports at the edges", {{"ZORP_OVERRIDE_RESOLVERS", "a=h:1,b=h:65535,c=h:00443,d=[::1]:443"}}, true, ""},
      {"addresses without a port to check",
       {{"ZORP_OVERRIDE_RESOLVERS", "a=h,b=[::1],c=unix:/tmp/s,d=x.{domain},e=2001:db8::1,f=dns:///h:443"}}, true, ""},
  };
  for (const auto& c : cases) {
    auto got = ResolverOverridesFromEnv(c.env);
    if (!c.error.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), c.error) << c.name;
      EXPECT_NE(errors::As<clierrors::BadInputError>(got.error()), nullptr) << c.name;
      EXPECT_EQ(clierrors::ExitCode(got.error()), 2) << c.name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name;
    EXPECT_EQ(got->has_value(), c.present) << c.name;
  }
  auto all = ResolverOverridesFromEnv(env::MapEnv{{"ZORP_OVERRIDE_RESOLVERS", "*=127.0.0.1:9443;insecure"}});
  ASSERT_TRUE(all.ok() && all->has_value());
  EXPECT_EQ(*(*all)->resolver->Resolve(Context::Background(), "tarvix.iam.v1.ProjectService"), "127.0.0.1:9443");
  EXPECT_EQ((*all)->dialOptions.size(), 1u);
}

}  // namespace
}  // namespace tarvix::cli
