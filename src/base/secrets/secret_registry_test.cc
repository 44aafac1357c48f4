#include "base/secrets/secret_registry.h"

#include <gtest/gtest.h>

#include "base/secrets/held/anchor.h"
#include "base/secrets/held/forms.h"
#include "base/secrets/readings/escapes.h"
#include "base/secrets/rules/ends.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/secrets/held/forms.h"

namespace tarvix::secrets {
namespace {

TEST(SecretRegistry, HidesEveryFormOfAHeldSecret) {
  SecretRegistry registry;
  registry.Add("tv1TOKEN.Sig");  // 74 76 31 54 4f 4b 45 4e 2e 53 69 67
  registry.Add("short");
  registry.Add("    \r\n\r\n    short ");
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"as text", "authorization: tv1TOKEN.Sig", "authorization: **HIDDEN**"},
      {"joined to its neighbours", "..)tv1TOKEN.Sig.\x1a", "..)**HIDDEN**.\x1a"},
      {"twice", "tv1TOKEN.Sig tv1TOKEN.Sig", "**HIDDEN** **HIDDEN**"},
      {"hex with blanks", "value=74 76 31 54 4f 4b 45 4e 2e 53 69 67 'x'", "value=**HIDDEN** 'x'"},
      {"hex with blanks in upper case", "74 76 31 54 4F 4B 45 4E 2E 53 69 67", "**HIDDEN**"},
      {"hex inside a longer dump", "0a 0c 74 76 31 54 4f 4b 45 4e 2e 53 69 67 1a", "0a 0c **HIDDEN** 1a"},
      {"hex without blanks", "0x747631544f4b454e2e536967;", "0x**HIDDEN**;"},
      {"hex without blanks in upper case", "747631544F4B454E2E536967", "**HIDDEN**"},
      {"a case other than its own is another value", "TV1TOKEN.SIG", "TV1TOKEN.SIG"},
      {"a part of it", "tv1TOKEN.Si 74 76 31 54 4f 4b 45 4e 2e 53 69", "tv1TOKEN.Si 74 76 31 54 4f 4b 45 4e 2e 53 69"},
      {"overlapping text and hex", "tv1TOKEN.Sig747631544f4b454e2e536967", "**HIDDEN**"},
      {"a value too short to be a credential", "short 73 68 6f 72 74", "short 73 68 6f 72 74"},
      {"a value of blanks and line breaks", "a          \r\n\r\n b", "a          \r\n\r\n b"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;
}

// The forms an echo gives a token: encoded alone or inside a longer encoded
// text, escaped for a URL or a form, wrapped over lines.
TEST(SecretRegistry, HidesTheEncodedFormsOfAHeldSecret) {
  SecretRegistry registry;
  registry.Add("SECRETSEVENxyz");
  registry.Add("tok+en/with?x=y&z ~SECRET");
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"base64 with padding", "b64 U0VDUkVUU0VWRU54eXo= end", "b64 **HIDDEN** end"},
      {"base64 without padding", "b64 U0VDUkVUU0VWRU54eXo end", "b64 **HIDDEN** end"},
      {"base64 with its padding escaped", "b64=U0VDUkVUU0VWRU54eXo%3D&", "b64=**HIDDEN**&"},
      // Only the characters that depend on the token's bytes alone go.
      {"base64 of a longer text, first in its group", "U0VDUkVUU0VWRU54eXp0YWlsIQ==", "**HIDDEN**p0YWlsIQ=="},
      {"base64 of a longer text, second in its group", "YVNFQ1JFVFNFVkVOeHl6dGFpbCE=", "YV**HIDDEN**dGFpbCE="},
      {"base64 of a longer text, third in its group", "YWJTRUNSRVRTRVZFTnh5enRhaWwh", "YWJ**HIDDEN**nRhaWwh"},
      {"standard base64", "dG9rK2VuL3dpdGg/eD15JnogflNFQ1JFVA==", "**HIDDEN**"},
      {"URL-safe base64", "dG9rK2VuL3dpdGg_eD15JnogflNFQ1JFVA", "**HIDDEN**"},
      {"standard base64, escaped", "q=dG9rK2VuL3dpdGg%2FeD15JnogflNFQ1JFVA%3D%3D", "q=**HIDDEN**"},
      {"base64 wrapped over lines", "U0VDUkVU\nU0VWRU54\r\neXo=", "**HIDDEN**"},
      {"every reserved byte escaped", "token=tok%2Ben%2Fwith%3Fx%3Dy%26z%20~SECRET rejected", "token=**HIDDEN** rejected"},
      {"escapes in lower case", "tok%2ben%2fwith%3fx%3dy%26z%20~SECRET", "**HIDDEN**"},
      {"some reserved bytes left as they are", "tok%2Ben/with%3Fx%3Dy%26z%20~SECRET", "**HIDDEN**"},
      {"a blank as forms encode it", "tok%2Ben%2Fwith%3Fx%3Dy%26z+~SECRET", "**HIDDEN**"},
      {"every byte escaped", "%53%45%43%52%45%54%53%45%56%45%4E%78%79%7A", "**HIDDEN**"},
      {"the token broken over lines", "tok+en/wi\r\nth?x=y&z ~SEC\nRET", "**HIDDEN**"},
      {"the token broken over indented lines", "message: tok+en/wi\n    th?x=y&z ~SE\n\t CRET.", "message: **HIDDEN**."},
      {"a blank that indents no line stays a blank", "tok+en/wi th?x=y&z ~SECRET", "tok+en/wi th?x=y&z ~SECRET"},
      {"hex broken over lines", "5345435245545345\n56454e78797a", "**HIDDEN**"},
      {"another value's base64", "U0VDUkVUU0VWRU5YWVo=", "U0VDUkVUU0VWRU5YWVo="},
      {"the base64 of a part of it", "U0VDUkVUU0VWRU54", "U0VDUkVUU0VWRU54"},
      // Its beginning escaped, where the text cuts it, is a value cut short;
      // where the text goes on after it, it stays.
      {"its beginning escaped, at the end of the text", "tok%2Ben%2Fwith%3Fx", "**HIDDEN**"},
      {"its beginning escaped, and more", "tok%2Ben%2Fwith%3Fx and more", "tok%2Ben%2Fwith%3Fx and more"},
      {"percent signs that escape nothing", "100% of SECRETSEVENxy%", "100% of SECRETSEVENxy%"},
      {"an escape inside the value left as it is", "SECRETSEVEN%78yz", "**HIDDEN**"},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;

  // A value that holds an escape itself is found as it stands, escaped
  // again, and as its escape reads.
  registry.Add("x%20ySECRETTHREE");
  for (const std::string text : {"x%20ySECRETTHREE", "x%2520ySECRETTHREE", "x ySECRETTHREE"}) {
    EXPECT_EQ(registry.Hide("<" + text + ">"), "<**HIDDEN**>") << text;
  }
  // An escape the text begins before the value, or completes after it, takes
  // its first or last characters: the rest is hidden.
  registry.Add("4fSECRETFOUR%4");
  const Case edges[] = {
      {"a percent sign before it", "100%4fSECRETFOUR%4.", "100%4f**HIDDEN**."},
      {"a percent sign and a digit before it", "%24fSECRETFOUR%4.", "%24**HIDDEN**."},
      {"a hex digit after it", "4fSECRETFOUR%4a", "**HIDDEN**%4a"},
      {"alone", "4fSECRETFOUR%4.", "**HIDDEN**."},
  };
  for (const Case& c : edges) EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;
  // The same where a line break and its indentation stand inside those
  // escapes, in the value or in the text around it.
  registry.Add("4\n bSECRETFIVEx%4\r");
  registry.Add("\n  4eSECRETSIXyz%");
  for (const std::string text : {"%4\n bSECRETFIVEx%4\r\n\n2.", "%\n  4eSECRETSIXyz%\n 41", "4\n bSECRETFIVEx%4\r\nA"}) {
    EXPECT_EQ(registry.Hide(text).find("SECRET"), std::string::npos) << text << ": " << registry.Hide(text);
  }
}

// An escape the text leaves unfinished just before a value's base64 ("%2",
// "%a", "\u00a", "\xa") takes in its first characters ("%2c" reads as a
// comma): the base64 is found as the text holds it, after the escape's
// first characters, padded or not, wrapped or not.
TEST(SecretRegistry, FindsBase64AfterAnUnfinishedEscapeOfTheText) {
  SecretRegistry registry;
  registry.Add("pa\"ss word SECRETQ73");  // cGEic3Mgd29yZCBTRUNSRVRRNzM=
  const std::string encoded = "cGEic3Mgd29yZCBTRUNSRVRRNzM";
  std::string lines;
  for (int k = 0; k < 8 * 500; ++k) lines += k > 0 && k % 500 == 0 ? "\\nQUJD" : "QUJD";
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"after a percent sign and a digit", "100%2" + encoded + "= done", "100%2**HIDDEN** done"},
      {"after a percent sign and a letter", "100%a" + encoded + " done", "100%a**HIDDEN** done"},
      {"after a u escape's first digits", "x=\\u00a" + encoded + "=", "x=\\u00a**HIDDEN**"},
      {"after an x escape's first digit", "x=\\xa" + encoded + ";", "x=\\xa**HIDDEN**;"},
      {"after a percent sign, wrapped", "100%2" + encoded.substr(0, 12) + "\n  " + encoded.substr(12) + "=",
       "100%2**HIDDEN**"},
      {"after a percent escape", "100%2c" + encoded + " done", "100%2c**HIDDEN** done"},
      // A run that goes on for long after the value, across line breaks a
      // JSON text escapes, as a record writes a document's lines.
      {"after a percent sign, in a long run of escaped lines", "100%2" + encoded + "\\n" + lines + " done",
       "100%2**HIDDEN**\\n" + lines + " done"},
      {"another value's base64", "100%2cGEic3Mgd29yZCBTRUNSRVRRNzQ", "100%2cGEic3Mgd29yZCBTRUNSRVRRNzQ"},
      {"what an escape leaves of it", "100%2cGEic3Mgd29yZCBTRUNSRVRR", "100%2cGEic3Mgd29yZCBTRUNSRVRR"},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;
}

// The search decodes a run of base64 characters or hex digits only once it
// is long enough to hold a form, and reads it again from its start then:
// a run that goes on across line breaks, blanks or an escape is the one
// run it was, and is found whole however short its parts are.
TEST(SecretRegistry, FindsAnEncodedSecretWhateverItsRunIsMadeOf) {
  SecretRegistry registry;
  registry.Add("SECRETSEVENxyz");  // U0VDUkVUU0VWRU54eXo, 53 45 43 52 45 54 53 45 56 45 4e 78 79 7a
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"base64 in as few characters as it takes", "U0VDUkVUU0VWRU54eXo", "**HIDDEN**"},
      {"base64 after short words of base64 characters", "a bc def 0123 U0VDUkVUU0VWRU54eXo", "a bc def 0123 **HIDDEN**"},
      {"base64 with an escaped character inside it", "b64 U0VDUkVUU0VW%52U54eXo end", "b64 **HIDDEN** end"},
      {"base64 too short alone before an escape", "U0VDUkVUU0VWRU54eX%6F.", "**HIDDEN**."},
      {"base64 with an escape first", "%55" "0VDUkVUU0VWRU54eXo", "**HIDDEN**"},
      {"base64 wrapped in lines shorter than it", "U0VD\nUkVU\r\nU0VW\nRU54\neXo=", "**HIDDEN**"},
      {"base64 wrapped in short indented lines", "  U0VD\n    UkVUU0\n    VWRU54\n    eXo=", "  **HIDDEN**"},
      {"base64 one character short", "U0VDUkVUU0VWRU54eX", "U0VDUkVUU0VWRU54eX"},
      {"hex in short words", "de ad 53 45 43 52 45 54 53 45 56 45 4e 78 79 7a be ef", "de ad **HIDDEN** be ef"},
      {"hex after words of hex digits", "add a bad face 5345435245545345 56454e78797a", "add a bad face **HIDDEN**"},
      {"hex going on into a word", "face 53 45 43 52 45 54 53 45 56 45 4e 78 79 7ag", "face **HIDDEN**g"},
      {"hex going on into a word from a blank", "5345435245545345 56454e78797azz", "**HIDDEN**zz"},
      {"base64 that ends the text", "b64: U0VDUkVUU0VWRU54eXo", "b64: **HIDDEN**"},
      {"hex in short words that end the text", "de ad 53 45 43 52 45 54 53 45 56 45 4e 78 79 7a",
       "de ad **HIDDEN**"},
      {"hex that ends the text after a blank", "add 5345435245545345 56454e78797a", "add **HIDDEN**"},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;

  // A value none of whose encoded characters begin one of its forms: its
  // base64 is one run the search only counts until it is long enough.
  SecretRegistry other;
  other.Add("zzzzzzzzzzzzzzzz");  // enp6enp6enp6enp6enp6eg, 7a 7a ...
  const Case ends[] = {
      {"base64 alone", "enp6enp6enp6enp6enp6eg", "**HIDDEN**"},
      {"base64 that ends the text", "data=enp6enp6enp6enp6enp6eg", "data=**HIDDEN**"},
      {"base64 inside a longer run that ends the text", "QUFBenp6enp6enp6enp6enp6enp6", "QUFB**HIDDEN**"},
      {"base64 wrapped at the end of the text", "data=enp6enp6\n  enp6enp6enp6eg", "data=**HIDDEN**"},
      {"hex in short words that end the text", "ab 7a 7a 7a 7a 7a 7a 7a 7a 7a 7a 7a 7a 7a 7a 7a 7a",
       "ab **HIDDEN**"},
  };
  for (const Case& c : ends) EXPECT_EQ(other.Hide(c.text), c.want) << c.name;

  // A value whose hex holds a digit that begins one of its forms, where the
  // digit after it does not go on with that form: the run of digits goes on
  // across it.
  SecretRegistry third;
  third.Add("dmMmMmMmMmMmMmMm");
  const Case digits[] = {
      {"hex in short words", "ab 64 6d 4d 6d 4d 6d 4d 6d 4d 6d 4d 6d 4d 6d 4d 6d end", "ab **HIDDEN** end"},
      {"hex in one word", "x=646d4d6d4d6d4d6d4d6d4d6d4d6d4d6d;", "x=**HIDDEN**;"},
  };
  for (const Case& c : digits) EXPECT_EQ(third.Hide(c.text), c.want) << c.name;
}

// An echo that wraps a long escaped token breaks the line wherever the
// width ends, inside an escape too: at every place of the encoded value,
// with each kind of break and indentation, the whole of it is hidden and
// the text around it stays.
TEST(SecretRegistry, HidesAnEscapedSecretBrokenOverLinesAtEveryPlace) {
  SecretRegistry registry;
  registry.Add("OMp1SECRETx");
  const std::string encodings[] = {
      "%4F%4D%70%31%53%45%43%52%45%54%78",  // every byte escaped
      "%4f%4d%70%31%53%45%43%52%45%54%78",  // in lower case
      "O%4Dp1S%45CR%45Tx",                  // some bytes escaped
  };
  for (const std::string& encoded : encodings) {
    for (const std::string wrap : {"\n", "\r\n", "\n    ", "\r\n\t ", "\n\n  "}) {
      for (size_t at = 1; at < encoded.size(); ++at) {
        const std::string text = "value=" + encoded.substr(0, at) + wrap + encoded.substr(at) + " end";
        EXPECT_EQ(registry.Hide(text), "value=**HIDDEN** end") << text;
      }
    }
  }
  // A blank alone ends an escape: it indents no line. So does a break
  // before something other than a hex digit.
  struct Case {
    const char* name;
    std::string text;
  };
  const Case kept[] = {
      {"a blank after the percent sign", "%4F%4D%70%31% 53%45%43%52%45%54%78"},
      {"a blank between the digits", "%4F%4D%70%31%5 3%45%43%52%45%54%78"},
      {"a tab between the digits", "%4F%4D%70%31%5\t3%45%43%52%45%54%78"},
      {"another byte after the break", "%4F%4D%70%31%5\n  x3%45%43%52%45%54%78"},
  };
  for (const Case& c : kept) EXPECT_EQ(registry.Hide(c.text), c.text) << c.name;
}

