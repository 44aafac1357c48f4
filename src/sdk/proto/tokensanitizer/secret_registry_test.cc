#include "sdk/proto/tokensanitizer/secret_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tarvix::tokensanitizer {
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
      {"a part of it escaped", "tok%2Ben%2Fwith%3Fx", "tok%2Ben%2Fwith%3Fx"},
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

std::string base64(std::string_view bytes, bool urlSafe) {
  const std::string alphabet = std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") +
                               (urlSafe ? "-_" : "+/");
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) group = group << 8 | (i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0);
    const size_t chars = std::min<size_t>(4, (bytes.size() - i) * 8 / 6 + 1);
    for (size_t k = 0; k < chars; ++k) out += alphabet[(group >> (18 - 6 * k)) & 0x3f];
  }
  return out;
}

// Many held values over a few characters, so that their forms share
// prefixes and overlap: each form put in a text, at any place, with a line
// break and indentation inside it or not, is hidden, and text of none of
// their characters is left as it is.
TEST(SecretRegistry, FindsEveryFormOfManyValuesInOnePass) {
  std::mt19937 random(11);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  const std::string chars = "ab%4!~? ";
  SecretRegistry registry;
  std::vector<std::string> values;
  while (values.size() < 60) {
    std::string value(8 + pick(16), 'a');
    for (char& c : value) c = chars[pick(chars.size())];
    // Blanks do not count towards a held value's length.
    if (value.size() - std::count(value.begin(), value.end(), ' ') < SecretRegistry::kMinBytes) continue;
    registry.Add(value);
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
    const char* digits = pick(2) == 0 ? kLower : kUpper;
    std::string hex;
    std::string escaped;
    for (const char c : value) {
      const auto b = static_cast<unsigned char>(c);
      const std::string pair = {digits[b >> 4], digits[b & 0xf]};
      hex += pair;
      escaped += pick(2) == 0 && c != '%' ? std::string(1, c) : "%" + pair;
    }
    switch (pick(6)) {
      case 0:
        return {value, 0, value.size()};
      case 1:
        return {hex, 0, hex.size()};
      case 2: {
        std::string spaced;
        for (size_t i = 0; i < hex.size(); i += 2) spaced += (i > 0 ? " " : "") + hex.substr(i, 2);
        return {spaced, 0, spaced.size()};
      }
      case 3:
        return {escaped, 0, escaped.size()};
      case 4: {
        const std::string padding((3 - value.size() % 3) % 3, '=');
        const std::string alone = base64(value, pick(2) == 0) + (pick(2) == 0 ? "" : padding);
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
    EXPECT_TRUE(covered) << "round " << round << ": " << value << " as " << form.text;
  }
  EXPECT_TRUE(registry.Find(std::string(1000, 'X') + junkText() + "\n  XYZ-").empty());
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
}

TEST(SecretRegistry, FindsABatchHeldAsItStandsByteForByte) {
  SecretRegistry registry;
  registry.AddAllAsTheyStand(std::vector<std::string>{"#cloud-config\nuser: standing", "short"});
  registry.AddAll(std::vector<std::string>{"in-every-form-7"});
  EXPECT_EQ(registry.Hide("a #cloud-config\nuser: standing b in-every-form-7 short"),
            "a **HIDDEN** b **HIDDEN** short");
  // Found as it stands only: its hex is not searched, while the value held
  // in every form is.
  EXPECT_EQ(registry.Hide("23636c6f75642d636f6e6669670a757365723a207374616e64696e67 696e2d65766572792d666f726d2d37"),
            "23636c6f75642d636f6e6669670a757365723a207374616e64696e67 **HIDDEN**");
  // A value held in every form already stays so.
  registry.AddAllAsTheyStand(std::vector<std::string>{"in-every-form-7"});
  EXPECT_EQ(registry.Hide("696e2d65766572792d666f726d2d37"), "**HIDDEN**");
}

}  // namespace
}  // namespace tarvix::tokensanitizer
