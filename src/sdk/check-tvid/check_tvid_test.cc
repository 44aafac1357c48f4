/*
 * Runs a table of IDs and allowed types through IsTVIDAllowedForAutoFill, each row checked with
 * EXPECT_EQ so that one failing row does not hide the rest.
 */
#include "sdk/check-tvid/check_tvid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvix::checktvid {
namespace {

TEST(IsTVIDAllowedForAutoFill, Table) {
  struct Case {
    std::string name;
    std::string id;
    std::vector<std::string> allowed;
    bool want;
  };
  // An empty list and a star standing alone leave the type open, but the text must still be an ID:
  // "not an id" is refused with {} too. Beside other entries the star admits nothing, so
  // tenant-e00abc123 fails against {"*", "project"}.
  const std::vector<Case> cases = {
      {"listed type", "project-e00abc123", {"project"}, true},
      {"one of several", "project-e00abc123", {"tenant", "project", "aitenant", "aiproject"}, true},
      {"star alone", "project-e00abc123", {"*"}, true},
      {"empty list", "project-e00abc123", {}, true},
      {"other type", "project-e00abc123", {"tenant"}, false},
      {"star with others counts literally", "project-e00abc123", {"*", "project"}, true},
      {"star with others, type not listed", "tenant-e00abc123", {"*", "project"}, false},
      {"exact comparison", "project-e00abc123", {"Project"}, false},
      {"prefix is not a match", "project-e00abc123", {"proj"}, false},
      {"reserved part does not matter", "project-e00abc123--x", {"project"}, true},
      {"not an ID, empty list", "not an id", {}, false},
      {"not an ID, star", "project-e00a", {"*"}, false},
      {"empty text", "", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTVIDAllowedForAutoFill(c.id, c.allowed), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::checktvid
