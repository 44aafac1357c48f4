/*
 * Feeds ConfirmUpdate a scripted answer and checks the error and the printed text, then checks the
 * diff lines alone through UpdateDiffLines. The widget tests share one path: current() gives the
 * stored side, patchContext sets the reset mask, and confirm() replaces the command's streams with
 * strings and returns the error with the captured output. The two tests on secrets need no
 * command, since what counts there is which values the lines hide. Many expectations rest on the
 * mask, which decides whether a field that the request leaves out is kept or reset.
 */
#include "cli/output/diff/confirm_update.h"

#include <gtest/gtest.h>

#include "base/io/io.h"
#include "cli/command/command.h"
#include "cli/errors/kinds.h"
#include "cli/globalflags/globalflags.h"
#include "sdk/metadata/metadata.h"
#include "tarvix/fakecloudtest/v1/widget_service.pb.h"
#include "tarvix/redacttest/v1/redact_test.pb.h"

namespace tarvix::diff {
namespace {

namespace w = fakecloudtest::v1;

// created_at is filled so that the stored side holds an output-only field, which must stay out of
// the diff. The other fields render as eight lines, and the range line in ColouredDisplay counts
// on that.
w::Widget current() {
  w::Widget widget;
  widget.mutable_metadata()->set_id("widget-e00one");
  widget.mutable_metadata()->set_name("blue-box");
  widget.mutable_metadata()->mutable_created_at()->set_seconds(1700000000);
  widget.mutable_spec()->set_color("red");
  widget.mutable_spec()->set_size(3);
  widget.mutable_status()->set_state("RUNNING");
  return widget;
}

struct Outcome {
  Error err;
  std::string out;
};

// The answer is the whole input: "" means end of input at once, and "\n" a bare Enter. Unset
// fields stay out of the rendering, as emitUnpopulated is passed as false.
Outcome confirm(const Context& ctx, const w::UpdateWidgetRequest& req, const std::string& answer, bool defaultYes,
            bool color) {
  // Colour reaches ConfirmUpdate through the global flags and not as an argument, so it is set
  // before the call and put back to false after it; otherwise a coloured run would change what
  // later tests print.
  cli::GlobalFlags().Color = color;
  auto cmd = command::Command::New();
  auto out = std::make_shared<io::StringWriter>();
  cmd->SetOut(out);
  cmd->SetIn(std::make_shared<io::StringReader>(answer));
  Error err = ConfirmUpdate(ctx, *cmd, current(), req, defaultYes, false);
  cli::GlobalFlags().Color = false;
  return {err, out->str()};
}

// An empty mask differs from no mask. With the header present but empty, no field is reset; a
// context without the header lets the mask implied by the request apply, which also resets fields
// the request leaves out.
Context patchContext(const std::string& mask) {
  return metadata::AppendOutgoing(Context::Background(), "x-resetmask", mask);
}

TEST(ConfirmUpdateTest, Outcomes) {
  w::UpdateWidgetRequest recolor;
  recolor.mutable_metadata()->set_id("widget-e00one");
  recolor.mutable_spec()->set_color("blue");

  // Repeats the stored id and colour but leaves out name and size, so the mask alone decides the
  // outcome: "" changes nothing, "spec.size" drops the size, and a missing header drops the name.
  w::UpdateWidgetRequest same;
  same.mutable_metadata()->set_id("widget-e00one");
  same.mutable_spec()->set_color("red");

  // The time differs (1 against 1700000000), but output-only fields are cleared on both sides
  // before they are compared, so no change is left.
  w::UpdateWidgetRequest outputOnly = same;
  outputOnly.mutable_metadata()->mutable_created_at()->set_seconds(1);

  enum Kind { kOK, kNothing, kCancelled };
  struct Case {
    std::string name;
    Context ctx;
    w::UpdateWidgetRequest req;
    std::string answer;
    bool defaultYes;
    Kind want;
    std::string wantDiff;  // a line the diff must show; empty: no diff printed
  };
  // A bare Enter takes the default, while an explicit "n" wins over a default of yes. End of input
  // and an over-long answer are tested with a default of yes, to show that a failed read never
  // falls back to it.
  const Case cases[] = {
      {"patch agreed", patchContext(""), recolor, "y\n", false, kOK, "-  color: red"},
      {"patch refused", patchContext(""), recolor, "n\n", true, kCancelled, "+  color: blue"},
      {"enter takes default no", patchContext(""), recolor, "\n", false, kCancelled, "+  color: blue"},
      {"enter takes default yes", patchContext(""), recolor, "\n", true, kOK, "+  color: blue"},
      {"end of input cancels", patchContext(""), recolor, "", true, kCancelled, "+  color: blue"},
      // A yes padded past the answer bound is a failed read, not a yes.
      {"an over-long answer cancels", patchContext(""), recolor, "y" + std::string(4096, ' ') + "\n", true, kCancelled,
       "+  color: blue"},
      {"repeating values changes nothing", patchContext(""), same, "y\n", false, kNothing, ""},
      {"output-only difference changes nothing", patchContext(""), outputOnly, "y\n", false, kNothing, ""},
      {"header mask resets an unset field", patchContext("spec.size"), same, "y\n", false, kOK, "-  size: \"3\""},
      {"without header the request's own mask applies", Context::Background(), same, "y\n", false, kOK,
       "-  name: blue-box"},
  };
  for (const auto& c : cases) {
    Outcome r = confirm(c.ctx, c.req, c.answer, c.defaultYes, false);
    switch (c.want) {
      case kOK:
        EXPECT_FALSE(r.err) << c.name << ": " << r.err.Message();
        break;
      case kNothing:
        EXPECT_EQ(r.err.Message(), "nothing to update") << c.name;
        EXPECT_NE(errors::As<clierrors::InvalidArgumentError>(r.err), nullptr) << c.name;
        EXPECT_EQ(r.out, "") << c.name << ": no diff and no question";
        break;
      case kCancelled:
        EXPECT_EQ(r.err.Message(), "update cancelled") << c.name;
        EXPECT_NE(errors::As<clierrors::CancelledByUserError>(r.err), nullptr) << c.name;
        break;
    }
    if (!c.wantDiff.empty()) {
      // With position 0, rfind can match at the very start only, so this is a prefix test: the
      // title must come before everything else.
      EXPECT_EQ(r.out.rfind("Examine the update to be performed:\n", 0), 0u) << c.name << ": " << r.out;
      // The line feeds on both sides make this match a whole line, prefix and indentation
      // included, not a part of a longer one.
      EXPECT_NE(r.out.find("\n" + c.wantDiff + "\n"), std::string::npos) << c.name << ": " << r.out;
      EXPECT_NE(r.out.find("Do you want to perform this update?"), std::string::npos) << c.name;
    }
  }
}

TEST(ConfirmUpdateTest, ColouredDisplay) {
  w::UpdateWidgetRequest recolor;
  recolor.mutable_metadata()->set_id("widget-e00one");
  recolor.mutable_spec()->set_color("blue");
  Outcome r = confirm(patchContext(""), recolor, "y\n", false, true);
  ASSERT_FALSE(r.err) << r.err.Message();
  const std::string want =
      "\x1b[96;1mExamine the update to be performed:\x1b[0m\n"
      "\x1b[93m@@ -2,7 +2,7 @@\x1b[0m\n"
      "   id: widget-e00one\n"
      "   name: blue-box\n"
      " spec:\n"
      "\x1b[31m-  color: red\x1b[0m\n"
      "\x1b[32m+  color: blue\x1b[0m\n"
      "   size: \"3\"\n"
      " status:\n"
      "   state: RUNNING\n";
  // Only the beginning is compared, because the question follows the diff in the same output.
  EXPECT_EQ(r.out.substr(0, want.size()), want) << r.out;
}

// Secrets never reach the screen through the diff, on either side; a change
// of a secret alone is still a change to confirm.
TEST(ConfirmUpdateTest, DiffHidesSecrets) {
  redacttest::v1::Secrets current;
  current.set_text("old-secret-value");
  current.set_visible("plain-before");
  const Context ctx = patchContext("");

  redacttest::v1::Secrets both = current;
  both.set_text("new-secret-value");
  both.set_visible("plain-after");
  redacttest::v1::Secrets secretOnly = current;
  secretOnly.set_text("new-secret-value");

  struct Case {
    std::string name;
    redacttest::v1::Secrets request;
    std::vector<std::string> mustShow;
  };
  const Case cases[] = {
      {"secret and plain field", both, {"-visible: plain-before", "+visible: plain-after"}},
      {"secret alone", secretOnly, {"Only hidden values change."}},
  };
  for (const auto& c : cases) {
    auto lines = UpdateDiffLines(ctx, current, c.request, false);
    ASSERT_TRUE(lines.ok()) << c.name << ": " << lines.error().Message();
    std::string text;
    for (const auto& l : *lines) text += l;
    // "secret-value" is the common tail of the old and the new secret, so one search catches a
    // leak from either side.
    EXPECT_EQ(text.find("secret-value"), std::string::npos) << c.name << ": " << text;
    for (const auto& want : c.mustShow) EXPECT_NE(text.find(want + "\n"), std::string::npos) << c.name << ": " << text;
  }

  auto same = UpdateDiffLines(ctx, current, current, false);
  ASSERT_TRUE(same.ok());
  EXPECT_TRUE(same->empty()) << "equal secrets are nothing to update";
}

// A secret that neither side holds stays out of the diff, also where unset
// fields are shown; one set on a side only shows as a change, hidden.
TEST(ConfirmUpdateTest, DiffHidesOnlySecretsThatAreSet) {
  redacttest::v1::Secrets withoutSecret;
  withoutSecret.set_visible("plain-before");
  redacttest::v1::Secrets withSecret = withoutSecret;
  withSecret.set_text("the-secret-value");
  const Context ctx = patchContext("");

  redacttest::v1::Secrets renamed;
  renamed.set_visible("plain-after");
  redacttest::v1::Secrets secretAdded;
  secretAdded.set_text("the-secret-value");

  struct Case {
    std::string name;
    redacttest::v1::Secrets current;
    redacttest::v1::Secrets request;
    bool emitUnpopulated;
    std::vector<std::string> want;  // the lines of the diff that hide a value or show `text`, in order
  };
  // With the empty mask, a secret that the request leaves out is kept, so the "held on both sides"
  // row expects it as a context line with a leading space. An empty list also rules out a context
  // line that shows the field as unset.
  const Case cases[] = {
      {"neither side holds it", withoutSecret, renamed, false, {}},
      {"neither side holds it, unset fields shown", withoutSecret, renamed, true, {}},
      {"set on the new side only", withoutSecret, secretAdded, false, {"+text: '**HIDDEN**'"}},
      {"set on the new side only, unset fields shown", withoutSecret, secretAdded, true,
       {"-text: \"\"", "+text: '**HIDDEN**'"}},
      {"held on both sides", withSecret, renamed, false, {" text: '**HIDDEN**'"}},
  };
  for (const auto& c : cases) {
    auto lines = UpdateDiffLines(ctx, c.current, c.request, c.emitUnpopulated);
    ASSERT_TRUE(lines.ok()) << c.name << ": " << lines.error().Message();
    std::vector<std::string> named;
    std::string text;
    for (const auto& l : *lines) {
      text += l;
      // Position 1 skips the diff prefix, so a line that names the field is caught even when its
      // value is not hidden, such as -text: "". The line feed is cut off to match the table.
      if (l.find("**HIDDEN**") != std::string::npos || l.substr(1, 5) == "text:") {
        named.push_back(l.substr(0, l.find('\n')));
      }
    }
    EXPECT_EQ(named, c.want) << c.name << ":\n" << text;
    EXPECT_EQ(text.find("secret-value"), std::string::npos) << c.name << ": " << text;
  }
}

}  // namespace
}  // namespace tarvix::diff
