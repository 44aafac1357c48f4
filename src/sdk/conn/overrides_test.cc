/*
 * Checks override parsing on two levels: the entries and exact error texts of ParseOverrides, then
 * the resolver and transport options built from them. The second test doesn't compare the options
 * directly; the transports helper reduces them to a map from address to security, and the resolver
 * is judged by the addresses it returns.
 */
#include "sdk/conn/overrides.h"

#include <gtest/gtest.h>

namespace tarvix::conn {
namespace {

TEST(OverridesTest, Parse) {
  // An empty error means the text must parse to want; otherwise the message must match exactly and
  // want is not looked at.
  struct Case {
    std::string text;
    std::vector<Override> want;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"", {}, ""},
      {" , ,", {}, ""},
      {"*=127.0.0.1:8443", {{"*", "127.0.0.1:8443", false, false}}, ""},
      {" tarvix.compute.* = a:1 ; insecure ,tarvix.iam.v1.ProjectService=b:2;no-tls-verify;",
       {{"tarvix.compute.*", "a:1", true, false}, {"tarvix.iam.v1.ProjectService", "b:2", false, true}},
       ""},
      {"=", {{"", "", false, false}}, ""},
      {"a=b;;insecure", {{"a", "b", true, false}}, ""},
      {"tarvix.compute.*", {}, "missing \"=\" in \"tarvix.compute.*\""},
      {"a=b, c", {}, "missing \"=\" in \"c\""},
      {"a=b=c", {}, "unexpected second \"=\" in \"a=b=c\""},
      {"a=b;plaintext", {}, "unknown option \"plaintext\""},
      {"a=b;insecure;no-tls-verify", {},
       "options \"insecure\" and \"no-tls-verify\" are mutually exclusive in \"a=b;insecure;no-tls-verify\""},
  };
  for (const auto& c : cases) {
    auto got = ParseOverrides(c.text);
    if (!c.error.empty()) {
      ASSERT_FALSE(got.ok()) << c.text;
      EXPECT_EQ(got.error().Message(), c.error) << c.text;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.text << ": " << got.error().Message();
    // Stops the test on a different count, because the loop below indexes both lists by the same
    // i.
    ASSERT_EQ(got->size(), c.want.size()) << c.text;
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ((*got)[i].ServiceID, c.want[i].ServiceID) << c.text;
      EXPECT_EQ((*got)[i].Address, c.want[i].Address) << c.text;
      EXPECT_EQ((*got)[i].Insecure, c.want[i].Insecure) << c.text;
      EXPECT_EQ((*got)[i].NoTLSVerify, c.want[i].NoTLSVerify) << c.text;
    }
  }
}

// The transport each address option of the result sets.
std::map<Address, TransportSecurity> transports(const ResolverAndDialOptions& r) {
  std::map<Address, TransportSecurity> out;
  for (const auto& o : r.dialOptions) {
    // Expects address options only: std::get throws std::bad_variant_access if an option holds
    // another kind.
    const auto& forAddress = std::get<DialOption::ForAddress>(o.value);
    out[forAddress.address] = ResolveDialSettings(forAddress.opts).security;
  }
  return out;
}

TEST(OverridesTest, ResolverAndDialOptions) {
  // The transports must match as a whole, so an unexpected option fails the case; resolves lists
  // just the IDs to ask for.
  struct Case {
    std::string text;
    std::map<Address, TransportSecurity> transports;
    std::map<ServiceID, Address> resolves;
  };
  // In the second case x and y give a:1 different options and the later one, TLSNoVerify, stands.
  // In the third, y has no option and leaves the one x set.
  const std::vector<Case> cases = {
      {"tarvix.compute.*=a:1;insecure",
       {{"a:1", TransportSecurity::Insecure}},
       {{"tarvix.compute.v1.DiskService", "a:1"}}},
      {"x=a:1;insecure,y=a:1;no-tls-verify",
       {{"a:1", TransportSecurity::TLSNoVerify}},
       {{"x", "a:1"}, {"y", "a:1"}}},
      {"x=a:1;no-tls-verify,y=a:1", {{"a:1", TransportSecurity::TLSNoVerify}}, {{"y", "a:1"}}},
      {"x=a:1,y=b:2", {}, {{"x", "a:1"}, {"y", "b:2"}}},
  };
  for (const auto& c : cases) {
    auto got = ParseResolverAndDialOptions(c.text);
    ASSERT_TRUE(got.ok()) << c.text;
    EXPECT_EQ(transports(*got), c.transports) << c.text;
    for (const auto& [id, address] : c.resolves) {
      auto resolved = got->resolver->Resolve(Context::Background(), id);
      ASSERT_TRUE(resolved.ok()) << c.text << " " << id;
      EXPECT_EQ(*resolved, address) << c.text << " " << id;
    }
  }
  // Blank text is valid input, so the call succeeds and only the lookup fails.
  auto empty = ParseResolverAndDialOptions(" ");
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty->resolver->Resolve(Context::Background(), "tarvix.compute.v1.DiskService").ok())
      << "an empty chain knows no service";
  EXPECT_EQ(ParseResolverAndDialOptions("a").error().Message(), "missing \"=\" in \"a\"");
}

}  // namespace
}  // namespace tarvix::conn
