/*
 * Tests the YAML token cache at three levels: the conversion between text and entries, a
 * tokenCache working on a real file, and a throttledTokenCache that holds one entry in memory in
 * front of that file. Tests that touch the disk make their own TempDir, so they share nothing but
 * the background context. The calls that change the cache return an Error that is true on failure,
 * so ASSERT_FALSE around Set or Remove demands success. Where python3 has PyYAML, it serves as a
 * second reader of the same text; without it those comparisons are skipped and the remaining
 * checks still count.
 */
#include "sdk/logging/recording_handler_test.h"
#include "sdk/auth/filecache/token_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/fs/testing_tempdir.h"
#include "base/yaml/testing_printable.h"
#include "base/yaml/testing_pyyaml.h"
#include "base/yaml/testing_shapes.h"

namespace tarvix::auth::token_cache_test {
namespace {

using fs::testing::ModeOf;
using fs::testing::TempDir;
using std::chrono::seconds;
using TimePoint = std::chrono::system_clock::time_point;

const Context bg = Context::Background();

// Sets the mode with a separate chmod, because a stream creates a file with a mode cut by the
// umask and leaves the mode of an existing file alone.
void writeFile(const std::string& path, const std::string& data, mode_t mode = 0600) {
  // The stream is a temporary that is flushed and closed at the end of this statement, so the data
  // is on file before the mode changes.
  std::ofstream(path) << data;
  ::chmod(path.c_str(), mode);
}

// Any failed read gives the text "<missing>", so a comparison fails with a readable value instead
// of dereferencing an empty result.
std::string readFile(const std::string& path) {
  auto data = fs::ReadFile(path, io::kDocumentSizeLimit);
  return data.ok() ? *data : std::string("<missing>");
}

// Cut to whole seconds because the file stores whole seconds: with a fraction, an expiry read back
// would not equal the one that was set. Two calls can straddle a second, so a test that needs the
// same expiry twice must keep the value.
TimePoint future(int hours = 1) {
  return std::chrono::time_point_cast<seconds>(std::chrono::system_clock::now()) + std::chrono::hours(hours);
}

TEST(TokenCache, MissingDirectoryAndFile) {
  TempDir dir;
  const std::string file = dir / "sub/credentials.yaml";
  tokenCache cache(file, sdklog::Logger());
  auto got = cache.Get(bg, "a");
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got->Empty());
  EXPECT_FALSE(fs::FileExists(dir / "sub")) << "Get creates nothing without the directory";
  // Removing from a cache that does not exist is a success, not an error.
  EXPECT_FALSE(cache.Remove(bg, "a"));

  // The first Set makes both the missing directory and the file.
  ASSERT_FALSE(cache.Set(bg, "a", {"tok", future()}));
  // The directory's mode passes through the umask of the process: 0750 stays 0750 under 022 and
  // becomes 0700 under 077. The file's mode is expected to be 0600 whatever the umask.
  EXPECT_EQ(ModeOf(dir / "sub"), 0750 & ~fs::testing::CurrentUmask());
  EXPECT_EQ(ModeOf(file), 0600);