// A word wrapper breaks a line at a blank: Python's textwrap, YAML's folded
// plain and single-quoted scalars (as PyYAML writes them), a JSON text of
// such lines. A line break with the indentation after it reads as a run of
// a value's blanks, and as nothing where the wrapper broke a word.
TEST(SecretRegistry, FindsAValueWrappedAtItsBlanks) {
  SecretRegistry registry;
  registry.AddAll(std::vector<std::string>{"correct horse battery staple SECRETQ71", "two  blanks SECRETQ72",
                                           "ab9\r be re0tSECRETQ75", "zq1 wv2\r%20SECRETQ76",
                                           "zq3%0 0SECRETQ77", "cor rect\r%20SECRETQ73",
                                           "7\r %20wx yzSECRETR02"});
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"at a blank", "refused: correct horse\nbattery staple SECRETQ71.", "refused: **HIDDEN**."},
      {"at a blank, indented", "refused: correct horse\n    battery staple SECRETQ71.", "refused: **HIDDEN**."},
      {"at a blank, after a carriage return", "correct horse\r\n\tbattery staple SECRETQ71", "**HIDDEN**"},
      {"by textwrap", "error: the passphrase correct\nhorse battery staple SECRETQ71\nis refused",
       "error: the passphrase **HIDDEN**\nis refused"},
      {"by textwrap, indented", "error: the passphrase correct\n    horse battery staple\n    SECRETQ71 is refused",
       "error: the passphrase **HIDDEN** is refused"},
      {"a JSON line break for the blank", R"({"m": "error: the passphrase correct\nhorse battery staple SECRETQ71"})",
       R"({"m": "error: the passphrase **HIDDEN**"})"},
      {"a folded plain scalar", "message: refused\n  correct horse\n  battery staple\n  SECRETQ71\n  here\n",
       "message: refused\n  **HIDDEN**\n  here\n"},
      {"a single-quoted scalar", "'message': 'refused correct\n  horse battery staple\n  SECRETQ71 here'\n",
       "'message': 'refused **HIDDEN** here'\n"},
      {"at a blank, then inside a word", "correct horse\n  batt\n  ery staple SECRETQ71", "**HIDDEN**"},
      {"inside a word, then at a blank", "cor\nrect horse\n  battery staple SECRETQ71", "**HIDDEN**"},
      {"at a blank kept before the break", "correct horse \n  battery staple SECRETQ71", "**HIDDEN**"},
      {"at a blank the indentation took", "correct horse\n   battery staple SECRETQ71", "**HIDDEN**"},
      {"two line breaks for a blank", "correct horse\n\n  battery staple SECRETQ71", "**HIDDEN**"},
      {"one line break for two blanks", "two\n  blanks SECRETQ72", "**HIDDEN**"},
      {"a blank where the value has none", "correct horse battery sta ple SECRETQ71",
       "correct horse battery sta ple SECRETQ71"},
      {"another value", "correct horse\n  battery staple SECRETQ70", "correct horse\n  battery staple SECRETQ70"},
      // The value's own line break and indentation read as nothing, and the
      // blank of what is left of it after them begins no reading of a
      // blank: the wrapped blank after it is the value's.
      {"after the value's own line break", "ab9\r be\n  re0tSECRETQ75", "**HIDDEN**"},
      // The value's own line break after a wrapped blank reads as nothing
      // still, where a blank would go on with it too.
      {"before the value's own line break", "x zq1\n  wv2\r%20SECRETQ76 y", "x **HIDDEN** y"},
      // The same where another value's form goes on with the break read as
      // nothing ("correct" of the first) and with it read as a blank.
      {"before its own line break, another value going on", "x cor\n  rect\r%20SECRETQ73 y", "x **HIDDEN** y"},
      // The same where what is left of the value after an escape that takes
      // in its first byte ("7" after "\u000") goes on with the break read
      // as a blank too: the whole value is.
      {"before and after its own line break, from its first byte", "x 7\r %20wx\n  yzSECRETR02 y", "x **HIDDEN** y"},
      // The next line's bytes complete an escape the line's end began: the
      // text reads that escape, no line break.
      {"inside a percent escape", "x zq3%0\n  0SECRETQ77 y", "x **HIDDEN** y"},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;
  // A long value of words, wrapped at a blank every line, after a long text:
  // the run found begins where the value does, however far back that is.
  std::string words;
  for (int i = 0; words.size() < 3000; ++i) words += (i > 0 ? " word" : "SECRETQ74 word") + std::to_string(i);
  registry.Add(words);
  std::string wrapped;
  for (size_t at = 0, line = 0; at < words.size(); ++at, ++line) {
    const bool breaks = words[at] == ' ' && line > 60;
    wrapped += breaks ? "\n    " : std::string(1, words[at]);
    if (breaks) line = 0;
  }
  const std::string before(10000, '.');
  EXPECT_EQ(registry.Hide(before + wrapped + "\n"), before + "**HIDDEN**\n");
}

// An echo writes a value's blanks otherwise than it has them: YAML's
// double-quoted style folds a long line at a blank, the line ending in an
// escaped line break and the next beginning with the blank escaped
// (PyYAML's style), an HTML page shows a run of blanks as one and a
// no-break space as a blank, a writer puts a tab for one. The value is
// found in each: a run of white space of its for a run of the text's, but
// none where it has none.
TEST(SecretRegistry, FindsAValueWhoseBlanksAnEchoWroteOtherwise) {
  SecretRegistry registry;
  registry.AddAll(std::vector<std::string>{"correct horse battery staple SECRETQ71", "two  blanks SECRETQ72",
                                           "SECRETQ73 token value here", "ash tea pen red rope SECRETQ74",
                                           R"(key%4\r beta SECRETQ76x)"});
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"YAML's fold at width 15", "\"m\": \"correct horse\\\n  \\ battery staple\\\n  \\ SECRETQ71\"\n",
       "\"m\": \"**HIDDEN**\"\n"},
      {"YAML's fold at every blank, indented deeper",
       "m: \"correct\\\n      \\ horse\\\n      \\ battery\\\n      \\ staple\\\n      \\ SECRETQ71\"",
       "m: \"**HIDDEN**\""},
      {"YAML's fold with a carriage return", "\"correct horse\\\r\n  \\ battery staple SECRETQ71\"", "\"**HIDDEN**\""},
      {"YAML's fold of two blanks", "\"two\\\n  \\ \\\n  \\ blanks SECRETQ72\"", "\"**HIDDEN**\""},
      // YAML reads a backslash that ends a line as nothing, and the blank
      // before it, as its own examples write it, stands.
      {"YAML's fold after the blank", "\"correct horse \\\n  battery staple \\\n  SECRETQ71\"", "\"**HIDDEN**\""},
      {"YAML's fold, then an escaped tab", "\"correct horse\\\n  \\tbattery staple SECRETQ71\"", "\"**HIDDEN**\""},
      {"YAML's fold after an escaped tab", "\"correct horse\\t\\\n  battery staple SECRETQ71\"", "\"**HIDDEN**\""},
      // A fold after the blank before letters that make an escape with the
      // backslash ("\\t" of "token", "\\r" of "red"), at the first gap of a
      // value that begins with its marker and after each short word.
      {"YAML's fold after the blank, at the first gap", "\"SECRETQ73 \\\n  token value here\"", "\"**HIDDEN**\""},
      {"YAML's fold after the blank, after each short word",
       "\"ash \\\n  tea \\\n  pen \\\n  red \\\n  rope \\\n  SECRETQ74\"", "\"**HIDDEN**\""},
      // A JSON text inside another: the inner one's escapes of white space
      // stand in the stream.
      {"wrapped inside JSON inside JSON",
       R"({"i": "{\"v\": \"correct horse\\n  battery staple\\n  SECRETQ71\"}"})", R"({"i": "{\"v\": \"**HIDDEN**\"}"})"},
      {"no-break spaces inside JSON inside JSON",
       R"({"i": "{\"v\": \"correct\\u00a0horse\\u00A0battery\\tstaple SECRETQ71\"}"})",
       R"({"i": "{\"v\": \"**HIDDEN**\"}"})"},
      // Three levels deep, each backslash of the inner level's escape written
      // twice (Python's json.dumps three times).
      {"tabs inside JSON inside JSON inside JSON",
       R"("\"\\\"correct\\\\thorse\\\\tbattery\\\\tstaple\\\\tSECRETQ71\\\"\"")", R"("\"\\\"**HIDDEN**\\\"\"")"},
      {"wrapped inside JSON inside JSON inside JSON",
       R"("\"\\\"correct\\\\n  horse\\\\n  battery\\\\n  staple\\\\n  SECRETQ71\\\"\"")",
       R"("\"\\\"**HIDDEN**\\\"\"")"},
      {"no-break spaces inside JSON inside JSON inside JSON",
       R"("\"\\\"correct\\\\u00a0horse\\\\u00a0battery\\\\u00a0staple\\\\u00a0SECRETQ71\\\"\"")",
       R"("\"\\\"**HIDDEN**\\\"\"")"},
      // An echo's no-break space for the blank that the value's own escape
      // takes in ("%4", an escaped line break and the blank before "b" read
      // as "K") ends that escape.
      {"&nbsp; for a blank inside the value's own escape", R"(v key%4\r&nbsp;beta SECRETQ76x w)", "v **HIDDEN** w"},
      {"a blank doubled", "refused: correct  horse battery staple SECRETQ71.", "refused: **HIDDEN**."},
      {"every blank doubled", "correct  horse  battery  staple  SECRETQ71", "**HIDDEN**"},
      {"a blank tripled", "correct horse   battery staple SECRETQ71", "**HIDDEN**"},
      {"&nbsp; for its blanks", "<p>correct&nbsp;horse&nbsp;battery&nbsp;staple&nbsp;SECRETQ71</p>",
       "<p>**HIDDEN**</p>"},
      {"numeric references of a no-break space", "correct&#160;horse&#xa0;battery staple SECRETQ71", "**HIDDEN**"},
      {"no-break spaces as they stand", "correct\xc2\xa0horse battery\xc2\xa0staple SECRETQ71", "**HIDDEN**"},
      {"a no-break space in JSON", R"({"m":"correct\u00a0horse battery staple SECRETQ71"})", R"({"m":"**HIDDEN**"})"},
      {"a tab for a blank", "correct\thorse battery staple SECRETQ71", "**HIDDEN**"},
      {"a blank doubled, another wrapped", "correct  horse\n  battery staple SECRETQ71", "**HIDDEN**"},
      {"a no-break space, a word wrapped", "correct&nbsp;horse batt\n  ery staple SECRETQ71", "**HIDDEN**"},
      {"two blanks, and more", "two   blanks SECRETQ72", "**HIDDEN**"},
      {"two blanks, one of them wrapped", "two \n  blanks SECRETQ72", "**HIDDEN**"},
      {"one blank for two", "two blanks SECRETQ72", "**HIDDEN**"},
      {"one line break for two", "two\n  blanks SECRETQ72", "**HIDDEN**"},
      {"a no-break space for two", "two&nbsp;blanks SECRETQ72", "**HIDDEN**"},
      {"a no-break space where the value has none", "correct horse battery sta&nbsp;ple SECRETQ71",
       "correct horse battery sta&nbsp;ple SECRETQ71"},
      {"blanks doubled where the value has none", "correct horse  bat  tery staple SECRETQ71",
       "correct horse  bat  tery staple SECRETQ71"},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;
}

// A value's own white space is read as loosely as an echo's: a run of it,
// blanks, tabs, a no-break space or a line break with the indentation after
// it, stands for a run of the text's, and what it has at its ends may be
// absent. So a value with line breaks is found written on one line, one
// with doubled blanks where HTML or a join of its words wrote one, and one
// trimmed; where it has no white space the text has none.
TEST(SecretRegistry, FindsAValueWhoseOwnWhiteSpaceAnEchoWroteOtherwise) {
  const std::string key =
      "-----BEGIN KEY-----\nMIIBOgIBAAJBAKj34GkxFhD90vcNLYLI\nnFEX6Ppy1tPf9Cnzj4p4WGeKLs1Pt8Qu\n-----END KEY-----";
  SecretRegistry registry;
  registry.AddAll(std::vector<std::string>{"line1\nline2 SECRETQ81x", key, "correct  horse  battery SECRETQ77",
                                           "no\xc2\xa0" "break SECRETQ79x", "  padded SECRETQ80x  ",
                                           "key\r\n  with lines SECRETQ82x", "x\tSECRETQ83yz",
                                           "key\n%2f%\\r ee SECRETR11x",
                                           "key\\&\\\r\\ beta SECRETR12x"});
  std::string flat = key;
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"a line break as a blank", "v line1 line2 SECRETQ81x w", "v **HIDDEN** w"},
      {"a line break as nothing", "v line1line2 SECRETQ81x w", "v **HIDDEN** w"},
      {"a line break as it stands", "v line1\nline2 SECRETQ81x w", "v **HIDDEN** w"},
      {"a line break as blanks, a blank doubled", "v line1   line2  SECRETQ81x w", "v **HIDDEN** w"},
      {"a line break and its indentation as a blank", "v key with lines SECRETQ82x w", "v **HIDDEN** w"},
      {"a key of four lines on one", "key: " + flat + ".", "key: **HIDDEN**."},
      {"a key on one line in JSON", R"({"key":")" + flat + R"("})", R"({"key":"**HIDDEN**"})"},
      {"doubled blanks as one", "v correct horse battery SECRETQ77 w", "v **HIDDEN** w"},
      {"doubled blanks as one, one wrapped", "v correct horse\n  battery SECRETQ77 w", "v **HIDDEN** w"},
      {"doubled blanks as no-break spaces", "v correct&nbsp;horse&nbsp;battery SECRETQ77 w", "v **HIDDEN** w"},
      {"a no-break space as a blank", "v no break SECRETQ79x w", "v **HIDDEN** w"},
      {"a no-break space as a line break", "v no\n  break SECRETQ79x w", "v **HIDDEN** w"},
      {"a blank for a tab after its first byte", "v x SECRETQ83yz w", "v **HIDDEN** w"},
      // The value's own "%", escaped line break and blank read as "%ee"; an
      // echo's no-break space for the blank ends that escape, beside the
      // value's line break, as it stands or as a blank.
      {"&nbsp; for a blank inside the value's escape, its line break as it stands",
       "v key\n%2f%\\r&nbsp;ee SECRETR11x w", "v **HIDDEN** w"},
      {"&nbsp; for a blank inside the value's escape, its line break as a blank",
       "v key %2f%\\r&nbsp;ee&nbsp;SECRETR11x w", "v **HIDDEN** w"},
      // The value's own backslash ending a line before an escaped blank is
      // YAML's fold to the loose reading, which reads its blanks doubled
      // after it.
      {"blanks doubled after the value's own fold", "v key\\&\\\r\\  beta  SECRETR12x w", "v **HIDDEN** w"},
      {"a blank doubled after the value's own fold, another value", "v key\\&\\\r\\  beta SECRETR12y w",
       "v key\\&\\\r\\  beta SECRETR12y w"},
      {"the blanks at its ends trimmed", "value padded SECRETQ80x was refused", "value **HIDDEN** was refused"},
      {"the blanks at its ends as they stand", "value   padded SECRETQ80x   was", "value **HIDDEN** was"},
      {"a blank where the value has none", "v no brea k SECRETQ79x w", "v no brea k SECRETQ79x w"},
      {"none where the value has a blank", "v correcthorse battery SECRETQ77 w", "v correcthorse battery SECRETQ77 w"},
      {"another value", "v line1 line2 SECRETQ81y w", "v line1 line2 SECRETQ81y w"},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;
}

