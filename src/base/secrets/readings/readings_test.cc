// The readings the stream has no escape for: a shell's backslashes and
// quotes, quoted-printable and Q-words, CSV's quotes doubled at every level,
// each alone and inside the stream's own escapes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/secrets/secret_registry.h"

namespace tarvix::secrets {
namespace {

std::string hexByte(unsigned char c) {
  char buffer[4];
  std::snprintf(buffer, sizeof buffer, "%02X", c);
  return buffer;
}

// A JSON writer's quoting, its text beyond ASCII as it stands.
std::string json(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += "\\u00" + hexByte(static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  return out;
}

// A URL's quoting of every byte but letters, digits and "-._~".
std::string percent(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += "%" + hexByte(b);
    }
  }
  return out;
}

// "printf %q": a backslash before each byte a shell would read otherwise.
std::string shellEscaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view(" \t!\"#$&'()*,;<>?[\\]^`{|}~=").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// A POSIX shell's single quotes, a quote inside them written as quote.
std::string singleQuoted(std::string_view text, std::string_view quote) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += quote;
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Quoted-printable, a soft line break after every `width` bytes of the
// text it writes where an escape does not go on.
std::string quotedPrintable(std::string_view text, size_t width) {
  std::string out;
  size_t line = 0;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    const std::string written = b >= 0x80 || c == '=' ? "=" + hexByte(b) : std::string(1, c);
    if (line + written.size() > width) {
      out += "=\n";
      line = 0;
    }
    out += written;
    line += written.size();
  }
  return out;
}

// MIME's Q-words of at most `bytes` bytes of text each, on the folded
// lines of a header.
std::string qWords(std::string_view text, size_t bytes) {
  std::string out;
  for (size_t at = 0; at < text.size(); at += bytes) {
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?Q?";
    for (const char c : text.substr(at, bytes)) {
      const auto b = static_cast<unsigned char>(c);
      out += c == ' ' ? "_" : std::isalnum(b) ? std::string(1, c) : "=" + hexByte(b);
    }
    out += "?=";
  }
  return out;
}

// A CSV field's quoting: in double quotes, its own doubled.
std::string csvField(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

TEST(OtherReadings, HideTheValueOfEachEcho) {
  const std::string passphrase = "correct horse battery staple";
  const std::string quoted = "it's a secret";
  const std::string csv = "say \"hello\" it's 'me' ok";
  const std::string latin = "mot de passe tr\xc3\xa8s s\xc3\xa9" "curis\xc3\xa9";
  const std::string ascii = "a=b&c=d secret-2024";
  SecretRegistry registry;
  for (const std::string& value : {passphrase, quoted, csv, latin, ascii}) registry.Add(value);
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"printf %q", "docker login -u u -p correct\\ horse\\ battery\\ staple", "docker login -u u -p **HIDDEN**"},
      {"set -x", "+ login -p 'it'\\''s a secret' now", "+ login -p '**HIDDEN**' now"},
      {"shlex.quote", "login -p 'it'\"'\"'s a secret' now", "login -p '**HIDDEN**' now"},
      {"CSV twice", "row: \"\"\"say \"\"\"\"hello\"\"\"\" it's 'me' ok\"\"\" end", "row: \"\"\"**HIDDEN**\"\"\" end"},
      {"CSV three times", "row: " + csvField(csvField(csvField(csv))) + " end",
       "row: \"\"\"\"\"\"\"**HIDDEN**\"\"\"\"\"\"\" end"},
      {"quoted-printable", "body: mot de passe tr=C3=A8s s=C3=A9curis=C3=A9.", "body: **HIDDEN**."},
      {"quoted-printable with soft line breaks", "body: mot de pa=\nsse tr=C3=A8s s=\r\n=C3=A9curis=C3=A9.",
       "body: **HIDDEN**."},
      {"quoted-printable of ASCII", "body: a=3Db&c=3Dd secret-2024.", "body: **HIDDEN**."},
      {"a Q-word", "Subject: =?UTF-8?Q?correct_horse_battery_staple?= end", "Subject: =?UTF-8?Q?**HIDDEN**?= end"},
      {"Q-words of a value's pieces", "Subject: =?utf-8?q?correct_horse?=\n =?utf-8?q?_battery_staple?= end",
       "Subject: =?utf-8?q?**HIDDEN**?= end"},
      {"a Q-word of ASCII with escapes in a JSON text", R"({"m": "To: \"=?UTF-8?Q?a=3Db=26c=3Dd_secret-2024?=\""})",
       R"({"m": "To: \"=?UTF-8?Q?**HIDDEN**?=\""})"},
      {"Q-words beyond ASCII on a header's folded lines",
       "Subject: =?UTF-8?Q?mot_de_passe_tr=C3=A8s?=\r\n =?UTF-8?Q?_s=C3=A9curis=C3=A9?=\r\n",
       "Subject: =?UTF-8?Q?**HIDDEN**?=\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.Hide(c.text), c.want) << c.name << ": " << c.text;
}

