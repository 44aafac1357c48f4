// Each rule of the gate (a value whole, cut short, a short word the user
// sent, a value too long for the forms) inside each reading of a text: its
// escapes, and the base64 and hex it holds, read as texts of their own.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/secrets/secret_registry.h"

namespace tarvix::secrets {
namespace {

std::string readingBase64(std::string_view bytes, bool urlSafe = false, bool padded = true) {
  const char* const alphabet = urlSafe ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                                       : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t at = 0; at < bytes.size(); at += 3) {
    uint32_t group = 0;
    const size_t n = std::min<size_t>(3, bytes.size() - at);
    for (size_t k = 0; k < 3; ++k) group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[at + k]) : 0);
    for (size_t k = 0; k < 4; ++k) {
      if (k <= n) {
        out += alphabet[(group >> (18 - 6 * k)) & 63];
      } else if (padded) {
        out += '=';
      }
    }
  }
  return out;
}

std::string readingHex(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    out += "0123456789abcdef"[static_cast<unsigned char>(c) >> 4];
    out += "0123456789abcdef"[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

// text (UTF-8) in UTF-16, little- or big-endian, after a byte-order mark
// or none.
std::string readingUtf16(std::string_view text, bool little, bool marked = false) {
  std::string out;
  const auto unit = [&](uint32_t u) {
    const auto high = static_cast<char>(u >> 8);
    const auto low = static_cast<char>(u & 0xff);
    out += little ? low : high;
    out += little ? high : low;
  };
  if (marked) unit(0xfeff);
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t size = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    uint32_t cp = size == 1 ? lead : lead & (0x7f >> size);
    for (size_t k = 1; k < size; ++k) cp = cp << 6 | (static_cast<unsigned char>(text[at + k]) & 0x3f);
    at += size;
    if (cp < 0x10000) {
      unit(cp);
    } else {
      unit(0xd800 | (cp - 0x10000) >> 10);
      unit(0xdc00 | (cp & 0x3ff));
    }
  }
  return out;
}

struct ReadingCase {
  const char* name;
  std::string value;
  std::string text;
  std::string want;
};

void expectEachHidden(const std::vector<ReadingCase>& cases, bool sent = false) {
  for (const ReadingCase& c : cases) {
    SecretRegistry registry;
    if (sent) {
      registry.AddSent(c.value);
    } else {
      registry.Add(c.value);
    }
    EXPECT_EQ(registry.Hide(c.text), c.want) << c.name;
  }
}

// What base64 and hex decode is a text the search reads as it reads any:
// its escapes, and the base64 inside it. What is hidden are the characters
// that depend on the value's bytes alone.
TEST(RulesInReadings, FindsAValueInsideTheTextsBase64AndHexDecode) {
  const std::string docker =
      "eyJhdXRocyI6IHsiY3IuZXhhbXBsZS50ZXN0IjogeyJ1c2VybmFtZSI6ICJ1IiwgInBhc3N3b3JkIjogInNheSBcImhlbGxvXCIgaXQncyBt"
      "ZSBvayJ9fX0=";
  const std::string go = readingBase64(R"({"sub":"u","pwd":"R\u0026D-secret-2024"})", true, false);
  const std::string json = R"({"user":"u","password":"say \"hello\" it's me ok"})";
  expectEachHidden({
      {"an image-pull secret's data", "say \"hello\" it's me ok", "invalid .dockerconfigjson: " + docker,
       "invalid .dockerconfigjson: eyJhdXRocyI6IHsiY3IuZXhhbXBsZS50ZXN0IjogeyJ1c2VybmFtZSI6ICJ1IiwgInBhc3N3b3JkIjogIn"
       "**HIDDEN**yJ9fX0="},
      {"a JWT whose payload is JSON in ASCII", "mot de passe tr\u00e8s s\u00e9curis\u00e9",
       "token rejected: eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1IiwicHdkIjoibW90IGRlIHBhc3NlIHRyXHUwMGU4cyBzXHUwMGU5Y3VyaXNcdT"
       "AwZTkifQ.",
       "token rejected: eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1IiwicHdkIjoi**HIDDEN**kifQ."},
      {"a JWT whose payload escapes its \"&\"", "R&D-secret-2024", "token rejected: eyJhbGciOiJub25lIn0." + go + ".sig",
       "token rejected: eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1IiwicHdkIjoi**HIDDEN**QifQ.sig"},
      {"base64 twice", "correct horse battery staple",
       "echo WTI5eWNtVmpkQ0JvYjNKelpTQmlZWFIwWlhKNUlITjBZWEJzWlE9PQ== end", "echo **HIDDEN** end"},
      {"URL-safe and unpadded", "say \"hello\" it's me ok", "data=" + readingBase64(json, true, false) + "&x=1",
       "data=eyJ1c2VyIjoidSIsInBhc3N3b3JkIjoi**HIDDEN**In0&x=1"},
      {"hex of a JSON text", "say \"hello\" it's me ok", "body " + readingHex(json) + " end",
       "body 7b2275736572223a2275222c2270617373776f7264223a22**HIDDEN**227d end"},
      {"base64 of hex", "say \"hello\" it's me ok", "body " + readingBase64(readingHex(json)) + " end",
       "body N2IyMjc1NzM2NTcyMjIzYTIyNzUyMjJjMjI3MDYxNzM3Mzc3NmY3MjY0MjIzYTIy**HIDDEN**MjI3ZA== end"},
  });
}