  // The counterpart of the case above: once the directory exists, a mere Get takes the lock and so
  // creates the file, which must be private from the start even though it is empty.
  TempDir other;
  tokenCache inExisting(other / "credentials.yaml", sdklog::Logger());
  ASSERT_TRUE(inExisting.Get(bg, "a").ok());
  EXPECT_EQ(ModeOf(other / "credentials.yaml"), 0600) << "the lock leaves an empty file";
  EXPECT_EQ(readFile(other / "credentials.yaml"), "");
}

TEST(TokenCache, FileForm) {
  TempDir dir;
  const std::string file = dir / "credentials.yaml";
  tokenCache cache(file, sdklog::Logger());
  // The 750 ms are there to be lost: 1893456000.75 is written as 1893456000, and the checks below
  // depend on how that fraction is treated.
  const TimePoint expiry = TimePoint(seconds(1893456000)) + std::chrono::milliseconds(750);  // 2030-01-01
  ASSERT_FALSE(cache.Set(bg, "with-expiry", {"t1", expiry}));
  ASSERT_FALSE(cache.Set(bg, "no-expiry", {"t2", {}}));
  // The whole text is compared, which fixes the indentation, the order by name (no-expiry comes
  // first though it was set second) and the absence of an expires_at line for a token without
  // expiry.
  EXPECT_EQ(readFile(file),
            "tokens:\n    no-expiry:\n        token: t2\n    with-expiry:\n        token: t1\n"
            "        expires_at: 1893456000\n");
  auto back = cache.Get(bg, "with-expiry");
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->ExpiresAt, TimePoint(seconds(1893456000)));
  EXPECT_FALSE(cache.Get(bg, "no-expiry")->HasExpiry());
  // A token that does not match is left alone without an error. Here the expiry falls in second
  // 1893456001, while the file holds 1893456000.
  ASSERT_FALSE(cache.RemoveIfEqual(bg, "with-expiry", {"t1", expiry + seconds(1)}));
  EXPECT_EQ(cache.Get(bg, "with-expiry")->Token, "t1") << "another second is another token";
  // Both sides count as equal in whole seconds, so the caller can pass the instant it first had,
  // 1893456000.75, and still hit the stored entry.
  ASSERT_FALSE(cache.RemoveIfEqual(bg, "with-expiry", {"t1", expiry}));
  EXPECT_TRUE(cache.Get(bg, "with-expiry")->Empty()) << "the unrounded instant is the stored one to the second";
  ASSERT_FALSE(cache.Remove(bg, "no-expiry"));
  EXPECT_FALSE(fs::FileExists(file)) << "removing the last entry deletes the file";
}

// A token's name holds the names of a profile and of its federation: every
// character at the edges of YAML's printable set in it reads back as itself,
// to PyYAML too, never mended into U+FFFD.
TEST(TokenCache, NamesWithCharactersAtTheEdgesOfThePrintableSet) {
  // The same content is built twice: as entries to marshal, and as the JSON that PyYAML should
  // read from the result.
  CacheEntries entries;
  nlohmann::json tokens = nlohmann::json::object();
  for (const auto& c : yamldoc::testing::EdgeCharacters()) {
    // Each character is tried in two surroundings. The first name can stay a plain YAML key if the
    // character allows it; the second contains a colon and a space, which a plain key cannot hold,
    // so it has to be quoted.
    for (const std::string& name : {"federation/https://f.example/fed/p" + c.utf8, "a: " + c.utf8}) {
      // The number is the count of entries so far, giving token-0, token-1 and so on. As no two
      // names share a token, names that get mixed up show as a wrong token.
      const std::string token = "token-" + std::to_string(entries.size());
      entries[name] = BearerToken{token, {}};
      tokens[name] = {{"token", token}};
    }
  }
  const std::string written = *MarshalCacheContents(entries);
  // libyaml's emitter writes the characters past U+FFFF escaped.
  for (const auto& c : yamldoc::testing::EdgeCharacters()) {
    // Looks for the first kind of name standing unquoted, with the character directly before the
    // colon. A quoted name has its closing quote in between and an escaped one lacks the character
    // itself, so the search must succeed for bare characters up to U+FFFF and fail for the others.
    EXPECT_EQ(written.find("/p" + c.utf8 + ":\n") != std::string::npos, c.bare && c.code <= 0xFFFF)
        << c.name << ":\n" << written;
  }
  auto back = UnmarshalCacheContents(written);
  ASSERT_TRUE(back.ok()) << back.error().Message() << "\n" << written;
  // Compared before the lookups, because two names read back as the same text would collapse into
  // one entry.
  ASSERT_EQ(back->size(), entries.size());
  for (const auto& [name, token] : entries) EXPECT_EQ(back->at(name).Token, token.Token) << name;

  if (!yamldoc::testing::HavePyYAML()) {
    GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  }
  const auto read = yamldoc::testing::ReadWithPyYAML({written})[0];
  ASSERT_TRUE(read.ok) << read.error << "\n" << written;
  EXPECT_EQ(read.value, (nlohmann::json{{"tokens", tokens}}));
}

