/*
 * Checks Tokenize in two ways. A hand-written table pins the kind, name and source text of every
 * expected token, and a second list of inputs also goes through html5lib in a Python script, whose
 * kinds and names must equal the ones found here. Both tests join the source texts of the tokens
 * and expect the input back. The html5lib test skips itself when no suitable interpreter is found,
 * so a run without one rests on the table alone.
 */
#include "base/html/tokenizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "testing/process/process.h"

namespace tarvix::html {
namespace {

// Both tests depend on these labels: they begin each expected string in the table, and they are
// compared unchanged with the kinds the oracle script prints. A label changed here must change in
// both places.
const char* kindName(TokenKind k) {
  switch (k) {
    case TokenKind::kText:
      return "text";
    case TokenKind::kStartTag:
      return "start";
    case TokenKind::kEndTag:
      return "end";
    case TokenKind::kSelfClosingTag:
      return "self-closing";
    case TokenKind::kComment:
      return "comment";
    case TokenKind::kDoctype:
      return "doctype";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new kind lacks a case.
  return "?";
}

// "kind name[raw]" per token.
std::vector<std::string> described(std::string_view input) {
  std::vector<std::string> out;
  for (const Token& t : Tokenize(input)) {
    // Text has an empty name and reads "text [a]"; a tag reads "self-closing br[<br />]".
    out.push_back(std::string(kindName(t.kind)) + " " + t.name + "[" + std::string(t.raw) + "]");
  }
  return out;
}

// The tokens hold views, so the string given to Tokenize must still be alive when they are joined.
std::string joined(const std::vector<Token>& tokens) {
  std::string s;
  for (const Token& t : tokens) s += t.raw;
  return s;
}

using Want = std::vector<std::string>;

TEST(Tokenizer, KindsNamesAndSourceText) {
  struct Case {
    std::string input;
    Want want;
  };
  // Some near misses: in "<a b=c/>" the slash belongs to the unquoted value "c/", and in "<br/ >"
  // a space parts it from ">", so both are plain start tags. In
  // "<script><!--<script></script>--></script>x" the first end tag closes only the inner, escaped
  // script and stays text; the second one ends the element.
  const Case cases[] = {
      {"<p style=\"padding-left:4ch\">\nText\n</p>",
       {"start p[<p style=\"padding-left:4ch\">]", "text [\nText\n]", "end p[</p>]"}},
      {"a<br />b", {"text [a]", "self-closing br[<br />]", "text [b]"}},
      {"<A HREF=\">\" b='<'>x</A >", {"start a[<A HREF=\">\" b='<'>]", "text [x]", "end a[</A >]"}},
      // Raw text that reads as a tag.
      {"label-values <label> [query]", {"text [label-values ]", "start label[<label>]", "text [ [query]]"}},
      {"a < b <3 <", {"text [a < b <3 <]"}},
      {"<a b=c/>", {"start a[<a b=c/>]"}},
      {"<br/ >", {"start br[<br/ >]"}},
      // Comments, bogus comments and doctypes end where the standard says.
      {"<!-- a -- b --!>x", {"comment [<!-- a -- b --!>]", "text [x]"}},
      {"<!-->x<!--->y", {"comment [<!-->]", "text [x]", "comment [<!--->]", "text [y]"}},
      {"<!-- open", {"comment [<!-- open]"}},
      {"<?php x ?>y</ x>", {"comment [<?php x ?>]", "text [y]", "comment [</ x>]"}},
      {"<![CDATA[a>b]]>", {"comment [<![CDATA[a>]", "text [b]]>]"}},
      {"<!DOCTYPE HTML \"a>b\">", {"doctype html[<!DOCTYPE HTML \"a>]", "text [b\">]"}},
      // The text of raw-text elements runs to their own end tag.
      {"<title><b>x</b></title >", {"start title[<title>]", "text [<b>x</b>]", "end title[</title >]"}},
      {"<textarea>a</textareax></TEXTAREA>",
       {"start textarea[<textarea>]", "text [a</textareax>]", "end textarea[</TEXTAREA>]"}},
      {"<style></style>", {"start style[<style>]", "end style[</style>]"}},
      {"<plaintext></plaintext>", {"start plaintext[<plaintext>]", "text [</plaintext>]"}},
      {"<script><!--<script></script>--></script>x",
       {"start script[<script>]", "text [<!--<script></script>-->]", "end script[</script>]", "text [x]"}},
      {"<script><!--</script>-->", {"start script[<script>]", "text [<!--]", "end script[</script>]", "text [-->]"}},
      // What the standard drops stays as text.
      {"a</>b</", {"text [a</>b</]"}},
      {"x<a href=\"y>", {"text [x<a href=\"y>]"}},
      {"<title>x</title", {"start title[<title>]", "text [x</title]"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(described(c.input), c.want) << c.input;
    EXPECT_EQ(joined(Tokenize(c.input)), c.input);
  }
  // Empty input gives no token at all, not one empty text token.
  EXPECT_TRUE(Tokenize("").empty());
}

// Inputs whose tokens are compared with html5lib's (none of them ends inside
// a tag, where the standard drops characters that stay text here).
const char* const kOracleInputs[] = {
    "<div><h2>Name</h2><p style=\"padding-left:4ch\"><code>tarvix x</code></p></div>",
    "<p>\n```\nlabel-values <label> [query]\n  --id, --instance-id [required]\n```\n</p>",
    "a<br />b<br/>c<br>",
    "<a b=c/><a b=\"c\"/><a b='c'd><a =x><a b = c>",
    "<br/ ><a/b><a///>",
    "<A HREF=x>X</A B=\"c\">",
    "</br/></a b='>'>",
    "a < b <3 <> <1 & <=",
    "<!-- a -- b --!>x<!-- c --!->y<!-- d ---->",
    "<!-->x<!--->y<!---->z",
    "<!-- <!-- nested --> -->",
    "<!--a-<b-->",
    "<!-- open",
    "<?php x ?>y</ x></1>",
    "<!x><![CDATA[a>b]]><!-",
    "<!DOCTYPE html><!doctype><!DOCTYPEhtml><!DocType  HTML PUBLIC \"a>b\">",
    "<title><b>x</b></title >",
    "<title/>x</title>",
    "<textarea>a</textareax>&amp;</TEXTAREA>b",
    "<title>a</title/>b",
    "<style>a</style</style>",
    "<xmp><a></xmp><iframe><b></iframe><noembed><i></noembed><noframes><u></noframes>",
    "<plaintext></plaintext><b>",
    "<script>if (a < b) x = '</scrip>';</script>",
    "<script><!--<script></script>--></script>x",
    "<script><!--</script>-->",
    "<script><!-- a --></script>",
    "<script><!--<script>--></script>",
    "<script><!--<scriptx></script>",
    "<script><!--<script>-</script>--</script></script>",
    "<a\r\nb='c'\r\n>",
    "&lt;x&gt; <x y=\"&quot;\">",
    "<a b=\"c\"d><a/ b><a b/c><a<b></a<b><a\"b>",
    "<!--!><!-- a ---!>b<!-- c --!",
    "<script>a</script",
    "<script><!--<script>x",
    "<script></script ><script>--></scriptx></SCRIPT/>",
    "<textarea><!-- </textarea> -->",
    "\xc3\xa9<\xc3\xa9><a\xc3\xa9>",
};

// An interpreter that has html5lib: the one on PATH first (a user's own
// installation may be the one that has it), then the system's.
std::string pythonWithHtml5lib(std::map<std::string, std::string>& env) {
  // Variables that are unset stay out of the map. The caller passes the same map to the oracle
  // run, so the probe and that run look up python3 in the same way.
  for (const char* key : {"PATH", "HOME", "LANG", "PYENV_ROOT", "PYENV_VERSION"}) {
    if (const char* v = std::getenv(key)) env[key] = v;
  }
  for (std::string python : {"python3", "/usr/bin/python3"}) {
    testing::ProcessOptions opts;
    // Imports the tokenizer submodule itself, so an html5lib without it counts as not found. A
    // missing interpreter also gives a nonzero exit code, and the loop moves on to the next
    // candidate.
    opts.args = {python, "-c", "import html5lib._tokenizer"};
    opts.env = env;
    if (testing::RunProcess("/usr/bin/env", opts).exitCode == 0) return python;
  }
  return "";
}

TEST(Tokenizer, AgreesWithHtml5lib) {
  std::map<std::string, std::string> env;
  std::string python = pythonWithHtml5lib(env);
  if (python.empty()) GTEST_SKIP() << "python3 with html5lib is not installed (scripts/install-deps.sh installs it)";
  // dump() throws on strings that are not valid UTF-8, so every oracle input has to be valid
  // UTF-8.
  nlohmann::json inputs = nlohmann::json::array();
  for (const char* input : kOracleInputs) inputs.push_back(input);
  std::string dir = testing::MakeTempDir();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the script reads it.
  std::ofstream(dir + "/inputs.json") << inputs.dump();
  testing::ProcessOptions opts;
  opts.args = {python, std::string(TARVIX_SOURCE_DIR) + "/src/base/html/testdata/oracle_tokens.py",
               dir + "/inputs.json"};
  opts.env = env;
  auto r = testing::RunProcess("/usr/bin/env", opts);
  // Removed before the assertions, because a failed ASSERT returns from the test at once and would
  // leave the directory behind.
  testing::RemoveAll(dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  nlohmann::json want = nlohmann::json::parse(r.out);
  // The loop below indexes want by input, so a shorter answer must stop the test here.
  ASSERT_EQ(want.size(), inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    nlohmann::json got = nlohmann::json::array();
    std::vector<Token> tokens = Tokenize(kOracleInputs[i]);
    // Each token becomes a two-element array such as ["self-closing","br"], the shape the script's
    // output must have. Source text is not part of this comparison; the joined check below covers
    // it.
    for (const Token& t : tokens) got.push_back({kindName(t.kind), t.name});
    EXPECT_EQ(got, want[i]) << kOracleInputs[i];
    EXPECT_EQ(joined(tokens), kOracleInputs[i]);
  }
}

}  // namespace
}  // namespace tarvix::html