// Quoted-printable and Q-words where nothing else in the text is read: no
// escape, no line break, not the value's own first bytes; and a letter of
// Latin-1 escaped alone, as a writer of that charset does.
TEST(OtherReadings, HideALoneQuotedPrintableTextOrQWord) {
  const std::string latin = "mot de passe tr\xc3\xa8s s\xc3\xa9" "curis\xc3\xa9";
  const std::string short_latin = "tr\xc3\xa8s s\xc3\xa9" "curis\xc3\xa9 2024";
  // Values whose first letter is outside ASCII: their text begins with "=".
  const std::string accented = "\xc3\xa9t\xc3\xa9 tr\xc3\xa8s s\xc3\xa9" "curis\xc3\xa9 2024";
  const std::string cyrillic = "\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c \xd1\x81\xd0\xb5\xd0\xba\xd1\x80\xd0\xb5\xd1\x82";
  SecretRegistry registry;
  for (const std::string& value : {latin, short_latin, accented, cyrillic, std::string("correct horse battery staple")}) {
    registry.Add(value);
  }
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"quoted-printable alone", "tr=C3=A8s s=C3=A9curis=C3=A9 2024", "**HIDDEN**"},
      {"a Q-word alone", "=?UTF-8?Q?mot_de_passe_tr=C3=A8s_s=C3=A9curis=C3=A9?=", "=?UTF-8?Q?**HIDDEN**?="},
      {"a Q-word whose head ends the block before", "Subject: Your request =?UTF-8?Q?correct_horse_battery_staple?=",
       "Subject: Your request =?UTF-8?Q?**HIDDEN**?="},
      {"Latin-1's letters", "body: mot de passe tr=E8s s=E9curis=E9.", "body: **HIDDEN**."},
      {"a Q-word of Latin-1", "=?ISO-8859-1?Q?mot_de_passe_tr=E8s_s=E9curis=E9?=", "=?ISO-8859-1?Q?**HIDDEN**?="},
      {"Latin-1's letters in a JSON text", R"({"m":"tr=E8s s=E9curis=E9 2024"})", R"({"m":"**HIDDEN**"})"},
      {"a first letter outside ASCII", "msg: =C3=A9t=C3=A9 tr=C3=A8s s=C3=A9curis=C3=A9 2024 end", "msg: **HIDDEN** end"},
      {"the same at the text's start", "=C3=A9t=C3=A9 tr=C3=A8s s=C3=A9curis=C3=A9 2024", "**HIDDEN**"},
      {"a Q-word of it", "subject: =?UTF-8?Q?=C3=A9t=C3=A9_tr=C3=A8s_s=C3=A9curis=C3=A9_2024?=",
       "subject: =?UTF-8?Q?**HIDDEN**?="},
      {"Cyrillic", "pwd =D0=BF=D0=B0=D1=80=D0=BE=D0=BB=D1=8C =D1=81=D0=B5=D0=BA=D1=80=D0=B5=D1=82 rejected",
       "pwd **HIDDEN** rejected"},
  };
  for (const Case& c : cases) EXPECT_EQ(registry.Hide(c.text), c.want) << c.name << ": " << c.text;
  // A "=" and capitals in ordinary text, read so or not, hide nothing.
  for (const std::string text : {"level=DEBUG msg=Ending call=E9a5 id=C0ffee", "tr=E8s s=E9curis=E8 2024",
                                 "mot_de_passe_tr=C3=A8s_s=C3=A9curis=C3=A9", "=C3=A9t=C3=A9 2024 key=D0 x=D0=BF"}) {
    EXPECT_EQ(registry.Hide(text), text);
  }
}

