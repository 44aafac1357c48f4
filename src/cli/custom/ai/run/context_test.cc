/*
 * Checks what a run packs and what it leaves out, on real directory trees in temporary directories
 * and on rule text parsed in memory. The walk test takes the full path: ignore rules are loaded,
 * requested secret files are validated against the same root, and both results go into the walk,
 * which returns packed files, exclusions with reasons and authorised secret files. The other tests
 * take one stage each or feed the walk a matcher directly. Expected messages are compared as exact
 * text where they hold no system error, and refused input must map to exit status 3.
 */
#include "cli/custom/ai/run/context.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "base/fs/file.h"
#include "base/fs/testing_tempdir.h"
#include "cli/errors/exit_code.h"

namespace tarvix::airun {
namespace {

// Creates the missing parent directories first. The path handed on contains dir, so rfind finds a
// slash even for a bare file name. A failed ASSERT here ends only this helper, not the calling
// test.
void writeFile(const fs::testing::TempDir& dir, const std::string& rel, const std::string& content = "x") {
  const std::string path = dir / rel;
  ASSERT_FALSE(fs::MkdirAll(path.substr(0, path.rfind('/')), 0700));
  std::ofstream(path) << content;
}

TEST(ContextTest, SecretPatterns) {
  struct Case {
    const char* rel;
    const char* pattern;
  };
  for (const Case& c : {
           // ".env.example" has the shape of ".env.*" and "id_rsa.pub" begins like "id_rsa", yet
           // both must come back empty. The credentials pattern spans two path components and has
           // to match at the root as well as below another directory.
           Case{".env.example", ""},
           Case{"prod.env", "*.env"},
           Case{".env", ".env"},
           Case{".env.local", ".env.*"},
           Case{"tools/.aws/credentials", ".aws/credentials"},
           Case{".aws/credentials", ".aws/credentials"},
           Case{"deep/x/id_rsa", "id_rsa"},
           Case{"id_rsa.pub", ""},
           Case{"certs/server.pem", "*.pem"},
           Case{"main.py", ""},
       }) {
    const std::string rel = c.rel;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the base name is then the
    // whole path.
    EXPECT_EQ(matchingSecretGlob(rel, rel.substr(rel.rfind('/') + 1)), c.pattern) << c.rel;
  }
}

TEST(ContextTest, IgnoreRules) {
  // One text mixes negation, "**" in the middle, at the start and at the end, a comment, a blank
  // line, and a rule with surrounding spaces and a carriage return.
  ignoreMatcher git = parseIgnoreRules(".gitignore",
                                       "!keep.txt\nsrc/**/gen\n**/checkpoints/\nbuild/**\n# c\n\n  data/  \r\n/top\n"
                                       "docs/*.md\n");
  // A rule the parser cannot express is skipped with a warning instead of failing the parse; the
  // rules after it still apply.
  EXPECT_EQ(git.warnings,
            (std::vector<std::string>{
                ".gitignore: skipping unsupported pattern \"!keep.txt\"; check the file list with --show-context",
                ".gitignore: skipping unsupported pattern \"src/**/gen\"; check the file list with --show-context"}));
  struct Case {
    const char* rel;
    bool dir;
    const char* reason;
  };
  for (const Case& c : {
           Case{"a/b/checkpoints", true, ".gitignore rule \"**/checkpoints/\""},
           Case{"checkpoints", true, ".gitignore rule \"**/checkpoints/\""},
           Case{"checkpoints", false, ""},
           Case{"build", true, ".gitignore rule \"build/**\""},
           Case{"sub/build", true, ""},
           Case{"x/data", true, ".gitignore rule \"data/\""},
           Case{"x/data", false, ""},
           Case{"top", false, ".gitignore rule \"/top\""},
           Case{"x/top", false, ""},
           Case{"docs/a.md", false, ".gitignore rule \"docs/*.md\""},
           Case{"docs/sub/a.md", false, ""},
           Case{"keep.txt", false, ""},
       }) {
    const std::string rel = c.rel;
    EXPECT_EQ(git.matchReason(rel, rel.substr(rel.rfind('/') + 1), c.dir), c.reason) << c.rel;
  }
  // Under this file name the "!" line yields neither a pattern nor a warning, and "**" is kept
  // unchanged as the glob.
  ignoreMatcher own = parseIgnoreRules(".tarvixignore", "!keep.txt\n**\n");
  EXPECT_TRUE(own.warnings.empty());
  ASSERT_EQ(own.patterns.size(), 1u);
  EXPECT_EQ(own.patterns[0].glob, "**");
}

TEST(ContextTest, WalkClassifiesEntries) {
  fs::testing::TempDir dir;
  const std::string root = dir / "root";
  writeFile(dir, "root/main.py");
  writeFile(dir, "root/.env.example");
  writeFile(dir, "root/prod.env");
  writeFile(dir, "root/.tarvixignore", "data/\n");
  writeFile(dir, "root/.gitignore");
  writeFile(dir, "root/tools/.aws/credentials");
  // Here ".env" is a directory, so the built-in directory rule must give the reason, not the
  // secret pattern of the same name.
  writeFile(dir, "root/.env/inner");
  // Fits a secret pattern, but lies in an excluded directory: only ".venv" may be listed, since
  // the walk does not descend into it.
  writeFile(dir, "root/.venv/keys.env");
  writeFile(dir, "root/a/data/big");
  writeFile(dir, "root/a/run.log");
  // Neither the file link nor the directory link may show up among the files or the exclusions.
  ASSERT_EQ(::symlink("main.py", (root + "/link.py").c_str()), 0);
  ASSERT_EQ(::symlink("a", (root + "/linkdir").c_str()), 0);
  auto matcher = loadProjectIgnore(root, ".tarvixignore");
  ASSERT_TRUE(matcher.ok());
  // The first two values clean to the same path and must collapse into one. "main.py" matches no
  // secret pattern and is still accepted.
  auto includes = validateSecretIncludes(root, {"./prod.env", "prod.env", "main.py"});
  ASSERT_TRUE(includes.ok()) << includes.error().Message();
  EXPECT_EQ(*includes, (std::vector<std::string>{"main.py", "prod.env"}));
  auto ctx = collectContext(root, *matcher, *includes);
  ASSERT_TRUE(ctx.ok()) << ctx.error().Message();
  std::vector<std::string> files;
  for (const packedFile& f : ctx->files) files.push_back(f.Rel);
  // ".gitignore" is packed like an ordinary file, whereas ".tarvixignore" is listed below as a
  // control file.
  EXPECT_EQ(files, (std::vector<std::string>{".env.example", ".gitignore", "main.py", "prod.env"}));
  // "main.py" was requested too, but only a file that matches a secret pattern counts as an
  // authorised secret.
  EXPECT_EQ(ctx->secretFiles, std::vector<std::string>{"prod.env"});
  std::vector<std::string> excluded;
  // The trailing star marks entries with SecretDefault set, so one string compares path, reason
  // and flag.
  for (const excludedPath& e : ctx->excluded) excluded.push_back(e.Rel + " | " + e.Reason + (e.SecretDefault ? " *" : ""));
  EXPECT_EQ(excluded, (std::vector<std::string>{
                          ".env | built-in directory \".env\"",
                          ".tarvixignore | control file \".tarvixignore\"",
                          ".venv | built-in directory \".venv\"",
                          "a/data | .tarvixignore rule \"data/\"",
                          "a/run.log | built-in glob \"*.log\"",
                          "tools/.aws/credentials | secret default \".aws/credentials\" *",
                      }));
  EXPECT_EQ(excludedReasonFor(ctx->excluded, ".venv/keys.env"), "built-in directory \".venv\"");
  // Covering goes by whole path components: a shared prefix such as ".venv" in ".venvx" is not
  // enough.
  EXPECT_EQ(excludedReasonFor(ctx->excluded, ".venvx"), "");

  // A root that is itself a link has no entries.
  ASSERT_EQ(::symlink("root", (dir / "linkroot").c_str()), 0);
  auto linked = collectContext(dir / "linkroot", ignoreMatcher{}, {});
  ASSERT_TRUE(linked.ok());
  EXPECT_TRUE(linked->files.empty());
  EXPECT_TRUE(linked->excluded.empty());
}

TEST(ContextTest, SecretIncludeErrors) {
  fs::testing::TempDir dir;
  writeFile(dir, "sub/key.pem");
  // The link target holds a real key file, so "ln/key.pem" can fail only because of the link in
  // its path.
  ASSERT_EQ(::symlink("sub", (dir / "ln").c_str()), 0);
  struct Case {
    const char* value;
    const char* message;
  };
  for (const Case& c : {
           Case{"*.pem", "include secret file \"*.pem\": use an exact path without wildcards"},
           Case{"/etc/passwd", "include secret file \"/etc/passwd\": use a path relative to the packaged root"},
           Case{"../x", "include secret file \"../x\": use a path relative to the packaged root"},
           Case{"", "include secret file \"\": use a path relative to the packaged root"},
           Case{"ln/key.pem", "include secret file \"ln/key.pem\": choose a path without symlink components"},
           Case{"sub", "include secret file \"sub\": choose an existing regular file"},
           Case{".", "include secret file \".\": choose an existing regular file"},
       }) {
    // Each value is validated alone, so an error cannot come from another case.
    auto r = validateSecretIncludes(dir.path(), {c.value});
    ASSERT_FALSE(r.ok()) << c.value;
    EXPECT_EQ(r.error().Message(), c.message);
    EXPECT_EQ(clierrors::ExitCode(r.error()), 3);
  }
  auto missing = validateSecretIncludes(dir.path(), {"nope.pem"});
  ASSERT_FALSE(missing.ok());
  // Only the start is compared, because the rest of the message is the cause reported for the
  // failed lookup.
  EXPECT_TRUE(missing.error().Message().starts_with("inspect requested secret file \"nope.pem\": "));
}

TEST(ContextTest, NamesOutsideUTF8AreRefusedUnlessExcluded) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::string ignore;  // .tarvixignore
    std::string error;   // empty: the walk succeeds
  };
  // A lone 0xe9 is Latin-1 for the letter that UTF-8 writes as 0xc3 0xa9, and 0xff occurs nowhere
  // in UTF-8. Such a name fails the walk only if it would be packed: a project rule, a built-in
  // glob or an excluded parent directory takes it out first. The error shows the bad byte escaped.
  const std::vector<Case> cases = {
      {"Latin-1 file name",
       {"main.py", "caf\xe9.py"},
       "",
       "file name \"caf\\xe9.py\" is not valid UTF-8; rename the file or exclude it with a .tarvixignore rule"},
      {"directory name",
       {"main.py", "d\xff/a.py"},
       "",
       "file name \"d\\xff/a.py\" is not valid UTF-8; rename the file or exclude it with a .tarvixignore rule"},
      {"excluded by a rule", {"main.py", "caf\xe9.py"}, "caf*\n", ""},
      {"excluded by a built-in glob", {"main.py", "run\xe9.log"}, "", ""},
      {"in an excluded directory", {"main.py", "node_modules/\xff.js"}, "", ""},
      {"valid UTF-8", {"main.py", "caf\xc3\xa9.py"}, "", ""},
  };
  for (const Case& c : cases) {
    fs::testing::TempDir dir;
    for (const std::string& f : c.files) writeFile(dir, f);
    // The rules are parsed from memory, so no ignore file exists in the tree.
    auto got = collectContext(dir.path(), parseIgnoreRules(kProjectIgnoreFile, c.ignore), {});
    if (c.error.empty()) {
      EXPECT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
      continue;
    }
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(got.error().Message(), c.error) << c.name;
    EXPECT_EQ(clierrors::ExitCode(got.error()), 3) << c.name;
  }
}

TEST(ContextTest, UncompressedLimit) {
  fs::testing::TempDir dir;
  // Sizes come from the file information: sparse files cost no disk.
  ASSERT_EQ(::truncate(((void)std::ofstream(dir / "a"), (dir / "a")).c_str(), kUncompressedLimit - 1), 0);
  // Opening the stream creates the file, which truncate needs to exist. The sum is now 67108863 +
  // 1 = 67108864, exactly the limit, and must pass.
  ASSERT_EQ(::truncate(((void)std::ofstream(dir / "b"), (dir / "b")).c_str(), 1), 0);
  auto exact = collectContext(dir.path(), ignoreMatcher{}, {});
  ASSERT_TRUE(exact.ok());
  // One more byte makes 67108865, the smallest total that is refused.
  ASSERT_EQ(::truncate(((void)std::ofstream(dir / "c"), (dir / "c")).c_str(), 1), 0);
  auto over = collectContext(dir.path(), ignoreMatcher{}, {});
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().Message(),
            "packaged context exceeds 67108864 bytes uncompressed; exclude large files with a .tarvixignore or move "
            "them to a --volume");
  EXPECT_EQ(clierrors::ExitCode(over.error()), 3);
}

}  // namespace
}  // namespace tarvix::airun
