#include "cli/interactive/prompt/line_prompt.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/fs/testing_tempdir.h"
#include "base/iobuf/buffered_reader.h"
#include "base/rawterm/keys.h"
#include "cli/errors/kinds.h"
#include "cli/interactive/errors/errors.h"
#include "cli/interactive/prompt/testing_prompt.h"
#include "cli/interactive/prompt/frame.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::interactive {
namespace {

std::vector<rawterm::Key> keysOf(std::string_view bytes) {
  std::vector<rawterm::Key> keys;
  while (!bytes.empty()) {
    rawterm::DecodedKey d = rawterm::DecodeKey(bytes, true);
    keys.push_back(d.key);
    bytes.remove_prefix(d.size);
  }
  return keys;
}

TEST(LineEditorTest, EditsTheAnswer) {
  struct Case {
    std::string name;
    std::string initial;
    std::string keys;
    std::string text;
    size_t cursor;
  };
  const Case cases[] = {
      {"typing after the default", "ab", "cd", "abcd", 4},
      {"backspace in the middle", "hello", "\x1b[D\x1b[D\x7f", "helo", 2},
      {"home then insert", "hello", "\x01x", "xhello", 1},
      {"delete at the cursor", "abc", "\x1b[H\x1b[3~", "bc", 0},
      {"cut before the cursor", "one two", "\x1b[D\x15", "o", 0},
      {"cut after the cursor", "one two", "\x1b[H\x1b[C\x0b", "o", 1},
      {"cut the word before", "one two  ", "\x17", "one ", 4},
      {"multibyte characters", "\u00e9t\u00e9", "\x7f\xe2\x9c\x93", "\u00e9t\u2713", 3},
      {"moves stop at the ends", "ab", "\x1b[C\x1b[C\x1b[D\x1b[D\x1b[D", "ab", 0},
      {"alt letters are not typed", "", "\x1b" "b", "", 0},
      {"a byte that is no UTF-8 stays that byte", "", "n\xe9", "n\xe9", 2},
      {"backspace takes such a byte whole", "ab", "\xff\xfe\x7f", "ab\xff", 3},
      {"a default's stray byte stays too", "c\xe9-x", "\x1b[D\x7f", "c\xe9x", 2},
      {"a typed replacement character is kept", "", "\xef\xbf\xbd", "\xef\xbf\xbd", 1},
  };
  for (const Case& c : cases) {
    LineEditor ed(c.initial);
    for (const auto& k : keysOf(c.keys)) {
      EXPECT_EQ(ed.Handle(k), LineEditor::Outcome::Editing) << c.name;
    }
    EXPECT_EQ(ed.Text(), c.text) << c.name;
    EXPECT_EQ(ed.Cursor(), c.cursor) << c.name;
  }
  LineEditor ed("x");
  EXPECT_EQ(ed.Handle(keysOf("\r")[0]), LineEditor::Outcome::Submit);
  EXPECT_EQ(ed.Handle(keysOf("\x03")[0]), LineEditor::Outcome::Interrupt);
  EXPECT_EQ(ed.Handle(keysOf("\x04")[0]), LineEditor::Outcome::EndOfInput);
}

TEST(InputStringTest, AnswersFromRedirectedInput) {
  struct Case {
    std::string name;
    std::string input;
    std::string defaultText;
    std::string want;
    Error wantErr;
    std::string output;
  };
  const Case cases[] = {
      {"typed answer", "web-1\n", "", "web-1", {}, "Name: web-1\n"},
      {"enter keeps a two-line default", "\n", "one\ntwo", "one\ntwo", {}, "Name: one\\ntwo\n"},
      {"typed answer replaces the default", "other\n", "dflt", "other", {}, "Name: other\n"},
      {"escaped line break in the answer", "a\\nb\n", "", "a\nb", {}, "Name: a\\nb\n"},
      {"ctrl-c", "ab\x03", "", "", ErrInterrupt(), "Name: ab\n"},
      {"ctrl-d", "\x04", "", "", ErrEOF(), "Name: \n"},
      {"end of input before enter", "abc", "", "", ErrEOF(), "Name: abc\n"},
  };
  for (const Case& c : cases) {
    auto out = std::make_shared<io::StringWriter>();
    auto got = InputString(FakeStreams(c.input, out), "Name", c.defaultText);
    ExpectOutcome(got, c.want, c.wantErr, c.name);
    EXPECT_EQ(out->str(), c.output) << c.name;
  }
}

// A line of redirected input that the validator refuses is shown with the
// reason and replaced by the next line, as the prompt keeps reading until
// the validator accepts an answer; the end of input ends it. An empty line
// takes the pre-filled text, which the validator judges too.
TEST(InputStringTest, ARefusedRedirectedAnswerIsReplacedByTheNextLine) {
  struct Case {
    std::string name;
    std::string initial;
    std::string input;
    std::string want;     // the answer, or the error
    std::string problem;  // the reason shown; empty: none
  };
  const Case cases[] = {
      {"accepted", "", "42\nnext\n", "42", ""},
      {"empty line takes the pre-filled text", "7", "\nnext\n", "7", ""},
      {"refused, then accepted", "", "10G\n42\nnext\n", "42", "could not parse int64 value: 10G"},
      {"empty line refused", "", "\n5\nnext\n", "5", "could not parse int64 value: "},
      {"pre-filled text refused", "x", "\n3\nnext\n", "3", "could not parse int64 value: x"},
      {"refused, then the end", "", "10G\n", "^D", "could not parse int64 value: 10G"},
  };
  for (const Case& c : cases) {
    auto out = std::make_shared<io::StringWriter>();
    LinePrompt p;
    p.label = "size (int64)";
    p.initial = c.initial;
    p.validate = [](std::string_view a) -> Error {
      if (a.empty() || a.find_first_not_of("0123456789") != std::string_view::npos) {
        return NewParseError("int64", std::string(a));
      }
      return Error();
    };
    auto in = std::make_shared<io::BufferedReader>(std::make_shared<io::StringReader>(c.input));
    auto got = RunLinePrompt(Streams{in, out, false}, p);
    EXPECT_EQ(got.ok() ? *got : got.error().Message(), c.want) << c.name;
    if (c.problem.empty()) {
      EXPECT_EQ(out->str().find("\u2717"), std::string::npos) << c.name << ": " << out->str();
    } else {
      EXPECT_NE(out->str().find("\u2717 " + c.problem), std::string::npos) << c.name << ": " << out->str();
    }
    if (got.ok()) {
      std::string rest;
      ASSERT_FALSE(in->Read(rest, 64)) << c.name;
      EXPECT_EQ(rest, "next\n") << c.name << ": the next line is the next question's";
    }
  }
}

// Redirected input answers line by line: a line that is not UTF-8 fails the
// prompt as bad input, before any validator, and no later line is taken in
// its place (it answers the next question). A secret's bytes are not shown.
TEST(InputStringTest, RefusesARedirectedAnswerThatIsNotUTF8) {
  struct Case {
    std::string name;
    bool mask;
    std::string input;
    std::string wantErr;
    std::string output;
  };
  const Case cases[] = {
      {"a stray byte", false, "n\xe9\nnext\n", "invalid UTF-8 in the answer to \"Name\": \"n\\xe9\"",
       "Name: n\uFFFD\n"},
      {"half a character before the line end", false, "ab\xe2\x82\r\n",
       "invalid UTF-8 in the answer to \"Name\": \"ab\\xe2\\x82\"", "Name: ab\uFFFD\uFFFD\n"},
      {"a surrogate", false, "\xed\xa0\x80\n", "invalid UTF-8 in the answer to \"Name\": \"\\xed\\xa0\\x80\"",
       "Name: \uFFFD\uFFFD\uFFFD\n"},
      {"a secret", true, "hunter\xff\n", "invalid UTF-8 in the answer to \"Name\"", ""},
  };
  for (const Case& c : cases) {
    auto out = std::make_shared<io::StringWriter>();
    LinePrompt p;
    p.label = "Name";
    p.mask = c.mask;
    int validated = 0;
    p.validate = [&validated](std::string_view) {
      ++validated;
      return Error();
    };
    auto in = std::make_shared<io::StringReader>(c.input);
    auto got = RunLinePrompt(Streams{in, out, false}, p);
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(got.error().Message(), c.wantErr) << c.name;
    EXPECT_NE(errors::As<clierrors::BadInputError>(got.error()), nullptr) << c.name;
    EXPECT_EQ(out->str(), c.output) << c.name;
    EXPECT_EQ(validated, 0) << c.name;
  }
}

// A file's name may hold any bytes, as a path flag may: a prompt for a path,
// and an answer that names a file where file answers are taken, are not
// refused for them. The text read from the file is refused when it is not
// UTF-8.
TEST(InputStringTest, TakesAPathInAnyBytes) {
  fs::testing::TempDir tmp;
  const std::string path = tmp.path() + "/caf\xe9.txt";
  std::ofstream(path) << "contents";
  struct Case {
    std::string name;
    bool localPath;
    bool fileAnswers;
    std::string answer;
    bool refused;
  };
  const Case cases[] = {
      {"a local path", true, false, path, false},
      {"a file answer", false, true, "file:" + path, false},
      {"a file answer where none are taken", false, false, "file:" + path, true},
      {"other text beside file answers", false, true, "caf\xe9", true},
  };
  for (const Case& c : cases) {
    LinePrompt p;
    p.label = "Path";
    p.localPath = c.localPath;
    p.fileAnswers = c.fileAnswers;
    auto got = RunLinePrompt(FakeStreams(c.answer + "\n", std::make_shared<io::StringWriter>()), p);
    EXPECT_EQ(!got.ok(), c.refused) << c.name;
    if (got.ok()) EXPECT_EQ(*got, c.answer) << c.name;
  }
  auto read = InputString(FakeStreams("file:" + path + "\n", std::make_shared<io::StringWriter>()), "Name", "");
  ASSERT_TRUE(read.ok()) << read.error().Message();
  EXPECT_EQ(*read, "contents");

  // What is read from it must be text, as a typed answer is.
  std::ofstream(tmp.path() + "/latin1.txt") << "caf\xe9";
  for (bool masked : {false, true}) {
    auto streams = FakeStreams("file: " + tmp.path() + "/latin1.txt\n", std::make_shared<io::StringWriter>());
    auto latin1 = masked ? InputSensitiveString(streams, "Secret") : InputString(streams, "Name", "");
    ASSERT_FALSE(latin1.ok()) << masked;
    EXPECT_EQ(latin1.error().Message(), "invalid UTF-8 in the file \"" + tmp.path() + "/latin1.txt\"") << masked;
    EXPECT_NE(errors::As<clierrors::BadInputError>(latin1.error()), nullptr) << masked;
  }
}

// A masked answer is held as a secret as soon as it is typed, refused or
// not, and so is the text of a file it names; an answer typed in the clear
// is not. A short one is held as a whole word.
TEST(InputSensitiveStringTest, HoldsTheAnswerAndTheFileItNames) {
  fs::testing::TempDir tmp;
  std::ofstream(tmp.path() + "/secret.txt") << "FILEHELDsecret21";
  auto out = std::make_shared<io::StringWriter>();
  ASSERT_TRUE(InputSensitiveString(FakeStreams("TYPEDHELDsecret12\n", out), "Token").ok());
  ASSERT_TRUE(InputSensitiveString(FakeStreams("file:" + tmp.path() + "/secret.txt\n", out), "Token").ok());
  LinePrompt refusing;
  refusing.label = "Token";
  refusing.mask = true;
  refusing.validate = [](std::string_view) { return errors::New("too short"); };
  EXPECT_FALSE(RunLinePrompt(FakeStreams("REFUSEDHELDsecret5\n", out), refusing).ok());
  ASSERT_TRUE(InputString(FakeStreams("CLEARTYPEDanswer8\n", out), "Name", "").ok());
  ASSERT_TRUE(InputSensitiveString(FakeStreams("Sh0rt!\n", out), "Password").ok());
  EXPECT_EQ(secrets::HeldSecrets().Hide(
                "TYPEDHELDsecret12 FILEHELDsecret21 REFUSEDHELDsecret5 CLEARTYPEDanswer8 pw Sh0rt! here"),
            "**HIDDEN** **HIDDEN** **HIDDEN** CLEARTYPEDanswer8 pw **HIDDEN** here");
}

TEST(InputSensitiveStringTest, LeavesNothingOfTheAnswer) {
  auto out = std::make_shared<io::StringWriter>();
  auto got = InputSensitiveString(FakeStreams("s3cr3t\n", out), "Token");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, "s3cr3t");
  EXPECT_EQ(out->str().find("s3cr3t"), std::string::npos);
}

TEST(FrameTest, RedrawsInPlaceWithinTheWidth) {
  io::StringWriter out;
  Frame f(out, true, [] { return 6; });
  ASSERT_FALSE(f.Draw({"abcdefgh", "xy"}, 0, 2));
  EXPECT_EQ(out.str(), "abcde\r\nxy\x1b[1A\r\x1b[2C");
  out.clear();
  ASSERT_FALSE(f.Draw({"z"}));
  EXPECT_EQ(out.str(), "\r\x1b[Jz") << "the cursor was on the first line already";
  out.clear();
  ASSERT_FALSE(f.Finish({"done"}));
  EXPECT_EQ(out.str(), "\r\x1b[Jdone\r\n");
  out.clear();
  ASSERT_FALSE(f.Clear());
  EXPECT_EQ(out.str(), "") << "nothing is drawn after Finish";
}

}  // namespace
}  // namespace tarvix::interactive
