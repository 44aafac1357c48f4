// The prompts, the spinner and the paged list in a real terminal: a tmux
// server of the test's own runs a shell, the test types into it and reads
// the screen. Every wait polls the screen until the expected text appears,
// with a generous bound, and asserts nothing about time.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/message_differencer.h>

#include "base/fs/lookpath.h"
#include "sdk/schemadocs/schema_pool.h"
#include "tarvix/common/v1/operation.pb.h"
#include "tarvix/common/v1/preflight_check.pb.h"
#include "tarvix/compute/v1/instance.pb.h"
#include "tarvix/compute/v1/instance_service.pb.h"
#include "testing/fakecloud/fakecloud.h"
#include "testing/fakecloud/store.h"
#include "testing/process/process.h"
#include "testing/process/terminal_testing.h"

namespace tarvix::interactive {
namespace {

const std::string kDemo = std::string(TARVIX_BINARY_DIR) + "/src/cli/interactive/demo/tarvix_interactive_demo";

using testing::haveTmux;
using testing::Terminal;

class RealTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(std::filesystem::exists(kDemo)) << kDemo << " is not built";
    term_ = std::make_unique<Terminal>();
    ASSERT_TRUE(term_->started()) << "tmux did not start";
    // The screen capture drops trailing blanks: the prompt shows as "$".
    ASSERT_TRUE(term_->waitFor([](const std::string& s) { return s.rfind("$", 0) == 0; }, "the shell's prompt"));
  }
  std::unique_ptr<Terminal> term_;
};