// What only looks like those readings stays as it stands: their triggers
// with no held value in what they read.
TEST(OtherReadings, KeepOrdinaryText) {
  SecretRegistry registry;
  registry.Add("correct horse battery staple");
  registry.Add("mot de passe tr\xc3\xa8s s\xc3\xa9" "curis\xc3\xa9");
  const std::string texts[] = {
      "path C:\\ Program\\ Files and 'don'\\''t' x=C3=A8 =?UTF-8?Q?hello_world?= \"\"\"\" done",
      "correct\\ horse\\ battery\\ stable? no: correct\\ horse battery, it says",
      "mot de passe tr=C3=A8s s=C3=A9curis=C3=A8",
      "count=10 id=3D4F key=\nvalue \"\"\"\"\"\"\"\"",
      "{\"m\":\"a \\\\ b \\\\\\\\ c\"}",
  };
  for (const std::string& text : texts) EXPECT_EQ(registry.Hide(text), text);
}

// Each reading inside the stream's escapes and inside another: the whole
// echo hidden, the bytes it writes around the value kept.
TEST(OtherReadings, ComposeWithTheStreamsEscapesAndEachOther) {
  using Encoder = std::function<std::string(std::string_view)>;
  struct Reading {
    const char* name;
    Encoder encode;
    // What it writes before and after the value, where the value is none
    // of it.
    std::string before;
    std::string after;
  };
  const Reading readings[] = {
      {"printf %q", shellEscaped, "", ""},
      {"set -x", [](std::string_view v) { return singleQuoted(v, "'\\''"); }, "'", "'"},
      {"shlex.quote", [](std::string_view v) { return singleQuoted(v, "'\"'\"'"); }, "'", "'"},
      {"CSV twice", [](std::string_view v) { return csvField(csvField(v)); }, "\"\"\"", "\"\"\""},
      {"quoted-printable", [](std::string_view v) { return quotedPrintable(v, 10); }, "", ""},
      {"Q-words", [](std::string_view v) { return qWords(v, 9); }, "=?UTF-8?Q?", "?="},
  };
  struct Outer {
    const char* name;
    Encoder encode;
  };
  const Outer outers[] = {
      {"as it stands", [](std::string_view v) { return std::string(v); }},
      {"JSON", json},
      {"percent-encoded", percent},
      {"JSON twice", [](std::string_view v) { return json(json(v)); }},
      {"JSON, percent-encoded", [](std::string_view v) { return percent(json(v)); }},
  };
  const std::string values[] = {
      "correct horse battery staple",
      "it's a \"secret\" ok",
      "mot de passe tr\xc3\xa8s s\xc3\xa9" "curis\xc3\xa9",
      "\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c \xd1\x81\xd0\xb5\xd0\xba\xd1\x80\xd0\xb5\xd1\x82",
      "R&D=secret (2024) $HOME!",
  };
  for (const std::string& value : values) {
    SecretRegistry registry;
    registry.Add(value);
    for (const Reading& reading : readings) {
      for (const Outer& outer : outers) {
        const std::string written = reading.encode(value);
        const std::string text = "msg " + outer.encode(written) + " end";
        // A Q-word's head or end is the value's where a value's edges
        // hold no byte it escapes.
        const std::string want =
            "msg " + outer.encode(reading.before) + "**HIDDEN**" + outer.encode(reading.after) + " end";
        EXPECT_EQ(registry.Hide(text), want) << value << ", " << reading.name << " " << outer.name << ": " << text;
      }
      // Inside another of them: shlex.quote's quotes in printf %q too.
      const std::string inShell = "msg " + shellEscaped(reading.encode(value)) + " end";
      EXPECT_EQ(registry.Hide(inShell), "msg " + shellEscaped(reading.before) + "**HIDDEN**" + shellEscaped(reading.after) + " end")
          << value << ", " << reading.name << " in printf %q: " << inShell;
    }
  }
}

}  // namespace
}  // namespace tarvix::secrets
