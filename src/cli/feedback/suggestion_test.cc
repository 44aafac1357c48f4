/*
 * Runs whole commands at chosen times and checks both the printed invitation and the state file
 * left behind. The fixture makes a temporary directory the home directory, so the state path
 * resolves inside it, and sets a fixed feedback address, so the expected text is constant. Clock
 * and terminal conditions come in through Surroundings, so the pauses of hours and days are
 * simulated and nothing waits. Tests build up state by running commands in time order or by
 * writing the file raw, then read it back.
 */
#include "cli/feedback/suggestion.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/fs/testing_tempdir.h"

namespace tarvix::feedback {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

class SuggestionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = ::getenv("HOME");
    // getenv gives null for an unset variable, and a std::string must not be assigned from null.
    oldHome_ = home != nullptr ? home : "";
    ::setenv("HOME", dir_.path().c_str(), 1);
    ::setenv(kFeedbackURLEnv, "https://feedback.test/form", 1);
  }
  // The environment belongs to the whole process, so a value left behind would reach tests that
  // run later in it.
  void TearDown() override {
    ::setenv("HOME", oldHome_.c_str(), 1);
    ::unsetenv(kFeedbackURLEnv);
  }

  std::string statePath() const { return dir_.path() + "/.tarvix/.feedback_suggestion.yaml"; }
  bool stateExists() const { return fs::FileExists(statePath()); }
  // Puts exact text in the state file without going through WriteState, so malformed content can
  // be tried. The directory comes first because an ofstream does not create one. The stream is a
  // temporary, so the data is flushed and the file closed when the statement ends.
  void writeRaw(const std::string& data) {
    ASSERT_FALSE(fs::MkdirAll(dir_.path() + "/.tarvix", 0755));
    std::ofstream(statePath()) << data;
  }

  // One eligible command at `now`: prepared, then (after success) offered.
  std::string runCommand(const Surroundings& s) {
    // The mark that allows printing travels in the returned context, so this same ctx has to reach
    // the print step.
    Context ctx = PrepareContextIn(Context::Background(), nullptr, s);
    io::StringWriter out;
    MaybePrintIn(ctx, nullptr, &out, s);
    return out.str();
  }

  // Surroundings in which the invitation may appear: ci, noProgress and color stay false. A test
  // changes one field to see its effect alone.
  static Surroundings person(text::TimePoint now) {
    Surroundings s;
    s.interactive = true;
    s.now = now;
    return s;
  }

  fs::testing::TempDir dir_;
  std::string oldHome_;
};

const text::TimePoint kT0 = text::ParseRFC3339("2026-03-01T10:00:00Z").value();

const char* const kPlainSuggestion =
    "\nHelp us improve the Tarvix CLI: share feedback, bugs, or missing features: https://feedback.test/form\n"
    "To hide this message, run: $ tarvix feedback disable\n\n";

TEST_F(SuggestionTest, ThirdCommandWithinADayPrintsOnceAndStartsThePause) {
  // The commands at 10:00 and 10:10 are only recorded. The one at 10:20 is the third within a day,
  // so it prints, empties the list and stores 10:20 as the last print.
  EXPECT_EQ(runCommand(person(kT0)), "");
  ASSERT_EQ(ReadState()->AcceptedCommandAt.size(), 1u);
  EXPECT_EQ(runCommand(person(kT0 + minutes(10))), "");
  ASSERT_EQ(ReadState()->AcceptedCommandAt.size(), 2u);
  EXPECT_EQ(runCommand(person(kT0 + minutes(20))), kPlainSuggestion);

  auto state = ReadState();
  ASSERT_TRUE(state.ok()) << state.error().Message();
  EXPECT_TRUE(state->AcceptedCommandAt.empty());
  EXPECT_EQ(state->LastPrintedAt, kT0 + minutes(20));
  EXPECT_FALSE(state->Disabled);

  // Within six days nothing is recorded or shown, however busy the user.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(runCommand(person(kT0 + hours(24 * 5) + minutes(i))), "") << i;
  EXPECT_TRUE(ReadState()->AcceptedCommandAt.empty());
  // After six days counting starts again.
  EXPECT_EQ(runCommand(person(kT0 + hours(24 * 6) + minutes(20))), "");
  // This command came exactly 144 hours after the print at 10:20, which is already outside the
  // pause. It is recorded, but a single time prints nothing.
  EXPECT_EQ(ReadState()->AcceptedCommandAt.size(), 1u);
}

// At 25 hours apart, each command finds the previous one too old, so the list is cut back to one
// entry every time.
TEST_F(SuggestionTest, CommandsSpreadOverDaysNeverReachThree) {
  for (int day = 0; day < 3; ++day) {
    EXPECT_EQ(runCommand(person(kT0 + hours(25 * day))), "") << "day " << day;
    EXPECT_EQ(ReadState()->AcceptedCommandAt.size(), 1u) << "day " << day;
  }
}

// At the third command the first is exactly 24 hours old and must still count, which makes three.
TEST_F(SuggestionTest, ATimeExactlyADayOldStillCounts) {
  runCommand(person(kT0));
  runCommand(person(kT0 + hours(12)));
  EXPECT_EQ(runCommand(person(kT0 + hours(24))), kPlainSuggestion);
}