// The cache is read as YAML reads it: each entry of the table's documents
// holds the token and expiry PyYAML reads there, or the file is refused.
// Where YAML 1.1 (PyYAML) and the core schema part, the expiry is read as
// the core schema reads it.
TEST(TokenCache, ReadAsYAMLReadsIt) {
  struct Case {
    const char* name;
    std::string yaml;
    std::string token;      // "line ...", "tokens: ...": the refusal
    int64_t expires = 0;    // seconds
    // False where the two YAML versions differ: PyYAML takes 017 as octal 15 and 0o17 as text,
    // while the cache is expected to read 17 and 15. Such a case is checked against the table
    // alone.
    bool pyyamlAgrees = true;
    // The key to look up, for cases whose entry is not simply named a.
    std::string entry = "a";
  };
  const std::string t = "tokens:\n  a:\n    token: ";
  // An expected expiry of 0 stands for an entry without one, whose ExpiresAt is the zero time
  // point. In the first case the >+ indicator keeps the trailing line breaks, which makes the
  // entry's name "a\n\n".
  const Case cases[] = {
      {"a name kept folded", "tokens:\n  ? >+\n    a\n\n  : {token: abc, expires_at: 5}\n", "abc", 5, true, "a\n\n"},
      {"a token tagged null", t + "!!null abc\n", "", 0},
      {"a number tagged as text", t + "!!str 12\n", "12", 0},
      {"an expiry tagged as an integer", t + "abc\n    expires_at: !!int '40'\n", "abc", 40},
      {"an expiry with a leading zero", t + "abc\n    expires_at: 017\n", "abc", 17, false},
      {"an expiry in octal", t + "abc\n    expires_at: 0o17\n", "abc", 15, false},
      {"an expiry in hexadecimal", t + "abc\n    expires_at: 0x1F\n", "abc", 31},
      {"a quoted expiry is text", t + "abc\n    expires_at: '17'\n", "tokens: \"a\": expires_at: expected an integer"},
      {"binary data for a token", t + "!!binary aGk=\n", "tokens: \"a\": token: expected a text"},
      {"lines broken by carriage returns", "tokens:\r  a:\r    token: abc\r    expires_at: 9\r", "abc", 9},
      {"a key without its colon", t + "abc\n    expires_at",
       "line 5, column 1: could not find expected ':' (while scanning a simple key at line 4, column 5)"},
      {"a quote never closed in a flow", "tokens: {a: {token: 'abc}}\n",
       "line 2, column 1: found unexpected end of stream (while scanning a quoted scalar at line 1, column 21)"},
      {"a tab before a key", "tokens:\n\ta: {token: abc}\n",
       "line 2, column 1: found character that cannot start any token"},
      {"a doubled comma in a flow mapping", "tokens: {a: {token: abc,, expires_at: 5}}\n",
       "line 1, column 25: did not find expected node content"},
      {"a quote glued to a tag", t + "!t'abc'\n", "line 3, column 12: a tag without a value"},
      // Merge keys, read as YAML reads them.
      {"an entry a merge key builds", "base: &b {token: abc, expires_at: 5}\ntokens:\n  a: {<<: *b}\n", "abc", 5},
      {"an entry's own token over its merge",
       "tokens:\n  b: &b {token: abc, expires_at: 5}\n  a: {<<: *b, token: own}\n", "own", 5},
      {"entries a merge key brings", "x: &x {a: {token: abc}}\ntokens: {<<: *x, b: {token: other}}\n", "abc", 0},
      {"tokens a top-level merge key brings", "<<: {tokens: {a: {token: abc, expires_at: 7}}}\n", "abc", 7},
      {"the merge tag on a key of no text", t + "abc\n    !!merge : {expires_at: 9}\n", "abc", 9},
      {"a merge of a text", "tokens:\n  a: {<<: abc}\n",
       "line 2, column 11: a merge key merges a mapping or a list of mappings"},
  };
  std::vector<std::string> texts;
  for (const Case& c : cases) texts.push_back(c.yaml);
  const bool pyyaml = yamldoc::testing::HavePyYAML();
  // All texts go to Python in one call, and reads[i] belongs to cases[i]. Without PyYAML the
  // vector is empty, so each use of reads below must stay behind the pyyaml check.
  const auto reads = pyyaml ? yamldoc::testing::ReadWithPyYAML(texts) : std::vector<yamldoc::testing::PyYAMLRead>();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    auto got = UnmarshalCacheContents(c.yaml);
    // The prefix of the expected text decides the kind of case, so no expected token in the table
    // may begin with "line " or "tokens: ".
    if (c.token.starts_with("line ") || c.token.starts_with("tokens: ")) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_NE(got.error().Message().find(c.token), std::string::npos) << c.name << ": " << got.error().Message();
      // A refusal that names a line concerns the YAML itself, so PyYAML must refuse the text too.
      // One that starts with "tokens: " concerns the type of a value, which PyYAML has no reason
      // to reject.
      if (pyyaml && c.token.starts_with("line ")) EXPECT_FALSE(reads[i].ok) << c.name << ": " << reads[i].value.dump();
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    ASSERT_TRUE(got->contains(c.entry)) << c.name;
    const BearerToken& token = got->at(c.entry);
    EXPECT_EQ(token.Token, c.token) << c.name;
    EXPECT_EQ(std::chrono::duration_cast<seconds>(token.ExpiresAt.time_since_epoch()).count(), c.expires) << c.name;
    if (!pyyaml || !c.pyyamlAgrees) continue;
    ASSERT_TRUE(reads[i].ok) << c.name << ": " << reads[i].error;
    const nlohmann::json& entry = reads[i].value["tokens"][c.entry];
    // Values that are not text arrive as a NUL, the Python type, a colon and the value, which
    // keeps the number 5 apart from the text "5". The length 14 is given because a plain C string
    // would end at the leading NUL.
    const nlohmann::json none = std::string("\0NoneType:None", 14);
    EXPECT_EQ(entry["token"], c.token.empty() ? none : nlohmann::json(c.token)) << c.name;
    // Without an expiry the entry has no expires_at to compare.
    if (c.expires != 0) {
      EXPECT_EQ(entry["expires_at"], std::string(1, '\0') + "int:" + std::to_string(c.expires)) << c.name;
    }
  }
  // The skip comes last so that the checks against the table have run by then; it reports only
  // that the comparison with PyYAML did not take place.
  if (!pyyaml) GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
}

