/*
 * Checks that lookup, replacement and removal in Header ignore case and treat repeated names as a
 * group.
 */
#include "base/http/header.h"

#include <gtest/gtest.h>

namespace tarvix::http {
namespace {

TEST(HeaderTest, NamesMatchWithoutCaseAndKeepEveryValue) {
  Header h;
  h.Add("X-Ch-Query-Id-Cold", "a");
  h.Add("x-ch-query-id-cold", "b");
  h.Add("Trace-Id", "t");
  // "X-Trace-Id" ends in a stored name but is absent: only whole names match.
  struct Case {
    std::string name;
    bool has;
    std::string first;
    std::vector<std::string> all;
  } cases[] = {
      {"X-CH-QUERY-ID-COLD", true, "a", {"a", "b"}},
      {"trace-id", true, "t", {"t"}},
      {"X-Trace-Id", false, "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(h.Has(c.name), c.has) << c.name;
    EXPECT_EQ(h.Get(c.name), c.first) << c.name;
    EXPECT_EQ(h.Values(c.name), c.all) << c.name;
  }

  h.Set("x-ch-query-id-cold", "c");
  EXPECT_EQ(h.Values("X-Ch-Query-Id-Cold"), std::vector<std::string>{"c"});
  h.Del("TRACE-ID");
  EXPECT_FALSE(h.Has("Trace-Id"));
  // Set turned the two query id values into one, and Trace-Id is gone.
  EXPECT_EQ(h.Fields().size(), 1u);
}

}  // namespace
}  // namespace tarvix::http
