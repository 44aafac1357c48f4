/*
 * Checks the flag annotations and the changed-flag queries on a set of three string flags. Each
 * Fixture is built anew, so neither annotations nor changed marks carry over from one to the next,
 * while calls on the same one add up. Malformed definitions end the process and are therefore
 * checked as death tests.
 */
#include "cli/flags/annotations.h"

#include <gtest/gtest.h>

namespace tarvix::flags {
namespace {

using Names = std::vector<std::string>;

// The flags write through pointers to the strings beside them, so a Fixture has to stay where it
// was built.
struct Fixture {
  command::FlagSet fs;
  std::string a, b, c;
  Fixture() {
    fs.StringVar(&a, "a", "", "", "");
    fs.StringVar(&b, "b", "", "", "");
    fs.StringVar(&c, "c", "", "", "");
  }
  Names exclusive(const std::string& name) {
    auto& ann = fs.Lookup(name)->annotations;
    // Uses find because operator[] would create an empty entry just by looking.
    auto it = ann.find(kAnnotationMutuallyExclusiveFlag);
    return it == ann.end() ? Names{} : it->second;
  }
};

TEST(AnnotationsTest, MutuallyExclusiveGroupsAccumulate) {
  Fixture f;
  DocumentMutuallyExclusive(f.fs, {"a", "b"});
  DocumentMutuallyExclusive(f.fs, {"a", "c"});
  // The first pair again in reverse order: both names are already listed, so nothing is added.
  DocumentMutuallyExclusive(f.fs, {"b", "a"});
  EXPECT_EQ(f.exclusive("a"), (Names{"b", "c"}));
  EXPECT_EQ(f.exclusive("b"), (Names{"a"}));
  EXPECT_EQ(f.exclusive("c"), (Names{"a"}));
  DocumentRequired(f.fs, {"a", "c"});
  EXPECT_EQ(f.fs.Lookup("a")->annotations.at(kAnnotationRequiredFlag), Names{"true"});
  EXPECT_EQ(f.fs.Lookup("b")->annotations.count(kAnnotationRequiredFlag), 0u);
}

TEST(AnnotationsTest, ChangedQueries) {
  struct Case {
    std::string name;
    Names given;
    bool wantAny;
    bool wantExactlyOneOfABX;  // names a, b and the unknown x
  };
  // Giving only c tells the two queries apart: a flag has changed, but none of a, b and x, so the
  // count is 0.
  const Case cases[] = {
      {"none", {}, false, false},
      {"one", {"b"}, true, true},
      {"two", {"a", "b"}, true, false},
      {"one outside the names", {"c"}, true, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    for (const std::string& name : c.given) ASSERT_FALSE(f.fs.Set(name, "v")) << c.name;
    EXPECT_EQ(HasChanged(f.fs), c.wantAny) << c.name;
    EXPECT_EQ(ExactlyOneFlagChanged({"a", "b", "x"}, f.fs), c.wantExactlyOneOfABX) << c.name;
  }
}

TEST(AnnotationsTest, SetAnnotationToAllFlags) {
  Fixture f;
  SetAnnotationToAllFlags(f.fs, "k", {"v1", "v2"});
  for (const char* name : {"a", "b", "c"}) EXPECT_EQ(f.fs.Lookup(name)->annotations.at("k"), (Names{"v1", "v2"}));
}

TEST(AnnotationsDeathTest, MalformedDefinitionsStopStartup) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Fixture f;
  // The expected text is a regular expression, so the brackets around the list are escaped.
  EXPECT_DEATH(DocumentMutuallyExclusive(f.fs, {"a"}),
               "document mutually exclusive flags \\[a\\]: the group must have at least two flags");
  EXPECT_DEATH(DocumentMutuallyExclusive(f.fs, {"a", "zz"}),
               "document mutually exclusive flags \\[a zz\\]: the --zz flag does not exist");
  EXPECT_DEATH(DocumentRequired(f.fs, {"nope"}), "document required flags \\[nope\\]: the --nope flag does not exist");
}

}  // namespace
}  // namespace tarvix::flags