// The shapes that readers have read otherwise than YAML, beside an entry's
// token: the token read as PyYAML reads the file, or the file refused where
// PyYAML refuses it.
TEST(TokenCache, ShapesReadAsPyYAMLReadsThem) {
  // Skipped at the start, since here the expected values come from PyYAML alone.
  if (!yamldoc::testing::HavePyYAML()) {
    GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  }
  const auto& shapes = yamldoc::testing::ReadingShapes();
  std::vector<std::string> texts;
  for (const auto& shape : shapes) {
    // A shape that is not a whole file is indented by four spaces, which makes its keys siblings
    // of token inside entry a.
    texts.push_back(shape.wholeFile ? shape.text
                                    : "tokens:\n  a:\n    token: abc\n" + yamldoc::testing::Indented(shape.text, 4));
  }
  const auto reads = yamldoc::testing::ReadWithPyYAML(texts);
  for (size_t i = 0; i < texts.size(); ++i) {
    auto got = UnmarshalCacheContents(texts[i]);
    if (!reads[i].ok) {
      ASSERT_FALSE(got.ok()) << shapes[i].name << ": read, where PyYAML refuses: " << reads[i].error;
      // A prefix check: rfind from position 0 finds the text only at the very start. The message
      // must name the same place in the file as PyYAML's problem does.
      EXPECT_EQ(got.error().Message().rfind("cache file: " + yamldoc::testing::ProblemPlace(reads[i]), 0), 0u)
          << shapes[i].name << ": " << got.error().Message() << "; PyYAML: " << reads[i].error;
      continue;
    }
    ASSERT_TRUE(got.ok()) << shapes[i].name << ": " << got.error().Message();
    if (shapes[i].wholeFile) {
      // Whole-file shapes that can be read hold no tokens, so success means an empty cache.
      EXPECT_TRUE(got->empty()) << shapes[i].name;
      continue;
    }
    ASSERT_TRUE(got->contains("a")) << shapes[i].name;
    EXPECT_EQ(got->at("a").Token, reads[i].value["tokens"]["a"]["token"]) << shapes[i].name;
  }
}

