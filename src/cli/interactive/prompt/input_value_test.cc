/*
 * Checks how answers become values, using real files in temporary folders. The fixture writes
 * data.txt and supplies a resolver that maps "~" to its folder, so its tests do not depend on
 * HOME. A separate test sets HOME to exercise the default resolver, and the last one takes text
 * through escaping and back.
 */
#include "cli/interactive/prompt/input_value.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "base/fs/testing_tempdir.h"

namespace tarvix::interactive {
namespace {

class InputValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    dir_ = tmp_.path();
    // Holds a literal backslash-n and trailing line breaks, so an exact match shows that file
    // contents are neither unescaped nor trimmed.
    std::ofstream(tmp_ / "data.txt") << "line\\none\nsecond\n\n";
  }

  // A resolver whose home directory is the test's folder.
  PathResolver resolver() const {
    // Captures a copy of dir_, so the returned function does not refer to the fixture.
    return [dir = dir_](const std::string& p) -> Result<std::string> {
      if (!p.empty() && p[0] == '~') return dir + p.substr(1);
      return p;
    };
  }

  fs::testing::TempDir tmp_;
  std::string dir_;
};

TEST_F(InputValueTest, TurnsAnswersIntoValues) {
  const std::string contents = "line\\none\nsecond\n\n";
  struct Case {
    std::string name;
    std::string answer;
    std::string want;
  };
  const Case cases[] = {
      {"plain text", "hello", "hello"},
      {"escaped line breaks", "a\\nb\\n", "a\nb\n"},
      {"lone backslash", "a\\b\\", "a\\b\\"},
      {"file under home with blanks", "file:  ~/data.txt  ", contents},
      {"file by absolute path", "file:" + dir_ + "/data.txt", contents},
      {"blank before the prefix is literal", " file:~/data.txt", " file:~/data.txt"},
      {"prefix in capitals is literal", "FILE:~/data.txt", "FILE:~/data.txt"},
  };
  for (const Case& c : cases) {
    auto got = inputValue(c.answer, resolver());
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

TEST_F(InputValueTest, FileFailuresAreReturned) {
  auto missing = inputValue("file:~/nope.txt", resolver());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Message(), "open " + dir_ + "/nope.txt: No such file or directory");

  auto dir = inputValue("file:" + dir_, resolver());
  EXPECT_FALSE(dir.ok()) << "a directory has no contents to read";

  // The resolver's own error must come back with its message unchanged.
  auto failing = inputValue("file:x", [](const std::string&) -> Result<std::string> {
    return errors::New("no home");
  });
  ASSERT_FALSE(failing.ok());
  EXPECT_EQ(failing.error().Message(), "no home");
}

TEST(InputValueHomeTest, TildeIsTheHomeDirectory) {
  fs::testing::TempDir tmp;
  std::string home = tmp.path();
  std::ofstream(tmp / "notes.txt") << "from home";
  const char* oldHome = ::getenv("HOME");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  std::string saved = oldHome ? oldHome : "";
  ::setenv("HOME", home.c_str(), 1);
  auto got = inputValue("file: ~/notes.txt");
  // HOME is restored before the assertions, because a failing ASSERT returns from the test and
  // would leave it changed for later ones. If it was unset, it is unset again rather than left
  // empty.
  if (oldHome) {
    ::setenv("HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(*got, "from home");
}

TEST(EscapeNewlinesTest, ShowsLineBreaksAsBackslashN) {
  EXPECT_EQ(escapeNewlines("one\ntwo\n"), "one\\ntwo\\n");
  // Without the file prefix, inputValue only unescapes and never calls the default resolver.
  auto back = inputValue(escapeNewlines("one\ntwo"));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, "one\ntwo");
}

}  // namespace
}  // namespace tarvix::interactive