// The base64 and hex of UTF-16 text (PowerShell's -EncodedCommand, bytes
// Windows wrote) are read as the text they stand for, either byte order,
// after a byte-order mark or none, and composed with the other readings.
TEST(RulesInReadings, ReadsTheUtf16TextBase64AndHexHold) {
  const std::string staple = "correct horse battery staple";
  const std::string cyrillic = "\u043f\u0430\u0440\u043e\u043b\u044c \u0441\u0435\u043a\u0440\u0435\u0442";
  const std::string emoji = "\U0001F511 key to the vault";
  std::string hexCapitals = readingHex(readingUtf16(staple, true));
  for (char& c : hexCapitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string percent = readingBase64(readingUtf16(staple, true));
  percent.replace(percent.size() - 1, 1, "%3D");
  expectEachHidden({
      {"PowerShell's encoded command", staple, "powershell -EncodedCommand " + readingBase64(readingUtf16(staple, true)),
       "powershell -EncodedCommand **HIDDEN**"},
      {"the value inside a script", staple,
       "powershell -EncodedCommand " + readingBase64(readingUtf16("docker login -p " + staple + " x", true)) + " end",
       "powershell -EncodedCommand ZABvAGMAawBlAHIAIABsAG8AZwBpAG4AIAAtAHAAIAB**HIDDEN**CAAeAA= end"},
      {"hex of UTF-16LE in capitals", staple, "bytes " + hexCapitals + " end", "bytes **HIDDEN** end"},
      {"hex of UTF-16BE after 0x", staple, "bytes 0x" + readingHex(readingUtf16(staple, false)) + " end",
       "bytes 0x**HIDDEN** end"},
      {"a byte-order mark, little-endian", staple, "bom " + readingBase64(readingUtf16(staple, true, true)) + " end",
       "bom //5**HIDDEN** end"},
      {"a byte-order mark, big-endian", staple, "bom " + readingBase64(readingUtf16(staple, false, true)) + " end",
       "bom /v8**HIDDEN** end"},
      {"Cyrillic after a byte-order mark", cyrillic, "bom " + readingBase64(readingUtf16(cyrillic, true, true)) + " end",
       "bom //4**HIDDEN** end"},
      {"a character of two code units", emoji, "arg " + readingBase64(readingUtf16("pw: " + emoji, true)) + " end",
       "arg cAB3ADoAIAA**HIDDEN** end"},
      {"unpadded and cut short", staple,
       "cmd " + readingBase64(readingUtf16(staple, true)).substr(0, 64) + "... (cut)", "cmd **HIDDEN**... (cut)"},
      {"hex cut short", staple, "cmd " + readingHex(readingUtf16(staple, true)).substr(0, 96) + "...",
       "cmd **HIDDEN**..."},
      {"JSON escapes inside", "R&D-secret-2024",
       "json " + readingBase64(readingUtf16(R"({"pw":"R\u0026D-secret-2024"})", true)) + " end",
       "json ewAiAHAAdwAiADoAIgB**HIDDEN**IgB9AA== end"},
      {"percent-encoded in a URL", staple, "GET /run?cmd=" + percent + " failed", "GET /run?cmd=**HIDDEN** failed"},
  });
  // Only what decodes to text: UTF-16 of ordinary text, and runs of zeros
  // in either alphabet.
  SecretRegistry registry;
  registry.Add(staple);
  for (const std::string& text : {"cmd " + readingBase64(readingUtf16("some other text that is ordinary", true)),
                                  "hex " + readingHex(readingUtf16("some other text that is ordinary", false)),
                                  std::string(48, 'A'), "hex " + std::string(96, '0') + " end"}) {
    EXPECT_EQ(registry.Hide(text), text);
  }
}

// Base64 that decodes to no text, or to text without a held value, stays;
// so do ordinary identifiers and words the decoding reads as base64.
TEST(RulesInReadings, LeavesBase64AndHexThatHoldNoValue) {
  SecretRegistry registry;
  registry.Add("say \"hello\" it's me ok");
  registry.AddSent("p@ss1");
  const std::string texts[] = {
      "invalid .dockerconfigjson: " + readingBase64(R"({"auths": {"cr.example.test": {"password": "another"}}})"),
      "instance computeinstance-e00abc123def4567 and configuration directory",
      "sha256:" + readingHex("0123456789abcdef0123456789abcdef"),
      "token " + readingBase64("say hello it's me ok"),
      "Basic " + readingBase64("u:p@ss12"),
  };
  for (const std::string& text : texts) EXPECT_EQ(registry.Hide(text), text);
}

// A value cut short is cut short in every reading: percent-encoded, as
// base64, as JSON escapes (also where the text cuts inside an escape), as
// HTML references.
TEST(RulesInReadings, FindsAValueCutShortInEveryReading) {
  const std::string cyrillic = "\u043f\u0430\u0440\u043e\u043b\u044c \u0441\u0435\u043a\u0440\u0435\u0442 "
                               "\u043d\u0430\u0434\u0451\u0436\u043d\u044b\u0439";
  const std::string escaped = R"(\u043f\u0430\u0440\u043e\u043b\u044c \u0441\u0435\u043a\u0440\u0435\u0442 \u043d\u0430)";
  expectEachHidden({
      {"percent-encoded", "tvx1.a0Af+H/k9=Zq+Wv/3x==Tz9abcdEFgh",
       "GET /cb?token=tvx1.a0Af%2BH%2Fk9%3DZq%2BWv%2F3x... failed", "GET /cb?token=**HIDDEN**... failed"},
      {"base64", "correct horse battery staple", "header Authorization: Basic Y29ycmVjdCBob3JzZSBiYXR0ZXJ5IHN0... (cut)",
       "header Authorization: Basic **HIDDEN**... (cut)"},
      {"JSON cut inside an escape", cyrillic, R"({"password": ")" + escaped + R"(\u04...)",
       R"({"password": "**HIDDEN**...)"},
      {"JSON cut after a whole escape", cyrillic, R"({"password": ")" + escaped + R"(...)",
       R"({"password": "**HIDDEN**...)"},
      {"HTML references", "mot de passe tr\u00e8s s\u00e9curis\u00e9", "mot de passe tr&egrave;s s&eacute;cu...",
       "**HIDDEN**..."},
      {"percent-encoded twice, at the end of the text", "tvx1.a0Af+H/k9=Zq+Wv/3x==Tz9abcdEFgh",
       "next=%2Fcb%3Ftoken%3Dtvx1.a0Af%252BH%252Fk9%253DZq%252BWv", "next=%2Fcb%3Ftoken%3D**HIDDEN**"},
      {"base64 of a JSON text in ASCII", "mot de passe tr\u00e8s s\u00e9curis\u00e9",
       "data " + readingBase64(R"({"pwd":"mot de passe tr\u00e8s s\u00e9cu)") + " (cut)",
       "data eyJwd2QiOiJ**HIDDEN** (cut)"},
      {"a shell's backslashes (printf %q)", "correct horse battery staple",
       R"(docker login -u u -p correct\ horse\ battery\ st... failed)", "docker login -u u -p **HIDDEN**... failed"},
      {"a MIME Q-word", "correct horse battery staple", "=?UTF-8?Q?correct_horse_battery_sta...?=",
       "=?UTF-8?Q?**HIDDEN**...?="},
  });
}