// Beside values whose forms go on with the same bytes where a line break is
// read as a blank and where it is read as nothing (a value without the
// first blank of another, a value that repeats a piece), a value wrapped at
// its blanks is found as it is held alone, however many readings of the
// line breaks their forms take.
TEST(SecretRegistry, FindsAValueWrappedAtItsBlanksBesideValuesOfItsBytes) {
  const std::string value = std::string("n22 22 22 22 / 22 22 \0", 22) + "2\xce\xff";
  const std::string wrapped = "n22\n  22\n  22\n  22 / 22\n  22" + value.substr(20);
  const std::string withoutFirstBlank = "n2222 22 22 / 22 22" + value.substr(20) + "~";
  for (const std::vector<std::string>& beside :
       {std::vector<std::string>{}, {withoutFirstBlank},
        {withoutFirstBlank, "n22 2222 22 / 2222", "22 22 22 22 22 22 22 22"}}) {
    SecretRegistry registry;
    registry.Add(value);
    registry.AddAll(beside);
    EXPECT_EQ(registry.Hide("x " + wrapped + " y"), "x **HIDDEN** y") << beside.size() << " beside";
  }
}

// A server that quotes a held value in a JSON text or a quoted string
// writes it escaped.
TEST(SecretRegistry, HidesASecretInItsEscapes) {
  SecretRegistry registry;
  registry.AddAll(std::vector<std::string>{"pass/wordSECRETQ78", "pass\"wordSECRETQ79", "p\xc3\xa4sswordSECRETQ80",
                                           "key\xf0\x9f\x98\x80SECRETQ81", "tab\tand\nlineSECRETQ82",
                                           "C:\\newSECRETQ83", "pa\"ss\\wo\trdSECRETQ82x", "w\xc3\xb6rdSECRETQ84",
                                           "nb\xc2\xa0spSECRETQ85", "it's<SECRETQ86>&co", R"(it\&#39;s\tSECRETQ87)",
                                           "it''s'\r'\\tSECRETQ88", "it\\&#39;s&#\r39;%41SECRETQ89",
                                           "pass%41word%\r\t42SECRETQ90", "&#228;''x\xc3\xa4SECRETQ91",
                                           "\\&#39;000''SECRETQ92", "price\xe2\x82\xac" "9SECRETQ93",
                                           "\\tSECRETQ96", "%20%09SECRETQ97", "\xc2\xa9\xc2\xae\"SECRETQ98",
                                           "n\xc2\xa0" "b\xc2\x85" "c\xe2\x80\xa8" "d\xe2\x80\xa9SECRETQ99"});
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"a slash escaped", R"({"d":"pass\/wordSECRETQ78"})", R"({"d":"**HIDDEN**"})"},
      {"a quote escaped", R"(error: "pass\"wordSECRETQ79")", R"(error: "**HIDDEN**")"},
      {"a character as a u escape", R"(p\u00e4sswordSECRETQ80)", "**HIDDEN**"},
      {"a character as a u escape in capitals", R"(p\u00E4sswordSECRETQ80)", "**HIDDEN**"},
      {"a character as octal", R"("p\303\244sswordSECRETQ80")", R"("**HIDDEN**")"},
      {"a character as x escapes", R"(p\xc3\xa4sswordSECRETQ80)", "**HIDDEN**"},
      {"a character as a U escape", R"(p\U000000e4sswordSECRETQ80)", "**HIDDEN**"},
      {"a surrogate pair", R"(key\ud83d\ude00SECRETQ81!)", "**HIDDEN**!"},
      {"a character beyond the first plane as a U escape", R"(key\U0001F600SECRETQ81)", "**HIDDEN**"},
      {"a tab and a line break escaped", R"(tab\tand\nlineSECRETQ82)", "**HIDDEN**"},
      {"as Go quotes it", R"(value "tab\tand\nlineSECRETQ82" refused)", R"(value "**HIDDEN**" refused)"},
      {"a backslash that escapes nothing", R"(C:\newSECRETQ83)", "**HIDDEN**"},
      {"a backslash escaped", R"(C:\\newSECRETQ83)", "**HIDDEN**"},
      {"every byte as an x escape", R"(\x70\x61\x73\x73\x2f\x77\x6f\x72\x64\x53\x45\x43\x52\x45\x54\x51\x37\x38)", "**HIDDEN**"},
      {"an escape broken over lines", "p\\u00\n    e4sswordSECRETQ80", "**HIDDEN**"},
      // A gateway that wraps an upstream error body, a JSON log line in a
      // message: JSON inside JSON, two and three levels deep.
      {"JSON inside JSON", R"({"error": "{\"d\": \"pa\\\"ss\\\\wo\\trdSECRETQ82x\"}"})",
       R"({"error": "{\"d\": \"**HIDDEN**\"}"})"},
      {"JSON inside JSON inside JSON", R"("{\"m\": \"{\\\"d\\\": \\\"pa\\\\\\\"ss\\\\\\\\wo\\\\trdSECRETQ82x\\\"}\"}")",
       R"("{\"m\": \"{\\\"d\\\": \\\"**HIDDEN**\\\"}\"}")"},
      {"Python's x escape of a code point", R"('w\xf6rdSECRETQ84')", R"('**HIDDEN**')"},
      {"Python's x escape of a no-break space", R"('nb\xa0spSECRETQ85')", R"('**HIDDEN**')"},
      {"an x escape as a byte still", R"(w\xc3\xb6rdSECRETQ84)", "**HIDDEN**"},
      {"a quote doubled", "value 'it''s<SECRETQ86>&co' refused", "value '**HIDDEN**' refused"},
      {"HTML's references", "<p>it&#39;s&lt;SECRETQ86&gt;&amp;co</p>", "<p>**HIDDEN**</p>"},
      {"HTML's numeric references", "it&#x27;s&#60;SECRETQ86&#x3E;&#38;co", "**HIDDEN**"},
      // HTML 4's names: those of Latin-1 and the others.
      {"a named reference", "<p>w&ouml;rdSECRETQ84</p>", "<p>**HIDDEN**</p>"},
      {"a named reference of a no-break space", "nb&nbsp;spSECRETQ85", "**HIDDEN**"},
      {"a named reference of a symbol", "price&euro;9SECRETQ93", "**HIDDEN**"},
      {"a named reference broken over lines", "w&ou\n    ml;rdSECRETQ84", "**HIDDEN**"},
      {"a named reference inside JSON, its break escaped", R"({"m":"w&ou\nml;rdSECRETQ84"})", R"({"m":"**HIDDEN**"})"},
      {"another letter's name", "w&uuml;rdSECRETQ84", "w&uuml;rdSECRETQ84"},
      {"a name in another case", "w&OUML;rdSECRETQ84", "w&OUML;rdSECRETQ84"},
      // HTML reads the names of Latin-1's characters without their
      // semicolon too (Python's html.unescape: "wördSECRETQ84"), the
      // others only with it.
      {"a name without its semicolon", "w&oumlrdSECRETQ84", "**HIDDEN**"},
      {"a name without its semicolon, broken over lines", "w&ou\n  mlrdSECRETQ84", "**HIDDEN**"},
      {"a name that needs its semicolon, without it", "price&euro9SECRETQ93", "price&euro9SECRETQ93"},
      {"the same with its semicolon", "price&euro;9SECRETQ93", "**HIDDEN**"},
      {"HTML's quote", "<b>pa&quot;ss\\wo\tbrdSECRETQ82x</b>", "<b>pa&quot;ss\\wo\tbrdSECRETQ82x</b>"},
      {"HTML's quote and a tab", "<b>pa&quot;ss\\wo\trdSECRETQ82x</b>", "<b>**HIDDEN**</b>"},
      // HTML keeps the value's own reference, while its other escapes read.
      {"HTML over a value's reference and escapes", R"(<p>it\&amp;#39;s\tSECRETQ87</p>)", "<p>**HIDDEN**</p>"},
      // A JSON writer escapes the line break inside the value's doubled quote.
      {"a doubled quote around an escaped break", R"({"m":"it''s'\r'\\tSECRETQ88"})", R"({"m":"**HIDDEN**"})"},
      {"the break in the doubled quote escaped alone", R"(it''s'\r'\tSECRETQ88)", "**HIDDEN**"},
      {"the escape of that break broken over lines", "{\"m\":\"it''s'\\\r\n    r'\\\\tSECRETQ88\"}", R"({"m":"**HIDDEN**"})"},
      {"a reference around an escaped break", R"({"m":"it\\&#39;s&#\r39;%41SECRETQ89"})", R"({"m":"**HIDDEN**"})"},
      // A JSON writer escapes the indentation after the break inside the
      // value's percent escape too.
      {"a percent escape around an escaped break and tab", R"({"m":"pass%41word%\r\t42SECRETQ90"})",
       R"({"m":"**HIDDEN**"})"},
      {"the same in octal", R"("pass%41word%\015\01142SECRETQ90")", R"("**HIDDEN**")"},
      // After an escaped line break of the text the blanks a value begins
      // with, escaped or not, indent: they stay beside the mark.
      {"after an escaped break, a value's escaped tab", R"({"m":"refused:\n\tSECRETQ96"})",
       R"({"m":"refused:\n\t**HIDDEN**"})"},
      {"after an escaped break, a value's percent-escaped blanks", R"(refused:\r\n%20%09SECRETQ97.)",
       R"(refused:\r\n%20%09**HIDDEN**.)"},
      // Python escapes quotes one by one and leaves references to the
      // stream: the value's doubled quotes stand, its references read (a
      // reference's character as UTF-8, the value's own as Python's \xNN).
      {"Python's ascii() over a reference and doubled quotes", R"('&#228;\'\'x\xe4SECRETQ91')", "'**HIDDEN**'"},
      {"Python's ascii() over a backslash's reference", R"('\\&#39;000\'\'SECRETQ92')", "'**HIDDEN**'"},
      // SQL's quoting of the value itself: its doubled quotes stand, its
      // backslash and reference read as one escape.
      {"its quotes doubled", R"('\&#39;000''''SECRETQ92')", "'**HIDDEN**'"},
      // HTML reads a numeric reference without its semicolon too.
      {"a numeric reference without its semicolon", "it&#39s&lt;SECRETQ86&gt;&amp;co", "**HIDDEN**"},
      {"the same in hex", "it&#x27s&lt;SECRETQ86&gt;&amp;co", "**HIDDEN**"},
      {"the same of a letter", "w&#246rdSECRETQ84", "**HIDDEN**"},
      {"a numeric reference that goes on", "w&#2461rdSECRETQ84", "w&#2461rdSECRETQ84"},
      // HTML reads a few names in capitals, with their semicolon or not.
      {"names in capitals", "it&#39;s&LTSECRETQ86&GT&AMPco", "**HIDDEN**"},
      {"names in capitals with semicolons", "it&#39;s&LT;SECRETQ86&GT;&AMP;co", "**HIDDEN**"},
      {"the other names in capitals", "&COPY&REG&QUOTSECRETQ98", "**HIDDEN**"},
      {"a name in capitals HTML does not read", "&COPY&REG&QUOSECRETQ98", "&COPY&REG&QUOSECRETQ98"},
      {"a reference that is none", "it&#s&lt;SECRETQ86&gt;&amp;co", "it&#s&lt;SECRETQ86&gt;&amp;co"},
      {"another code point", R"('w\xf5rdSECRETQ84')", R"('w\xf5rdSECRETQ84')"},
      {"escapes and percent escapes mixed", R"(pass%2Fword\u0053ECRETQ78)", "**HIDDEN**"},
      // A high surrogate without its low one is no character a value holds.
      // YAML names the characters JSON has no letter for.
      {"YAML's named escapes", R"(m: "n\_b\Nc\Ld\PSECRETQ99")", R"(m: "**HIDDEN**")"},
      {"another letter after a backslash", R"(m: "n\_b\Nc\Ld\QSECRETQ99")", R"(m: "n\_b\Nc\Ld\QSECRETQ99")"},
      {"a lone surrogate", R"(key\ud83dSECRETQ81)", R"(key\ud83dSECRETQ81)"},
      {"another character", R"(p\u00e5sswordSECRETQ80)", R"(p\u00e5sswordSECRETQ80)"},
      {"an escape of the wrong length", R"(pass\x2wordSECRETQ78)", R"(pass\x2wordSECRETQ78)"},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;
}

// A value that ends in a percent escape cut short and an escaped line break
// is found before text that would complete the escape: a percent escape
// holds no other percent escape, so "%7%0A4" reads as "%7", a line break
// and "4".
TEST(SecretRegistry, APercentEscapeHoldsNoPercentEscapedLineBreak) {
  SecretRegistry registry;
  registry.Add("4uquth4urF%4D%7%0A");
  EXPECT_EQ(registry.Hide("EoHcA4uquth4urF%4D%7%0A4dF0gKiT5uAw"), "EoHcA**HIDDEN**%0A4dF0gKiT5uAw");
  EXPECT_EQ(registry.Hide("x 4uquth4urF%4D%7%0A y"), "x **HIDDEN**%0A y");
}

// Where the text's escape takes in a value's first bytes ("%" and "4f" read
// as one byte) or its last ones ("%4", an escaped line break and the text's
// "7"), what is left of the value is found. What is left too short to be
// found alone ("OOM" of "O%4F%4D%7") or one piece repeated (the quotes of
// "ab4\"\"\"\"\"") is found beside what the escape reads, so that the same
// bytes beside the value, or elsewhere, stay; beside as many of its bytes
// as make a form where what is left is shorter still ("0" and a vertical
// tab of "4b430\\u000b" after "\\u", beside U+4B43), and nowhere where the
// escape reads as too few ("ab" of "#x0041;ab" after "&").
TEST(SecretRegistry, FindsWhatAnEscapeOfTheTextLeavesOfAValue) {
  SecretRegistry registry;
  registry.AddAll(std::vector<std::string>{"4fSECRET", "q7#kX9vL%4\\n\r", "O%4F%4D%7", "ab4\"\"\"\"\"",
                                           "\" \"\"\"\"\"\"\"\"\"\"", "4b430\\u000b", "U0001F600ab", "#x0041;ab",
                                           "ml;SECRETQ94", "SECRETQ95&ou", "uml;\"\"\"\"", std::string(17, '2')});
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      // The run of base64 characters the escape ends in holds the value as
      // it stands too.
      {"first bytes taken in", "100%4fSECRETFOUR", "100%**HIDDEN**FOUR"},
      {"last bytes taken in past an escaped break", "a q7#kX9vL%4\\n\r\n7 b", "a **HIDDEN**%4\\n\r\n7 b"},
      {"a percent escape cut short, completed", "saw O%4F%4D%70 then", "saw **HIDDEN** then"},
      {"completed after a line break", "saw O%4F%4D%7\n  F then", "saw **HIDDEN** then"},
      {"what is left of it alone", "OOM killed, OOM%7 too", "OOM killed, **HIDDEN** too"},
      {"quotes of the value beside the text's", R"({"v":"ab4\"\"\"\"\"\""})", R"({"v":"**HIDDEN**\""})"},
      {"first bytes taken in by a u escape", R"(\u0ab4""""" left)", "**HIDDEN** left"},
      {"first byte taken in by a percent escape", R"(%4ab4""""")", "%4a**HIDDEN**"},
      // The blank after the quote a backslash escape takes in indents only
      // where that escape reads as a line break.
      {"a blank and quotes", R"({"v":"\" \"\"\"\"\"\"\"\"\"\"\""})", R"({"v":"**HIDDEN**\""})"},
      {"quotes alone", R"(say """"""" and \"\"\"\"\"\")", R"(say """"""" and \"\"\"\"\"\")"},
      // What is left of "22222..." where "\\x" takes in its first two bytes
      // ("\"" and fifteen of them) is the value's only there: the text's own
      // escape of a quote before the value stays.
      {"the text's own escape of what an escape of it would read", R"({"m":"bad \"22222222222222222\""})",
       R"({"m":"bad \"**HIDDEN**\""})"},
      {"an escape of the text that takes in the first bytes", R"(x \x22222222222222222 y)", "x **HIDDEN** y"},
      {"a percent escape that takes them in", "x %22222222222222222 y", "x **HIDDEN** y"},
      // What is left too short beside one byte is found beside the bytes
      // of the character the value's digits spell with the text's escape.
      {"first bytes taken in by a u escape, little left", R"(x \u4b430\u000b y)", "x **HIDDEN** y"},
      {"another character before what is left", R"(x \u4b420\u000b 0\u000b y)", R"(x \u4b420\u000b 0\u000b y)"},
      {"first bytes taken in by a U escape", R"(x \U0001F600ab y)", "x **HIDDEN** y"},
      {"another character before what is left of it", "x \U0001F601ab \u00e4ab y", "x \U0001F601ab \u00e4ab y"},
      {"what is left too short even beside the escape", "Aab, Aabc and AAab", "Aab, Aabc and AAab"},
      // The same where the text's escape is one of HTML's names.
      {"first bytes taken in by a named reference", "x &ouml;SECRETQ94 y", "x &ouml;**HIDDEN** y"},
      {"last bytes taken in by a named reference", "x SECRETQ95&ouml; y", "x **HIDDEN**&ouml; y"},
      {"quotes left beside a named reference", R"(x &ouml;"""" y "" "")", R"(x **HIDDEN** y "" "")"},
      {"quotes beside a name that ends otherwise", R"(x &eacute;"""" y)", R"(x &eacute;"""" y)"},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;

  // What is left of a value where an escape of the text takes in its first
  // bytes ("\"222" of "2222\"222" after "\\u") may end with the value's
  // first bytes: after the text's own quote before the value, it would
  // read across the value's edge. It is the value's only beside such an
  // escape, which stays shown as where what is left stands alone. The text
  // quotes each value with each escape of a quote, or one as it stands.
  {
    const std::string values[] = {"2222\"222", "2222\"2222", "\"2222222", "2222222\"", "2222\"\"222",
                                  "22\"22\"222"};
    const std::string quotes[] = {R"(\")", R"(\x22)", R"(\u0022)", "\"", "&quot;", "%22"};
    for (const std::string& value : values) {
      SecretRegistry alone;
      alone.Add(value);
      for (const std::string& before : quotes) {
        for (const std::string& after : quotes) {
          const std::string text = R"({"m":"bad value )" + before + value + after + R"("})";
          EXPECT_EQ(alone.Hide(text), R"({"m":"bad value )" + before + "**HIDDEN**" + after + R"("})")
              << value << " quoted by " << before << " and " << after;
        }
      }
    }
    SecretRegistry alone;
    alone.Add("2222\"222");
    const Case left[] = {
        {"quoted for JSON", R"({"m":"\"2222\"222\""})", R"({"m":"\"**HIDDEN**\""})"},
        {"first bytes taken in by a u escape", R"(x \u2222"222 y)", R"(x \u2222**HIDDEN** y)"},
        {"first bytes taken in by an x escape", R"(x \x2222"222 y)", R"(x \x22**HIDDEN** y)"},
        {"first bytes taken in by a percent escape", R"(x %2222"222 y)", "x %22**HIDDEN** y"},
        {"what is left, alone", R"(say "222 and 22"222)", R"(say "222 and 22"222)"},
    };
    for (const Case& c : left) EXPECT_EQ(alone.Hide(c.text), c.want) << c.name;
  }

  // The same where the value ends in the beginning of an escaped line
  // break ("\\", "\\u00"), or begins with its end ("n"), which the text
  // completes inside its escape: the escape passes over the break, and takes
  // in the bytes beyond it too. Each value held alone.
  struct Alone {
    const char* name;
    std::string value;
    std::string text;
    std::string want;
  };
  const Alone cut[] = {
      {"last bytes taken in with a backslash", "Zr5#wK2pT%4\\", "a Zr5#wK2pT%4\\n\r\n7 b", "a **HIDDEN**%4\\n\r\n7 b"},
      {"last bytes taken in with a u escape cut", "Zr5#wK2pT%4\\u00", "a Zr5#wK2pT%4\\u000A7 b",
       "a **HIDDEN**%4\\u000A7 b"},
      {"first bytes taken in with the end of an escaped break", "n7abcdefghij", "x %4\\n7abcdefghij y",
       "x %4\\**HIDDEN** y"},
      {"last bytes taken in by a name", "SECRETQ97&am\\u00", "x SECRETQ97&am\\u000ap; y",
       "x **HIDDEN**&am\\u000ap; y"},
  };
  for (const Alone& c : cut) {
    SecretRegistry alone;
    alone.Add(c.value);
    EXPECT_EQ(alone.Hide(c.text), c.want) << c.name;
  }

  // Where the escape that takes in the value's first (or last) bytes may
  // read as a line break ("%0" before "a", "&" before "#10;"), the stream
  // leaves it out and nothing beside what is left tells it apart: quotes
  // left of a value after its first bytes are found after an escape that
  // ends with those bytes, and stay where no escape ends before them; left
  // before its last ones, wherever as many stand, with the quotes around
  // them.
  SecretRegistry quotes;
  quotes.AddAll(std::vector<std::string>{"a\"\"\"\"\"\"\"", "\"\"\"\"\"\"\"\"\"\"&"});
  const Case afterLayout[] = {
      {"after an escape that reads as a line break", R"(x %0a""""""" y)", "x %0a**HIDDEN** y"},
      {"after an escape that reads as another byte", R"(x %1a""""""" y)", "x %1a**HIDDEN** y"},
      {"as many quotes after no escape", R"(say """"""" and "")", R"(say """"""" and "")"},
      {"the value with quotes beside it", R"({"v":"a""""""""})", R"({"v":"**HIDDEN**"})"},
      {"before an escape that reads as a line break", R"(x """"""""""&#10; y)", R"(x **HIDDEN**&#10; y)"},
      {"before an escape that reads as another byte", R"(x """"""""""&amp; y)", "x **HIDDEN** y"},
  };
  for (const Case& c : afterLayout) EXPECT_EQ(quotes.Hide(c.text), c.want) << c.name;
}

// Where the text's escape takes in a value's first (or last) bytes and what
// the stream reads of the rest is too short for a form, as the escape reads
// as layout the stream leaves out ("\" before "u000D tv", a line break and
// indentation) or as too few bytes ("&" before "#x0041;ab"), the value is
// found as the text holds it; the few bytes left of it stay elsewhere.
TEST(SecretRegistry, FindsAsItStandsAValueOfWhichAnEscapeLeavesTooLittle) {
  const std::string nul(1, '\0');
  SecretRegistry registry;
  registry.AddAll(std::vector<std::string>{"u000D tv" + nul, "#x0041;ab", "abc\\u000", "U0001F600"});
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"after a backslash, before a wrapped line", "J3\\u000D tv" + nul + "\n  J3", "J3\\**HIDDEN**\n  J3"},
      {"after an ampersand", "x &#x0041;ab y", "x &**HIDDEN** y"},
      {"before the text's A, an escaped line feed with it", "x abc\\u000A y", "x **HIDDEN**A y"},
      {"all of it after a backslash", "  \\U0001F600ab", "  \\**HIDDEN**ab"},
      {"what is left of them elsewhere", "tv" + nul + " and Aab and abc", "tv" + nul + " and Aab and abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;
}

// UTF-8 of the code point cp, and its code points back.
std::string utf8(uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3f));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
  return out;
}

// Values made of every byte an escaper escapes, and of characters of every
// width, quoted by every escaper inside a JSON text, whole and broken over
// lines at every place (inside an escape too): the escaped value is hidden
// whole and the text around it stays. The same for such values around a
// run of letters and digits held as a batch, by their anchors.
TEST(SecretRegistry, HidesEveryEscapedFormOfValuesOfEveryEscapableByte) {
  // The bytes of the backslash's one-letter escapes and those that begin
  // an escape (the gate's table of escapes), and others an escaper writes
  // otherwise, of every width.
  std::vector<uint32_t> alphabet;
  for (const internal::SimpleEscape& e : internal::kSimpleEscapes) alphabet.push_back(static_cast<unsigned char>(e.byte));
  for (const unsigned char c : internal::kEscapeIntroducers) {
    if (std::find(alphabet.begin(), alphabet.end(), c) == alphabet.end()) alphabet.push_back(c);
  }
  alphabet.insert(alphabet.end(), {' ', 0x01, 0x1f, 0x7f, 'a', 'Z', '7', 0xe4, 0x20ac, 0xfffd, 0x1f600, '<', 0xa0, 0xf6});
  // Where the escaped value stands: in a JSON text, and in an HTML page.
  struct Place {
    std::string_view name;
    std::string_view before;
    std::string_view after;
  };
  const Place places[] = {
      {"in JSON", R"({"error":{"message":"invalid value \")", R"(\" for field"}})"},
      {"in HTML", R"(<p class="error">invalid value ")", R"(" for field</p>)"},
  };
  // White space: the stream leaves layout out, and the loose reading finds
  // a value whose blanks an echo wrote otherwise without those at its ends.
  const auto isSpace = [](uint32_t cp) { return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == 0xa0; };
  std::mt19937 random(5);
  for (int round = 0; round < 52; ++round) {
    const bool many = round >= 40;
    std::vector<uint32_t> cps;
    // Every character of the alphabet in one value or another; the value's
    // ends are no white space.
    for (size_t i = 0; i < 10 + alphabet.size() / 2; ++i) cps.push_back(alphabet[(round * 7 + i * 3 + random() % 2) % alphabet.size()]);
    if (isSpace(cps.front())) cps.front() = 'S';
    if (isSpace(cps.back())) cps.back() = 'Q';
    if (many) {
      static constexpr char kAlnum[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
      std::vector<uint32_t> core(64);
      for (uint32_t& cp : core) cp = static_cast<unsigned char>(kAlnum[random() % 62]);
      cps.insert(cps.begin() + static_cast<std::ptrdiff_t>(cps.size() / 2), core.begin(), core.end());
    }
    std::string value;
    for (const uint32_t cp : cps) value += utf8(cp);
    SecretRegistry registry;
    if (many) {
      ASSERT_TRUE(internal::anchorIn(value).has_value()) << value;
      registry.AddMany(std::vector<std::string>{value});
    } else {
      registry.Add(value);
    }
    for (const internal::Form& form : internal::Forms()) {
      // The escaper writes backslashes and percent signs as they are: a
      // value that ends in the beginning of an escape reads, with the text
      // after it, as another byte, which stays beside the mark.
      if (form.keepsEscapes && (cps.back() == '\\' || cps.back() == '%')) continue;
      const std::string escaped = form.encode(value);
      for (const Place& place : places) {
        const std::string before(place.before);
        const std::string after(place.after);
        EXPECT_EQ(registry.Hide(before + escaped + after), before + "**HIDDEN**" + after)
            << form.name << " " << place.name << ": " << escaped;
        for (size_t at = 1; at < escaped.size(); ++at) {
          // The blanks after a break are its indentation.
          if (escaped[at] == ' ' || escaped[at] == '\t') continue;
          // A break inside base64's padding leaves the rest of the padding
          // beside the mark: it tells nothing of the value.
          if (form.found == internal::Found::kDecoded && escaped[at - 1] == '=') continue;
          const std::string wrap = at % 2 == 0 ? "\n" : "\r\n    ";
          const std::string broken = escaped.substr(0, at) + wrap + escaped.substr(at);
          EXPECT_EQ(registry.Hide(before + broken + after), before + "**HIDDEN**" + after)
              << form.name << " " << place.name << " broken at " << at << ": " << broken;
        }
      }
    }
  }
}

// bytes in the form the table names.
std::string encodedAs(std::string_view form, std::string_view bytes) {
  for (const internal::Form& f : internal::Forms()) {
    if (f.name == form) return f.encode(bytes);
  }
  ADD_FAILURE() << "no form " << form;
  return {};
}

std::string base64(std::string_view bytes, bool urlSafe) {
  return encodedAs(urlSafe ? "URL-safe base64 without padding" : "base64 without padding", bytes);
}

// Many held values over a few characters, so that their forms share
// prefixes and overlap: each form put in a text, at any place, with a line
// break and indentation inside it or not, is hidden, and text of none of
// their characters is left as it is. The same for values with a run of
// letters and digits inside held as a batch, by their anchors, some of
// which they share.
TEST(SecretRegistry, FindsEveryFormOfManyValuesInOnePass) {
 for (const bool many : {false, true}) {
  std::mt19937 random(11);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  const std::string chars = "ab%4!~? ";
  const std::string cores[] = {"Zq81x7KpW3vN9mT2bR6yH4cL0jF5sD8gA1eU", "Zq81x7KpW3vN9mT2bR6yH4cL0jF5sD8gA1eV",
                               "Mk42Tz8RqP0vY7nB3wX9cG5hJ1dL6fS2aE8o"};
  SecretRegistry registry;
  std::vector<std::string> values;
  while (values.size() < 60) {
    std::string value(8 + pick(16), 'a');
    for (char& c : value) c = chars[pick(chars.size())];
    // Blanks do not count towards a held value's length.
    if (value.size() - std::count(value.begin(), value.end(), ' ') < SecretRegistry::kMinBytes) continue;
    if (many) {
      std::string end(8 + pick(16), 'a');
      for (char& c : end) c = chars[pick(chars.size())];
      value = value + cores[pick(std::size(cores))] + end;
      if (!internal::anchorIn(value)) continue;
      registry.AddMany(std::vector<std::string>{value});
    } else {
      registry.Add(value);
    }
    values.push_back(value);
  }
  // A form of value, and where in it the characters that depend on the
  // value alone start and end.
  struct Form {
    std::string text;
    size_t begin;
    size_t end;
  };
  auto formOf = [&](const std::string& value) -> Form {
    static constexpr char kLower[] = "0123456789abcdef";
    static constexpr char kUpper[] = "0123456789ABCDEF";
    const bool upper = pick(2) == 1;
    const char* digits = upper ? kUpper : kLower;
    std::string escaped;
    for (const char c : value) {
      const auto b = static_cast<unsigned char>(c);
      const std::string pair = {digits[b >> 4], digits[b & 0xf]};
      escaped += pick(2) == 0 && c != '%' ? std::string(1, c) : "%" + pair;
    }
    switch (pick(6)) {
      case 0:
        return {value, 0, value.size()};
      case 1: {
        const std::string hex = encodedAs(upper ? "hex in capitals" : "hex", value);
        return {hex, 0, hex.size()};
      }
      case 2: {
        const std::string spaced = encodedAs(upper ? "hex in capitals with blanks" : "hex with blanks", value);
        return {spaced, 0, spaced.size()};
      }
      case 3:
        return {escaped, 0, escaped.size()};
      case 4: {
        static constexpr std::string_view kAlone[] = {"base64", "base64 without padding", "URL-safe base64",
                                                      "URL-safe base64 without padding"};
        const std::string alone = encodedAs(kAlone[pick(4)], value);
        return {alone, 0, alone.size()};
      }
      default: {
        const size_t shift = pick(3);
        const std::string encoded = base64(std::string(shift, 'z') + value + "tail", pick(2) == 0);
        return {encoded, (8 * shift + 5) / 6, 8 * (shift + value.size()) / 6};
      }
    }
  };
  const std::string junk = "XYZ-";
  auto junkText = [&] {
    std::string text(pick(6), 'X');
    for (char& c : text) c = junk[pick(junk.size())];
    return text;
  };
  for (int round = 0; round < 400; ++round) {
    const std::string& value = values[pick(values.size())];
    Form form = formOf(value);
    // A line break inside the value's part, also inside an escape, but not
    // before a blank, which the indentation after a break would take.
    if (pick(2) == 0 && form.end - form.begin > 2) {
      const size_t at = form.begin + 1 + pick(form.end - form.begin - 1);
      if (form.text[at] != ' ') {
        const std::string wrap = pick(2) == 0 ? "\n" : "\r\n  ";
        form.text.insert(at, wrap);
        form.end += wrap.size();
      }
    }
    const std::string before = junkText();
    const std::string text = before + form.text + junkText();
    const size_t begin = before.size() + form.begin;
    const size_t end = before.size() + form.end;
    bool covered = false;
    for (const auto& [runBegin, runEnd] : registry.Find(text)) covered = covered || (runBegin <= begin && end <= runEnd);
    EXPECT_TRUE(covered) << (many ? "a batch, " : "") << "round " << round << ": " << value << " as " << form.text;
  }
  EXPECT_TRUE(registry.Find(std::string(1000, 'X') + junkText() + "\n  XYZ-").empty());
  // A value's anchor alone is none of its forms.
  if (many) EXPECT_TRUE(registry.Find("XY " + cores[0] + " " + cores[2] + " YZ").empty());
 }
}

// The pieces of a text in YAML's double-quoted style in ASCII: each escape
// ("\u043F", "\xE9", "\_") and each character.
std::vector<std::string> yamlPieces(std::string_view quoted) {
  std::vector<std::string> pieces;
  for (size_t i = 0; i < quoted.size();) {
    size_t n = 1;
    if (quoted[i] == '\\') n = quoted[i + 1] == 'x' ? 4 : quoted[i + 1] == 'u' ? 6 : quoted[i + 1] == 'U' ? 10 : 2;
    pieces.emplace_back(quoted.substr(i, n));
    i += n;
  }
  return pieces;
}

// Every row of the table of forms, for a value of each script (one without
// blanks too) and one that begins with its marker, in a JSON text and in a
// YAML document; and YAML's fold at each gap a writer folds a double-quoted
// scalar at, alone: before a blank, escaped on the next line (PyYAML's
// style), after it (YAML's own examples), and after an escape (PyYAML in
// ASCII, the next line going on with what follows). The value is hidden
// whole, and the text around it stays.
TEST(SecretRegistry, FindsEveryFormOfValuesOfEveryScriptAndEachFoldOfThem) {
  const std::string values[] = {"correct horse battery staple SECRETQ71", "пароль секрет ключ SECRETQ93x",
                                "密码 秘密 令牌 SECRETQ94x", "SECRETQ95x ash tea pen red rope",
                                "café crème brûlée SECRETQ96x", "парольсекрет\xc2\xa0SECRETQ97x",
                                // YAML's NUL before digits, which C reads as an octal escape.
                                std::string("key\0" "2024 and SECRETQ90x", 23),
                                // A line that a backslash goes on with, the next beginning with
                                // the letter of an escape.
                                "docker run \\\nnode app SECRETQ89x",
                                // A backslash on each side of a line break, which the stream
                                // reads as one escape.
                                "dir\\ \\\n\\share SECRETQ88x",
                                // Carriage returns between quotes, which escaped are no
                                // doubled quote an echo wrapped.
                                "it'\r''\r'is SECRETQ87x"};
  struct Place {
    std::string_view before;
    std::string_view after;
  };
  const Place places[] = {{R"({"error":{"message":"invalid value \")", R"(\" for field"}})"},
                          {"error:\n  message: \"", "\"\n  code: 3\n"}};
  for (const std::string& value : values) {
    SecretRegistry registry;
    registry.Add(value);
    const auto expectHidden = [&](const std::string& text, const std::string& what) {
      for (const Place& place : places) {
        const std::string before(place.before);
        const std::string after(place.after);
        EXPECT_EQ(registry.Hide(before + text + after), before + "**HIDDEN**" + after)
            << value << ", " << what << ": " << text;
      }
    };
    for (const internal::Form& form : internal::Forms()) expectHidden(form.encode(value), std::string(form.name));
    const std::vector<std::string> pieces = yamlPieces(encodedAs("YAML's double-quoted style in ASCII", value));
    // The pieces with fold before the one at `at`.
    const auto foldedAt = [&](std::string_view fold, size_t at) {
      std::string text;
      for (size_t k = 0; k < pieces.size(); ++k) text += (k == at ? std::string(fold) : "") + pieces[k];
      return text;
    };
    size_t gaps = 0;
    for (size_t k = 1; k + 1 < pieces.size(); ++k) {
      if (pieces[k] == " ") {
        expectHidden(foldedAt("\\\n  \\", k), "folded before the blank " + std::to_string(k));
        expectHidden(foldedAt("\\\n  ", k + 1), "folded after the blank " + std::to_string(k));
        ++gaps;
      } else if (pieces[k - 1].size() > 1) {
        expectHidden(foldedAt("\\\n    ", k), "folded after the escape before " + std::to_string(k));
        ++gaps;
      }
    }
    EXPECT_GE(gaps, 3u) << value;
  }
}

// A value's own percent sign beside YAML's folds: before the escape of a
// carriage return and a fold, which the stream could read with the "td1"
// after them as "%d1" with white space inside, and before a line break an
// echo wrapped inside the escape of a NUL after it, which YAML alone would
// read as "%a0": the dump is hidden whole, alone and in a JSON text.
TEST(SecretRegistry, HidesYAMLsFoldsBesideAValuesOwnPercentSign) {
  struct Case {
    std::string value;
    std::string dumped;
  };
  const Case cases[] = {
      {"u3\\u00ef%%\rtd1e4", "u3\\\\u00ef%%\\r\\\n  td1e4"},
      {std::string("2222\0\xdf\x7fP\x1c%a\0\0" "222222222221", 25),
       "2222\\0\\\n  \\xDF\\x7F\\\n  P\\x1C\\\n  %a\\\r\n  0\\0\\\n  222222222221"},
  };
  for (const Case& c : cases) {
    SecretRegistry registry;
    registry.Add(c.value);
    EXPECT_EQ(registry.Hide(c.dumped), "**HIDDEN**") << c.dumped;
    EXPECT_EQ(registry.Hide(R"({"message":"bad value \")" + c.dumped + R"(\""})"),
              R"({"message":"bad value \"**HIDDEN**\""})")
        << c.dumped;
  }
}

// Lists of a value's bytes as dumps and languages print them.
std::string listOf(std::string_view bytes, std::string_view style) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", b);
    if (style == "colons") out += (out.empty() ? "" : ":") + std::string(hex);
    if (style == "0x") out += (out.empty() ? "0x" : ", 0x") + std::string(hex);
    if (style == "Go") out += (out.empty() ? "[" : " ") + std::to_string(b);
    if (style == "Python") out += (out.empty() ? "[" : ", ") + std::to_string(b);
  }
  if (style == "Go" || style == "Python") out += "]";
  return out;
}

// Every reading the gate knows applies inside every other: a value in one
// form, quoted by another (each pair of the readings below), and by JSON or
// percent-encoding once more, is hidden whole, for a value of each script,
// with white space of each kind, quotes and an ampersand; a line break an
// echo wraps at anywhere in a few of them changes nothing.
TEST(SecretRegistry, FindsEachReadingInsideEveryOther) {
  using Encoder = std::function<std::string(std::string_view)>;
  const auto row = [](std::string_view name) -> Encoder {
    return [name](std::string_view v) { return encodedAs(name, v); };
  };
  // Go's encoding/json writes "&", "<" and ">" as \u escapes.
  const Encoder goJson = [](std::string_view v) {
    std::string out;
    for (const char c : encodedAs("JSON", v)) {
      out += c == '&' ? "\\u0026" : c == '<' ? "\\u003c" : c == '>' ? "\\u003e" : std::string(1, c);
    }
    return out;
  };
  // Each reading, and whether it is a list of bytes in brackets (which
  // stay beside the mark) or of bytes otherwise (which no list holds).
  struct Reading {
    std::string_view name;
    Encoder encode;
    bool brackets = false;
    bool list = false;
  };
  const Reading readings[] = {
      {"JSON", row("JSON")},
      {"Go's JSON", goJson},
      {"JSON in ASCII in capitals", row("JSON in ASCII, slashes escaped")},
      {"PyYAML's default", row("YAML's double-quoted style in ASCII")},
      {"PyYAML's fold", row("YAML's double-quoted fold")},
      {"Python's ascii()", row("Python's ascii()")},
      {"Python's repr()", row("Python's repr()")},
      {"Go's %q", row("Go")},
      {"Go's %+q", row("Go in ASCII")},
      {"percent-encoded", row("percent-encoded")},
      {"form-encoded", row("form-encoded")},
      {"HTML's references", row("HTML's named references")},
      {"Rust's {:?}", row("Rust's {:?}")},
      {"ES6's \\u{}", row("ES6's and Swift's \\u{…}")},
      {"Perl's \\x{}", row("Perl's \\x{…}")},
      {"hex parted by colons", [](std::string_view v) { return listOf(v, "colons"); }, false, true},
      {"Go's []byte", [](std::string_view v) { return listOf(v, "Go"); }, true, true},
  };
  // Read inside the others only.
  const Reading innermost[] = {
      {"CSV's doubled quotes", row("CSV's doubled quotes")},
      {"0x-prefixed bytes", [](std::string_view v) { return listOf(v, "0x"); }, false, true},
      {"Python's list of bytes", [](std::string_view v) { return listOf(v, "Python"); }, true, true},
  };
  const std::string values[] = {"correct horse battery staple",
                                "mot de passe tr\xc3\xa8s s\xc3\xa9" "curis\xc3\xa9",
                                "\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c \xd1\x81\xd0\xb5\xd0\xba\xd1\x80\xd0\xb5\xd1\x82",
                                "\xce\xba\xcf\x89\xce\xb4\xce\xb9\xce\xba\xcf\x8c\xcf\x82 \xce\xb1\xcf\x83\xcf\x86\xce\xb1\xce\xbb\xce\xae\xcf\x82",
                                "\xe5\xaf\x86\xe7\xa0\x81\xe9\x9d\x9e\xe5\xb8\xb8\xe5\xae\x89\xe5\x85\xa8",
                                "key\xf0\x9f\x98\x80secret\xf0\x9f\x94\x91value",
                                "pass\xc2\xa0word\xc2\xa0here now",
                                "tab\there\tand\tthere",
                                "first line\nsecond line here",
                                "say \"hello\" it's 'me'",
                                "R&D-secret-2024 <x>",
                                "tvx1.a0Af+H/k9=Zq+Wv/3x==",
                                // A run of three quotes, which a reading of doubled quotes
                                // reads as two.
                                "\x13'''1''' and 2222 more"};
  size_t texts = 0;
  for (const std::string& value : values) {
    SecretRegistry registry;
    registry.Add(value);
    const auto expectHidden = [&](const std::string& text, const std::string& around, const std::string& what) {
      ++texts;
      // The brackets of a list stay, as the outer reading writes them.
      const std::string open = around.empty() ? "" : around.substr(0, around.size() / 2);
      const std::string close = around.empty() ? "" : around.substr(around.size() / 2);
      EXPECT_EQ(registry.Hide("msg=" + text + " end"), "msg=" + open + "**HIDDEN**" + close + " end")
          << value << ", " << what << ": " << text;
    };
    const auto inners = [&](const auto& f) {
      for (const Reading& reading : readings) f(reading);
      for (const Reading& reading : innermost) f(reading);
    };
    inners([&](const Reading& inner) {
      const std::string quoted = inner.encode(value);
      for (const Reading& outer : readings) {
        // A list of the bytes of another says nothing more.
        if (inner.list && outer.list) continue;
        const std::string around = outer.brackets ? "[]" : inner.brackets ? outer.encode("[") + outer.encode("]") : "";
        expectHidden(outer.encode(quoted), around, std::string(inner.name) + " inside " + std::string(outer.name));
      }
      const auto twice = [](std::string_view v) { return encodedAs("JSON", encodedAs("JSON", v)); };
      const auto percentGo = [&](std::string_view v) { return encodedAs("percent-encoded", goJson(v)); };
      expectHidden(twice(quoted), inner.brackets ? "[]" : "", std::string(inner.name) + " inside JSON twice");
      expectHidden(percentGo(quoted), inner.brackets ? percentGo("[") + percentGo("]") : "",
                   std::string(inner.name) + " inside Go's JSON, percent-encoded");
    });
  }
  EXPECT_GT(texts, 4000u);

  // A line break at every place of a few, as an echo wraps a long line.
  const struct {
    std::string value;
    std::string text;
  } wrapped[] = {
      {values[2], encodedAs("JSON", encodedAs("YAML's double-quoted style in ASCII", values[2]))},
      {values[10], encodedAs("JSON", goJson(values[10]))},
      {values[11], encodedAs("percent-encoded", encodedAs("percent-encoded", values[11]))},
      {values[1], encodedAs("JSON", encodedAs("Python's repr()", values[1]))},
  };
  for (const auto& [value, text] : wrapped) {
    SecretRegistry registry;
    registry.Add(value);
    for (size_t at = 1; at < text.size(); ++at) {
      const std::string broken = text.substr(0, at) + "\n  " + text.substr(at);
      EXPECT_EQ(registry.Hide("msg=" + broken + " end"), "msg=**HIDDEN** end") << value << " broken at " << at << ": " << broken;
    }
  }
}

// Echoes the table of forms holds beside the escapes of C and JSON: a code
// point in braces, Python's repr() of letters it prints beside characters
// it escapes, CSV's doubled quotes, YAML's line breaks outside ASCII that a
// writer leaves as they stand and indents the next line after; and lists of
// a value's bytes as dumps and languages print them, wrapped as key dumps
// wrap them. Lists too short for a value and times of day stay.
TEST(SecretRegistry, HidesTheFormsOfOtherLanguagesAndListsOfBytes) {
  struct Case {
    const char* name;
    std::string value;
    std::string text;
    std::string want;
  };
  const std::string nbsp = "pass\xc2\xa0word\xc2\xa0here now";
  const std::string latin = "caf\xc3\xa9\xc2\xa0" "cr\xc3\xa8me\xc2\xa0" "br\xc3\xbbl\xc3\xa9" "e";
  const std::string token = "R&D-secret-2024";
  const Case cases[] = {
      {"Rust's {:?}", nbsp, "echo \"pass\\u{a0}word\\u{a0}here now\" end", "echo \"**HIDDEN**\" end"},
      {"Swift's \\u{} in capitals", nbsp, "echo \"pass\\u{A0}word\\u{00A0}here now\" end", "echo \"**HIDDEN**\" end"},
      {"ES6's \\u{} beyond the first plane", "key\xf0\x9f\x98\x80secret", "k=\"key\\u{1F600}secret\"", "k=\"**HIDDEN**\""},
      {"Perl's \\x{}", "caf\xc3\xa9 cr\xc3\xa8me secret", "echo \"caf\\x{e9} cr\\x{e8}me secret\" end", "echo \"**HIDDEN**\" end"},
      {"Python's repr() of letters beside a no-break space", latin,
       "echo 'caf\xc3\xa9\\xa0cr\xc3\xa8me\\xa0br\xc3\xbbl\xc3\xa9" "e' end", "echo '**HIDDEN**' end"},
      {"Python's repr() beside a soft hyphen and the next line", "stra\xc3\x9f" "e\xc2\xad" "ende\xc2\x85zeile",
       "v='stra\xc3\x9f" "e\\xadende\\x85zeile'", "v='**HIDDEN**'"},
      {"CSV's doubled quotes", "say \"hello\" it's 'me'", "\"say \"\"hello\"\" it's 'me'\"", "\"**HIDDEN**\""},
      {"PyYAML's U+2028 with allow_unicode", "first line\xe2\x80\xa8second line here",
       "m: 'first line\xe2\x80\xa8  second line here'\n", "m: '**HIDDEN**'\n"},
      {"PyYAML's U+0085 in a plain scalar", "first line\xc2\x85second line here",
       "m: first line\xc2\x85    second line here\n", "m: **HIDDEN**\n"},
      {"PyYAML's U+2029 in a block", "first line\xe2\x80\xa9second line here",
       "m: |\n  first line\xe2\x80\xa9  second line here\n", "m: |\n  **HIDDEN**\n"},
      {"hex parted by colons", token, "key: 52:26:44:2d:73:65:63:72:65:74:2d:32:30:32:34 end", "key: **HIDDEN** end"},
      {"hex parted by colons in capitals, wrapped as a key dump", token,
       "    52:26:44:2D:73:65:63:72:\n    65:74:2D:32:30:32:34\n", "    **HIDDEN**\n"},
      {"0x-prefixed bytes", token, "{0x52, 0x26, 0x44, 0x2d, 0x73, 0x65, 0x63, 0x72, 0x65, 0x74, 0x2d, 0x32, 0x30, 0x32, 0x34}",
       "{**HIDDEN**}"},
      {"0x-prefixed bytes between blanks", token, "0x52 0x26 0x44 0x2d 0x73 0x65 0x63 0x72 0x65 0x74 0x2d 0x32 0x30 0x32 0x34",
       "**HIDDEN**"},
      {"Go's %v of a []byte", token, "got [82 38 68 45 115 101 99 114 101 116 45 50 48 50 52] want", "got [**HIDDEN**] want"},
      {"Python's list(bytes)", token, "[82, 38, 68, 45, 115, 101, 99, 114, 101, 116, 45, 50, 48, 50, 52]", "[**HIDDEN**]"},
      {"the value inside a longer list", token, "[1, 2, 82, 38, 68, 45, 115, 101, 99, 114, 101, 116, 45, 50, 48, 50, 52, 3]",
       "[1, 2, **HIDDEN**, 3]"},
      {"the list percent-encoded", token, "q=%5B82%2C%2038%2C%2068%2C%2045%2C%20115%2C%20101%2C%2099%2C%20114%2C%20101%2C%20116"
       "%2C%2045%2C%2050%2C%2048%2C%2050%2C%2052%5D", "q=%5B**HIDDEN**%5D"},
      {"a time of day and a port", token, "at 04:09:44 on 10.0.0.1:52 [52, 38] 0x52, 0x26", "at 04:09:44 on 10.0.0.1:52 [52, 38] 0x52, 0x26"},
      {"the value's first bytes listed", token, "[82, 38, 68, 45, 115, 101, 99] and 52:26:44:2d:73:65:63",
       "[82, 38, 68, 45, 115, 101, 99] and 52:26:44:2d:73:65:63"},
  };
  for (const Case& c : cases) {
    SecretRegistry registry;
    registry.Add(c.value);
    EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;
  }
}

// A value that ends (or begins) in a run of quotes the stream reads across
// an escaped quote or a line break of its own, quoted by a text: the value
// is hidden and the text's quotes beside it stay, as it stands, in a JSON
// message, and in YAML's ASCII style folded and broken over lines there
// (its escaped blank after a fold is YAML's, no shell's);
// written by a CSV writer, which doubles every quote, it is hidden as well,
// and the quotes of the run that could be the text's stay.
TEST(SecretRegistry, LeavesTheTextsQuotesBesideAValuesEdgeOfQuotes) {
  struct Case {
    const char* name;
    std::string value;
    std::string text;
    std::string want;
  };
  // PyYAML's ASCII style at its narrowest width, with a line break an echo
  // wrapped after a fold's indentation.
  const std::string yaml = R"(\"= \"\)" "\n  " R"(\\L\"\)" "\n  \r\n  " R"(\"\"\"\)" "\n  " R"(\"\"\"\)" "\n  "
                           R"(\"\"\"\)" "\n  " R"(\"\")";
  const Case cases[] = {
      {"an escaped quote among its last quotes", R"(abcdefgh"\"")", R"(value "abcdefgh"\""" end)", R"(value "**HIDDEN**" end)"},
      {"a percent-encoded one", R"(abcdefgh"%22)", R"(value "abcdefgh"%22" end)", R"(value "**HIDDEN**" end)"},
      {"a reference of one", R"(abcdefgh"&quot;)", R"(value "abcdefgh"&quot;" end)", R"(value "**HIDDEN**" end)"},
      {"an escaped line break between them", R"(abcdefgh"\n")", R"(value "abcdefgh"\n"" end)", R"(value "**HIDDEN**" end)"},
      {"a carriage return between them", "abcdefgh\"\r\"", "value \"abcdefgh\"\r\"\" end", R"(value "**HIDDEN**" end)"},
      {"an escaped quote among its first quotes", R"("\"abcdefgh)", R"(value ""\"abcdefgh" end)", R"(value "**HIDDEN**" end)"},
      {"in a JSON message", R"(s3cr3t-"\"")", R"({"message":"bad value \"s3cr3t-\"\\\"\"\""})",
       R"({"message":"bad value \"**HIDDEN**\""})"},
      {"in YAML's ASCII style folded in a JSON message", R"("= "\L)" + std::string(12, '"'),
       R"({"message":"bad value \")" + yaml + R"(\""})", R"({"message":"bad value \"**HIDDEN**\""})"},
      {"PyYAML's escaped blank after a fold, broken once more", "92\xec\"\" \"\"\"",
       R"({"message":"bad value \"92\xEC\)" "\n  " R"(\"\"\)" "\n  " R"(\ \"\"\)" "\n  \r\n  " R"(\"\""})",
       R"({"message":"bad value \"**HIDDEN**\""})"},
      {"doubled by a CSV writer, the quotes it adds beside", R"(abcdefgh"\"")", R"("abcdefgh""\""""")",
       R"("**HIDDEN**"""")"},
  };
  for (const Case& c : cases) {
    SecretRegistry registry;
    registry.Add(c.value);
    EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;
  }
}

// What is left of a value where an escape of the text takes in its first
// bytes ("he cat ..." after the "\t" that takes in the "t" of "the cat ...")
// is hidden only after such an escape; after a letter of ordinary text,
// which an escape may end with too, it stays, in every form and read
// loosely.
TEST(SecretRegistry, HidesWhatAnEscapeLeavesOfAValueOnlyAfterTheEscape) {
  SecretRegistry registry;
  registry.AddAll(std::vector<std::string>{"the cat sat on the mat", "the Program", "abc123-secret-value"});
  struct Case {
    const char* name;
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"after a letter", "echo she cat sat on the mat", "echo she cat sat on the mat"},
      {"after a hex digit", "Ache cat sat on the mat", "Ache cat sat on the mat"},
      {"after a capital", "The Program", "The Program"},
      {"read loosely after a letter", "she  cat\nsat on the mat", "she  cat\nsat on the mat"},
      {"after a digit an escape may end with", "x 4bc123-secret-value", "x 4bc123-secret-value"},
      {"after a backslash", "\\the cat sat on the mat", "\\t**HIDDEN**"},
      {"after an escaped line break", "x \\n\\the cat sat on the mat y", "x \\n\\t**HIDDEN** y"},
      // The escape ends inside a run of base64 characters, which is read as
      // the text holds it too: the value stands whole there.
      {"after a percent escape's beginning", "x %4abc123-secret-value y", "x %4**HIDDEN** y"},
      {"the value after what begins no escape", "%0the cat sat on the mat", "%0**HIDDEN**"},
      {"the value itself", "echo the cat sat on the mat", "echo **HIDDEN**"},
      {"inside JSON", R"({"m":"\\the cat sat on the mat"})", R"({"m":"\\**HIDDEN**"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;
  // What an escape leaves of a value may be a byte or two ("4" and "b4" of
  // a value whose stream is "ab4"): the bytes a text's base64 gives hold
  // those by chance ("xyzb4pq"), and nothing of them is hidden.
  SecretRegistry few;
  few.Add("ab4\\u000A\r");
  EXPECT_EQ(few.Hide("token eHl6YjRwcQ== end"), "token eHl6YjRwcQ== end");
}

TEST(SecretRegistry, KeepsEveryValueHoweverMany) {
  // Values come one at a time (the tokens of the auth flows) and in
  // batches (the secrets of a request); none is ever let go, whether it is
  // added once, again, or again inside a later batch.
  SecretRegistry registry;
  registry.Add("secret-oldest");
  std::vector<std::string> batch;
  for (int i = 0; i < 1000; ++i) batch.push_back("secret-" + std::to_string(i) + "-filler");
  batch.push_back("short");  // under the minimum: not held
  batch.push_back("secret-oldest");
  registry.AddAll(batch);
  for (int i = 0; i < 20; ++i) registry.Add("single-" + std::to_string(i) + "-value");
  const std::vector<std::string_view> views = {"secret-newest", "secret-0-filler"};
  registry.AddAll(views);
  EXPECT_EQ(registry.Hide("secret-oldest short secret-0-filler secret-999-filler single-0-value single-19-value "
                          "secret-newest"),
            "**HIDDEN** short **HIDDEN** **HIDDEN** **HIDDEN** **HIDDEN** **HIDDEN**");
  // An empty batch, and one of values held already, keep what is held.
  registry.AddAll(std::vector<std::string>{});
  registry.AddAll(std::vector<std::string>{"secret-oldest"});
  EXPECT_EQ(registry.Hide("x secret-500-filler y"), "x **HIDDEN** y");
}

// The CLI's own words that it writes into a secret field are never held,
// whether they come before their exemption or after it.
TEST(SecretRegistry, ExemptValuesAreNeverHeld) {
  SecretRegistry registry;
  registry.AddAll(std::vector<std::string>{"/outputs-held-before", "a-real-secret"});
  registry.Exempt("/outputs-held-before");
  registry.Exempt("/outputs-exempt-first");
  registry.Add("/outputs-exempt-first");
  EXPECT_EQ(registry.Hide("/outputs-held-before /outputs-exempt-first a-real-secret"),
            "/outputs-held-before /outputs-exempt-first **HIDDEN**");
  SecretRegistry alone;
  alone.Add("/outputs-only-one");
  alone.Exempt("/outputs-only-one");
  EXPECT_EQ(alone.Hide("/outputs-only-one"), "/outputs-only-one");
}

// A log repeats its short lines, and the search of one it searched before
// under the same values is done at once; a value the line holds that comes
// since, whichever way it is held, hides it the next time, in every
// registry that holds it and in none that does not.
TEST(SecretRegistry, SearchesARepeatedLineAgainOnceAValueItHoldsComes) {
  const std::string token = "tvx1.a0AfB_byC9xQk2LmN0pQrStUvWxYz1234567890";
  const std::string key = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIHx7Qk2LmN0pQrStUvWxYz1234567890abcdefghijklmnopqrstuv u@h";
  struct Case {
    const char* name;
    std::function<void(SecretRegistry&)> add;
    std::string line;
    std::string want;
  };
  const Case cases[] = {
      {"a value", [&](SecretRegistry& r) { r.Add(token); }, "READ 0x284982b5400: " + token,
       "READ 0x284982b5400: **HIDDEN**"},
      {"a batch", [&](SecretRegistry& r) { r.AddAll(std::vector<std::string>{"x-other-value", token}); },
       "token=" + token + " ok", "token=**HIDDEN** ok"},
      {"a value held by its anchor",
       [&](SecretRegistry& r) {
         ASSERT_TRUE(internal::anchorIn(key).has_value());
         r.AddMany(std::vector<std::string>{key});
       },
       "key " + key, "key **HIDDEN**"},
      {"a short word sent", [](SecretRegistry& r) { r.AddSent("p@ss1"); }, "login p@ss1 refused",
       "login **HIDDEN** refused"},
      {"a value the line cuts short", [&](SecretRegistry& r) { r.Add(token); }, "token was tvx1.a0AfB_byC9xQk2LmN",
       "token was **HIDDEN**"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SecretRegistry registry;
    registry.Add("an-older-secret-value");
    for (int i = 0; i < 3; ++i) ASSERT_EQ(registry.Hide(c.line), c.line);
    c.add(registry);
    SecretRegistry other;
    other.Add("an-older-secret-value");
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(registry.Hide(c.line), c.want);
      EXPECT_EQ(other.Hide(c.line), c.line);
    }
    // Held in the other one too, from its next search on.
    c.add(other);
    EXPECT_EQ(other.Hide(c.line), c.want);
  }
  // Each thread keeps its own lines: one that another thread searched
  // clean is hidden here once the value comes.
  SecretRegistry registry;
  registry.Add("an-older-secret-value");
  const std::string line = "WRITE 0x284982b5400: " + token;
  std::thread([&] {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(registry.Hide(line), line);
  }).join();
  registry.Add(token);
  std::thread([&] { EXPECT_EQ(registry.Hide(line), "WRITE 0x284982b5400: **HIDDEN**"); }).join();
  EXPECT_EQ(registry.Hide(line), "WRITE 0x284982b5400: **HIDDEN**");
}

// A server that shortens a long message, a log that keeps a line's first
// bytes, a display of a token's head and tail: where the text cuts a held
// value, a run of its beginning or its end long enough not to meet ordinary
// text by chance (12 bytes and half the value) is hidden, as it stands and
// in a JSON text; shorter, or not where the text cuts it, it stays, and so
// does ordinary text that shares the first words of a value of words.
TEST(SecretRegistry, HidesAValueCutShortWhereTheTextCutsIt) {
  const std::string token = "tvx1.a0AfB_byC9xQk2LmN0pQrStUvWxYz1234567890";  // 44 bytes: 22 are half
  const std::string quoted = "p\u00e4ssword \"SECRETQ88\" r\u00e9sum\u00e9 here";
  SecretRegistry registry;
  registry.AddAll(std::vector<std::string>{token, quoted, "the cat sat on the mat"});
  const std::string head = token.substr(0, 34);  // "tvx1.a0AfB_byC9xQk2LmN0pQrSt"
  const std::string end = token.substr(token.size() - 25);  // "LmN0pQrStUvWxYz1234567890"
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"all but its last byte before \"...\"", "echo " + token.substr(0, 43) + "... end", "echo **HIDDEN**... end"},
      {"its beginning before \"\u2026\"", "token " + head + "\u2026 end", "token **HIDDEN**\u2026 end"},
      {"its beginning before \"[truncated]\"", "token " + head + " [truncated]", "token **HIDDEN** [truncated]"},
      {"its beginning before JSON's \"\\u2026\"", R"({"error": "token )" + head + R"(\u2026"})",
       R"({"error": "token **HIDDEN**\u2026"})"},
      {"its beginning at the end of the text", "invalid token " + head, "invalid token **HIDDEN**"},
      {"its beginning at the end of a JSON text", R"({"error":"invalid token )" + head + "\"}\n",
       "{\"error\":\"invalid token **HIDDEN**\"}\n"},
      {"its beginning at the end of a paragraph", "Error: bad token " + head + "\n\nThis issue may be linked",
       "Error: bad token **HIDDEN**\n\nThis issue may be linked"},
      {"its end after \"...\"", "got ..." + token.substr(22) + " back", "got ...**HIDDEN** back"},
      {"its end after JSON's \"\\u2026\"", R"({"m": "\u2026)" + end + R"("})", R"({"m": "\u2026**HIDDEN**"})"},
      {"its end at the start of a status's message", "rpc error: code = InvalidArgument desc = " + end + " is bad",
       "rpc error: code = InvalidArgument desc = **HIDDEN** is bad"},
      {"its end at the start of a warning", "Warning: " + end + " expires soon\n", "Warning: **HIDDEN** expires soon\n"},
      {"its end at the start of the text", end + " is the rest", "**HIDDEN** is the rest"},
      {"its head and tail around \"...\"", "key " + token.substr(0, 16) + "..." + token.substr(34) + " shown",
       "key **HIDDEN** shown"},
      {"a head long enough and a tail of four around \"...\"", "key " + head + "..." + token.substr(40) + ".",
       "key **HIDDEN**."},
      {"its beginning in a JSON text in ASCII, cut", R"({"m": "p\u00e4ssword \"SECRETQ88\" r\u00e9su...")",
       R"({"m": "**HIDDEN**...")"},
      {"the first words of a value of words before \"...\"", "he wrote: the cat sat on the...",
       "he wrote: **HIDDEN**..."},
      {"a beginning shorter than half the value", "echo " + token.substr(0, 21) + "... end",
       "echo " + token.substr(0, 21) + "... end"},
      {"a long beginning the text goes on after", "token " + head + " and more", "token " + head + " and more"},
      {"a long end after a word", "the " + end + " is", "the " + end + " is"},
      {"a head and a tail too short around \"...\"", "key tvx1...7890 shown", "key tvx1...7890 shown"},
      {"a head long enough beside three bytes of its tail", "key " + head + "...890", "key **HIDDEN**...890"},
      {"text that shares the first words of a value of words", "she said the cat sat on the sofa",
       "she said the cat sat on the sofa"},
      {"the same words at a line's end", "the cat sat on the\nsofa", "the cat sat on the\nsofa"},
  };
  // Held beside many other values, whose keys the text is read for at every
  // fourth place only, the same are found.
  SecretRegistry beside;
  beside.AddAll(std::vector<std::string>{token, quoted, "the cat sat on the mat"});
  std::mt19937 random(3);
  std::vector<std::string> others;
  for (int i = 0; i < 200; ++i) {
    std::string other;
    for (int k = 0; k < 40; ++k) other += "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[random() % 62];
    others.push_back(other);
  }
  beside.AddAll(others);
  for (const Case& c : cases) {
    EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;
    EXPECT_EQ(beside.Hide(c.text), c.want) << c.name << ", beside many";
  }
  // Held among many values of one kind, by their anchors, that begin and end
  // alike, each cut short is hidden as one alone is.
  SecretRegistry batch;
  std::vector<std::string> values;
  for (int i = 0; i < 500; ++i) values.push_back("tvx1.batch" + std::to_string(10000 + i) + "QrStUvWxYz1234567890");
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) {
    std::string key;
    for (int k = 0; k < 200; ++k) key += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[random() % 64];
    texts.push_back("#cloud-config\nusers:\n  - name: ubuntu\n    ssh_authorized_keys:\n      - ssh-rsa " + key +
                    " ubuntu@host\n");
  }
  batch.AddMany(values);
  batch.AddMany(texts);
  EXPECT_EQ(batch.Hide("echo " + values[321].substr(0, 24) + "... end"), "echo **HIDDEN**... end");
  EXPECT_EQ(batch.Hide("echo ..." + values[321].substr(14) + " end"), "echo ...**HIDDEN** end");
  EXPECT_EQ(batch.Hide("echo " + values[321].substr(0, 14) + "... end"), "echo " + values[321].substr(0, 14) + "... end");
  const std::string& text = texts[277];
  EXPECT_EQ(batch.Hide("user_data: " + text.substr(0, 160) + "[truncated]"), "user_data: **HIDDEN**[truncated]");
  EXPECT_EQ(batch.Hide("user_data: ..." + text.substr(text.size() - 150)), "user_data: ...**HIDDEN**");
}

// The quotings a value is held in for its pieces depend on which bytes it
// has, wherever they stand in it: a long value is read 16 bytes at a time,
// a value shorter than that (the distinct bytes of each below) byte by byte.
TEST(SecretRegistry, QuotesAValueCutShortAsItsBytesAskWhereverTheyStand) {
  constexpr std::string_view kBytes = "a\n\x01\"\\/<&\x7f\xc3\xa9\t";
  std::mt19937 random(4);
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 70, 'a');
    for (int k = static_cast<int>(random() % 3); k > 0 && !text.empty(); --k) {
      text[random() % text.size()] = kBytes[random() % kBytes.size()];
    }
    std::string distinct;
    for (const char c : text) {
      if (distinct.find(c) == std::string::npos) distinct += c;
    }
    EXPECT_EQ(tarvix::secrets::internal::quotingsOf(text), tarvix::secrets::internal::quotingsOf(distinct))
        << testing::PrintToString(text);
  }
}

// In a text dense in ellipses, each piece of a value is hidden where it
// stands, however many ellipses stand within its length before and after
// it; held alone, and beside many values (read for at every fourth place).
TEST(SecretRegistry, HidesTheValuesCutShortAroundEveryEllipsisOfADenseText) {
  std::mt19937 random(9);
  const auto randomOf = [&](size_t n, std::string_view alphabet) {
    std::string out;
    for (size_t k = 0; k < n; ++k) out += alphabet[random() % alphabet.size()];
    return out;
  };
  constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::string token = "tvx1." + randomOf(295, kBase64);
  const std::string other = randomOf(120, kBase64);
  std::string text;
  std::string want;
  const auto both = [&](const std::string& piece, const std::string& hidden) {
    text += piece;
    want += hidden;
  };
  for (int i = 0; i < 60; ++i) {
    const std::string filler = randomOf(2 + random() % 6, "abcdefghijklmnopqrstuvwxyz");
    both(filler + (i % 3 == 0 ? "\u2026 " : "... "), filler + (i % 3 == 0 ? "\u2026 " : "... "));
    switch (i % 12) {
      case 2: both(token.substr(0, 100) + "..." + token.substr(token.size() - 60) + " ", "**HIDDEN** "); break;
      case 5: both("echo " + token.substr(0, 160) + "\u2026 ", "echo **HIDDEN**\u2026 "); break;
      case 7: both("got ..." + other.substr(50) + " ", "got ...**HIDDEN** "); break;
      case 9: both(other.substr(0, 30) + "\u2026" + other.substr(other.size() - 40) + " ", "**HIDDEN** "); break;
      // A beginning too short for a key of its own: the end's key finds it.
      case 10: both(other.substr(0, 6) + "..." + other.substr(other.size() - 55) + " ", "**HIDDEN** "); break;
      case 11: both(token.substr(0, 20) + "..." + token.substr(token.size() - 20) + " ", token.substr(0, 20) + "..." + token.substr(token.size() - 20) + " "); break;
      default: break;
    }
  }
  SecretRegistry alone;
  alone.AddAll(std::vector<std::string>{token, other});
  EXPECT_EQ(alone.Hide(text), want);
  SecretRegistry beside;
  std::vector<std::string> values = {token, other};
  for (int i = 0; i < 200; ++i) values.push_back(randomOf(40, kBase64));
  beside.AddAll(values);
  EXPECT_EQ(beside.Hide(text), want);
}

// A text the CLI composes of its own words and of the texts it quotes (a
// server's message, each violation, a request ID): a held value's
// beginning at the end of a quoted text, past its closing quotes, or its end
// at the start of one, is cut there as at the whole text's end or start,
// whatever the CLI writes beside it; a piece the quoted text goes on after
// stays. Without the quoted texts named, the words around them decide.
// The same where the pieces stand far apart in a long text of ellipses, each
// further than the reach of the one before and than the text read ahead of
// it, some beside ellipses that stand back to back.
TEST(SecretRegistry, HidesTheValuesCutShortFarApartInALongTextOfEllipses) {
  std::mt19937 random(21);
  constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string token = "tvx1.";
  for (int k = 0; k < 295; ++k) token += kBase64[random() % kBase64.size()];
  const std::vector<std::pair<std::string, std::string>> pieces = {
      {token.substr(0, 100) + "..." + token.substr(token.size() - 60), "**HIDDEN**"},
      {"echo " + token.substr(0, 160) + "\u2026", "echo **HIDDEN**\u2026"},
      {"got ..." + token.substr(140), "got ...**HIDDEN**"},
      {token.substr(0, 80) + "....…" + token.substr(token.size() - 80), "**HIDDEN**"},
      {token.substr(0, 20) + "..." + token.substr(token.size() - 20), token.substr(0, 20) + "..." + token.substr(token.size() - 20)},
  };
  std::string text;
  std::string want;
  for (size_t round = 0; round < 3; ++round) {
    for (const auto& [piece, hidden] : pieces) {
      std::string filler;
      while (filler.size() < 9000 + 4000 * round) filler += std::string("abcdef", 2 + random() % 4) + "... ";
      text += filler + piece + " ";
      want += filler + hidden + " ";
    }
  }
  SecretRegistry registry;
  registry.AddAll(std::vector<std::string>{token});
  EXPECT_EQ(registry.Hide(text), want);
}

TEST(SecretRegistry, HidesAValueCutShortAtTheEndsOfTheTextsItQuotes) {
  const std::string token = "tvx1.a0AfB_byC9xQk2LmN0pQrStUvWxYz1234567890";
  const std::string head = token.substr(0, 22);
  const std::string rest = token.substr(22);
  SecretRegistry registry;
  registry.Add(token);
  // The parts of a text, the CLI's words and (quoted) texts from elsewhere.
  struct Part {
    bool quoted;
    std::string text;
  };
  struct Case {
    const char* name;
    std::vector<Part> parts;
    std::string want;
    std::string unquoted;  // hidden without the quoted texts named
  };
  const Case cases[] = {
      {"a message before the request ID",
       {{false, "desc = "}, {true, "token was " + head}, {false, " request = "}, {true, "req-0001"}},
       "desc = token was **HIDDEN** request = req-0001", "desc = token was " + head + " request = req-0001"},
      {"a message before the service errors",
       {{false, "desc = "}, {true, "token was " + head}, {false, "\ncaused by service error:\n  Bad Request"}},
       "desc = token was **HIDDEN**\ncaused by service error:\n  Bad Request",
       "desc = token was " + head + "\ncaused by service error:\n  Bad Request"},
      {"a violation another follows",
       {{false, "    spec.a: "}, {true, "was " + head}, {false, "\n    spec.b: "}, {true, rest + " rest"}},
       "    spec.a: was **HIDDEN**\n    spec.b: **HIDDEN** rest",
       "    spec.a: was " + head + "\n    spec.b: **HIDDEN** rest"},
      {"a JSON text past its closing quotes",
       {{false, "desc = "}, {true, R"({"error": "bad )" + head + R"("})"}, {false, " request = r"}},
       R"(desc = {"error": "bad **HIDDEN**"} request = r)", R"(desc = {"error": "bad )" + head + R"("} request = r)"},
      {"its end at the start of a quoted text", {{false, "got "}, {true, rest + " back"}}, "got **HIDDEN** back",
       "got " + rest + " back"},
      {"the CLI's ellipsis after it", {{false, "body: "}, {true, "was " + head}, {false, "... (truncated)"}},
       "body: was **HIDDEN**... (truncated)", "body: was **HIDDEN**... (truncated)"},
      {"a piece the quoted text goes on after",
       {{false, "desc = "}, {true, "token was " + head + " and more"}, {false, " request"}},
       "desc = token was " + head + " and more request", "desc = token was " + head + " and more request"},
      {"the whole value across two quoted texts", {{true, "was " + head}, {true, rest + " is next"}},
       "was **HIDDEN** is next", "was **HIDDEN** is next"},
  };
  for (const Case& c : cases) {
    std::string text;
    SecretRuns quoted;
    for (const Part& p : c.parts) {
      if (p.quoted) quoted.emplace_back(text.size(), text.size() + p.text.size());
      text += p.text;
    }
    EXPECT_EQ(registry.Hide(text, quoted), c.want) << c.name;
    EXPECT_EQ(registry.Hide(text), c.unquoted) << c.name << ", no quoted text named";
  }
}

// A held value need not be UTF-8 (a secret's bytes): where its bytes are
// runs of continuation bytes, or a first byte without the bytes it needs,
// holding it and reading a text for it cut short take whole characters
// where there are some and single bytes elsewhere.
TEST(SecretRegistry, HoldsValuesThatAreNoUTF8ForTheirPiecesCutShort) {
  const std::string shapes[] = {"\xd2\x99\xac\xba\xbc\xad\xba\xab" "FOUR%4", "2\t" + std::string(70, '\x8c') + "d10x a%",
                                std::string(13, '\x80'), "\xf0\x9f" + std::string(20, 'k') + "\xe2",
                                "ab\xf0\x9f\x94\x91\xf0\x9f\x94\x91\xf0\x9f\x94\x91"};
  for (const std::string& value : shapes) {
    SecretRegistry registry;
    registry.Add(value);
    EXPECT_EQ(registry.Hide("got " + value + " back"), "got **HIDDEN** back") << testing::PrintToString(value);
    const std::string head = value.substr(0, value.size() - 1);
    if (head.size() >= SecretRegistry::kCutBytes && std::isalnum(static_cast<unsigned char>(head.back()))) {
      EXPECT_EQ(registry.Hide("echo " + head + "... end"), "echo **HIDDEN**... end") << testing::PrintToString(value);
    }
  }
}

// A password or a PIN the user sent is too short for the forms: it is held
// as a whole word, as it stands and as a JSON writer quotes it, and hidden
// wherever no letter, digit or "_" stands beside it (an escape of white
// space beside it counts as none), in ordinary words of a message too;
// inside a longer word it stays. A short value that only a reply brought,
// or one under four bytes, is not held.
TEST(SecretRegistry, HidesAShortValueTheUserSentAsAWholeWord) {
  SecretRegistry registry;
  registry.AddSent(std::vector<std::string_view>{"hunter2", "493817", "Tr0ub4!", "admin1", "p\"in9", "p\u00e4ssw", "abc"});
  registry.AddAll(std::vector<std::string>{"reply1"});
  registry.AddSent("hunter22");
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"a password among words", "echo bad password hunter2 given", "echo bad password **HIDDEN** given"},
      {"a PIN before a stop", "pin 493817.", "pin **HIDDEN**."},
      {"punctuation of its own, between quotes", "password 'Tr0ub4!' rejected", "password '**HIDDEN**' rejected"},
      {"punctuation of its own, before more", "Tr0ub4!! Tr0ub4!?", "**HIDDEN**! **HIDDEN**?"},
      {"the same word as ordinary text", "user admin1 not found", "user **HIDDEN** not found"},
      {"at the ends of the text and beside a hyphen", "admin1-backup admin1", "**HIDDEN**-backup **HIDDEN**"},
      {"JSON-escaped", R"({"password": "p\"in9"})", R"({"password": "**HIDDEN**"})"},
      {"JSON in ASCII", R"({"m": "p\u00e4ssw"})", R"({"m": "**HIDDEN**"})"},
      {"after an escaped line break and before a tab", R"("error:\nhunter2\tgiven")", R"("error:\n**HIDDEN**\tgiven")"},
      {"after a percent-encoded blank", "pw=%20hunter2&x", "pw=%20**HIDDEN**&x"},
      {"beside a no-break space", "pw\u00a0hunter2\u00a0x", "pw\u00a0**HIDDEN**\u00a0x"},
      {"a longer value sent is held by its forms", "hunter22", "**HIDDEN**"},
      {"inside longer words", "admin12 superadmin1 admin1_old hunter2\u00e9 xTr0ub4! Tr0ub4!x",
       "admin12 superadmin1 admin1_old hunter2\u00e9 xTr0ub4! Tr0ub4!x"},
      {"beside an escaped letter", R"(\u0041hunter2 hunter2%41)", R"(\u0041hunter2 hunter2%41)"},
      {"a short value of a reply, one of three bytes", "reply1 abc", "reply1 abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;
  // Exempt, a word is held no more.
  registry.Exempt("admin1");
  EXPECT_EQ(registry.Hide("user admin1 hunter2"), "user admin1 **HIDDEN**");
}

// A value too long for the automaton's forms (a document) is still found
// as it stands, beside the forms of the short ones, wherever it is.
TEST(SecretRegistry, FindsALongValueAsItStands) {
  SecretRegistry registry;
  std::string document = "#cloud-config\n";
  while (document.size() <= SecretRegistry::kMaxFormBytes) document += "write_files: secret line of the document\n";
  registry.AddAll(std::vector<std::string>{document, "short-held-secret"});
  EXPECT_EQ(registry.Hide("before " + document + "short-held-secret after " + document),
            "before **HIDDEN** after **HIDDEN**");
  EXPECT_EQ(registry.Hide("a part of it: #cloud-config"), "a part of it: #cloud-config");
  // Its base64, as an echo of a cloud-init text gives it.
  for (const bool urlSafe : {false, true}) {
    const std::string encoded = base64(document, urlSafe);
    // The base64 decoded, the document whole with its padding.
    EXPECT_EQ(registry.Hide("user_data: " + encoded + "==\n"), "user_data: **HIDDEN**\n") << urlSafe;
    // Wrapped as a MIME encoder or a YAML block writes it.
    for (const std::string_view wrap : {"\n", "\r\n", "\n    "}) {
      std::string wrapped;
      for (size_t at = 0; at < encoded.size(); at += 76) wrapped += encoded.substr(at, 76) + std::string(wrap);
      EXPECT_EQ(registry.Hide("user_data: |\n    " + wrapped + "next: 1"), "user_data: |\n    **HIDDEN**" +
                                                                                std::string(wrap) + "next: 1")
          << urlSafe << " " << wrap.size();
    }
  }
}

// Values come before any text is searched (a request's secrets), between
// searches one at a time (the bearer token) and in batches larger than the
// few a later automaton of their own takes: each is found from the search
// after it came, the older ones still are, and the forms of old and new
// values found in one text are hidden as one.
TEST(SecretRegistry, FindsValuesThatCameAfterASearch) {
  SecretRegistry registry;
  std::vector<std::string> request;
  for (int i = 0; i < 100; ++i) request.push_back("request-secret-" + std::to_string(i));
  registry.AddAll(request);
  EXPECT_EQ(registry.Hide("request-secret-7 bearer-token-of-the-run"), "**HIDDEN** bearer-token-of-the-run");
  registry.Add("bearer-token-of-the-run");
  EXPECT_EQ(registry.Hide("request-secret-7 bearer-token-of-the-run"), "**HIDDEN** **HIDDEN**");
  // Touching runs of an old and a new value merge.
  EXPECT_EQ(registry.Hide("request-secret-99bearer-token-of-the-run!"), "**HIDDEN**!");
  std::vector<std::string> flags;
  for (int i = 0; i < 2000; ++i) flags.push_back("flag-value-" + std::to_string(i));
  for (const std::string& flag : flags) registry.Add(flag);
  EXPECT_EQ(registry.Hide("flag-value-0 flag-value-1999 request-secret-0 bearer-token-of-the-run"),
            "**HIDDEN** **HIDDEN** **HIDDEN** **HIDDEN**");
  registry.Add("one-more-after-all");
  registry.Exempt("flag-value-5");
  EXPECT_EQ(registry.Hide("one-more-after-all flag-value-5 flag-value-6"), "**HIDDEN** flag-value-5 **HIDDEN**");
}

// Where a value has an anchor, every form of it holds the anchor as it
// stands: a text where the anchor is not found holds no form. Values of
// every escapable byte, blanks and line breaks around runs of letters and
// digits, at every length.
TEST(SecretRegistry, EveryFormOfAValueHoldsItsAnchor) {
  const std::string bytes[] = {"%", "\\", "&", "'", "\"", "/", " ", "\t", "\n", "\r\n  ", "#", "=", "+", "<",
                               ";", "x", "u", "0", "4", "A", "f", "\xc3\xa4", "\xe2\x82\xac", "%4", "\\u00",
                               "&#x", "&amp", "\\n", "\\\n"};
  std::mt19937 random(17);
  size_t anchored = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string value;
    const size_t parts = 1 + random() % 24;
    for (size_t k = 0; k < parts; ++k) {
      if (random() % 3 == 0) {
        value += std::string(1 + random() % 30, static_cast<char>('a' + random() % 26));
        value.back() = static_cast<char>('0' + random() % 10);
      } else {
        value += bytes[random() % std::size(bytes)];
      }
    }
    const auto at = internal::anchorIn(value);
    if (!at) continue;
    ++anchored;
    const std::string_view anchor = std::string_view(value).substr(*at, internal::kAnchorBytes);
    PatternMatcher::Patterns forms;
    internal::addForms(value, forms);
    for (size_t i = 0; i < forms.size(); ++i) {
      EXPECT_NE(forms[i].find(anchor), std::string_view::npos) << "form " << forms[i] << " of " << value;
    }
  }
  EXPECT_GT(anchored, 300u);
  // Of the runs, the one that looks drawn at random: a key, not a word that
  // many values may share.
  const std::string keyed = "users: supercalifragilisticexpialidocious key Zq81x7Kp3vN9 and more words follow here";
  const auto key = internal::anchorIn(keyed);
  ASSERT_TRUE(key.has_value());
  EXPECT_NE(std::string_view("Zq81x7Kp3vN9").find(keyed.substr(*key, internal::kAnchorBytes)), std::string_view::npos)
      << keyed.substr(*key, internal::kAnchorBytes);
  // Too short, or no run that escapes leave alone far enough from its ends.
  for (const std::string& value : {std::string("abcdefghijklmnop"),
                                   std::string("%41bcdefghijklmnopqrstuvwxyz%42cdefghijklmnopqrstuvwxyz%43"),
                                  std::string(200, ' ') + "abc"}) {
    EXPECT_FALSE(internal::anchorIn(value).has_value()) << value;
  }
}

// A batch is found in the forms AddAll finds: its values by their anchors,
// a value without one (short) by its forms, a document as it stands and as
// its base64; a value held again stays held.
TEST(SecretRegistry, FindsEveryFormOfABatch) {
  SecretRegistry registry;
  const std::string text = "#cloud-config\nusers:\n  - name: ubuntu\n    ssh_authorized_keys:\n      - ssh-ed25519 "
                           "AAAAC3NzaC1lZDI1NTE5AAAAIGx3b5mQ8sVdB2rEFvT7xJ0ZqLkWcY1uN9pHaR4tSoM ubuntu@alpha-abcd";
  ASSERT_TRUE(internal::anchorIn(text).has_value());
  const std::string document = "doc-" + std::string(5000, 'd');
  registry.AddMany(std::vector<std::string>{text, "short-batch-7", document});
  const std::string tail = "AAAAIGx3b5mQ8sVdB2rEFvT7xJ0ZqLkWcY1uN9pHaR4tSoM ubuntu@alpha-abcd";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"as it stands", text},
      {"in a JSON text", "{\"userData\":\"#cloud-config\\nusers:\\n  - name: ubuntu\\n    ssh_authorized_keys:"
                         "\\n      - ssh-ed25519 AAAAC3NzaC1lZDI1NTE5" + tail + "\"}"},
      {"percent-escaped", "%23cloud-config%0Ausers:%0A%20%20-%20name:%20ubuntu%0A%20%20%20%20ssh_authorized_keys:"
                          "%0A%20%20%20%20%20%20-%20ssh-ed25519%20AAAAC3NzaC1lZDI1NTE5" + tail},
      {"base64", "I2Nsb3VkLWNvbmZpZwp1c2VyczoKICAtIG5hbWU6IHVidW50dQogICAgc3NoX2F1dGhvcml6ZWRfa2V5czoKICAgICAgLSBzc2gtZWQy"
                 "NTUxOSBBQUFBQzNOemFDMWxaREkxTlRFNUFBQUFJR3gzYjVtUThzVmRCMnJFRnZUN3hKMFpxTGtXY1kxdU45cEhhUjR0U29NIHVidW50"
                 "dUBhbHBoYS1hYmNk"},
      {"the short value in hex", "73686f72742d62617463682d37"},
      {"the short value JSON-escaped", "\\u0073hort-batch-7"},
      {"the document", document},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(registry.Hide("a " + c.text + " b"), c.text[0] == '{' ? "a {\"userData\":\"**HIDDEN**\"} b" : "a **HIDDEN** b")
        << c.name;
  }
  // Its anchor alone, or its text cut short, is none of its forms.
  EXPECT_EQ(registry.Hide("a " + tail + " b"), "a " + tail + " b");
  registry.AddAll(std::vector<std::string>{text});
  EXPECT_EQ(registry.Hide("a " + text + " b"), "a **HIDDEN** b");
}

// Values of short words (no run of letters and digits long enough for an
// anchor) are held in a batch by the words of a window of them, whatever
// joins the words: single blanks (doubled now and then), runs of blanks and
// tabs, a no-break space, line breaks (a word list) or "-". They are found
// in every form of the table, wrapped and with their white space written
// otherwise, just where they are found held alone; a text that only shares
// their words, or the window's, holds none.
TEST(SecretRegistry, FindsValuesOfWordsHeldInABatchWhereTheyAreFoundAlone) {
  // Words of two to five letters, some that make an escape with a
  // backslash before them.
  const std::vector<std::string_view> words = {"alpha", "bravo", "delta", "echo", "golf", "kilo", "lima",
                                               "mike",  "ash",   "tea",   "red",  "ox",   "by"};
  struct Shape {
    const char* name;
    std::vector<std::string_view> joiners;  // one drawn between each two words
  };
  const Shape shapes[] = {
      {"single blanks", {" ", " ", " ", " ", "  "}},
      {"runs of blanks and tabs", {"\t", " \t", "\t  ", "\t\t", "  \t "}},
      {"no-break spaces", {"\xc2\xa0"}},
      {"line breaks", {"\n"}},
      {"dashes", {"-"}},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    std::mt19937 random(41);
    const auto draw = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    std::vector<std::string> values;
    for (int i = 0; i < 24; ++i) {
      std::string value;
      while (value.size() < 300) {
        if (!value.empty()) value += shape.joiners[draw(shape.joiners.size())];
        value += words[draw(words.size())];
      }
      ASSERT_FALSE(internal::anchorIn(value).has_value()) << value;
      ASSERT_TRUE(internal::spacedAnchorIn(value).has_value()) << value;
      values.push_back(value);
    }
    SecretRegistry batch;
    batch.AddMany(values);
    SecretRegistry alone;
    alone.AddAll(values);
    const std::string before = "{\"message\":\"refused \\\"";
    const std::string after = "\\\" here\"}";
    size_t found = 0;
    size_t tried = 0;
    for (size_t v = 0; v < values.size(); v += 4) {
      for (const internal::Form& form : internal::Forms()) {
        std::string text = before + form.encode(values[v]) + after;
        SCOPED_TRACE(std::string(form.name) + ": " + text);
        EXPECT_EQ(batch.Find(text), alone.Find(text));
        found += !alone.Find(text).empty();
        ++tried;
        // Wrapped, a blank doubled, trimmed, on one line with HTML's spaces.
        for (size_t at = 20; at < text.size(); at += 37) text.insert(at, "\n    ");
        EXPECT_EQ(batch.Find(text), alone.Find(text));
      }
      // Its white space written as HTML's no-break space now and then.
      std::string spaced = values[v];
      for (size_t at = spaced.find_first_of(" \t\n"); at != std::string::npos; at = spaced.find_first_of(" \t\n", at + 7)) {
        spaced.insert(at, "&nbsp;");
      }
      EXPECT_EQ(batch.Hide("x " + spaced + " y"), "x **HIDDEN** y");
      EXPECT_EQ(alone.Hide("x " + spaced + " y"), "x **HIDDEN** y");
    }
    EXPECT_GT(found, tried * 3 / 4);
    for (const std::string_view joiner : shape.joiners) {
      std::string shared;
      for (const std::string_view word : {"alpha", "bravo", "delta", "echo", "golf", "kilo", "lima", "mike", "alpha", "bravo"}) {
        shared += std::string(shared.empty() ? "" : joiner) + std::string(word);
      }
      EXPECT_EQ(batch.Hide(shared), shared);
    }
  }
}

// Pages of random keys of `bytes` base64 characters, each in wrap.
std::vector<std::vector<std::string>> pagesOfKeys(std::mt19937& random, size_t pages, size_t perPage, size_t bytes,
                                                  const std::function<std::string(const std::string&)>& wrap) {
  constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::vector<std::string>> out(pages);
  for (auto& page : out) {
    for (size_t i = 0; i < perPage; ++i) {
      std::string key(bytes, ' ');
      for (char& c : key) c = kBase64[std::uniform_int_distribution<size_t>(0, kBase64.size() - 1)(random)];
      page.push_back(wrap(key));
    }
  }
  return out;
}

// Holds the pages one after another on this thread (the next search builds
// what holds every second page, or each) while three threads search: thread
// r asks shown(value r of the last page held). How many times one was shown.
int shownWhilePagesCome(SecretRegistry& registry, const std::vector<std::vector<std::string>>& pages, size_t builtEvery,
                        const std::function<bool(const std::string&)>& shown) {
  std::atomic<size_t> held{0};
  std::atomic<int> shows{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&, r] {
      for (size_t n = held.load(); n < pages.size(); n = held.load()) {
        if (n == 0) continue;
        if (shown(pages[n - 1][static_cast<size_t>(r)])) ++shows;
      }
    });
  }
  for (size_t p = 0; p < pages.size(); ++p) {
    registry.AddMany(pages[p]);
    if (p % builtEvery == 0) (void)registry.Held();
    held.store(p + 1);
  }
  for (std::thread& reader : readers) reader.join();
  return shows.load();
}

// The batches of a listing's pages come on one thread while others search
// texts: each search finds the values of every batch held before it
// began, and of the batches held since, while the automaton of their
// anchors grows under it, as many as it finds. More anchors come than the
// first table of their first four bytes takes, beginning with nearly every
// pair of a digit and a letter or digit: those held before the table grew
// are found after, as they stand, in base64 and in hex.
TEST(SecretRegistry, FindsTheBatchesHeldBeforeWhileMoreComeOnAnotherThread) {
  SecretRegistry registry;
  registry.Add("tv1.token-of-the-run.SIGNATURE");
  std::mt19937 random(31);
  const auto pages = pagesOfKeys(random, 250, 20, 300, [](const std::string& key) {
    return "ssh_authorized_keys:\n  - ssh-rsa " + key + " ops@host";
  });
  EXPECT_EQ(shownWhilePagesCome(registry, pages, 1,
                                [&](const std::string& value) {
                                  return registry.Hide("{\"userData\":\"" + value + "\"}").find(value) !=
                                         std::string::npos;
                                }),
            0);
  for (const auto& page : pages) {
    EXPECT_EQ(registry.Hide("a " + page.back() + " b"), "a **HIDDEN** b");
    EXPECT_EQ(registry.Hide("a " + encodedAs("base64", page.front()) + " b"), "a **HIDDEN** b");
    EXPECT_EQ(registry.Hide("a " + encodedAs("hex", page[1]) + " b"), "a **HIDDEN** b");
  }
}

// The same for values cut short: their keys are made by the first search
// of a text long enough for a piece of one, whichever thread makes it, and
// while searches hold what the registry held before more came.
TEST(SecretRegistry, FindsTheValuesCutShortOfTheBatchesHeldBeforeWhileMoreComeOnAnotherThread) {
  SecretRegistry registry;
  std::mt19937 random(32);
  const auto pages = pagesOfKeys(random, 200, 10, 200, [](const std::string& key) { return key; });
  EXPECT_EQ(shownWhilePagesCome(registry, pages, 2,
                                [&](const std::string& value) {
                                  const std::string head = value.substr(0, 150);
                                  const std::string tail = value.substr(value.size() - 150);
                                  const tarvix::secrets::HeldForms forms = registry.Held();
                                  return forms.Hide("key " + head + "...").find(head) != std::string::npos ||
                                         forms.Hide("..." + tail).find(tail) != std::string::npos;
                                }),
            0);
  for (const auto& page : pages) {
    EXPECT_EQ(registry.Hide("a " + page[5].substr(0, 120) + "... b"), "a **HIDDEN**... b");
    EXPECT_EQ(registry.Hide(page[6].substr(0, 30) + "..." + page[6].substr(page[6].size() - 100)), "**HIDDEN**");
  }
}

}  // namespace
}  // namespace tarvix::secrets
