/*
 * Runs ResolverOverridesFromEnv over a table of variable texts and checks whether each gives
 * nothing, is accepted or is refused. A refusal must carry the exact message, the bad-input error
 * type and exit code 2. Acceptance means just that the text parsed and its ports read as written;
 * no connection is made. A last, separate check resolves a service through the wildcard entry to
 * show that the parsed overrides work.
 */
#include "cli/grpc/overrides/overrides.h"

#include <gtest/gtest.h>

#include "cli/errors/exit_code.h"
#include "cli/errors/kinds.h"

namespace tarvix::cli {
namespace {

TEST(ResolverOverridesFromEnvTest, Table) {
  // An empty error means success is expected. present is compared in that case alone, and tells an
  // unset or empty variable from one that gave overrides.
  struct Case {
    std::string name;
    env::MapEnv env;
    bool present;
    std::string error;
  };
  // Among the refused ports, +00070000 loses its sign and zeros and leaves 70000, whose low 16
  // bits are 4464. 0x50 reads as 0 and stops at the x; "443 x" passes the blank and stops there
  // too, so text is left over. -1 and -443 are negative and not zero. Among the accepted ones, -0
  // is zero whatever its sign, 00443 is 443, and a long run of zeros has no significant digit, so
  // its length does not count.
  const std::vector<Case> cases = {
      {"unset", {}, false, ""},
      {"empty", {{"ZORP_OVERRIDE_RESOLVERS", ""}}, false, ""},
      {"every service to one address", {{"ZORP_OVERRIDE_RESOLVERS", "*=127.0.0.1:9443;insecure"}}, true, ""},
      {"no equals sign", {{"ZORP_OVERRIDE_RESOLVERS", "127.0.0.1:9443"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: missing \"=\" in \"127.0.0.1:9443\""},
      {"unknown option", {{"ZORP_OVERRIDE_RESOLVERS", "*=a:1;fast"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: unknown option \"fast\""},
      // An address the resolver reads as written goes to it, however the
      // call then fares: no address, no port digits, port 0, a word.
      {"empty address", {{"ZORP_OVERRIDE_RESOLVERS", "*="}}, true, ""},
      {"blank address after a good entry", {{"ZORP_OVERRIDE_RESOLVERS", "a=b:1, tarvix.iam.* = ;insecure"}}, true, ""},
      {"port 0", {{"ZORP_OVERRIDE_RESOLVERS", "*=[::1]:0"}}, true, ""},
      {"no port digits", {{"ZORP_OVERRIDE_RESOLVERS", "*=localhost:"}}, true, ""},
      {"a long run of zeros", {{"ZORP_OVERRIDE_RESOLVERS", "*=h:000000000000000000000"}}, true, ""},
      {"port with a plus sign", {{"ZORP_OVERRIDE_RESOLVERS", "*=h:+443"}}, true, ""},
      {"blank before the port", {{"ZORP_OVERRIDE_RESOLVERS", "*=h: 443"}}, true, ""},
      {"named port", {{"ZORP_OVERRIDE_RESOLVERS", "*=h:https"}}, true, ""},
      {"minus zero", {{"ZORP_OVERRIDE_RESOLVERS", "*=h:-0"}}, true, ""},
      // A number the resolver would cut to its low 16 bits, or read as the
      // digits it begins with, would reach a port nobody wrote.
      {"port past 65535", {{"ZORP_OVERRIDE_RESOLVERS", "*=127.0.0.1:99999"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: port \"99999\" of address \"127.0.0.1:99999\" would be read as another port "
       "than written"},
      {"past 65535 after zeros and a sign", {{"ZORP_OVERRIDE_RESOLVERS", "*=h:+00070000"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: port \"+00070000\" of address \"h:+00070000\" would be read as another port "
       "than written"},
      {"negative port", {{"ZORP_OVERRIDE_RESOLVERS", "*=127.0.0.1:-1"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: port \"-1\" of address \"127.0.0.1:-1\" would be read as another port than "
       "written"},
      {"hexadecimal port", {{"ZORP_OVERRIDE_RESOLVERS", "*=h:0x50"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: port \"0x50\" of address \"h:0x50\" would be read as another port than "
       "written"},
      {"digits before other text", {{"ZORP_OVERRIDE_RESOLVERS", "*=h:443 x"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: port \"443 x\" of address \"h:443 x\" would be read as another port than "
       "written"},
      {"signed port of a bracketed address", {{"ZORP_OVERRIDE_RESOLVERS", "*=[::1]:-443"}}, false,
       "parse ZORP_OVERRIDE_RESOLVERS: port \"-443\" of address \"[::1]:-443\" would be read as another port than "
       "written"},
      {"ports at the edges", {{"ZORP_OVERRIDE_RESOLVERS", "a=h:1,b=h:65535,c=h:00443,d=[::1]:443"}}, true, ""},
      {"addresses without a port to check",
       {{"ZORP_OVERRIDE_RESOLVERS", "a=h,b=[::1],c=unix:/tmp/s,d=x.{domain},e=2001:db8::1,f=dns:///h:443"}}, true, ""},
  };
  for (const auto& c : cases) {
    auto got = ResolverOverridesFromEnv(c.env);
    if (!c.error.empty()) {
      // ASSERT leaves the whole test, so error() is not reached on a success, and the cases after
      // a failing one do not run.
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), c.error) << c.name;
      // The type is checked besides the text, since the same message could come from an error of
      // another kind.
      EXPECT_NE(errors::As<clierrors::BadInputError>(got.error()), nullptr) << c.name;
      EXPECT_EQ(clierrors::ExitCode(got.error()), 2) << c.name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name;
    // This asks the optional inside the result; got.ok() is true for an unset variable as well.
    EXPECT_EQ(got->has_value(), c.present) << c.name;
  }
  // Checked outside the table, which records presence but not what the overrides contain.
  auto all = ResolverOverridesFromEnv(env::MapEnv{{"ZORP_OVERRIDE_RESOLVERS", "*=127.0.0.1:9443;insecure"}});
  ASSERT_TRUE(all.ok() && all->has_value());
  // The wildcard has to match a service it does not name, and the option after the semicolon must
  // stay out of the address.
  EXPECT_EQ(*(*all)->resolver->Resolve(Context::Background(), "tarvix.iam.v1.ProjectService"), "127.0.0.1:9443");
  // The insecure option accounts for the one dial option.
  EXPECT_EQ((*all)->dialOptions.size(), 1u);
}

}  // namespace
}  // namespace tarvix::cli