TEST_F(RealTerminalTest, ConfirmationAnsweredAndTimedOut) {
  struct Case {
    std::string name;
    std::string flags;
    std::string answer;  // typed before Enter; "-" types nothing and waits for the time-out
    std::string want;
    int rc;
  };
  const Case cases[] = {
      {"yes", "", "y", "answer: yes", 0},
      {"no", "--default-yes", "n", "answer: no", 0},
      {"enter takes the default", "--default-yes", "", "answer: yes", 0},
      {"asks again", "", "maybe", "Please choose one of: y, yes, n, no.", -1},
      {"time-out answers no", "--default-yes --timeout-ms 1000", "-", "error: confirmation timed out after 1s", 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string tag = "confirm" + std::to_string(n++);
    term_->clear();
    term_->start(tag, kDemo + " confirm " + c.flags);
    ASSERT_TRUE(term_->waitForText("Do you want to continue? [")) << c.name;
    if (c.answer != "-") term_->line(c.answer);
    ASSERT_TRUE(term_->waitForText(c.want)) << c.name;
    if (c.rc < 0) {
      term_->line("no");  // the question came again; finish it
      ASSERT_TRUE(term_->waitForText("answer: no")) << c.name;
      EXPECT_EQ(term_->finish(tag), 0) << c.name;
    } else {
      EXPECT_EQ(term_->finish(tag), c.rc) << c.name;
    }
    term_->expectRestored(tag);
  }
}

TEST_F(RealTerminalTest, ConfirmationReadsLinesFromRedirectedInput) {
  term_->start("piped", "printf 'what\\n YES \\n' | " + kDemo + " confirm");
  EXPECT_EQ(term_->finish("piped"), 0);
  std::string s = term_->screen();
  EXPECT_NE(s.find("Please choose one of: y, yes, n, no."), std::string::npos) << s;
  EXPECT_NE(s.find("answer: yes"), std::string::npos) << s;
}

TEST_F(RealTerminalTest, LinePrompt) {
  struct Case {
    std::string name;
    std::string flags;
    std::vector<std::string> keys;  // "text:" types text, else a key name
    std::string want;
    int rc;
  };
  const Case cases[] = {
      {"enter keeps the default", "--default web-1", {"Enter"}, "answer: web-1", 0},
      {"editing the default", "--default web-1", {"BSpace", "text:2", "Left", "Left", "text:x", "Enter"},
       "answer: webx-2", 0},
      {"ctrl-c interrupts", "", {"text:abc", "C-c"}, "error: ^C", 130},
      {"ctrl-d ends the input", "", {"C-d"}, "error: ^D", 2},
      {"masked entry", "--sensitive", {"text:hunter2", "Enter"}, "answer length: 7", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string tag = "input" + std::to_string(n++);
    term_->clear();
    term_->start(tag, kDemo + " input " + c.flags);
    ASSERT_TRUE(term_->waitForText(c.flags == "--sensitive" ? "Secret:" : "Name:")) << c.name;
    term_->keys(c.keys);
    ASSERT_TRUE(term_->waitForText(c.want)) << c.name;
    EXPECT_EQ(term_->finish(tag), c.rc) << c.name;
    if (c.flags == "--sensitive") {
      EXPECT_EQ(term_->screen().find("hunter2"), std::string::npos) << "the secret stays hidden";
      EXPECT_EQ(term_->screen().find("Secret: *"), std::string::npos) << "the masked line is cleared";
    }
    term_->expectRestored(tag);
  }
}

// Typed with a byte that is not UTF-8, an answer is refused below the line
// and the prompt goes on, the byte shown as U+FFFD until it is taken away; a
// secret's bytes are not shown.
TEST_F(RealTerminalTest, LinePromptAsksAgainAfterTextThatIsNotUTF8) {
  struct Case {
    std::string name;
    std::string flags;
    std::string typed;      // before the byte
    std::string refusal;    // shown below the line
    std::string answer;     // after Backspace, Enter
  };
  const Case cases[] = {
      {"plain", "", "n", "Name: n\uFFFD\n\u2717 invalid UTF-8 in the answer: \"n\\xe9\"", "answer: n"},
      {"masked", "--sensitive", "s", "Secret: **\n\u2717 invalid UTF-8 in the answer\n", "answer length: 1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string tag = "bytes" + std::to_string(n++);
    term_->clear();
    term_->start(tag, kDemo + " input " + c.flags);
    ASSERT_TRUE(term_->waitForText(c.flags.empty() ? "Name:" : "Secret:")) << c.name;
    term_->keys({"text:" + c.typed, "hex:e9", "Enter"});
    ASSERT_TRUE(term_->waitForText(c.refusal)) << c.name;
    term_->keys({"BSpace", "Enter"});
    ASSERT_TRUE(term_->waitForText(c.answer)) << c.name;
    EXPECT_EQ(term_->finish(tag), 0) << c.name;
    term_->expectRestored(tag);
  }
}

TEST_F(RealTerminalTest, SelectList) {
  struct Case {
    std::string name;
    std::vector<std::string> keys;
    std::string want;
    int rc;
  };
  const Case cases[] = {
      {"arrow keys", {"Down", "Down", "Down", "Up", "Enter"}, "chosen: 2 charlie", 0},
      {"scrolls past the first page", {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down",
                                      "Down", "Enter"}, "chosen: 11 lima", 0},
      {"type to search in any case", {"text:GAM", "Enter"}, "chosen: 26 Gamma Ray", 0},
      {"search then move", {"text:ra", "Down", "Enter"}, "chosen: 18 sierra", 0},
      {"escape clears the search", {"text:zu", "Escape", "Enter"}, "chosen: 0 alpha", 0},
      {"enter without a match does nothing", {"text:qq", "Enter", "BSpace", "BSpace", "Enter"}, "chosen: 0 alpha", 0},
      {"ctrl-c interrupts", {"Down", "C-c"}, "error: ^C", 130},
      {"ctrl-d ends the input", {"C-d"}, "error: ^D", 2},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string tag = "select" + std::to_string(n++);
    term_->clear();
    term_->start(tag, kDemo + " select");
    ASSERT_TRUE(term_->waitForText("> alpha")) << c.name;
    std::string s = term_->screen();
    EXPECT_NE(s.find("Pick a word:"), std::string::npos) << c.name;
    EXPECT_NE(s.find("  juliett"), std::string::npos) << c.name << ": ten items are shown";
    EXPECT_EQ(s.find("  kilo"), std::string::npos) << c.name << ": not eleven";
    term_->keys(c.keys);
    ASSERT_TRUE(term_->waitForText(c.want)) << c.name;
    EXPECT_EQ(term_->finish(tag), c.rc) << c.name;
    s = term_->screen();
    EXPECT_EQ(s.find("type to search"), std::string::npos) << c.name << ": the list is gone\n" << s;
    if (c.rc == 0) {
      std::string word = c.want.substr(c.want.find(' ', 8) + 1);
      EXPECT_NE(s.find("Pick a word: " + word), std::string::npos) << c.name << ": the choice stays\n" << s;
    }
    term_->expectRestored(tag);
  }
}

// The first line of the view's text (the row below the blank top row).
std::string firstTextRow(const std::string& screen) {
  std::istringstream in(screen);
  std::string row;
  std::getline(in, row);
  std::getline(in, row);
  return row;
}

TEST_F(RealTerminalTest, PagedListScrollsAndQuits) {
  term_->start("pager", kDemo + " pager");
  ASSERT_TRUE(term_->waitForText("page 1 \u2022 \u2190/\u2192 pages"));
  std::string s = term_->screen();
  EXPECT_EQ(firstTextRow(s).rfind("page 1 wide ---", 0), 0u) << s;
  EXPECT_EQ(s.find("[END]"), std::string::npos) << "the wide line is cut at the width";
  EXPECT_NE(s.find("page 1 line 21"), std::string::npos) << "22 rows of text fit";
  EXPECT_EQ(s.find("page 1 line 22"), std::string::npos);

  term_->type("j");
  ASSERT_TRUE(term_->waitFor([](const std::string& s) { return firstTextRow(s) == "page 1 line 1"; }, "one line down"));
  term_->press("PPage");
  ASSERT_TRUE(term_->waitFor([](const std::string& s) { return firstTextRow(s).rfind("page 1 wide", 0) == 0; },
                             "back at the top"));
  for (int i = 0; i < 10; ++i) term_->type("d");
  ASSERT_TRUE(term_->waitForText("-[END]")) << "sideways to the end of the wide line";
  term_->type("a");
  ASSERT_TRUE(term_->waitFor([](const std::string& s) { return s.find("[END]") == std::string::npos; },
                             "four columns back"));

  // A wider terminal shows the whole wide line.
  term_->resize(120, 24);
  ASSERT_TRUE(term_->waitForText("-[END]")) << "the view follows the new width";
  term_->resize(80, 24);
  ASSERT_TRUE(term_->waitFor([](const std::string& s) { return s.find("[END]") == std::string::npos; },
                             "the old width again"));

  term_->press("Enter");
  ASSERT_TRUE(term_->waitForText("page 2 \u2022"));
  // The status row may show before the rows above it are redrawn.
  EXPECT_TRUE(term_->waitFor([](const std::string& s) { return firstTextRow(s).rfind("page 2 wide", 0) == 0; },
                             "the second page's first row"));
  term_->press("Right");
  ASSERT_TRUE(term_->waitForText("page 3 \u2022"));
  term_->press("Right");  // the last page: nothing happens
  term_->press("Left");
  ASSERT_TRUE(term_->waitForText("page 2 \u2022"));

  term_->type("q");
  EXPECT_EQ(term_->finish("pager"), 0);
  s = term_->screen();
  EXPECT_NE(s.find("pager done"), std::string::npos) << s;
  EXPECT_EQ(s.find("page 2 line"), std::string::npos) << "nothing of the view stays on the screen\n" << s;
  EXPECT_NE(s.find("stty -g"), std::string::npos) << "the shell's screen is back\n" << s;
  term_->expectRestored("pager");
}

TEST_F(RealTerminalTest, PagedListLeftWithCtrlCOrEscOrKilled) {
  struct Case {
    std::string name;
    std::string key;  // "TERM": the process gets SIGTERM
    int rc;
  };
  const Case cases[] = {{"ctrl-c", "C-c", 0}, {"escape", "Escape", 0}, {"terminated", "TERM", 128 + SIGTERM}};
  int n = 0;
  for (const Case& c : cases) {
    std::string tag = "pager" + std::to_string(n++);
    std::string pidFile = term_->dir() + "/" + tag + ".pid";
    term_->clear();
    term_->start(tag, kDemo + " pager --pid-file " + pidFile);
    ASSERT_TRUE(term_->waitForText("page 1 \u2022")) << c.name;
    if (c.key == "TERM") {
      pid_t pid = std::stoi(term_->read(tag + ".pid"));
      ASSERT_EQ(::kill(pid, SIGTERM), 0) << c.name;
    } else {
      term_->press(c.key);
    }
    EXPECT_EQ(term_->finish(tag), c.rc) << c.name;
    std::string s = term_->screen();
    EXPECT_EQ(s.find("page 1 line"), std::string::npos) << c.name << ": the view is gone\n" << s;
    term_->expectRestored(tag);
  }
}

TEST_F(RealTerminalTest, SpinnerOnlyOnATerminalAndWithProgress) {
  // The demo spins until the file exists; nothing is typed meanwhile.
  const std::string stop = term_->dir() + "/stop";
  term_->start("spin", kDemo + " spinner --until-file " + stop);
  ASSERT_TRUE(term_->waitForText(" waiting for the demo"));
  std::ofstream(stop) << "";
  EXPECT_EQ(term_->finish("spin"), 0);
  std::string s = term_->screen();
  EXPECT_NE(s.find("spinner stopped"), std::string::npos);
  EXPECT_EQ(s.find("waiting for the demo"), std::string::npos) << "the spinner's line is erased\n" << s;
  term_->expectRestored("spin");

  term_->clear();
  term_->start("quiet", kDemo + " spinner --no-progress --until-file " + stop);
  EXPECT_EQ(term_->finish("quiet"), 0);
  EXPECT_EQ(term_->screen().find("waiting for the demo"), std::string::npos) << "no spinner with --no-progress";

  std::string file = term_->dir() + "/spinner.out";
  term_->start("redirected", kDemo + " spinner --until-file " + stop + " > " + file);
  EXPECT_EQ(term_->finish("redirected"), 0);
  EXPECT_EQ(term_->read("spinner.out"), "spinner stopped\n") << "no frames in a file";
}


// --- the tarvix binary in the terminal, against the fake cloud ---

constexpr char kCreate[] = "/tarvix.compute.v1.InstanceService/Create";
constexpr char kUpdate[] = "/tarvix.compute.v1.InstanceService/Update";
constexpr char kList[] = "/tarvix.compute.v1.InstanceService/List";
constexpr char kGetOperation[] = "/tarvix.common.v1.OperationService/Get";

// The flags of a create that fill every required field of the spec.
const std::string kSpecFlags =
    "--resources-platform cpu-x --resources-preset small --boot-disk-existing-disk-id disk-e00abc "
    "--network-interfaces '[{\"name\":\"eth0\",\"subnet_id\":\"subnet-e00x\"}]'";

std::unique_ptr<fakecloud::FakeCloud> startCloud() {
  fakecloud::Options options;
  options.tls = false;
  auto started = fakecloud::FakeCloud::Start(options);
  EXPECT_TRUE(started.ok()) << started.error().Message();
  return started.ok() ? std::move(started).value() : nullptr;
}

// The shell runs tarvix with an isolated home whose profile names a
// project, every service sent to a fake cloud of the test.
class CliTerminalTest : public RealTerminalTest {
 protected:
  void SetUp() override {
    RealTerminalTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(std::filesystem::exists(testing::TarvixBinary())) << testing::TarvixBinary() << " is not built";
    home_ = term_->dir() + "/home";
    std::filesystem::create_directories(home_ + "/.tarvix");
    const std::string config = home_ + "/.tarvix/config.yaml";
    std::ofstream(config) << "profiles:\n  dev:\n    auth-type: federation\n    parent-id: project-e00test\n";
    std::filesystem::permissions(config, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    cloud_ = startCloud();
    ASSERT_NE(cloud_, nullptr);
  }

  // A command line that runs tarvix with the arguments against the cloud.
  std::string tarvix(const std::string& args, const fakecloud::FakeCloud* cloud = nullptr) {
    if (cloud == nullptr) cloud = cloud_.get();
    // Ctrl+C at a line read is a signal to the whole foreground group: the
    // subshell outlives it, so the shell goes on to report the status
    // (130 also when tarvix ends by the signal, as a shell would report it).
    std::string line = "(trap : INT; env -i";
    for (const auto& [k, v] : testing::IsolatedEnv(home_)) line += " " + k + "='" + v + "'";
    line += " TERM=xterm TARVIX_IAM_TOKEN=test-token ZORP_OVERRIDE_RESOLVERS='*=" + cloud->Address() + ";insecure'";
    return line + " " + testing::TarvixBinary() + " " + args + "; exit $?)";
  }

  // An instance with the name; its ID.
  std::string addInstance(const std::string& name) {
    compute::v1::Instance instance;
    instance.mutable_metadata()->set_parent_id("project-e00test");
    instance.mutable_metadata()->set_name(name);
    instance.mutable_spec()->set_hostname("host-" + name);
    return cloud_->State().AddResource(instance);
  }

  // Reads of a running operation carry a progress tracker: two steps, the
  // first finished, and two of five ticks done.
  void addProgressTracker() {
    const auto* method = schemadocs::FindMethod("tarvix.common.v1.OperationService.Get");
    ASSERT_NE(method, nullptr);
    fakecloud::Store* store = &cloud_->State();
    cloud_->SetHandler(kGetOperation, [store, method](const google::protobuf::Message& request,
                                                      google::protobuf::Message& response) {
      grpc::Status status = store->Serve(*method, request, response, {});
      common::v1::Operation op;
      if (!status.ok() || !op.ParseFromString(response.SerializeAsString()) || op.has_status()) return status;
      auto* tracker = op.mutable_progress_tracker();
      tracker->set_description("Creating the instance");
      *tracker->mutable_started_at() = op.created_at();
      tracker->mutable_work_done()->set_total_tick_count(5);
      tracker->mutable_work_done()->set_done_tick_count(2);
      auto* first = tracker->add_steps();
      first->set_description("Allocating resources");
      *first->mutable_started_at() = op.created_at();
      *first->mutable_finished_at() = op.created_at();
      auto* second = tracker->add_steps();
      second->set_description("Booting the guest");
      *second->mutable_started_at() = op.created_at();
      response.ParseFromString(op.SerializeAsString());
      return status;
    });
  }

  // Waits for each text in turn and then presses its keys.
  bool converse(const std::vector<std::pair<std::string, std::vector<std::string>>>& steps) {
    for (const auto& [text, keys] : steps) {
      if (!term_->waitForText(text)) return false;
      term_->keys(keys);
    }
    return true;
  }

  std::string home_;
  std::unique_ptr<fakecloud::FakeCloud> cloud_;
};

bool onScreen(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

// The first row of the screen that holds the text; empty when none does.
std::string rowWith(const std::string& screen, const std::string& text) {
  std::istringstream in(screen);
  for (std::string row; std::getline(in, row);) {
    if (onScreen(row, text)) return row;
  }
  return "";
}

// The --diff confirmation of an update is a real question on the terminal:
// only yes sends the update; Enter takes the default (no), Ctrl+C and end
// of input end the command with their own statuses.
TEST_F(CliTerminalTest, UpdateDiffConfirmation) {
  struct Case {
    std::string name;
    std::vector<std::string> keys;
    std::string want;  // on the screen afterwards
    int rc;
    size_t updates;
  };
  const Case cases[] = {
      {"y", {"text:y", "Enter"}, "updated_at:", 0, 1},  // the updated instance is printed
      {"n", {"text:n", "Enter"}, "update cancelled", 6, 0},
      {"enter takes no", {"Enter"}, "update cancelled", 6, 0},
      {"ctrl-c", {"C-c"}, "^C", 130, 0},
      // A confirmation that gets no answer cancels the update.
      {"ctrl-d", {"C-d"}, "update cancelled", 6, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string tag = "diff" + std::to_string(n++);
    std::string id = addInstance("old" + std::to_string(n));
    cloud_->ClearJournal();
    term_->clear();
    term_->start(tag, tarvix("compute instance update " + id + " --diff --name x"));
    ASSERT_TRUE(term_->waitForText("Do you want to perform this update? [y/N]"));
    EXPECT_TRUE(onScreen(term_->screen(), "+  name: x")) << "the change is shown\n" << term_->screen();
    term_->keys(c.keys);
    EXPECT_EQ(term_->finish(tag), c.rc);
    EXPECT_TRUE(onScreen(term_->screen(), c.want)) << term_->screen();
    EXPECT_EQ(cloud_->CallsTo(kUpdate).size(), c.updates);
    term_->expectRestored(tag);
  }
}

// The list viewer over the service's pages: a page of five instances at a
// time, scrolled and paged with keys, left with q or Ctrl+C, and the
// terminal is as before.
TEST_F(CliTerminalTest, PagedInstanceList) {
  for (int i = 1; i <= 12; ++i) addInstance(std::string(i < 10 ? "inst-0" : "inst-") + std::to_string(i));
  struct Case {
    std::string name;
    std::string quit;
  };
  const Case cases[] = {{"q", "text:q"}, {"ctrl-c", "C-c"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string tag = "list" + std::to_string(n++);
    cloud_->ClearJournal();
    term_->clear();
    term_->start(tag, tarvix("compute instance list --interactive --page-size 5"));
    ASSERT_TRUE(term_->waitForText("page 1 \u2022"));
    ASSERT_TRUE(term_->waitForText("name: inst-01"));
    std::string s = term_->screen();
    EXPECT_FALSE(onScreen(s, "name: inst-05")) << "one screen holds less than a page\n" << s;
    // Down a line at a time until the last instance of the page shows.
    std::string first = firstTextRow(s);
    term_->type("j");
    ASSERT_TRUE(term_->waitFor([&](const std::string& now) { return firstTextRow(now) != first; }, "a line down"));
    for (int i = 0; i < 10; ++i) term_->type("j");
    ASSERT_TRUE(term_->waitFor([](const std::string& now) {
      return onScreen(now, "name: inst-05") && !onScreen(now, "name: inst-01");
    }, "the page scrolled past its first instance"));
    term_->press("Right");
    ASSERT_TRUE(term_->waitForText("page 2 \u2022"));
    ASSERT_TRUE(term_->waitFor([](const std::string& now) {
      return onScreen(now, "name: inst-06") && !onScreen(now, "name: inst-05");
    }, "the second page from its top"));
    term_->press("Right");
    ASSERT_TRUE(term_->waitForText("page 3 \u2022"));
    ASSERT_TRUE(term_->waitForText("name: inst-11"));
    term_->press("Left");
    ASSERT_TRUE(term_->waitForText("page 2 \u2022"));
    term_->keys({c.quit});
    EXPECT_EQ(term_->finish(tag), 0);
    s = term_->screen();
    EXPECT_FALSE(onScreen(s, "name: inst-")) << "the view is gone\n" << s;
    EXPECT_GE(cloud_->CallsTo(kList).size(), 3u) << "a call per page";
    term_->expectRestored(tag);
  }
}

// Without --async a create waits for its operation, which the fake keeps
// running for a few polls: on a terminal the progress view shows the wait
// and ends with the finished state; --no-progress shows no view; Ctrl+C
// stops the wait without calling it a success.
TEST_F(CliTerminalTest, OperationProgressOfACreate) {
  term_->resize(100, 50);
  struct Case {
    std::string name;
    std::string flags;
    int polls;
    bool interrupt;
    std::vector<std::string> want;
    std::vector<std::string> notWant;
    int rc;
    bool tracker = false;  // the running operation reports its progress
  };
  const Case cases[] = {
      {"view", "", 3, false, {"Operation completed successfully: computeoperation-", "name: web-view"},
       {"Stopped waiting"}, 0},
      {"--no-progress", "--no-progress", 3, false, {"name: web-quiet"}, {"Operation completed", "Waiting for operation"},
       0},
      // The user stopped the wait: a plain error, reported with the calls
      // made (the operation is left to run and may be looked up by them).
      {"ctrl-c", "", 100000, true,
       {"Stopped waiting for operation computeoperation-", "it may still be running", "Error: cancelled by user",
        "This issue may be linked to API request calls", "Trace ID: "},
       {"completed successfully", "name: web-stop"}, 1},
      // The tracker's description, steps and counted work while it runs;
      // finished, the steps are ticked and the work is full.
      {"progress fields", "", 3, false,
       {"Operation completed successfully: computeoperation-", "- Allocating resources", "- Booting the guest",
        "5/5 100%: Creating the instance", "name: web-tracked"},
       {"2/5"}, 0, true},
  };
  const std::string names[] = {"web-view", "web-quiet", "web-stop", "web-tracked"};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string tag = "create" + std::to_string(n);
    const std::string& name = names[n++];
    fakecloud::OperationBehavior behavior;
    behavior.pollsBeforeDone = c.polls;
    cloud_->SetOperationBehavior(kCreate, behavior);
    if (c.tracker) addProgressTracker();
    term_->clear();
    term_->start(tag, tarvix("compute instance create " + c.flags + " --name " + name +
                             " --boot-disk-attach-mode read_write " + kSpecFlags));
    if (c.flags.empty()) {
      ASSERT_TRUE(term_->waitForText("Waiting for operation computeoperation-"));
    }
    if (c.tracker) {
      ASSERT_TRUE(term_->waitForText("2/5 40%"));
      std::string s = term_->screen();
      EXPECT_TRUE(onScreen(s, "Creating the instance")) << s;
      EXPECT_TRUE(onScreen(s, "- Booting the guest")) << s;
    }
    if (c.interrupt) term_->press("C-c");
    EXPECT_EQ(term_->finish(tag), c.rc);
    std::string s = term_->screen();
    for (const auto& w : c.want) EXPECT_TRUE(onScreen(s, w)) << w << "\n" << s;
    for (const auto& w : c.notWant) EXPECT_FALSE(onScreen(s, w)) << w << "\n" << s;
    if (c.tracker) {
      for (const std::string step : {"- Allocating resources", "- Booting the guest", "5/5 100%"}) {
        EXPECT_EQ(rowWith(s, step).rfind("\u2713", 0), 0u) << step << " is ticked\n" << s;
      }
    }
    EXPECT_EQ(cloud_->CallsTo(kCreate).size(), static_cast<size_t>(n));
    term_->expectRestored(tag);
  }
}

// The answers of field-by-field entry of a create with kSpecFlags up to the
// select list of the boot disk's attach mode.
const std::vector<std::pair<std::string, std::vector<std::string>>> kEntryUpToTheEnum = {
    {"parent-id (required) (string): project-e00test", {"Enter"}},
    {"name (string):", {"text:web", "Enter"}},
    {"labels (map) string=string[,string=string]:", {"text:team=a,env=dev", "Enter"}},
    {"region (string):", {"Enter"}},
    {"resources-platform (required) (string): cpu-x", {"Enter"}},
    {"resources-preset (required) (string): small", {"Enter"}},
    {"Change values for the 0 element of the network-interfaces list [Y/n]:", {"text:n", "Enter"}},
    {"Add another entry to the network-interfaces list? [Y/n]:", {"text:n", "Enter"}},
};

// Ctrl+C and end of input at the first line prompt of the entry and at its
// select list: 130 and 2, nothing created, the terminal as before.
TEST_F(CliTerminalTest, InteractiveCreateInterrupted) {
  struct Case {
    std::string name;
    bool atSelect;
    std::string key;
    std::string want;
    int rc;
  };
  const Case cases[] = {
      {"ctrl-c at a line prompt", false, "C-c", "^C", 130},
      {"ctrl-d at a line prompt", false, "C-d", "^D", 2},
      {"ctrl-c at a select list", true, "C-c", "^C", 130},
      {"ctrl-d at a select list", true, "C-d", "^D", 2},
  };
  term_->resize(100, 60);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string tag = "stop" + std::to_string(n++);
    term_->clear();
    term_->start(tag, tarvix("compute instance create --interactive " + kSpecFlags));
    if (c.atSelect) {
      ASSERT_TRUE(converse(kEntryUpToTheEnum));
      ASSERT_TRUE(term_->waitForText("> READ_ONLY"));
    } else {
      ASSERT_TRUE(term_->waitForText("parent-id (required) (string): project-e00test"));
    }
    term_->press(c.key);
    EXPECT_EQ(term_->finish(tag), c.rc);
    EXPECT_TRUE(onScreen(term_->screen(), "Error: " + c.want)) << term_->screen();
    term_->expectRestored(tag);
  }
  EXPECT_TRUE(cloud_->CallsTo(kCreate).empty());
}

// Field-by-field entry on the terminal: the metadata asked in turn, the
// spec's required fields offered with what the flags gave, the enum as a
// select list moved with an arrow key, the preview applied. The fake
// receives the request that the same values as flags produce.
TEST_F(CliTerminalTest, InteractiveCreateSendsWhatTheFlagsSend) {
  term_->resize(100, 60);
  term_->start("entry", tarvix("compute instance create --interactive " + kSpecFlags));
  ASSERT_TRUE(converse(kEntryUpToTheEnum));
  ASSERT_TRUE(converse({
      {"> READ_ONLY", {"Down"}},
      {"> READ_WRITE", {"Enter"}},
      {"boot-disk-attach-mode (required) (enum): READ_WRITE", {}},
      {"Do you want to populate the optional fields? [y/N]:", {"Enter"}},
      {"> Apply", {}},
  }));
  std::string s = term_->screen();
  EXPECT_TRUE(onScreen(s, "Resource will be created:")) << s;
  EXPECT_TRUE(onScreen(s, "    env: dev")) << "the preview shows the labels\n" << s;
  term_->press("Enter");
  EXPECT_EQ(term_->finish("entry"), 0);
  term_->expectRestored("entry");
  auto entered = cloud_->CallsTo(kCreate);
  ASSERT_EQ(entered.size(), 1u);

  // The same values as flags, to a fake of their own (the name is taken in
  // the first one).
  auto other = startCloud();
  ASSERT_NE(other, nullptr);
  term_->clear();
  term_->start("flags", tarvix("compute instance create --name web --labels team=a,env=dev "
                               "--boot-disk-attach-mode read_write " + kSpecFlags, other.get()));
  EXPECT_EQ(term_->finish("flags"), 0);
  auto flagged = other->CallsTo(kCreate);
  ASSERT_EQ(flagged.size(), 1u);

  compute::v1::CreateInstanceRequest a, b;
  ASSERT_TRUE(a.ParseFromString(entered[0].requestBytes));
  ASSERT_TRUE(b.ParseFromString(flagged[0].requestBytes));
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(a, b))
      << "entered: " << entered[0].requestJSON << "\nflags: " << flagged[0].requestJSON;
  EXPECT_EQ(a.metadata().labels().size(), 2u) << entered[0].requestJSON;
  EXPECT_EQ(a.spec().boot_disk().attach_mode(), compute::v1::AttachedDiskSpec::READ_WRITE) << entered[0].requestJSON;
}

// At the terminal a refused answer is asked again, at a field's line prompt
// and at a yes/no question alike; the entry goes on with the answer typed
// after it and sends that.
TEST_F(CliTerminalTest, InteractiveCreateAsksAgainAfterARefusedAnswer) {
  term_->resize(100, 60);
  term_->start("again", tarvix("compute instance create --interactive " + kSpecFlags));
  ASSERT_TRUE(converse({
      {"parent-id (required) (string): project-e00test", {"Enter"}},
      {"name (string):", {"text:web", "Enter"}},
      {"labels (map) string=string[,string=string]:", {"text:team", "Enter"}},
      {"\u2717 ", {"C-u", "text:team=a", "Enter"}},
      {"region (string):", {"Enter"}},
      {"resources-platform (required) (string): cpu-x", {"Enter"}},
      {"resources-preset (required) (string): small", {"Enter"}},
      {"Change values for the 0 element of the network-interfaces list [Y/n]:", {"text:maybe", "Enter"}},
      {"Please choose one of: y, yes, n, no.", {"text:n", "Enter"}},
      {"Add another entry to the network-interfaces list? [Y/n]:", {"text:n", "Enter"}},
      {"> READ_ONLY", {"Enter"}},
      {"Do you want to populate the optional fields? [y/N]:", {"Enter"}},
      {"> Apply", {"Enter"}},
  }));
  EXPECT_EQ(term_->finish("again"), 0) << term_->screen();
  term_->expectRestored("again");
  auto calls = cloud_->CallsTo(kCreate);
  ASSERT_EQ(calls.size(), 1u) << term_->screen();
  compute::v1::CreateInstanceRequest sent;
  ASSERT_TRUE(sent.ParseFromString(calls[0].requestBytes));
  EXPECT_EQ(sent.metadata().labels().size(), 1u) << calls[0].requestJSON;
  EXPECT_EQ(sent.metadata().labels().at("team"), "a") << calls[0].requestJSON;
  EXPECT_EQ(sent.spec().network_interfaces_size(), 1) << calls[0].requestJSON;
}

// The preview of field-by-field entry, in both formats, leaves out a secret
// that nobody set (the cloud-init data here), as the request sent does.
TEST_F(CliTerminalTest, InteractiveCreatePreviewLeavesOutUnsetSecrets) {
  const auto lastRow = [](const std::string& screen) {
    std::string last;
    std::istringstream rows(screen);
    for (std::string row; std::getline(rows, row);) {
      if (!row.empty()) last = row;
    }
    return last;
  };
  term_->resize(100, 60);
  // Two names: the fake refuses a name taken.
  const std::vector<std::pair<std::string, std::string>> runs = {{"yaml", "w2"}, {"json", "w3"}};
  for (const auto& [format, name] : runs) {
    SCOPED_TRACE(format);
    term_->clear();
    term_->start(format, tarvix("compute instance create -i --name " + name + " --resources-platform cpu-e2 "
                                "--resources-preset 2vcpu --boot-disk-attach-mode read_write "
                                "--boot-disk-existing-disk-id computedisk-1 --network-interfaces "
                                "'[{\"name\":\"eth0\",\"subnet_id\":\"vpcsubnet-1\",\"ip_address\":{}}]' "
                                "--format " + format));
    ASSERT_TRUE(term_->waitForText("parent-id (required) (string):"));
    // Enter at every question, "n" at the yes/no ones, up to the preview.
    std::string shown = term_->screen();
    for (int i = 0; i < 80 && !onScreen(shown, "Select an action"); ++i) {
      const std::string question = lastRow(shown);
      if (onScreen(question, "[Y/n]:") || onScreen(question, "[y/N]:")) term_->type("n");
      term_->press("Enter");
      term_->waitFor([&](const std::string& s) { return onScreen(s, "Select an action") || lastRow(s) != question; },
                     "the next question");
      shown = term_->screen();
    }
    ASSERT_TRUE(onScreen(shown, "Select an action")) << shown;
    const std::string preview = shown.substr(shown.find("Resource will be created:"));
    EXPECT_TRUE(onScreen(preview, name)) << preview;
    EXPECT_FALSE(onScreen(preview, "cloud_init_user_data")) << preview;
    EXPECT_FALSE(onScreen(preview, "HIDDEN")) << preview;
    term_->press("Enter");  // Apply
    EXPECT_EQ(term_->finish(format), 0) << term_->screen();
  }
  auto sent = cloud_->CallsTo(kCreate);
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& call : sent) {
    compute::v1::CreateInstanceRequest request;
    ASSERT_TRUE(request.ParseFromString(call.requestBytes));
    EXPECT_EQ(request.spec().cloud_init_user_data(), "") << call.requestJSON;
  }
}

// A node-group create whose server-side check asks for approval: the
// question is asked on the terminal, only yes creates the node group, and
// --auto-approve skips the question.
TEST_F(CliTerminalTest, PreflightApprovalAtTheTerminal) {
  constexpr char kPreflight[] = "/tarvix.mk8s.v1.NodeGroupService/PreflightCheck";
  constexpr char kCreateNodeGroup[] = "/tarvix.mk8s.v1.NodeGroupService/Create";
  // The service's answer has the fields of the common result under the same
  // numbers.
  cloud_->SetHandler(kPreflight, [](const google::protobuf::Message&, google::protobuf::Message& response) {
    common::v1::PreflightCheckResult result;
    auto* warning = result.add_diagnostics();
    warning->set_severity(common::v1::PreflightCheckDiagnostic::WARNING);
    warning->set_summary("Nodes will be replaced one by one");
    warning->set_path("spec.template");
    result.set_requires_user_approval(true);
    response.ParseFromString(result.SerializeAsString());
    return grpc::Status::OK;
  });
  struct Case {
    std::string name;
    std::string flags;
    std::vector<std::string> keys;  // the answer; none: no question expected
    int rc;
    size_t creates;
    std::string want;
  };
  const Case cases[] = {
      {"yes", "", {"text:y", "Enter"}, 0, 1, "id: mk8snodegroup-"},
      {"enter takes no", "", {"Enter"}, 6, 0, "operation cancelled"},
      {"no", "", {"text:n", "Enter"}, 6, 0, "operation cancelled"},
      {"auto-approve", " --auto-approve", {}, 0, 1, "id: mk8snodegroup-"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string tag = "approve" + std::to_string(n++);
    cloud_->ClearJournal();
    term_->clear();
    term_->start(tag, tarvix("mk8s node-group create --parent-id mk8scluster-e00test --name ng" + std::to_string(n) +
                             " --fixed-node-count 1 --template-resources-platform cpu-x "
                             "--template-resources-preset small" + c.flags));
    if (!c.keys.empty()) {
      ASSERT_TRUE(term_->waitForText("Approve the operation? [y/N]"));
      EXPECT_TRUE(onScreen(term_->screen(), "Warning: Nodes will be replaced one by one (spec.template)"))
          << term_->screen();
      term_->keys(c.keys);
    }
    EXPECT_EQ(term_->finish(tag), c.rc);
    std::string screen = term_->screen();
    EXPECT_TRUE(onScreen(screen, c.want)) << screen;
    EXPECT_EQ(onScreen(screen, "Approve the operation?"), !c.keys.empty()) << screen;
    EXPECT_EQ(cloud_->CallsTo(kPreflight).size(), 1u);
    EXPECT_EQ(cloud_->CallsTo(kCreateNodeGroup).size(), c.creates);
    term_->expectRestored(tag);
  }
}

// The list viewer draws on standard output and reads keys from standard
// input: where either is no terminal it cannot run, and the command fails
// with an internal error that names it, before any page is fetched; a
// file given the output stays empty, a pipe gets nothing.
TEST_F(CliTerminalTest, PagedListWithoutATerminalCannotRun) {
  term_->resize(200, 50);
  addInstance("inst-01");
  const std::string out = home_ + "/listed";
  struct Case {
    std::string name;
    std::string redirect;
    std::string missing;
  };
  const Case cases[] = {
      {"output to a file", " > " + out, "standard output is not a terminal"},
      // The status of tarvix, not of grep, is the pipeline's outcome.
      {"output to a pipe", " | grep inst-01 > " + out + "; exit ${PIPESTATUS[0]}", "standard output is not a terminal"},
      {"keys from elsewhere", " < /dev/null", "standard input is not a terminal"},
      {"neither", " < /dev/null > " + out, "standard input and standard output are not terminals"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string tag = "noterm" + std::to_string(n++);
    std::filesystem::remove(out);
    cloud_->ClearJournal();
    term_->clear();
    term_->start(tag, tarvix("compute instance list -i" + c.redirect));
    EXPECT_EQ(term_->finish(tag), 5);
    const std::string s = term_->screen();
    EXPECT_TRUE(onScreen(s, "Error: the paged list needs a terminal: " + c.missing)) << s;
    EXPECT_FALSE(onScreen(s, "Loading")) << s;
    EXPECT_TRUE(cloud_->CallsTo(kList).empty()) << "no page is fetched";
    if (std::filesystem::exists(out)) EXPECT_EQ(std::filesystem::file_size(out), 0u);
    term_->expectRestored(tag);
  }
}

// Text from the service reaches the terminal with its control characters
// escaped, so it cannot retitle the window, clear the screen or recolour
// what follows: a name in a table cell, a plain value and an error message.
TEST_F(CliTerminalTest, ServerTextIsEscapedOnTheTerminal) {
  const std::string id = addInstance("evil\x1b]0;owned\x07\x1b[2J\x1b[31mred\rname");
  const std::string shown = R"(evil\x1b]0;owned\a\x1b[2J\x1b[31mred\rname)";
  constexpr char kGet[] = "/tarvix.compute.v1.InstanceService/Get";
  struct Case {
    std::string name;
    std::string args;
    std::string want;
    int rc;
  };
  const Case cases[] = {
      {"table cell", "compute instance get " + id + " --format 'table(metadata.name)'", shown, 0},
      {"plain value", "compute instance get " + id + " --format 'jsonpath={.metadata.name}'", shown, 0},
      {"error message", "compute instance get computeinstance-e00gone",
       R"(desc = gone \x1b[2J\x1b]0;owned\a away)", 13},
  };
  cloud_->SetHandler(kGet, [&](const google::protobuf::Message& request, google::protobuf::Message& response) {
    const auto* method = google::protobuf::DescriptorPool::generated_pool()->FindMethodByName(
        "tarvix.compute.v1.InstanceService.Get");
    if (request.ShortDebugString().find("e00gone") != std::string::npos) {
      return grpc::Status(grpc::StatusCode::NOT_FOUND, "gone \x1b[2J\x1b]0;owned\x07 away");
    }
    return cloud_->State().Serve(*method, request, response, {});
  });
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string tag = "escape" + std::to_string(n++);
    term_->clear();
    term_->start(tag, tarvix(c.args));
    EXPECT_EQ(term_->finish(tag), c.rc);
    EXPECT_TRUE(onScreen(term_->screen(), c.want)) << term_->screen();
  }
}

}  // namespace
}  // namespace tarvix::interactive