// An entry a merge key builds is the cached token, and a save of another
// entry keeps it: its token and expiry, which PyYAML reads as before.
TEST(TokenCache, EntriesMergeKeysBuildAreKeptBySaves) {
  TempDir dir;
  const std::string file = dir / "credentials.yaml";
  // Must lie in the future, because a save drops expired entries and these have to survive one.
  const TimePoint expiry = future();
  const std::string secs = std::to_string(std::chrono::duration_cast<seconds>(expiry.time_since_epoch()).count());
  // The first entry takes both fields from the merge; the second has its own token and inherits
  // only the expiry.
  const std::string text = "base: &b {token: t-sa, expires_at: " + secs +
                           "}\ntokens:\n  service-account/ajt-1: {<<: *b}\n  other: {<<: *b, token: t-other}\n";
  writeFile(file, text);
  tokenCache cache(file, sdklog::Logger());
  auto got = cache.Get(bg, "service-account/ajt-1");
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(got->Token, "t-sa");
  EXPECT_EQ(got->ExpiresAt, expiry);
  // Setting an unrelated entry writes the file anew from what was read, so anything lost in
  // resolving the merges would be missing from here on.
  ASSERT_FALSE(cache.Set(bg, "new", {"t-new", future(2)}));
  const std::string written = readFile(file);
  for (const auto& [name, token] : {std::pair<std::string, std::string>{"service-account/ajt-1", "t-sa"},
                                    {"other", "t-other"}}) {
    auto kept = cache.Get(bg, name);
    ASSERT_TRUE(kept.ok()) << kept.error().Message();
    EXPECT_EQ(kept->Token, token) << name << "\n" << written;
    EXPECT_EQ(kept->ExpiresAt, expiry) << name << "\n" << written;
  }
  if (!yamldoc::testing::HavePyYAML()) {
    GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  }
  // Reads the text from before and after the save. PyYAML resolves merges itself, so the two agree
  // however the saved file spells the entries.
  const auto reads = yamldoc::testing::ReadWithPyYAML({text, written});
  ASSERT_TRUE(reads[0].ok && reads[1].ok) << reads[0].error << reads[1].error << "\n" << written;
  for (const char* name : {"service-account/ajt-1", "other"}) {
    EXPECT_EQ(reads[1].value["tokens"][name], reads[0].value["tokens"][name]) << name << "\n" << written;
  }
}

