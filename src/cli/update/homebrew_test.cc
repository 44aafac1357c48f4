/*
 * Exercises the path from an installed executable to Homebrew's verdict on it: recognising the
 * installation by its path, taking the package name from the receipt, and reading what brew
 * answers. Path recognition and parsing work on plain strings, while the receipt and brew tests
 * put real files in a temporary directory. No Homebrew is needed, since a small shell script plays
 * brew. The tables mix accepted and rejected input, so a change in what counts as an error shows
 * up as well as a wrong value.
 */
#include "cli/update/homebrew.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/fs/atomic_write.h"
#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/fs/testing_tempdir.h"

namespace tarvix::update {
namespace {

// The layouts are Homebrew's on every system: a Linux prefix as well.
TEST(HomebrewInstallation, RecognisesCellarAndCaskroomLayouts) {
  struct Case {
    const char* path;
    std::optional<HomebrewPackage> want;
  };
  // The receipt lies in different places: inside the version folder for a formula, but in
  // .metadata beside the versions for a cask. The last three paths have neither a Cellar nor a
  // Caskroom folder, and a folder named tarvix alone is not enough.
  const Case cases[] = {
      {"/opt/homebrew/Cellar/tarvix/1.2.3/bin/tarvix",
       HomebrewPackage{"/opt/homebrew/bin/brew", "--formula", "/opt/homebrew/Cellar/tarvix/1.2.3/INSTALL_RECEIPT.json"}},
      {"/usr/local/Caskroom/tarvix/1.2.3/tarvix",
       HomebrewPackage{"/usr/local/bin/brew", "--cask", "/usr/local/Caskroom/tarvix/.metadata/INSTALL_RECEIPT.json"}},
      {"/home/linuxbrew/.linuxbrew/Cellar/tarvix/1.2.3/bin/tarvix",
       HomebrewPackage{"/home/linuxbrew/.linuxbrew/bin/brew", "--formula",
                       "/home/linuxbrew/.linuxbrew/Cellar/tarvix/1.2.3/INSTALL_RECEIPT.json"}},
      {"/usr/local/bin/tarvix", std::nullopt},
      {"/home/u/tarvix/bin/tarvix", std::nullopt},
      {"/tarvix", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = HomebrewInstallation(c.path);
    // This has to be an ASSERT: the comparisons below dereference both optionals, so the loop may
    // go on only when the two agree on having a value.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.path;
    if (!got) continue;
    EXPECT_EQ(got->brew, c.want->brew) << c.path;
    EXPECT_EQ(got->kind, c.want->kind) << c.path;
    EXPECT_EQ(got->receiptPath, c.want->receiptPath) << c.path;
  }
}

TEST(HomebrewPackage, NameFromTheReceipt) {
  fs::testing::TempDir dir;
  struct Case {
    const char* name;
    const char* receipt;  // nullptr: no file
    std::string want;     // the name, or the start of the error
    bool ok;
    bool fifo = false;  // a FIFO in place of the receipt, which is never waited for
  };
  const Case cases[] = {
      {"tap", R"({"source": {"tap": "owner/repo", "path": "x"}, "other": 1})", "owner/repo/tarvix", true},
      {"no tap", R"({"source": {}})", "installed Homebrew receipt has no tap", false},
      {"not json", "{", "decode installed Homebrew receipt: line 1, column 2: expected a string or '}', found the end of "
       "the text", false},
      {"a tap that is no text", R"({"source": {"tap": 5}})",
       "decode installed Homebrew receipt: source.tap is not a string", false},
      {"missing", nullptr, "read installed Homebrew receipt: ", false},
      {"a FIFO", nullptr,
       "read installed Homebrew receipt: read " + (dir / "INSTALL_RECEIPT.json") + ": not a regular file", false,
       true},
  };
  for (const auto& c : cases) {
    // The cases share one path, so what the previous case left is removed first. Otherwise the
    // "missing" case would find an old receipt and mkfifo would fail because the name exists.
    std::string path = dir / "INSTALL_RECEIPT.json";
    ::unlink(path.c_str());
    if (c.fifo) {
      // Opening a FIFO for reading normally blocks until a writer comes, and none does here; code
      // that waited would hang the test instead of failing it.
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else if (c.receipt != nullptr) {
      // An Error converts to true when it holds a failure, so ASSERT_FALSE means the write
      // succeeded.
      ASSERT_FALSE(fs::WriteFileAtomic(path, c.receipt, 0644));
    }
    auto got = HomebrewPackage{"brew", "--formula", path}.PackageName();
    ASSERT_EQ(got.ok(), c.ok) << c.name;
    std::string text = got.ok() ? *got : got.error().Message();
    // The text is cut to the length of want, so the "missing" case compares the prefix "read
    // installed Homebrew receipt: " and leaves out the reason that follows it.
    EXPECT_EQ(text.substr(0, c.want.size()), c.want) << c.name << ": " << text;
  }
}

TEST(ParseHomebrewOutdated, DecidesOnTheTarvixEntry) {
  struct Case {
    const char* name;
    std::string json;
    std::string kind;
    int exitCode;
    bool ok;
    bool outdated;
    std::string updateTo;
  };
  // The exit code and the lists are judged together. Status 0 with empty lists means up to date,
  // but status 1 with jq alone is an error, because brew reported something outdated and tarvix is
  // not in the answer. A pinned entry is a success that offers no update, although brew lists it
  // with version 2.0.0.
  const Case cases[] = {
      {"outdated formula",
       R"({"formulae":[{"name":"owner/repo/tarvix","current_version":"2.0.0","pinned":false}],"casks":[]})",
       "--formula", 1, true, true, "2.0.0"},
      {"pinned", R"({"formulae":[{"name":"tarvix","current_version":"2.0.0","pinned":true}],"casks":[]})",
       "--formula", 1, true, false, ""},
      {"cask", R"({"formulae":[],"casks":[{"name":"tarvix","current_version":"3.0.0"}]})", "--cask", 1, true,
       true, "3.0.0"},
      {"nothing outdated", R"({"formulae":[],"casks":[]})", "--formula", 0, true, false, ""},
      {"only other packages with status 1", R"({"formulae":[{"name":"jq","current_version":"1.7"}],"casks":[]})",
       "--formula", 1, false, false, ""},
      {"no lists", R"({"formulae":null,"casks":[]})", "--formula", 0, false, false, ""},
      {"not json", "oops", "--formula", 0, false, false, ""},
      {"a name that is no text", R"({"formulae":[{"name":5,"current_version":"2.0.0"}],"casks":[]})", "--formula", 1,
       false, false, ""},
      {"a package that is no object", R"({"formulae":[5],"casks":[]})", "--formula", 1, false, false, ""},
  };
  for (const auto& c : cases) {
    auto got = ParseHomebrewOutdated(c.json, c.kind, c.exitCode);
    ASSERT_EQ(got.ok(), c.ok) << c.name;
    // In the failing cases outdated and updateTo are only fillers; there is no result to compare
    // them with.
    if (!got.ok()) continue;
    EXPECT_EQ(got->outdated, c.outdated) << c.name;
    EXPECT_EQ(got->updateTo, c.updateTo) << c.name;
  }
}

TEST(CheckHomebrew, AsksBrewWithoutAutoUpdate) {
  fs::testing::TempDir dir;
  ASSERT_FALSE(fs::WriteFileAtomic(dir / "receipt.json", R"({"source":{"tap":"o/t"}})", 0644));
  // The script records the variable and its arguments in a file, prints an answer and exits with
  // 1, the status that goes with an outdated package.
  std::string script = "#!/bin/sh\necho \"$HOMEBREW_NO_AUTO_UPDATE $*\" > '" + (dir / "args") +
                       "'\necho '{\"formulae\":[{\"name\":\"o/t/tarvix\",\"current_version\":\"5.0.0\"}],"
                       "\"casks\":[]}'\nexit 1\n";
  ASSERT_FALSE(fs::WriteFileAtomic(dir / "brew", script, 0755));
  auto got = CheckHomebrew(Context::Background(), HomebrewPackage{dir / "brew", "--formula", dir / "receipt.json"});
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_TRUE(got->outdated);
  EXPECT_EQ(got->updateTo, "5.0.0");
  // The leading 1 is the value of HOMEBREW_NO_AUTO_UPDATE and the rest is the argument list, where
  // o/t/tarvix comes from the tap "o/t" in the receipt.
  EXPECT_EQ(*fs::ReadFile(dir / "args", io::kDocumentSizeLimit), "1 outdated --json=v2 --formula o/t/tarvix\n");
}

}  // namespace
}  // namespace tarvix::update
