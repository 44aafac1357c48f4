#include "base/secrets/search/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/secrets/held/forms.h"
#include "base/secrets/readings/escapes.h"
#include "base/secrets/readings/inside.h"
#include "base/secrets/search/clean_texts.h"

namespace tarvix::secrets {
namespace {

using internal::Groups;
using internal::Reading;
using internal::SearchOf;

// A text like those the gate reads, of pieces chosen at random: words,
// identifiers and paths (long runs of base64 characters), hex of every
// length around the shortest form's, escapes, line breaks with and without
// indentation, padding, bytes over 127, no-break spaces as they stand,
// YAML's folds, and the held values in their forms, so that everything the
// search asks for falls at every place of the blocks it reads.
std::string textOf(std::mt19937& random, const std::vector<std::string>& values, size_t size) {
  const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  const auto run = [&](std::string_view chars, size_t length) {
    std::string out;
    for (size_t k = 0; k < length; ++k) out += chars[pick(chars.size())];
    return out;
  };
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string base64 = letters + "0123456789+/-_";
  const std::string hex = "0123456789abcdefABCDEF";
  const auto forms = internal::Forms();
  std::string text;
  while (text.size() < size) {
    switch (pick(18)) {
      case 0:
      case 1:
        text += run(letters, 1 + pick(9));
        break;
      case 2:
        text += run(base64, 10 + pick(60));
        break;
      case 3:
        text += run(hex, 2 + pick(70));
        break;
      case 4: {
        // A hex dump, or hex and words between blanks.
        const size_t bytes = 1 + pick(24);
        for (size_t k = 0; k < bytes; ++k) text += run(hex, 2) + (pick(3) == 0 ? "" : " ");
        break;
      }
      case 5:
        text += std::string(" \t\n\r=.:\"'(),;{}[]<>#@!?*")[pick(24)];
        break;
      case 6: {
        // Every escape the stream reads, with any letters that fit its
        // shape, a named reference, and escapes left unfinished too, which
        // a base64 character after them may complete.
        const auto& rule = internal::kEscapeRules[pick(std::size(internal::kEscapeRules))];
        std::string escape;
        for (const char letter : rule.shape) {
          std::string fitting;
          for (int c = 0; c < 0x80; ++c) {
            if (internal::fitsShape(letter, static_cast<unsigned char>(c))) fitting += static_cast<char>(c);
          }
          escape += fitting[pick(fitting.size())];
        }
        if (pick(3) == 0) escape.resize(1 + pick(escape.size() - 1));
        text += pick(8) == 0 ? "&amp;" : escape;
        break;
      }
      case 7:
        text += std::string(pick(2) == 0 ? "\n" : "\r\n") + std::string(pick(4), pick(2) == 0 ? ' ' : '\t');
        break;
      case 8:
        text += std::string(1 + pick(3), '=');
        break;
      case 9:
        text += "\xc3\xa9\xe2\x82\xac";
        break;
      case 10:
        text += static_cast<char>(pick(256));
        break;
      case 11:
      case 12: {
        // A held value in a form, or a part of one, inside a run of its
        // kind or beside other text.
        const std::string& value = values[pick(values.size())];
        std::string written = forms[pick(forms.size())].encode(value);
        if (pick(4) == 0) written = written.substr(pick(written.size()), 1 + pick(written.size()));
        if (pick(3) == 0) written = run(base64, pick(6)) + written + run(base64, pick(6));
        if (pick(4) == 0) written.insert(pick(written.size() + 1), pick(2) == 0 ? "\n  " : "\n");
        text += written;
        break;
      }
      case 13:
        // The bytes a held value begins with.
        text += values[pick(values.size())].substr(0, 1 + pick(4));
        break;
      case 14:
        // A no-break space, which the loose reading reads as a blank, alone
        // or in a run of blanks.
        text += pick(2) == 0 ? "\xc2\xa0" : std::string(pick(3), ' ') + "\xc2\xa0" + std::string(pick(3), ' ');
        break;
      case 15:
        // YAML's fold, and its escaped blank after it.
        text += pick(2) == 0 ? "\\\n  " : "\\\n  \\ ";
        break;
      default:
        text += ' ';
    }
  }
  return text;
}

// Where two lists of runs differ first, and the text around it.
std::string firstDifference(const SecretRuns& a, const SecretRuns& b, std::string_view text) {
  size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
  const auto show = [&](const SecretRuns& runs) {
    return k < runs.size() ? "[" + std::to_string(runs[k].first) + ", " + std::to_string(runs[k].second) + ")"
                           : std::string("none");
  };
  const size_t at = std::min({k < a.size() ? a[k].first : text.size(), k < b.size() ? b[k].first : text.size()});
  const size_t from = at > 80 ? at - 80 : 0;
  return show(a) + " against " + show(b) + " in the text from " + std::to_string(from) + ": " +
         std::string(text.substr(from, 200));
}

// Every way the search can read a text (each Reading, the groups of its
// runs of base64 asked for and read), made once for the held forms.
class EveryWay {
 public:
  explicit EveryWay(const HeldForms::Matchers& m) : m_(m) {
    for (const Reading reading : internal::kReadings) {
      for (const Groups groups : {Groups::kAsked, Groups::kRead}) {
        ways_.push_back({reading, groups, internal::ReadingBy(m, reading, groups)});
      }
    }
  }