TEST(TokenCache, DamagedFilesArePurged) {
  struct Case {
    const char* name;
    std::string content;
  };
  // Each content must count as damage as a whole, even if part of it could be read. The last one
  // is a comment of kTokenCacheSizeLimit + 2 bytes, counting the # and the line break, so its size
  // alone condemns it.
  const Case cases[] = {
      {"tokens as a list", "tokens:\n  - a\n"},
      {"expiry not an integer", "tokens:\n  a:\n    token: x\n    expires_at: soon\n"},
      {"garbage", "\x01\x02{{{: ::\n\t]"},
      {"truncated", "tokens:\n    a:\n        token: \"abc"},
      {"top level list", "- 1\n- 2\n"},
      // Out of the clock's range the expiry would wrap around.
      {"expiry below the clock", "tokens:\n  a:\n    token: x\n    expires_at: -9223372037\n"},
      {"expiry above the clock", "tokens:\n  a:\n    token: x\n    expires_at: 9223372037\n"},
      {"expiry past int64", "tokens:\n  a:\n    token: x\n    expires_at: -99999999999999999999\n"},
      // A token no request header can carry fails every call that sends it.
      {"escape in the token", "tokens:\n  a:\n    token: \"x\\e]0;title\\a\"\n"},
      {"line break in the token", "tokens:\n  a:\n    token: \"x\\ny\"\n"},
      {"NUL in the token", "tokens:\n  a:\n    token: \"x\\0y\"\n"},
      {"non-ASCII in the token", "tokens:\n  a:\n    token: \"x\\u00e9\"\n"},
      // Which of two tokens counts would be a guess.
      {"a name given twice", "tokens:\n  a: {token: x}\n  a: {token: y}\n"},
      {"a token given twice", "tokens:\n  a:\n    token: x\n    token: y\n"},
      // A comment is valid YAML, but no cache grows this large.
      {"larger than the size limit", "#" + std::string(kTokenCacheSizeLimit, 'x') + "\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string file = dir / "credentials.yaml";
    writeFile(file, c.content);
    auto recording = std::make_shared<sdklog::RecordingHandler>();
    tokenCache cache(file, sdklog::Logger(recording));
    auto got = cache.Get(bg, "a");
    // Damage is not passed on as an error: the caller gets an empty token, just as for a missing
    // entry, and the log is the one trace of it.
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_TRUE(got->Empty()) << c.name;
    EXPECT_EQ(recording->Find("failed to unmarshal cache file, purging cache").size(), 1u) << c.name;
    // The cache has to be usable again straight after the purge, without anyone deleting the file
    // by hand.
    ASSERT_FALSE(cache.Set(bg, "b", {"fresh", future()})) << c.name;
    EXPECT_EQ(cache.Get(bg, "b")->Token, "fresh") << c.name;
  }
}

// The cache is a file the CLI finds by itself: anything but a regular file
// there fails every operation at once, and stays as it is.
TEST(TokenCache, SomethingElseThanAFileIsRefused) {
  TempDir dir;
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here. An
  // operation that opened it that way would hang the test rather than fail it.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
  struct Case {
    std::string name;
    std::function<tarvix::Error(tokenCache&)> op;
  };
  const std::vector<Case> cases = {
      {"get", [](tokenCache& c) { return c.Get(bg, "a").error(); }},
      {"set", [](tokenCache& c) { return c.Set(bg, "a", {"tok", future()}); }},
      {"remove", [](tokenCache& c) { return c.Remove(bg, "a"); }},
      {"remove if equal", [](tokenCache& c) { return c.RemoveIfEqual(bg, "a", {"tok", future()}); }},
  };
  for (const std::string file : {dir / "fifo", dir / "folder"}) {
    for (const Case& c : cases) {
      // A new object for each operation, so that no result depends on the one before.
      tokenCache cache(file, sdklog::Logger());
      tarvix::Error err = c.op(cache);
      ASSERT_TRUE(err) << file << ", " << c.name;
      EXPECT_EQ(err.Message(), "lock cache file: open " + file + ": not a regular file") << file << ", " << c.name;
    }
  }
  struct stat st {};
  ASSERT_EQ(::stat((dir / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left in place";
}

// The text "tokens: " fills 8 columns, so column 408 is the 400th bracket of a million. Parsing
// stops there instead of going one level deeper for each bracket, which could exhaust the stack.
TEST(TokenCache, ACacheOfDeepBracketsIsRefusedUnread) {
  auto entries = UnmarshalCacheContents("tokens: " + std::string(1'000'000, '['));
  ASSERT_FALSE(entries.ok());
  EXPECT_EQ(entries.error().Message(), "cache file: line 1, column 408: the document nests too deeply");
}

// A 64-bit clock in nanoseconds ends at 9223372036854775807, so 9223372036 seconds is the last
// whole second that fits and 9223372037 would overflow. These are the outermost values accepted;
// the purge cases above hold their neighbours.
TEST(TokenCache, ExpiriesAtTheEdgesOfTheClockKeepTheirMeaning) {
  auto entries = UnmarshalCacheContents(
      "tokens:\n  late:\n    token: x\n    expires_at: 9223372036\n"
      "  early:\n    token: y\n    expires_at: -9223372036\n");
  ASSERT_TRUE(entries.ok()) << entries.error().Message();
  EXPECT_FALSE(entries->at("late").IsExpired());
  EXPECT_TRUE(entries->at("early").IsExpired());
}

TEST(TokenCache, SavesDropExpiredEntriesAndTightenTheMode) {
  TempDir dir;
  const std::string file = dir / "credentials.yaml";
  // The entry old expired 1000 seconds after the epoch, keep has no expiry and so never expires,
  // and the mode 0644 lets others read the file.
  writeFile(file, "tokens:\n  old:\n    token: x\n    expires_at: 1000\n  keep:\n    token: y\n", 0644);
  tokenCache cache(file, sdklog::Logger());
  ASSERT_FALSE(cache.Set(bg, "new", {"z", future()}));
  // It is the save that drops the entry, not the read: a read still hands out an expired token, as
  // ExpiredCopyIsReadEveryTime shows.
  EXPECT_TRUE(cache.Get(bg, "old")->Empty());
  EXPECT_EQ(cache.Get(bg, "keep")->Token, "y");
  EXPECT_EQ(ModeOf(file), 0600);
  ASSERT_FALSE(cache.RemoveIfEqual(bg, "keep", {"other", {}}));
  EXPECT_EQ(cache.Get(bg, "keep")->Token, "y") << "a different token stays";
}

// A save whose file the next read would purge as too large is not made:
// the file keeps its entries.
TEST(TokenCache, ASaveTheReaderWouldRefuseIsNotMade) {
  TempDir dir;
  const std::string file = dir / "credentials.yaml";
  tokenCache cache(file, sdklog::Logger());
  ASSERT_FALSE(cache.Set(bg, "keep", {"y", future()}));
  const std::string before = readFile(file);
  // The token alone is as long as the limit, so the YAML around it pushes the file over.
  tarvix::Error err = cache.Set(bg, "huge", {std::string(kTokenCacheSizeLimit, 't'), future()});
  EXPECT_EQ(err.Message(), "save cache: write to \"" + file + "\": would exceed the size limit of 1 MiB");
  EXPECT_EQ(readFile(file), before);
  EXPECT_EQ(cache.Get(bg, "keep")->Token, "y");
}

// Writers at once lose none of each other's entries, also where the file
// has a second name and each save rewrites it in place under the lock its
// writer holds: every name then shows them all.
TEST(TokenCache, ConcurrentWritersLoseNothing) {
  for (const bool secondName : {false, true}) {
    SCOPED_TRACE(secondName ? "a file of two names" : "a file of one name");
    TempDir dir;
    const std::string file = dir / "credentials.yaml", second = dir / "second.yaml";
    if (secondName) {
      // The file has to exist before it can get a second name, and an empty table is a valid
      // start.
      writeFile(file, "tokens: {}\n");
      std::filesystem::create_hard_link(file, second);
    }
    constexpr int kWriters = 16;
    std::vector<std::thread> threads;
    for (int i = 0; i < kWriters; ++i) {
      // The index is captured by value because the loop changes it while the threads run; the rest
      // is by reference, which holds since the threads are joined in the same scope.
      threads.emplace_back([&, i] {
        // A cache object of its own: like another process, with its own handle.
        tokenCache cache(file, sdklog::Logger());
        for (int round = 0; round < 5; ++round) {
          // Sixteen writers save five times each, 80 read-and-write rounds on one file. A writer
          // that saved from an outdated read would wipe out the entries added since.
          ASSERT_FALSE(cache.Set(bg, "name-" + std::to_string(i), {"token-" + std::to_string(round), future()}));
        }
      });
    }
    for (auto& t : threads) t.join();
    auto entries = UnmarshalCacheContents(readFile(file));
    ASSERT_TRUE(entries.ok());
    // One entry for each writer, and below each with the token of its last round, 4. Fewer entries
    // or an older token means that a save was lost.
    ASSERT_EQ(entries->size(), static_cast<size_t>(kWriters));
    for (const auto& [name, token] : *entries) EXPECT_EQ(token.Token, "token-4") << name;
    if (secondName) {
      // A save that renamed a new file over the first name would leave the second on the old
      // content and the link count at 1.
      EXPECT_EQ(std::filesystem::hard_link_count(file), 2u);
      EXPECT_EQ(readFile(second), readFile(file));
      EXPECT_EQ(ModeOf(second), 0600);
    }
  }
}

TEST(ThrottledTokenCache, ServesItsCopyWithinTheInterval) {
  TempDir dir;
  const std::string file = dir / "credentials.yaml";
  // The expiries are taken once: a token is the same one only with the same
  // expiry to the second. The cache's own clock is the test's.
  const TimePoint soon = future(), later = future(2);
  tokenCache writer(file, sdklog::Logger());
  ASSERT_FALSE(writer.Set(bg, "a", {"first", soon}));
  throttledTokenCache throttled(file, std::chrono::minutes(5), "a", sdklog::Logger());
  TimePoint now = std::chrono::system_clock::now();
  // The clock reads the local variable by reference, so adding to now moves the cache's time
  // without any waiting.
  throttled.setClock([&now] { return now; });
  EXPECT_EQ(throttled.Get(bg)->Token, "first");
  ASSERT_FALSE(writer.Set(bg, "a", {"second", soon}));
  // Four minutes are less than the interval of five, so the writer's second token is not seen by
  // Get, whereas Refresh reads the file whatever the age of the copy.
  now += std::chrono::minutes(4);
  EXPECT_EQ(throttled.Get(bg)->Token, "first") << "within the interval the file is not read";
  EXPECT_EQ(throttled.Refresh(bg)->Token, "second");

  // Six minutes after the Refresh, which renewed the copy, the interval has passed.
  now += std::chrono::minutes(6);
  ASSERT_FALSE(writer.Set(bg, "a", {"third", later}));
  EXPECT_EQ(throttled.Get(bg)->Token, "third") << "after the interval the file is read";

  // Setting the token it already holds does not touch the file.
  ::unlink(file.c_str());
  // With the file deleted, a write would show by bringing it back.
  ASSERT_FALSE(throttled.Set(bg, {"third", later}));
  EXPECT_FALSE(fs::FileExists(file));
  // A different token goes through to the file, where a separate cache object can read it.
  ASSERT_FALSE(throttled.Set(bg, {"fourth", later}));
  EXPECT_EQ(writer.Get(bg, "a")->Token, "fourth");
}

// No clock is set, so both calls fall well within the five minutes. The second still has to read
// the file, because the copy in memory expired long ago.
TEST(ThrottledTokenCache, ExpiredCopyIsReadEveryTime) {
  TempDir dir;
  const std::string file = dir / "credentials.yaml";
  writeFile(file, "tokens:\n  a:\n    token: old\n    expires_at: 1000\n");
  throttledTokenCache throttled(file, std::chrono::minutes(5), "a", sdklog::Logger());
  EXPECT_EQ(throttled.Get(bg)->Token, "old");
  writeFile(file, "tokens:\n  a:\n    token: new\n");
  EXPECT_EQ(throttled.Get(bg)->Token, "new");
}

}  // namespace
}  // namespace tarvix::auth::token_cache_test