// A short value the user sent is a word in every reading that changes one
// of its characters, and in what base64 decodes to where it stands there
// as a word; its own base64 and hex stay no word.
TEST(RulesInReadings, FindsAShortValueSentInEveryReading) {
  expectEachHidden({
      {"a URL's userinfo", "p@ss1", "cannot pull from https://u:p%40ss1@cr.example.test/v2/: unauthorized",
       "cannot pull from https://u:**HIDDEN**@cr.example.test/v2/: unauthorized"},
      {"a form's field in UTF-8", "p\u00e4sswd", "login?user=u&password=p%C3%A4sswd failed",
       "login?user=u&password=**HIDDEN** failed"},
      {"Basic credentials", "p@ss1", "Authorization: Basic dTpwQHNzMQ==", "Authorization: Basic dTp**HIDDEN**"},
      {"POSIX single quotes (set -x)", "it's ok", R"(+ login 'it'\''s ok')", "+ login '**HIDDEN**'"},
      {"a shell's backslashes", "it's ok", R"(pw=it\'s\ ok x)", "pw=**HIDDEN** x"},
      {"a MIME Q-word's escape", "p@ss1", "Subject: =?UTF-8?Q?p=40ss1?= isn't", "Subject: =?UTF-8?Q?**HIDDEN**?= isn't"},
      {"a MIME Q-word's blanks", "hunter2", "Subject: =?UTF-8?Q?pw_hunter2_x?= isn't",
       "Subject: =?UTF-8?Q?pw_**HIDDEN**_x?= isn't"},
  }, true);
  struct Written {
    const char* name;
    std::string value;
    std::string form;
  };
  const Written written[] = {
      {"percent-encoded", "p\u00e4sswd", "p%C3%A4sswd"},
      {"percent-encoded", "p@ss", "p%40ss"},
      {"percent-encoded", "ab\"cd", "ab%22cd"},
      {"percent-encoded", "Tr0ub!", "Tr0ub%21"},
      {"percent-encoded in lower case", "Tr0ub!", "Tr0ub%21"},
      {"form-encoded in Latin-1", "p\u00e4sswd", "p%E4sswd"},
      {"HTML's named reference", "p\u00e4sswd", "p&auml;sswd"},
      {"HTML's named reference", "ab\"cd", "ab&quot;cd"},
      {"HTML's numeric reference", "p@ss", "p&#64;ss"},
      {"Python's ascii()", "p\u00e4sswd", "'p\\xe4sswd'"},
      {"PyYAML's ASCII style", "p\u00e4sswd", "\"p\\xE4sswd\""},
      {"C's octal", "p\u00e4sswd", "p\\303\\244sswd"},
      {"JSON inside JSON", "p\u00e4sswd", R"("{\"pw\": \"p\\u00e4sswd\"}")"},
      {"JSON inside JSON", "ab\"cd", R"("{\"pw\": \"ab\\\"cd\"}")"},
      {"JSON inside JSON", "hunter2", R"("{\"pw\": \"hunter2\"}")"},
      {"percent-encoded twice", "p@ss", "pw=p%2540ss&x"},
      {"quoted-printable", "p\u00e4sswd", "p=C3=A4sswd"},
      {"quoted-printable in Latin-1", "p\u00e4sswd", "p=E4sswd"},
  };
  for (const Written& w : written) {
    SecretRegistry registry;
    registry.AddSent(w.value);
    const std::string hidden = registry.Hide("got " + w.form + " back");
    EXPECT_EQ(hidden.find(w.value.substr(0, 1) + w.value.substr(1, 1)), std::string::npos) << w.name << ": " << hidden;
    EXPECT_NE(hidden.find("**HIDDEN**"), std::string::npos) << w.name << ": " << hidden;
  }
  // The base64 and hex of a short value alone are no word: ordinary
  // identifiers of so few characters would be hidden.
  SecretRegistry registry;
  registry.AddSent(std::vector<std::string_view>{"hunter2", "1234", "p@ss"});
  for (const std::string& text : {"id " + readingBase64("hunter2", false, false) + " ok", "id " + readingHex("hunter2"),
                                  "id " + readingBase64("1234") + " ok", "key " + readingHex("p@ss")}) {
    EXPECT_EQ(registry.Hide(text), text);
  }
}

// A value too long for the forms (a cloud-config of some 4 KiB) is found in
// every reading too: as a JSON text writes it, its line breaks escaped.
TEST(RulesInReadings, FindsALongValueInEveryReading) {
  std::string config = "#cloud-config\nusers:\n  - name: admin\n    passwd: s3cr3t-Pa55w0rd-of-the-admin\n";
  for (int i = 0; config.size() < 4150; ++i) config += "  - echo line " + std::to_string(i) + " of the document\n";
  SecretRegistry registry;
  registry.Add(config);
  std::string json;
  for (const char c : config) json += c == '\n' ? std::string("\\n") : std::string(1, c);
  std::string percent;
  for (const char c : config) percent += c == '\n' ? std::string("%0A") : c == ' ' ? std::string("%20") : std::string(1, c);
  std::string html;
  for (const char c : config) html += c == '\n' ? std::string("&#10;") : std::string(1, c);
  std::string block;
  for (const char c : config) block += c == '\n' ? std::string("\n    ") : std::string(1, c);
  block.resize(block.size() - 4);
  const std::string texts[] = {"echo \"" + json + "\" end", "data=" + percent + "&x", "<pre>" + html + "</pre>",
                               "user_data: |\n    " + block + "next: 1\n"};
  const std::string hidden[] = {"echo \"**HIDDEN**\" end", "data=**HIDDEN**&x", "<pre>**HIDDEN**</pre>",
                                "user_data: |\n    **HIDDEN**next: 1\n"};
  for (size_t k = 0; k < std::size(texts); ++k) EXPECT_EQ(registry.Hide(texts[k]), hidden[k]) << k;
  // Its beginning cut short, in a JSON text.
  EXPECT_EQ(registry.Hide("echo \"" + json.substr(0, 3000) + "...\""), "echo \"**HIDDEN**...\"");
}

// Each rule inside readings composed two and three deep: a JSON writer in
// ASCII, percent-encoding, HTML's numeric references and padded base64,
// each around another, for values of several scripts.
std::string readingJSON(std::string_view bytes) {
  std::string out;
  for (size_t at = 0; at < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    uint32_t cp = c;
    size_t n = 1;
    if (c >= 0xf0) cp = c & 7, n = 4;
    else if (c >= 0xe0) cp = c & 15, n = 3;
    else if (c >= 0xc0) cp = c & 31, n = 2;
    for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(bytes[at + k]) & 63);
    at += n;
    char buffer[16];
    if (cp >= 0x10000) {
      cp -= 0x10000;
      std::snprintf(buffer, sizeof buffer, "\\u%04x\\u%04x", 0xd800 + (cp >> 10), 0xdc00 + (cp & 0x3ff));
      out += buffer;
    } else if (cp >= 0x80 || cp == '"' || cp == '\\' || cp < 0x20) {
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(cp));
      out += buffer;
    } else {
      out += static_cast<char>(cp);
    }
  }
  return out;
}

std::string readingPercent(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_') {
      out += c;
    } else {
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", static_cast<unsigned char>(c));
      out += buffer;
    }
  }
  return out;
}

