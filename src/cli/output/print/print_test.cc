#include "cli/output/print/print.h"

#include <gtest/gtest.h>

#include "base/io/filtered_writer.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::output {
namespace {

TEST(PrintTest, WarningAndErrorLines) {
  struct Case {
    std::string name;
    bool error;
    bool color;
    std::string text;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"plain warning", false, false, "careful", "careful\n"},
      {"coloured warning: reset before the line break", false, true, "careful", "\x1b[33mcareful\x1b[0m\n"},
      {"coloured error", true, true, "Error: boom", "\x1b[31mError: boom\x1b[0m\n"},
      {"one trailing line break is dropped", false, true, "a\nb\n\n", "\x1b[33ma\nb\n\x1b[0m\n"},
      {"empty text", true, false, "", "\n"},
      // Whatever the writer is: the text's own controls are escaped, the
      // colour's sequences are not.
      {"control characters escaped", true, true, "a\rb\x1b[2K\x1b]0;t\x07\x7f\xc2\x9b",
       "\x1b[31ma\\rb\\x1b[2K\\x1b]0;t\\a\\x7f\\u009b\x1b[0m\n"},
      {"tabs and line breaks stay", false, false, "a\tb\nc", "a\tb\nc\n"},
  };
  for (const auto& c : cases) {
    io::StringWriter w;
    if (c.error) {
      PrintError(w, c.color, c.text);
    } else {
      PrintWarn(w, c.color, c.text);
    }
    EXPECT_EQ(w.str(), c.want) << c.name;
  }
}

TEST(PrintTest, ValuesAreJoinedByBlanks) {
  io::StringWriter w;
  PrintWarn(w, true, "a", "b");
  PrintError(w, false, "code", 7, errors::New("boom"));
  EXPECT_EQ(w.str(), "\x1b[33ma b\x1b[0m\ncode 7 boom\n");
}

// Warnings and errors quote servers, which may quote the token the run
// sent: the held secrets are hidden whole before the line is escaped for a
// terminal, and every other word reads as it was written.
TEST(PrintTest, LinesHideTheSecretsTheyQuote) {
  const std::string held = "print!heldSECRETONE";
  secrets::HeldSecrets().Add(held);
  io::StringWriter w;
  PrintError(w, true, "Error: token " + held + " rejected;\nheader was Bearer " + held);
  PrintWarn(w, false, "Warning: Bearer tv1other.signature, v1.2.3");
  EXPECT_EQ(w.str(),
            "\x1b[31mError: token **HIDDEN** rejected;\nheader was Bearer **HIDDEN**\x1b[0m\n"
            "Warning: Bearer tv1other.signature, v1.2.3\n");
}

// A line built of the CLI's own words and quoted parts reaches standard
// error through its gate with the words whole, while the gate still hides a
// held value in the quoted parts and in any plain write.
TEST(PrintTest, ALineOfFixedWordsPassesTheGateWithItsWordsWhole) {
  secrets::HeldSecrets().AddAll(std::vector<std::string>{"complete", "QUOTEDsecret5"});
  auto shown = std::make_shared<io::StringWriter>();
  io::FilteredWriter gated(shown, io::StderrGate);
  tokensanitizer::FixedText line;
  line.Fixed("waiting for ").Quoted("\"QUOTEDsecret5\" and complete").Fixed(" to complete");
  PrintWarn(gated, true, "plain: to complete");
  PrintColoredLine(gated, true, term::Color::kYellow, line);
  EXPECT_EQ(shown->str(),
            "\x1b[33mplain: to **HIDDEN**\x1b[0m\n"
            "\x1b[33mwaiting for \"**HIDDEN**\" and **HIDDEN** to complete\x1b[0m\n");
}

}  // namespace
}  // namespace tarvix::output