TEST_F(SuggestionTest, NoPersonOrSwitchedOffMeansNothingShownOrWritten) {
  struct Case {
    const char* name;
    Surroundings s;
  };
  Surroundings piped = person(kT0);
  piped.interactive = false;
  Surroundings ci = person(kT0);
  ci.ci = true;
  Surroundings quiet = person(kT0);
  quiet.noProgress = true;
  const Case cases[] = {{"piped", piped}, {"ci", ci}, {"no progress", quiet}};
  // Three runs would be enough to print for a person, so the silence comes from the one changed
  // field. No file may appear either, which also means that each case starts without state.
  for (const auto& c : cases) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(runCommand(c.s), "") << c.name;
    EXPECT_FALSE(stateExists()) << c.name;
  }

  writeRaw("disabled: true\n");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(runCommand(person(kT0 + minutes(i))), "");
  io::StringWriter out;
  // The untracked print needs no recorded commands, so here only the switch can keep it silent.
  MaybePrintUntrackedIn(Context::Background(), nullptr, &out, person(kT0));
  EXPECT_EQ(out.str(), "");
  // Compared as text, not as parsed state: a switched-off file must not even be rewritten with the
  // same meaning.
  EXPECT_EQ(*fs::ReadFile(statePath(), io::kDocumentSizeLimit), "disabled: true\n");
}

TEST_F(SuggestionTest, ReadingTheStateFile) {
  struct Case {
    const char* name;
    const char* content;
    bool ok;
    size_t accepted;
  };
  const Case cases[] = {
      {"white space only", " \n\t\n", true, 0},
      {"two times", "accepted_command_at:\n  - 2026-03-01T10:00:00Z\n  - 2026-03-01T11:00:00.5+01:00\n", true, 2},
      {"not yaml", "accepted_command_at: [", false, 0},
      {"bad time", "last_printed_at: yesterday\n", false, 0},
      {"a key given twice", "disabled: true\ndisabled: false\n", false, 0},
  };
  for (const auto& c : cases) {
    writeRaw(c.content);
    auto state = ReadState();
    // The assertion leaves the test on a mismatch, so a failed result is not dereferenced below.
    ASSERT_EQ(state.ok(), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(state->AcceptedCommandAt.size(), c.accepted) << c.name;
    }
  }
}

// A broken file must not hold up the command: its content is dropped and the new state, with this
// one time, replaces it.
TEST_F(SuggestionTest, AnUnreadableStateCountsAsEmptyAndIsOverwritten) {
  writeRaw("accepted_command_at: [");
  runCommand(person(kT0));
  auto state = ReadState();
  ASSERT_TRUE(state.ok()) << state.error().Message();
  EXPECT_EQ(state->AcceptedCommandAt.size(), 1u);
}

// The state is a file the CLI finds by itself: a FIFO in its place is no
// state, refused at once, and a command runs on without waiting for it.
TEST_F(SuggestionTest, AFIFOInPlaceOfTheStateIsRefused) {
  ASSERT_FALSE(fs::MkdirAll(dir_.path() + "/.tarvix", 0755));
  ASSERT_EQ(::mkfifo(statePath().c_str(), 0600), 0);
  // A plain open of a FIFO for reading waits until something opens it for writing, and nothing
  // here does, so a read without the check would hang the test.
  auto state = ReadState();
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(state.error().Message(), "read " + statePath() + ": not a regular file");
  EXPECT_EQ(runCommand(person(kT0)), "");
  EXPECT_FALSE(ReadStateOrDefault().ok()) << "the FIFO stays as it is";
}

// The context is unmarked and no command was recorded, yet the invitation appears. The escapes 33,
// 34 and 36 are the terminal's yellow, blue and cyan.
TEST_F(SuggestionTest, UntrackedPrintRecordsNothingAndColourFollowsTheFlag) {
  Surroundings s = person(kT0);
  s.color = true;
  io::StringWriter out;
  MaybePrintUntrackedIn(Context::Background(), nullptr, &out, s);
  EXPECT_NE(out.str().find("\x1b[33mHelp us improve"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\x1b[34mhttps://feedback.test/form"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\x1b[36m$ tarvix feedback disable"), std::string::npos) << out.str();
  EXPECT_FALSE(stateExists());
}

TEST_F(SuggestionTest, MarkedRunPrintsAtMostOnce) {
  runCommand(person(kT0));
  runCommand(person(kT0 + minutes(1)));
  // With two commands already recorded, this third one gets a marked context.
  Context ctx = PrepareContextIn(Context::Background(), nullptr, person(kT0 + minutes(2)));
  io::StringWriter out;
  // An operation wait and the post-run hook both offer it; it shows once.
  MaybePrintUntrackedIn(ctx, nullptr, &out, person(kT0 + minutes(2)));
  // Both calls share ctx and out, so a second print would show up as repeated text.
  MaybePrintIn(ctx, nullptr, &out, person(kT0 + minutes(3)));
  EXPECT_EQ(out.str(), kPlainSuggestion);
}

// Recording a print rewrites the whole file, so the switch has to be read first and carried over.
TEST_F(SuggestionTest, MarkPrintedKeepsTheSwitchAndClearsTimes) {
  writeRaw("disabled: true\naccepted_command_at:\n  - 2026-03-01T10:00:00Z\n");
  ASSERT_FALSE(MarkPrintedAt(kT0));
  auto state = ReadState();
  ASSERT_TRUE(state.ok());
  EXPECT_TRUE(state->Disabled);
  EXPECT_EQ(state->LastPrintedAt, kT0);
  EXPECT_TRUE(state->AcceptedCommandAt.empty());
  EXPECT_EQ(fs::testing::ModeOf(statePath()), 0644);
}

}  // namespace
}  // namespace tarvix::feedback