std::string readingHTML(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c == '&' || c == '<' || c == '"' || c == ' ') {
      out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
    } else {
      out += c;
    }
  }
  return out;
}

// Whether what writer outer writes around writer inner's text is read
// through: base64 around a text whose escapes begin where a value does is
// read only where the first scan tells a form may begin in it.
bool readable(size_t outer, size_t inner) { return !(outer == 3 && (inner == 0 || inner == 1)); }

TEST(RulesInReadings, AppliesEachRuleInsideReadingsComposed) {
  using Writer = std::string (*)(std::string_view);
  const std::pair<const char*, Writer> writers[] = {
      {"JSON", readingJSON},
      {"percent", readingPercent},
      {"HTML", readingHTML},
      {"base64", [](std::string_view b) { return readingBase64(b); }},
  };
  const std::string values[] = {"pass phrase Secr3t-Latin-value", "\u043f\u0430\u0440\u043e\u043b\u044c \u0441\u0435\u043a\u0440\u0435\u0442 \u043d\u0430\u0434\u0451\u0436\u043d\u044b\u0439",
                                "\u79d8\u5bc6\u306e\u5408\u8a00\u8449\u3067\u3059\u3088", "key \U0001f511\U0001f512 secret \U0001f510 now"};
  for (const std::string& value : values) {
    SecretRegistry registry;
    registry.Add(value);
    // Its first two thirds, cut where the innermost text ends.
    const std::string head = value.substr(0, value.size() * 2 / 3);
    // Two deep, and three: each writer around another, none around itself.
    for (size_t a = 0; a < std::size(writers); ++a) {
      for (size_t b = 0; b < std::size(writers); ++b) {
        for (size_t c = 0; c <= std::size(writers); ++c) {
          const bool three = c < std::size(writers);
          if (a == b || (three && b == c) || !readable(a, b) || (three && !readable(b, c))) continue;
          // Three deep, base64 innermost only.
          if (three && (a == 3 || b == 3)) continue;
          const auto write = [&](std::string_view bytes) {
            const std::string innermost = three ? writers[c].second(bytes) : std::string(bytes);
            return writers[a].second(writers[b].second(innermost));
          };
          const std::string name = std::string(writers[a].first) + " around " + writers[b].first +
                                   (three ? std::string(" around ") + writers[c].first : "") + ", " + value;
          const std::string written = write(value);
          const std::string hidden = registry.Hide("got " + written + " back");
          EXPECT_EQ(hidden.find(written.substr(written.size() / 3, 16)), std::string::npos) << name << ": " << hidden;
          const std::string cut = "got " + write(head);
          EXPECT_NE(registry.Hide(cut), cut) << name << ", cut";
        }
      }
    }
  }
  // A short value sent, where it stands as a word in what the readings
  // give, and a value too long for the forms, two deep.
  const std::string words[] = {"p@ss1", "пар", "秘密", "🔑x"};
  std::string document = "#cloud-config\n";
  for (int i = 0; document.size() < 4200; ++i) document += "  - пароль 秘密 " + std::to_string(i) + "\n";
  SecretRegistry long_;
  long_.Add(document);
  for (size_t a = 0; a < 3; ++a) {
    for (size_t b = 0; b < std::size(writers); ++b) {
      if (a == b) continue;
      const std::string name = std::string(writers[a].first) + " around " + writers[b].first;
      for (const std::string& word : words) {
        SecretRegistry registry;
        registry.AddSent(word);
        const std::string written = writers[a].second(writers[b].second("user u:" + word + "@host ok"));
        EXPECT_NE(registry.Hide(written), written) << name << ", " << word;
      }
      if (b == 3) continue;
      const std::string written = writers[a].second(writers[b].second(document));
      EXPECT_EQ(long_.Hide("got " + written + " back"), "got **HIDDEN** back") << name << ", a document";
    }
  }
}

}  // namespace
}  // namespace tarvix::secrets
