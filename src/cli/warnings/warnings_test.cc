/*
 * Runs the whole path from trailer records to printed text, and checks the cleaning, the splitting
 * and the indenting separately. ProcessRecords is the shared runner: it puts warnings into a
 * container, calls ProcessWarnings for the create command of a fresh testing::Tree and hands back
 * the printed text, the result and the log records. The tables compare exact texts, so line breaks
 * and blank lines between warnings count as well.
 */
#include "cli/warnings/warnings.h"

#include <gtest/gtest.h>

#include "cli/core/deps.h"
#include "cli/globalflags/globalflags.h"
#include "cli/headers/container.h"
#include "cli/warnings/testing.h"

namespace tarvix::warnings {
namespace {

using common::v1::Warning;
using testing::MakeWarning;

constexpr auto kCLI = Warning::TARGET_CLI;
constexpr auto kNone = Warning::CODE_UNSPECIFIED;
constexpr auto kDeprecated = Warning::CODE_DEPRECATED_TOOL_VERSION;
// Repeats the path that warnings.cc keeps in its anonymous namespace; the two must stay equal, or
// the notice would count as a service's deprecation.
constexpr const char* kNewVersionPath = "tarvix.cli.new_version_available";

// A warning for this client: summary and path only.
std::shared_ptr<Warning> Simple(std::string summary, std::string path = "", Warning::Code code = kNone) {
  // Without details, two such warnings with the same path count as repeats, so cases that want
  // both give them different paths.
  return MakeWarning(kCLI, code, std::move(summary), "", "", "", std::move(path));
}

struct Outcome {
  std::string errOut;
  bool result = false;
  std::vector<log::Record> logs;
};

// Runs ProcessWarnings for the create command over a container holding one
// trailer record per entry (a null entry: a call that sent no warnings).
Outcome ProcessRecords(const std::vector<std::vector<std::shared_ptr<Warning>>>& records,
                   std::vector<bool> nullRecords = {}) {
  // Must come before the printing: the expected texts hold no color codes.
  cli::GlobalFlags().Color = false;
  testing::Tree tree;
  auto handler = std::make_shared<testing::RecordingHandler>();
  cli::Deps deps;
  deps.Logger = std::make_shared<log::Logger>(handler);
  // Without these deps in the context loggerFor would take the default logger, and handler would
  // record nothing. deps is copied here, so its Logger has to be set before.
  tree.create->SetContext(cli::ContextWithDeps(Context::Background(), std::make_shared<const cli::Deps>(deps)));

  headers::Container container;
  for (size_t i = 0; i < records.size(); ++i) {
    if (i < nullRecords.size() && nullRecords[i]) {
      // A trailer record whose Warnings pointer is null, unlike the message with no entries that
      // an empty list gives below.
      container.AddTrailers({});
      continue;
    }
    auto msg = std::make_shared<common::v1::Warnings>();
    for (const auto& w : records[i]) *msg->add_warnings() = *w;
    container.AddTrailers({msg});
  }
  Outcome run;
  run.result = ProcessWarnings(*tree.create, &container);
  run.errOut = tree.errOut->str();
  run.logs = handler->Records();
  return run;
}

TEST(ProcessWarningsTest, PrintsWhatTheServicesSaid) {
  struct Case {
    std::string name;
    std::vector<std::vector<std::shared_ptr<Warning>>> records;
    std::string want;
    bool wantResult = false;
  };
  // Warnings without details end in a line break and get two more as separator, so "one" and "two"
  // stand two blank lines apart; with details the first text ends without one and a single blank
  // line is left. In the repeat case path spec.size, details "same" and the target agree while
  // summary and code differ, and the second warning is dropped.
  const std::vector<Case> cases = {
      {"no records", {}, ""},
      {"the client's own new-release notice is a warning",
       {{Simple("A new version is available", kNewVersionPath, kDeprecated)}},
       "Warning: A new version is available\n"},
      {"a service's deprecated-version warning is an error",
       {{Simple("This version is deprecated", "tarvix.cli.version", kDeprecated)}},
       "Error: This version is deprecated\n", true},
      {"equal path, details and target: only the first",
       {{MakeWarning(kCLI, kNone, "first", "", "same", "", "spec.size")},
        {MakeWarning(kCLI, Warning::CODE_DEPRECATED_PROTO, "second", "", "same", "", "spec.size")}},
       "Warning: first\n  same\n"},
      {"different details are not repeats",
       {{MakeWarning(kCLI, kNone, "first", "", "one", "", "p"), MakeWarning(kCLI, kNone, "second", "", "two", "", "p")}},
       "Warning: first\n  one\n\nWarning: second\n  two\n"},
      {"empty summary takes the fallback", {{MakeWarning(kCLI, kNone, "", "from fallback", "", "", "")}},
       "Warning: from fallback\n"},
      {"details without any summary are dropped", {{MakeWarning(kCLI, kNone, "", "", "only details", "", "")}}, ""},
      {"other targets are never printed",
       {{MakeWarning(Warning::TARGET_CONSOLE, kNone, "console", "", "", "", ""),
         MakeWarning(Warning::TARGET_TF, kDeprecated, "provider only", "", "", "", ""),
         MakeWarning(Warning::TARGET_UNSPECIFIED, kNone, "nobody", "", "", "", "")}},
       ""},
      {"details are indented line by line",
       {{MakeWarning(kCLI, kNone, "summary", "", "line one\nline two", "", "")}},
       "Warning: summary\n  line one\n  line two\n"},
      {"details fallback and trailing blanks cut", {{MakeWarning(kCLI, kNone, "summary", "", "", "plain  ", "")}},
       "Warning: summary\n  plain\n"},
      {"two warnings without deprecation",
       {{Simple("one", "a")}, {Simple("two", "b")}},
       // "Warning: one\n", "\n\n", "Warning: two\n": the printer drops the
       // last line break and ends the line itself.
       "Warning: one\n\n\nWarning: two\n"},
      {"two warnings and a deprecation, errors after warnings",
       {{Simple("dep", "x", kDeprecated)}, {Simple("one", "a"), Simple("two", "b")}},
       "Warning: one\n\n\nWarning: two\n\n\nError: dep\n", true},
      {"two deprecations are separated by a blank line",
       {{Simple("dep one", "x", kDeprecated), Simple("dep two", "y", kDeprecated)}},
       "Error: dep one\n\n\nError: dep two\n", true},
      {"templates see the command's flags",
       {{Simple("Use {{ 'spec.size' | flag_name }} instead")}},
       "Warning: Use --spec-size instead\n"},
      {"flag with a value below the flag's path",
       {{Simple("Try {{ 'spec.labels.team' | flag_with_value: 'ml' }}")}},
       "Warning: Try --spec-labels='{\"team\":\"ml\"}'\n"},
      {"templates in details", {{MakeWarning(kCLI, kNone, "s", "", "{% if CLI.Public %}public{% endif %}", "", "")}},
       "Warning: s\n  public\n"},
  };
  for (const Case& c : cases) {
    Outcome run = ProcessRecords(c.records);
    EXPECT_EQ(run.errOut, c.want) << c.name;
    EXPECT_EQ(run.result, c.wantResult) << c.name;
    // An empty log shows that a fallback printed here came from the cleaning and not from a
    // template that failed.
    EXPECT_TRUE(run.logs.empty()) << c.name;
  }
}

TEST(ProcessWarningsTest, FailingTemplatesFallBackAndLogOnce) {
  struct Case {
    std::string name;
    std::shared_ptr<Warning> warning;
    std::string want;
    std::string wantLog;
  };
  // The first two fail in Parse, the last two parse and fail in Render: no flag in the tree covers
  // metadata.name, and flag_with_value is given no value. A failure touches just its own text, so
  // summary "s" is printed although its details fall back. With no fallback the prefix stands
  // alone.
  const std::vector<Case> cases = {
      {"summary syntax error uses the fallback", MakeWarning(kCLI, kNone, "Bad {{ oops", "Plain text", "", "", ""),
       "Warning: Plain text\n", "Failed to parse warning template"},
      {"summary syntax error without fallback", MakeWarning(kCLI, kNone, "{% if %}", "", "", "", ""), "Warning: \n",
       "Failed to parse warning template"},
      {"no flag covers the path", MakeWarning(kCLI, kNone, "Use {{ 'metadata.name' | flag_name }}", "Use the flag", "", "", ""),
       "Warning: Use the flag\n", "Failed to render warning template"},
      {"details that fail to render", MakeWarning(kCLI, kNone, "s", "", "{{ 'x' | flag_with_value }}", "details", ""),
       "Warning: s\n  details\n", "Failed to render warning template"},
  };
  for (const Case& c : cases) {
    Outcome run = ProcessRecords({{c.warning}});
    EXPECT_EQ(run.errOut, c.want) << c.name;
    // A warning has two templates, and in these cases the other one is empty or renders, so one
    // record is left. A hard stop, as logs[0] is read next.
    ASSERT_EQ(run.logs.size(), 1u) << c.name;
    const log::Record& r = run.logs[0];
    EXPECT_EQ(r.level, log::Level::kError) << c.name;
    EXPECT_EQ(r.message, c.wantLog) << c.name;
    ASSERT_EQ(r.attrs.size(), 2u) << c.name;
    EXPECT_EQ(r.attrs[0].key, "template") << c.name;
    EXPECT_EQ(r.attrs[1].key, "error") << c.name;
  }
}

TEST(ProcessWarningsTest, CallsWithoutWarningsAddNothing) {
  // The outer entries are the two ways a call can bring nothing: no message at all, and a message
  // without warnings.
  Outcome run = ProcessRecords({{}, {Simple("kept")}, {}}, {true, false, false});
  EXPECT_EQ(run.errOut, "Warning: kept\n");
  // This tree has no deps in its context; with a null container the function returns before a
  // logger is looked up.
  testing::Tree tree;
  EXPECT_FALSE(ProcessWarnings(*tree.create, nullptr));
  EXPECT_EQ(tree.errOut->str(), "");
}

TEST(CleanWarningsTest, FallbacksAndRepeats) {
  struct Fields {
    std::string summary, summaryFallback, details, detailsFallback;
  };
  struct Case {
    std::string name;
    std::vector<std::shared_ptr<Warning>> in;
    std::vector<Fields> want;
  };
  // cleanWarnings is called directly, so the TARGET_TF warning stays: dropping other targets is
  // the work of filterWarnings. In "repeat after cleaning" both entries end up with path p,
  // details "d" and an empty details fallback, and summary "b" is lost with the second.
  const std::vector<Case> cases = {
      {"fallback equal to the text is cleared", {MakeWarning(kCLI, kNone, "s", "s", "d", "d", "")},
       {{"s", "", "d", ""}}},
      {"fallback different from the text stays", {MakeWarning(kCLI, kNone, "s", "f", "d", "g", "")},
       {{"s", "f", "d", "g"}}},
      {"empty texts take the fallbacks", {MakeWarning(kCLI, kNone, "", "f", "", "g", "")}, {{"f", "", "g", ""}}},
      {"no summary at all is dropped", {MakeWarning(kCLI, kNone, "", "", "d", "", "")}, {}},
      // The key is taken after the fallbacks moved: details "d" from either
      // field is the same warning.
      {"repeat after cleaning",
       {MakeWarning(kCLI, kNone, "a", "", "d", "", "p"), MakeWarning(kCLI, kNone, "b", "", "", "d", "p")},
       {{"a", "", "d", ""}}},
      {"code is not part of the key",
       {MakeWarning(kCLI, kDeprecated, "a", "", "", "", "p"), MakeWarning(kCLI, kNone, "b", "", "", "", "p")},
       {{"a", "", "", ""}}},
      {"target is part of the key",
       {MakeWarning(kCLI, kNone, "a", "", "", "", "p"), MakeWarning(Warning::TARGET_TF, kNone, "b", "", "", "", "p")},
       {{"a", "", "", ""}, {"b", "", "", ""}}},
      {"null entries are skipped", {nullptr, MakeWarning(kCLI, kNone, "a", "", "", "", "")}, {{"a", "", "", ""}}},
  };
  for (const Case& c : cases) {
    // The messages in c.in are changed although c is const: the pointers are constant, what they
    // point to is not.
    WarningList got = cleanWarnings(c.in);
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i]->summary(), c.want[i].summary) << c.name;
      EXPECT_EQ(got[i]->summary_fallback(), c.want[i].summaryFallback) << c.name;
      EXPECT_EQ(got[i]->details(), c.want[i].details) << c.name;
      EXPECT_EQ(got[i]->details_fallback(), c.want[i].detailsFallback) << c.name;
    }
  }
}

