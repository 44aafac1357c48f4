/*
 * Checks what a caller of PreflightOptions::Run sees for each mix of flags, action, service answer
 * and terminal: the decision or error, and the text on both streams. The check passed in is a
 * lambda that records its arguments and returns the canned answer of the case, so no service is
 * contacted. The first test sets the option fields directly and so reaches the refusal of two
 * flags inside Run. The second goes through AddFlags and a command tree, where the framework
 * refuses the same mix before the command body starts, with an error of another kind.
 */
#include "cli/interactive/preflight/preflight.h"

#include <gtest/gtest.h>

#include "cli/command/command_testing.h"
#include "cli/errors/kinds.h"
#include "sdk/metadata/metadata.h"
#include "sdk/status/status.h"
#include "tarvix/common/v1/preflight_check.pb.h"

namespace tarvix::interactive {
namespace {

namespace pb = common::v1;
using Check = pb::PreflightCheckContext;
using Diag = pb::PreflightCheckDiagnostic;

// How a case sets the option fields. DryRunAndAutoApprove is the one value that sets two of them,
// to reach the refusal inside Run.
enum class Flag { None, NoCheck, DryRun, AutoApprove, DryRunAndAutoApprove };
// The error type a case expects, told apart by isKind; None stands for success and selects the
// other branch of the checks.
enum class Kind { None, InvalidArgument, Internal, ExtraCall, CancelledByUser };

// Each field is derived from the flag alone: DryRunAndAutoApprove gives DryRun and AutoApprove
// true and NoPreflightCheck false, while None leaves all three false.
PreflightOptions optionsFor(Flag f) {
  PreflightOptions o;
  o.NoPreflightCheck = f == Flag::NoCheck;
  o.DryRun = f == Flag::DryRun || f == Flag::DryRunAndAutoApprove;
  o.AutoApprove = f == Flag::AutoApprove || f == Flag::DryRunAndAutoApprove;
  return o;
}

// An empty path or empty details must leave no trace in the report: a WARNING with just the
// summary "slow" is expected as "Warning: slow", without parentheses or a second line.
Diag diag(Diag::Severity s, std::string summary, std::string path = "", std::string details = "") {
  Diag d;
  d.set_severity(s);
  d.set_summary(std::move(summary));
  d.set_path(std::move(path));
  d.set_details(std::move(details));
  return d;
}

// Returns the base Message type because that is what PreflightCheckFunc delivers. Diagnostics are
// added in the order given, and the expected stderr texts rely on it: the error "bad size" comes
// before the warning "slow".
std::shared_ptr<const google::protobuf::Message> result(std::vector<Diag> diags, std::string recreate = "",
                                                        bool approval = false) {
  auto r = std::make_shared<pb::PreflightCheckResult>();
  for (auto& d : diags) *r->add_diagnostics() = d;
  r->set_paths_require_recreate(std::move(recreate));
  r->set_requires_user_approval(approval);
  return r;
}

// Matches on the error's type and not its text, so the message is compared separately. For None it
// is true just when there is no error.
bool isKind(const Error& err, Kind k) {
  switch (k) {
    case Kind::None:
      return !err;
    case Kind::InvalidArgument:
      return errors::As<clierrors::InvalidArgumentError>(err) != nullptr;
    case Kind::Internal:
      return errors::As<clierrors::InternalError>(err) != nullptr;
    case Kind::ExtraCall:
      return errors::As<clierrors::ExtraCallError>(err) != nullptr;
    case Kind::CancelledByUser:
      return errors::As<clierrors::CancelledByUserError>(err) != nullptr;
  }
  // Reached just for a value outside the enum, since each enumerator returns above.
  return false;
}

TEST(PreflightTest, Outcomes) {
  using Answer = Result<std::shared_ptr<const google::protobuf::Message>>;
  // One row of inputs and expectations. wantProceed is compared just when wantKind is None,
  // because a failed Run carries no decision; such rows leave it false.
  struct Case {
    std::string name;
    Flag flag;
    int action;
    Answer answer;
    bool terminal;
    std::string input;
    bool wantCalled;
    bool wantProceed;
    Kind wantKind;
    std::string wantErr;
    std::string wantOut;
    std::string wantStderr;
  };
  // The messages are shared between rows through pointers to const, so no row can change the
  // answer another one uses.
  auto clean = result({});
  auto warnOnly = result({diag(Diag::WARNING, "slow disk", "spec.disk", "use ssd")});
  auto withError = result({diag(Diag::ERROR, "bad size", "spec.size"), diag(Diag::WARNING, "slow")});
  auto recreate = result({}, "spec.zone");
  auto approval = result({}, "", true);
  // An error in place of a message. With this code the check counts as not offered: a plain run
  // proceeds, and a dry run ends without error and without the real call.
  auto unimplemented = Answer(status::NewError(status::Code::Unimplemented, "no preflight"));
  // Several rows keep the answer and change one input. The recreate result fails an UPDATE but
  // lets a CREATE proceed; the approval result warns without a terminal, asks at one, and is
  // silent under auto-approve or a dry run. The overlong answer is "y", 4096 blanks and a break,
  // 4098 bytes in all: it would trim to a yes, yet it must end as a cancelled operation.
  const std::vector<Case> cases = {
      {"two flags together", Flag::DryRunAndAutoApprove, Check::CREATE, clean, false, "", false, false,
       Kind::InvalidArgument, "--dry-run, --no-preflight-check, and --auto-approve cannot be used together", "", ""},
      {"no check at all", Flag::NoCheck, Check::CREATE, withError, true, "", false, true, Kind::None, "", "", ""},
      {"service without a check", Flag::None, Check::CREATE, unimplemented, false, "", true, true, Kind::None, "", "",
       ""},
      {"dry run against a service without a check", Flag::DryRun, Check::CREATE, unimplemented, false, "", true, false,
       Kind::None, "", "", ""},
      {"check call fails", Flag::AutoApprove, Check::CREATE,
       Answer(status::NewError(status::Code::Unavailable, "down")), false, "", true, false, Kind::ExtraCall,
       "preflight check failed: rpc error: code = Unavailable desc = down", "", ""},
      {"empty result", Flag::None, Check::CREATE, Answer(std::shared_ptr<const google::protobuf::Message>()), false,
       "", true, false, Kind::Internal, "the server returned an empty preflight result", "", ""},
      {"error diagnostics", Flag::None, Check::CREATE, withError, false, "", true, false, Kind::InvalidArgument,
       "preflight check failed", "", "Error: bad size (spec.size)\nWarning: slow\n"},
      {"dry run with warnings only", Flag::DryRun, Check::CREATE, warnOnly, false, "", true, false, Kind::None, "",
       warnOnly->ShortDebugString() + "\n", "Warning: slow disk (spec.disk)\nuse ssd\n"},
      {"dry run with an error", Flag::DryRun, Check::CREATE, withError, false, "", true, false, Kind::InvalidArgument,
       "preflight check failed", withError->ShortDebugString() + "\n",
       "Error: bad size (spec.size)\nWarning: slow\n"},
      {"update requiring recreation", Flag::None, Check::UPDATE, recreate, false, "", true, false,
       Kind::InvalidArgument, "cannot update the resource: recreation is required for spec.zone", "", ""},
      {"create with the same result", Flag::None, Check::CREATE, recreate, false, "", true, true, Kind::None, "", "",
       ""},
      {"approval without a terminal warns and proceeds", Flag::None, Check::CREATE, approval, false, "", true, true,
       Kind::None, "", "", std::string(kNoTerminalApprovalWarning) + "\n"},
      {"approval at a terminal: empty answer is no", Flag::None, Check::CREATE, approval, true, "\n", true, false,
       Kind::CancelledByUser, "operation cancelled", "", "Approve the operation? [y/N]: "},
      {"approval at a terminal: end of input is no", Flag::None, Check::CREATE, approval, true, "", true, false,
       Kind::CancelledByUser, "operation cancelled", "", "Approve the operation? [y/N]: "},
      {"approval at a terminal: a yes over the answer bound is a failed read, so no", Flag::None, Check::CREATE,
       approval, true, "y" + std::string(4096, ' ') + "\n", true, false, Kind::CancelledByUser, "operation cancelled",
       "", "Approve the operation? [y/N]: "},
      {"approval at a terminal: yes", Flag::None, Check::CREATE, approval, true, "y\n", true, true, Kind::None, "", "",
       "Approve the operation? [y/N]: "},
      {"auto-approve skips the question", Flag::AutoApprove, Check::CREATE, approval, true, "", true, true, Kind::None,
       "", "", ""},
      {"dry run with approval required ends quietly", Flag::DryRun, Check::CREATE, approval, true, "", true, false,
       Kind::None, "", approval->ShortDebugString() + "\n", ""},
  };
  for (const auto& c : cases) {
    // Fresh writers for each case, so the exact comparisons below see no text from an earlier one.
    auto out = std::make_shared<io::StringWriter>();
    auto err = std::make_shared<io::StringWriter>();
    // The renderer uses the same ShortDebugString as the expected texts, so the test does not
    // depend on its format. The expected line break after it has to come from Run. Colour is off
    // to keep escape codes out of the comparison.
    PreflightIO io{std::make_shared<io::StringReader>(c.input), out, err, c.terminal, false,
                   [](const google::protobuf::Message& m) -> Result<std::string> { return m.ShortDebugString(); }};
    bool called = false;
    std::string tool;
    int action = -1;
    bool resetMask = false;
    // Run takes any message as the request, so an empty one of a type already at hand is enough;
    // the lambda does not inspect it.
    pb::PreflightCheckResult request;
    auto got = optionsFor(c.flag).Run(Context::Background(), io, request, c.action,
                                      [&](const Context& ctx, const Check& check) {
                                        called = true;
                                        tool = check.tool();
                                        action = check.action();
                                        // The pointer can be null when the context carries no
                                        // outgoing metadata, hence the test before the lookup.
                                        const auto* md = metadata::OutgoingView(ctx);
                                        resetMask = md && md->count("x-resetmask");
                                        return c.answer;
                                      });
    EXPECT_EQ(called, c.wantCalled) << c.name;
    // The captured values mean something just when the lambda ran; otherwise they still hold their
    // starting values.
    if (called) {
      EXPECT_EQ(tool, "cli") << c.name;
      EXPECT_EQ(action, c.action) << c.name;
      // The metadata key must be there for an UPDATE and absent for a CREATE, so both directions
      // are checked.
      EXPECT_EQ(resetMask, c.action == Check::UPDATE) << c.name;
    }
    if (c.wantKind == Kind::None) {
      // An assertion and not an expectation, because reading the decision from a failed result
      // would be invalid.
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
      EXPECT_EQ(*got, c.wantProceed) << c.name;
    } else {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_TRUE(isKind(got.error(), c.wantKind)) << c.name;
      EXPECT_EQ(got.error().Message(), c.wantErr) << c.name;
    }
    // The streams are compared after failures too: a dry run with an error diagnostic must print
    // the rendered result on out and still return an error.
    EXPECT_EQ(out->str(), c.wantOut) << c.name;
    EXPECT_EQ(err->str(), c.wantStderr) << c.name;
  }
}

// The command line refuses two of the flags before the command runs, in the
// framework's words for a group of mutually exclusive flags.
TEST(PreflightTest, TwoFlagsOnTheCommandLine) {
  // The group is named in one fixed order, whereas the tail of each message lists the flags that
  // were set alphabetically: --no-preflight-check before --dry-run is still reported as [dry-run
  // no-preflight-check].
  const std::string group = "if any flags in the group [no-preflight-check dry-run auto-approve] are set none of the "
                            "others can be; ";
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string wantErr;  // empty: the command runs
  };
  const Case cases[] = {
      {"no check and dry run", {"--no-preflight-check", "--dry-run"},
       group + "[dry-run no-preflight-check] were all set"},
      {"dry run and auto-approve", {"--dry-run", "--auto-approve"}, group + "[auto-approve dry-run] were all set"},
      {"no check and auto-approve", {"--auto-approve", "--no-preflight-check"},
       group + "[auto-approve no-preflight-check] were all set"},
      {"all three", {"--auto-approve", "--dry-run", "--no-preflight-check"},
       group + "[auto-approve dry-run no-preflight-check] were all set"},
      {"given false still counts", {"--dry-run=false", "--auto-approve"},
       group + "[auto-approve dry-run] were all set"},
      {"one alone", {"--dry-run"}, ""},
  };
  for (const Case& c : cases) {
    auto root = command::testing::NewCommand("tarvix", "", false);
    auto create = command::testing::NewCommand("create");
    bool ran = false;
    create->run = [&](command::Command&, const command::Args&) { ran = true; };
    root->AddCommand(create);
    root->silenceErrors = root->silenceUsage = true;
    // Declared inside the loop, so each case starts with all flags false and the object outlives
    // Execute.
    PreflightOptions options;
    options.AddFlags(*create);
    std::vector<std::string> args = {"create"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    command::testing::Outcome o = command::testing::Execute(*root, args);
    // A refusal must come before the body runs, so an expected error and a run exclude each other.
    EXPECT_EQ(ran, c.wantErr.empty()) << c.name;
    if (c.wantErr.empty()) {
      EXPECT_FALSE(o.err) << c.name << ": " << o.err.Message();
      continue;
    }
    // Run refuses the same mix with InvalidArgument; the absence of that kind shows the refusal
    // came from the command line.
    EXPECT_FALSE(isKind(o.err, Kind::InvalidArgument)) << c.name << ": the framework's error, of no kind of its own";
    EXPECT_EQ(o.err.Message(), c.wantErr) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::interactive