  // The runs that reading every byte, each group read, finds in text; each
  // other way, and the way the held forms choose, must find the same (the
  // test fails where one does not, naming it).
  SecretRuns Find(std::string_view text) const {
    const SecretRuns want = SearchOf(ways_.back().by, text);
    const SecretRuns chosen = SearchOf(m_, text);
    EXPECT_EQ(chosen, want) << "the way the forms choose: " << firstDifference(chosen, want, text);
    for (const Way& way : ways_) {
      const SecretRuns got = SearchOf(way.by, text);
      EXPECT_EQ(got, want) << "reading " << static_cast<int>(way.reading) << ", groups "
                           << (way.groups == Groups::kAsked ? "asked" : "read") << ": " << firstDifference(got, want, text);
    }
    return want;
  }

 private:
  struct Way {
    Reading reading;
    Groups groups;
    HeldForms::Matchers by;
  };
  const HeldForms::Matchers& m_;
  std::vector<Way> ways_;  // every byte, each group read, last
};

// Values of letters and digits, and of bytes an escaper writes otherwise,
// no-break spaces among them.
std::vector<std::string> valuesOf(std::mt19937& random, size_t n) {
  const auto pick = [&](size_t k) { return std::uniform_int_distribution<size_t>(0, k - 1)(random); };
  const std::string plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string escaped = plain + "\"\\/%&'<> \t\n+=-_.";
  std::vector<std::string> values;
  for (size_t i = 0; i < n; ++i) {
    const std::string& chars = pick(3) == 0 ? escaped : plain;
    std::string value;
    const size_t length = 8 + pick(33);
    for (size_t k = 0; k < length; ++k) value += chars[pick(chars.size())];
    // Now and then a no-break space among its bytes.
    if (pick(4) == 0) value.insert(pick(value.size() + 1), "\xc2\xa0");
    values.push_back(value);
  }
  return values;
}

// The search that reads most of a text 64 bytes at a time finds exactly
// the runs the search that reads every byte finds, however many values
// are held and whatever the text holds around them.
// A text is known clean from the third time it is told clean under a
// stamp, and only itself: another stamp, a text that differs from it in any
// one byte, one cut shorter or one over the size kept are asked again.
TEST(CleanTexts, KnowsATextToldCleanTwiceAndNoOtherText) {
  using internal::CleanTexts;
  const auto known = [](uint64_t stamp, const std::string& text) {
    CleanTexts::Asked asked;
    return CleanTexts::Known(stamp, text, asked);
  };
  const auto clean = [](uint64_t stamp, const std::string& text) {
    CleanTexts::Asked asked;
    EXPECT_FALSE(CleanTexts::Known(stamp, text, asked));
    asked.Clean(text);
  };
  for (const size_t size : {size_t{1}, size_t{3}, size_t{5}, size_t{40}, CleanTexts::kMostBytes}) {
    SCOPED_TRACE(size);
    std::string text;
    for (size_t k = 0; k < size; ++k) text += static_cast<char>('a' + k % 26);
    const uint64_t stamp = 1000 + size;
    clean(stamp, text);
    EXPECT_FALSE(known(stamp, text));
    clean(stamp, text);
    EXPECT_TRUE(known(stamp, text));
    EXPECT_TRUE(known(stamp, text));
    EXPECT_FALSE(known(stamp + 1, text));
    EXPECT_FALSE(known(0, text));
    for (size_t k = 0; k < size; ++k) {
      std::string other = text;
      other[k] = '#';
      EXPECT_FALSE(known(stamp, other)) << k;
    }
    if (size > 1) EXPECT_FALSE(known(stamp, text.substr(0, size - 1)));
  }
  const std::string longer(CleanTexts::kMostBytes + 1, 'x');
  clean(7, longer);
  clean(7, longer);
  EXPECT_FALSE(known(7, longer));
  EXPECT_FALSE(known(7, ""));
}

TEST(Search, ReadingBlocksFindsWhatReadingEveryByteFinds) {
  std::mt19937 random(21);
  size_t found = 0;
  for (const size_t n : {1, 2, 3, 10, 40}) {
    for (int round = 0; round < 12; ++round) {
      const std::vector<std::string> values = valuesOf(random, n);
      PatternMatcher::Patterns forms;
      for (const std::string& value : values) internal::addForms(value, forms);
      const HeldForms::Matchers matchers(std::move(forms));
      // Every way of reading the processor has finds the same runs.
      const EveryWay ways(matchers);
      for (int t = 0; t < 25; ++t) {
        // Short texts too, which end inside the first block.
        const size_t size = t % 4 == 0 ? std::uniform_int_distribution<size_t>(1, 200)(random)
                                       : 200 + std::uniform_int_distribution<size_t>(0, 3000)(random);
        std::string text = textOf(random, values, size);
        if (t % 4 == 0) text.resize(size);
        SCOPED_TRACE(std::to_string(n) + " values");
        found += ways.Find(text).size();
        ASSERT_FALSE(HasFailure());
      }
    }
  }
  // The texts hold the values' forms.
  EXPECT_GT(found, 1000u);
}

// A text that holds no escape and no line break but those it ends with is
// known to hold no form before it is read, where neither its bytes, nor
// the bytes its base64 and its hex (across blanks and tabs) give, begin
// one: such texts find what reading every byte finds, those that hold a
// value in a form and those that hold only its first bytes.
TEST(Search, TextsWithoutEscapesFindWhatReadingEveryByteFinds) {
  struct Case {
    std::string_view value;
    std::string text;
    bool found;
  };
  const std::string value = "bench-token";
  const std::string encoded = internal::base64Of("xx" + value);
  const Case cases[] = {
      {value, "call " + value + " done", true},
      {value, value + "\n", true},
      {value, "closure be ench bench-toke", false},
      {value, "dump 62 65 6e 63 68 2d 74 6f 6b 65 6e end", true},
      {value, "dump 62\t65  6E 63 68 2D 74 6f 6b 65\t6e", true},
      {value, "dump 6 2 6 5 6e 63 68 2d 74 6f 6b 65 6e", true},
      {value, "a bad face 62 65 6e", false},
      {value, "id=" + encoded + " next", true},
      {value, "id=" + encoded.substr(2) + "\r\n", true},
      {"trailing-blank ", "seen trailing-blank\n", true},
      {"trailing-blank ", "seen trailing-blank \n", true},
  };
  for (const Case& c : cases) {
    PatternMatcher::Patterns forms;
    internal::addForms(c.value, forms);
    const HeldForms::Matchers matchers(std::move(forms));
    SCOPED_TRACE(c.text);
    const SecretRuns runs = EveryWay(matchers).Find(c.text);
    EXPECT_EQ(!runs.empty(), c.found);
  }
  // The base64 of the value with one of its characters percent-encoded or
  // a line break after it, which the stream reads the run across, wherever
  // the bytes read 32 at a time cut it.
  PatternMatcher::Patterns forms;
  internal::addForms(value, forms);
  const HeldForms::Matchers matchers(std::move(forms));
  const EveryWay ways(matchers);
  for (size_t at = 20; at < 70; ++at) {
    for (const std::string_view inside : {"%", "\n  "}) {
      std::string written = encoded;
      if (inside == "%") {
        constexpr std::string_view kHex = "0123456789ABCDEF";
        const auto c = static_cast<unsigned char>(written[7]);
        written.replace(7, 1, std::string{'%', kHex[c >> 4], kHex[c & 15]});
      } else {
        written.insert(7, inside);
      }
      const std::string text = std::string(at, '.') + written + " end";
      SCOPED_TRACE(text);
      ASSERT_FALSE(ways.Find(text).empty());
      ASSERT_FALSE(HasFailure());
    }
  }
  std::mt19937 random(22);
  size_t found = 0;
  for (const size_t n : {1, 2, 10}) {
    for (int round = 0; round < 12; ++round) {
      const std::vector<std::string> values = valuesOf(random, n);
      PatternMatcher::Patterns forms;
      for (const std::string& held : values) internal::addForms(held, forms);
      const HeldForms::Matchers matchers(std::move(forms));
      const EveryWay ways(matchers);
      for (int t = 0; t < 40; ++t) {
        std::string text = textOf(random, values, std::uniform_int_distribution<size_t>(1, 400)(random));
        std::replace_if(
            text.begin(), text.end(), [](char c) { return std::string_view("%\\&'\n\r").find(c) != std::string_view::npos; },
            ' ');
        text += std::string(t % 3, t % 2 == 0 ? '\n' : '\r');
        SCOPED_TRACE(std::to_string(n) + " values");
        found += ways.Find(text).size();
        ASSERT_FALSE(HasFailure());
      }
    }
  }
  EXPECT_GT(found, 100u);
}

// Where a byte an escape gives goes on with a run of base64 characters
// that a blank ends, the blocks read the run up to that blank only: the
// blank is passed as reading every byte passes it, where the byte after it
// begins a form only after white space (what is left of the value where an
// escape of the text takes in its "ab" begins with its blanks), so that no
// way of reading finds that form where another does not.
TEST(Search, ABlankThatEndsARunAfterAnEscapeIsReadAsReadingEveryByteReadsIt) {
  const std::string_view value = "ab  \"\"\"\"U0=001F?00ab";
  const std::string rest = "\"\"\"\"U0=001F?00ab";
  // The texts with the value, or with what is left of it after an escape
  // that takes in its "ab", hold it; in the others, every way finds what
  // reading every byte finds.
  struct Case {
    std::string text;
    bool holds;
  };
  const Case cases[] = {
      {"\\x41z " + rest, false},      {"%41zz " + rest, false},     {"\\U004\n01F6abz " + rest + "\n", false},
      {"\\x41zz\t" + rest, false},   {"\\x41zz  " + rest, false},  {"%41 ab  " + rest, true},
      {"\\x41zz \\xab  " + rest, true},
  };
  PatternMatcher::Patterns forms;
  internal::addForms(value, forms);
  const HeldForms::Matchers matchers(std::move(forms));
  const EveryWay ways(matchers);
  for (const Case& c : cases) {
    for (const size_t before : {0, 1, 63, 64}) {
      const std::string text = std::string(before, '.') + c.text;
      SCOPED_TRACE(text);
      const SecretRuns runs = ways.Find(text);
      if (c.holds) EXPECT_FALSE(runs.empty());
    }
  }
}

// A run of base64 characters that goes on from one block of the text into
// the next, too short in the first to hold a form, and in it a byte that
// begins a form as it stands (held too): the base64 of the value that
// begins before that byte is found all the same, wherever the blocks cut
// it.
TEST(Search, FindsTheBase64OfAValueAcrossABlockAndAFormInside) {
  const std::string value = "SECRETQ82xABCDEFGHIJ";
  const std::string encoded = internal::base64Of(value);
  // A value written as the encoded one's characters from its fifth on.
  const std::string inside = encoded.substr(4, 10);
  PatternMatcher::Patterns forms;
  internal::addForms(value, forms);
  internal::addForms(inside, forms);
  const HeldForms::Matchers matchers(std::move(forms));
  const EveryWay ways(matchers);
  for (size_t at = 30; at < 100; ++at) {
    // Blanks, which the search does not pass over alone.
    const std::string text = std::string(at, ' ') + encoded + std::string(200, ' ');
    SCOPED_TRACE(at);
    ASSERT_EQ(ways.Find(text), (SecretRuns{{at, at + encoded.size()}}));
    ASSERT_FALSE(HasFailure());
  }
}

// Inside a long run of base64 characters, such as a path or an identifier
// (of the characters that are read by comparing them: + - / _), a value as
// it stands and its base64 are found wherever they begin, the text ends
// soon after or long after them, and a value may begin after the last of
// those characters.
TEST(Search, FindsAValueAndItsBase64AnywhereInALongRun) {
  const std::string value = "SECRETQ82xABCDE";  // 15 bytes: no padding
  PatternMatcher::Patterns forms;
  internal::addForms(value, forms);
  const HeldForms::Matchers matchers(std::move(forms));
  const EveryWay ways(matchers);
  const std::string path = "src/core_ext+filters-client_channel/lb_policy+ring-hash/";
  for (const std::string& held : {value, internal::base64Of(value)}) {
    for (size_t at = 0; at < 100; ++at) {
      for (const size_t after : {size_t{3}, size_t{40}, size_t{200}}) {
        std::string run;
        while (run.size() < at) run += path;
        run.resize(at);
        std::string tail;
        while (tail.size() < after) tail += path;
        tail.resize(after);
        const std::string text = std::string(70, ' ') + run + held + tail + " ";
        SCOPED_TRACE(std::to_string(at) + " " + std::to_string(after) + ": " + text);
        const SecretRuns runs = ways.Find(text);
        ASSERT_FALSE(HasFailure());
        // What holds the value's bits: a group that holds some of its own
        // may be hidden with it.
        const size_t begin = 70 + at;
        const bool found = std::any_of(runs.begin(), runs.end(), [&](const auto& r) {
          return r.first <= begin + 3 && r.second + 3 >= begin + held.size();
        });
        ASSERT_TRUE(found) << at << " " << after << ": " << text;
      }
    }
  }
}

// A run of base64 tens of kilobytes long (a label of encoded data, whole
// or wrapped in lines), and in it held values and their base64 at random
// places: every one is found, and reading blocks finds what reading every
// byte finds, however often the run asks the slow path for a byte.
TEST(Search, FindsValuesAnywhereInsideARunOfBase64TensOfKilobytesLong) {
  std::mt19937 random(7);
  const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  const std::string base64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::string plain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (const size_t n : {1, 10}) {
    for (const size_t line : {size_t{0}, size_t{76}, size_t{20000}}) {
      std::vector<std::string> values;
      PatternMatcher::Patterns forms;
      for (size_t i = 0; i < n; ++i) {
        std::string value;
        for (size_t k = 0; k < 15; ++k) value += plain[pick(plain.size())];  // 15 bytes: no padding
        internal::addForms(value, forms);
        values.push_back(value);
      }
      const HeldForms::Matchers matchers(std::move(forms));
      std::string run;
      std::vector<std::pair<size_t, size_t>> held;
      while (run.size() < 60000) {
        if (pick(200) == 0) {
          const std::string& value = values[pick(n)];
          const std::string written = pick(2) == 0 ? value : internal::base64Of(value);
          held.emplace_back(run.size(), run.size() + written.size());
          run += written;
        }
        run += base64[pick(base64.size())];
      }
      std::string text = "label: \"";
      std::vector<size_t> placeOf(run.size() + 1);
      for (size_t k = 0; k <= run.size(); ++k) {
        if (line != 0 && k % line == 0 && k > 0 && k < run.size()) text += "\n";
        placeOf[k] = text.size();
        if (k < run.size()) text += run[k];
      }
      text += "\"\n";
      SCOPED_TRACE(std::to_string(n) + " values, lines of " + std::to_string(line));
      const SecretRuns runs = EveryWay(matchers).Find(text);
      ASSERT_FALSE(HasFailure());
      for (const auto& [begin, end] : held) {
        // A group that holds some of the value's bits may be hidden with it.
        const bool found = std::any_of(runs.begin(), runs.end(), [&](const auto& r) {
          return r.first <= placeOf[begin] + 3 && r.second + 3 >= placeOf[end];
        });
        ASSERT_TRUE(found) << n << " values, lines of " << line << ", at " << begin;
      }
    }
  }
}

// The padding after a form found is its own, as it stands or escaped,
// wherever the search reads from when it meets it.
TEST(Search, ThePaddingOfAFormFoundIsItsOwn) {
  const std::string value = "SECRETQ82x";  // ten bytes: two of padding
  const std::string encoded = internal::base64Of(value);
  PatternMatcher::Patterns forms;
  internal::addForms(value, forms);
  const HeldForms::Matchers matchers(std::move(forms));
  const EveryWay ways(matchers);
  for (const std::string_view padding : {"==", "=%3D", "%3D%3D", "=\u003d"}) {
    for (size_t at = 60; at < 70; ++at) {
      const std::string text = std::string(at, ' ') + encoded + std::string(padding) + std::string(100, ' ');
      SCOPED_TRACE(std::string(padding) + " " + std::to_string(at));
      ASSERT_EQ(ways.Find(text), (SecretRuns{{at, at + encoded.size() + padding.size()}}));
      ASSERT_FALSE(HasFailure());
    }
  }
}

// A value that begins with white space is found after a run of white
// space of any length, written otherwise or trimmed, and in a run of it
// alone nothing is: every way of reading finds what reading every byte
// finds, where the run is longer than the bytes of it the search asks
// about at once too.
TEST(Search, ValuesThatBeginWithWhiteSpaceAreFoundAfterRunsOfIt) {
  const std::vector<std::string> values = {"  padded SECRETQ80x  ", "\t\tpadded SECRETQ81x", " \xc2\xa0 lead SECRETQ82x"};
  PatternMatcher::Patterns forms;
  for (const std::string& value : values) internal::addForms(value, forms);
  const HeldForms::Matchers matchers(std::move(forms));
  const EveryWay ways(matchers);
  const auto echoesOf = [](const std::string& value) {
    std::string trimmed = value;
    while (!trimmed.empty() && internal::looseSpaceAt(trimmed, 0) != 0) trimmed.erase(0, internal::looseSpaceAt(trimmed, 0));
    std::string tabbed = value;
    std::replace(tabbed.begin(), tabbed.end(), ' ', '\t');
    return std::vector<std::string>{value, trimmed, tabbed};
  };
  for (const std::string_view space : {" ", "\t", "\xc2\xa0"}) {
    for (const size_t length : {0, 1, 7, 8, 9, 40, 3000}) {
      std::string run;
      for (size_t k = 0; k < length; ++k) run += space;
      SCOPED_TRACE(std::to_string(length) + " of \"" + std::string(space) + "\"");
      EXPECT_TRUE(ways.Find("x" + run + "y").empty());
      for (const std::string& value : values) {
        for (const std::string& echo : echoesOf(value)) {
          const std::string text = "x" + run + echo + run + "y";
          SCOPED_TRACE(text.substr(0, 100));
          EXPECT_FALSE(ways.Find(text).empty());
          ASSERT_FALSE(HasFailure());
        }
      }
    }
  }
}

// YAML's fold followed by PyYAML's escaped blank is read by the stream
// itself: it begins no text inside, else every folded line is read again
// one level deeper. A shell's backslash on a line, and an escape after a
// fold, still do.
TEST(Search, OnlyEscapesThatBeginAnotherReadMakeTextsInsideOfFoldedLines) {
  const struct {
    const char* name;
    std::string text;
    bool inside;
  } cases[] = {
      {"PyYAML's escaped blank after each fold", "m: \"ab cd ef gh\\\n    \\ ij kl mn\\\n    \\ op\"\n", false},
      {"a fold after an escaped backslash", "m: \"ab cd\\\\\\\n    \\ ij kl mn\"\n", true},
      {"an escape of a backslash after a fold", "m: \"ab cd ef gh\\\n    \\\\u0026 ij kl mn\"\n", true},
      {"a shell's backslash before a blank on a line", "m: \"ab cd\\\\ ij\\\n    \\ kl mn\"\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!internal::textsInside(c.text, [] { return size_t{64}; }).empty(), c.inside);
  }
}

}  // namespace
}  // namespace tarvix::secrets