TEST(CollectWarningsTest, SplitsAndKeepsOrder) {
  headers::Container container;
  // The deprecation sits between the two others, which come from different records, so the check
  // of their order spans records.
  auto first = std::make_shared<common::v1::Warnings>();
  *first->add_warnings() = *Simple("other one", "a");
  *first->add_warnings() = *Simple("service deprecation", "x", kDeprecated);
  // The notice carries the deprecated code too, but its path sends it to others.
  auto second = std::make_shared<common::v1::Warnings>();
  *second->add_warnings() = *Simple("notice", kNewVersionPath, kDeprecated);
  *second->add_warnings() = *MakeWarning(kCLI, kNone, "", "", "", "", "");  // no text: filtered
  container.AddTrailers({first});
  container.AddTrailers({second});

  auto [deprecations, others] = collectWarnings(container);
  ASSERT_EQ(deprecations.size(), 1u);
  EXPECT_EQ(deprecations[0]->summary(), "service deprecation");
  ASSERT_EQ(others.size(), 2u);
  EXPECT_EQ(others[0]->summary(), "other one");
  EXPECT_EQ(others[1]->summary(), "notice");
  // The container's messages are copies, not changed by the cleaning.
  EXPECT_EQ(container.GetTrailers()[0].Warnings->warnings_size(), 2);
}

TEST(TextWithIdentTest, Table) {
  struct Case {
    std::string text;
    size_t width;
    std::string want;
  };
  // "one\n" with width 3 ends in three blanks, which warningStringCommon would cut later, and the
  // empty line in "a\n\nb" gets its blank as well. An empty text stays empty instead of turning
  // into blanks.
  const std::vector<Case> cases = {
      {"", 2, ""},
      {"one", 2, "  one"},
      {"one\ntwo", 2, "  one\n  two"},
      {"one\n", 3, "   one\n   "},
      {"a\n\nb", 1, " a\n \n b"},
  };
  for (const Case& c : cases) EXPECT_EQ(textWithIdent(c.text, c.width), c.want) << "text " << c.text;
}

}  // namespace
}  // namespace tarvix::warnings
