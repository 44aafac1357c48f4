#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/secrets/secret_registry.h"

namespace tarvix::secrets {
namespace echo_readings {
namespace {

// The bytes of value, each as byte(b) writes it, parted by parts.
template <typename Byte>
std::string listed(std::string_view value, std::string_view parts, Byte byte) {
  std::string out;
  for (const char c : value) {
    if (!out.empty()) out += parts;
    out += byte(static_cast<unsigned char>(c));
  }
  return out;
}

std::string hexByte(unsigned char b, const char* format) {
  char buf[8];
  std::snprintf(buf, sizeof buf, format, b);
  return buf;
}

// A text that echoes a held value, and what the gate makes of it.
struct ValueCase {
  const char* name;
  std::string value;
  std::string text;
  std::string want;
};

// Java's byte of b: -128 to 127.
std::string signedByte(unsigned char b) { return std::to_string(static_cast<int>(static_cast<signed char>(b))); }

// Lists of a value's bytes as .NET, C with capitals and Java print them,
// inside the readings they compose with; lists of other numbers, dates, a
// line of dashes and lists too short for a value stay.
TEST(SecretRegistry, HidesListsOfBytesAsDotNetCAndJavaWriteThem) {
  const std::string horse = "correct horse battery staple";
  const std::string french = "mot de passe tr\xc3\xa8s s\xc3\xa9" "curis\xc3\xa9";
  const std::string russian = "\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c \xd1\x81\xd0\xb5\xd0\xba\xd1\x80\xd0\xb5\xd1\x82";
  const auto upper = [](unsigned char b) { return hexByte(b, "%02X"); };
  const auto lower = [](unsigned char b) { return hexByte(b, "%02x"); };
  const auto capital0x = [](unsigned char b) { return hexByte(b, "0X%02X"); };
  const ValueCase cases[] = {
      {".NET's BitConverter", horse, "bytes " + listed(horse, "-", upper) + " end", "bytes **HIDDEN** end"},
      {"hex parted by dashes in small letters", horse, "b=" + listed(horse, "-", lower) + ";", "b=**HIDDEN**;"},
      {"hex parted by dashes inside a JSON text", horse, R"({"m":"got )" + listed(horse, "-", upper) + R"("})",
       R"({"m":"got **HIDDEN**"})"},
      {"0X-prefixed bytes in capitals", horse, "{" + listed(horse, ", ", capital0x) + "}", "{**HIDDEN**}"},
      {"0X-prefixed bytes between blanks", horse, listed(horse, " ", capital0x), "**HIDDEN**"},
      {"Java's signed bytes", french, "bytes: [" + listed(french, ", ", signedByte) + "] end", "bytes: [**HIDDEN**] end"},
      {"Java's signed bytes, the first negative", russian, "[" + listed(russian, ", ", signedByte) + "]", "[**HIDDEN**]"},
      {"Java's signed bytes without blanks", french, "[" + listed(french, ",", signedByte) + "]", "[**HIDDEN**]"},
      {"Java's signed bytes in a JSON message", russian,
       R"({"message":"payload [)" + listed(russian, ", ", signedByte) + R"(] rejected"})",
       R"({"message":"payload [**HIDDEN**] rejected"})"},
      {"Java's signed bytes percent-encoded", french,
       "q=%5B" + listed(french, "%2C%20", signedByte) + "%5D", "q=%5B**HIDDEN**%5D"},
  };
  for (const ValueCase& c : cases) {
    SecretRegistry registry;
    registry.Add(c.value);
    EXPECT_EQ(registry.Hide(c.text), c.want) << c.name << ": " << c.text;
  }
  // Nothing that is no held value's list is hidden.
  SecretRegistry registry;
  registry.Add(french);
  const std::string ordinary[] = {
      "on 2024-01-02 at 12-30-45, id 8c0b7cf0-29b4-4e6e-a1b2-007508c9aa01",
      "----------------------------------------------------------------",
      "00-1A-2B-3C-4D-5E-6F-70-81-92 [-1, -2, -3, -4, -5, -6, -7, -8, -9] 0X7F, 0X00",
      "[-129, -61, -88, 109, 111, 116, 32, 100, 101] [0, -0, -61]",
      // The value's first bytes only.
      "[" + listed(french.substr(0, 7), ", ", signedByte) + "] " + listed(french.substr(0, 7), "-", upper),
  };
  for (const std::string& text : ordinary) EXPECT_EQ(registry.Hide(text), text);
}

// A value with characters inside it that a renderer puts there and a reader
// does not see, as they stand and in the escapes of the readings they come
// through; the places of those around it stay, and a backslash of the
// value's own before one is no escape of it.
TEST(SecretRegistry, HidesAValueWithCharactersAReaderDoesNotSeeInside) {
  const std::string token = "tvx1.a0AfB_byC9xQk2LmN0pQrStUvWxYz1234567890";
  // The token with mark before "_by", "mN" and "WxYz".
  const auto marked = [](std::string_view mark) {
    return "tvx1.a0AfB" + std::string(mark) + "_byC9xQk2L" + std::string(mark) + "mN0pQrStUv" + std::string(mark) +
           "WxYz1234567890";
  };
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"soft hyphens", "token " + marked("\xc2\xad") + " expired", "token **HIDDEN** expired"},
      {"zero-width spaces", "token " + marked("\xe2\x80\x8b") + " expired", "token **HIDDEN** expired"},
      {"zero-width non-joiners", "token " + marked("\xe2\x80\x8c") + " expired", "token **HIDDEN** expired"},
      {"zero-width joiners", "token " + marked("\xe2\x80\x8d") + " expired", "token **HIDDEN** expired"},
      {"word joiners", "token " + marked("\xe2\x81\xa0") + " expired", "token **HIDDEN** expired"},
      {"byte order marks", "token " + marked("\xef\xbb\xbf") + " expired", "token **HIDDEN** expired"},
      {"<wbr>", "<p>token " + marked("<wbr>") + "</p>", "<p>token **HIDDEN**</p>"},
      {"<WBR/> and <wbr />", "token tvx1.a0AfB<WBR/>_byC9xQk2LmN0pQrStUv<wbr />WxYz1234567890.", "token **HIDDEN**."},
      {"a part in colour", "token tvx1.a0AfB\x1b[1;31m_byC9xQk2LmN\x1b[0m0pQrStUvWxYz1234567890 expired",
       "token **HIDDEN** expired"},
      {"the whole in colour", "token \x1b[31m" + token + "\x1b[m expired", "token \x1b[31m**HIDDEN**\x1b[m expired"},
      {"colour escaped as the CLI prints it", "token " + marked("\\x1b[33m") + " expired", "token **HIDDEN** expired"},
      {"soft hyphens and colour in a JSON text in ASCII",
       R"({"message":"token tvx1.a0AfB\u00AD_byC9xQk2L\u001b[31mmN0pQrStUv\u001b[0mWxYz1234567890 expired"})",
       R"({"message":"token **HIDDEN** expired"})"},
      {"soft hyphens in a JSON text inside another", R"({"m":"{\"e\":\")" + marked("\\\\u00ad") + R"(\"}"})",
       R"({"m":"{\"e\":\"**HIDDEN**\"}"})"},
      {"Python's repr() of soft hyphens", "v='" + marked("\\xad") + "'", "v='**HIDDEN**'"},
      {"percent-encoded", "GET /cb?token=" + marked("%C2%AD") + "&x=1 failed", "GET /cb?token=**HIDDEN**&x=1 failed"},
      {"zero-width spaces percent-encoded", "q=" + marked("%e2%80%8b"), "q=**HIDDEN**"},
      {"HTML's references", "<p>" + marked("&shy;") + " and " + marked("&#8203;") + "</p>", "<p>**HIDDEN** and **HIDDEN**</p>"},
      {"<wbr> as Go's JSON writes it", R"({"html":")" + marked("\\u003cwbr\\u003e") + R"("})", R"({"html":"**HIDDEN**"})"},
  };
  SecretRegistry registry;
  registry.Add(token);
  for (const Case& c : cases) EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;
  // The letters of the mark's escape after an escaped backslash are a JSON
  // text inside the text, which reads as the token.
  EXPECT_EQ(registry.Hide(R"({"m":"tvx1.a0AfB\\u00ad_byC9xQk2LmN0pQrStUvWxYz1234567890"})"), R"({"m":"**HIDDEN**"})");
  // What stays: the marks in ordinary text, a value that is the token with a
  // backslash of its own before the mark (an escaped backslash, then the
  // escape), and a mark between the token's first part and other text.
  const std::string ordinary[] = {
      "a soft\xc2\xadhyphen, a zero\xe2\x80\x8bwidth space, <wbr> and \x1b[31mred\x1b[0m",
      R"({"m":"tvx1.a0AfB\\\u00ad_byC9xQk2LmN0pQrStUvWxYz1234567890"})",
      R"({"m":"tvx1.a0AfB_byC9xQk2L\\\u00admN0pQrStUvWxYz1234567890"})",
      "tvx1.a0AfB\xc2\xad_byC9xQk2L\xc2\xadmN0pQrStUv\xc2\xadWxYz123456789X",
      "\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\u00ad \x1b[" + std::string(40, '1') + "m",
  };
  for (const std::string& text : ordinary) EXPECT_EQ(registry.Hide(text), text);
}

// The scans tell the first bytes of the marks apart from those of the
// no-break spaces, dashes, quotes and ellipses around them by the bytes
// after them: a mark is found wherever it stands among those, across the
// edges of the blocks a scan reads and among a text's last bytes, and
// those alone hide nothing.
TEST(SecretRegistry, FindsCharactersAReaderDoesNotSeeAmongOtherCharactersOfTheirFirstBytes) {
  const std::string token = "tvx1.a0AfB_byC9xQk2LmN0pQrStUvWxYz1234567890";
  const std::string marks[] = {"\xc2\xad", "\xe2\x80\x8b", "\xe2\x80\x8c", "\xe2\x80\x8d", "\xe2\x81\xa0", "\xef\xbb\xbf"};
  // No-break spaces, an em dash, quotes, an ellipsis, a zero-width space's
  // neighbours U+200A and U+200E, U+2061, a full-width "!".
  const std::string others = "a\xc2\xa0" "b\xe2\x80\x94" "c\xe2\x80\x9c" "d\xe2\x80\x9d" "e\xe2\x80\xa6" "f\xe2\x80\x8a" "g\xe2\x80\x8e"
                             "h\xe2\x81\xa1" "i\xef\xbc\x81" "j\xc2\xa0";
  SecretRegistry registry;
  registry.Add(token);
  for (const std::string& mark : marks) {
    const std::string marked = token.substr(0, 10) + mark + token.substr(10, 11) + mark + token.substr(21);
    for (size_t shift = 0; shift < 40; ++shift) {
      const std::string before = std::string(shift, 'x') + " " + others + others + " ";
      EXPECT_EQ(registry.Hide(before + marked + " " + others), before + "**HIDDEN** " + others) << shift;
      EXPECT_EQ(registry.Hide(before + marked), before + "**HIDDEN**") << shift;
    }
  }
  const std::string ordinary = others + " tvx1.a0AfB\xc2\xa0_byC9xQk2L\xe2\x80\x8emN0pQrStUvWxYz1234567890 " + others;
  EXPECT_EQ(registry.Hide(ordinary), ordinary);
}

// A value echoed by a writer that normalizes text: composed (a value sent
// decomposed) or folded to compatibility characters, as it stands and in
// the readings those compose with; a value already normal holds no other.
TEST(SecretRegistry, HidesAValueEchoedInItsNormalForms) {
  const std::string decomposed = "mot de passe tre\xcc\x80s se\xcc\x81" "curise\xcc\x81";
  const std::string composed = "mot de passe tr\xc3\xa8s s\xc3\xa9" "curis\xc3\xa9";
  const std::string folded = "\xef\xac\x81nal \xef\xbd\x93\xef\xbd\x85\xef\xbd\x83\xef\xbd\x92\xef\xbd\x85\xef\xbd\x94";
  const ValueCase cases[] = {
      {"sent decomposed, echoed composed", decomposed, "bad value " + composed + " given", "bad value **HIDDEN** given"},
      {"composed, in a JSON text in ASCII", decomposed, R"({"m":"mot de passe tr\u00e8s s\u00e9curis\u00e9"})",
       R"({"m":"**HIDDEN**"})"},
      {"composed, percent-encoded", decomposed, "q=mot%20de%20passe%20tr%C3%A8s%20s%C3%A9curis%C3%A9&x", "q=**HIDDEN**&x"},
      {"still as sent", decomposed, "bad value " + decomposed + " given", "bad value **HIDDEN** given"},
      {"a ligature and full-width letters folded", folded, "no secret named final secret here",
       "no secret named **HIDDEN** here"},
      {"folded, in a JSON text inside another", folded, R"({"m":"{\"name\":\"final secret\"}"})",
       R"({"m":"{\"name\":\"**HIDDEN**\"}"})"},
  };
  for (const ValueCase& c : cases) {
    SecretRegistry registry;
    registry.Add(c.value);
    EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;
  }
  // A value in NFC is not held decomposed: that is no echo asked for, and
  // ordinary text stays.
  SecretRegistry registry;
  registry.Add(composed);
  EXPECT_EQ(registry.Hide("x " + decomposed + " y final secret"), "x " + decomposed + " y final secret");
}

}  // namespace
}  // namespace echo_readings
}  // namespace tarvix::secrets
