/*
 * Runs processError on tables of errors and compares the complete printed text and, where checked,
 * the exit status. The report helper feeds recorded headers into a container, captures the error
 * stream in a string writer and returns both results. Expected texts are spelled out here, so a
 * change of wording in the report has to be made here as well. The last two tests call previousIDs
 * and processUnknownCommandError directly.
 */
#include "cli/errors/report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "base/io/io.h"
#include "cli/errors/kinds.h"
#include "sdk/auth/errors/errors.h"
#include "sdk/config/errors/errors.h"
#include "sdk/serviceerror/serviceerror.h"
#include "sdk/status/status.h"

namespace tarvix::clierrors {
namespace {

using headers::Headers;

// Ends without a newline, since each ID line in the report starts with its own.
const std::string kBlock =
    "\n\nThis issue may be linked to API request calls."
    " The following information may be helpful while debugging the issue:";
const std::string kTokenHint =
    "\n\nThe TARVIX_IAM_TOKEN environment variable likely contains an expired token."
    "\nTry starting a new terminal session or unsetting the variable (unset TARVIX_IAM_TOKEN) in the current "
    "session.";

Error unauthenticated() { return status::NewError(status::Code::Unauthenticated, "token expired"); }

struct Outcome {
  std::string out;
  int code;
};

// A null records pointer stands for a null container, which is a different case from a container
// whose records are all blank. opts is a copy, so setting errOut does not touch the caller's
// options.
Outcome report(const Error& err, const std::vector<Headers>* records, ReportOptions opts) {
  auto w = std::make_shared<io::StringWriter>();
  opts.errOut = w;
  headers::Container container;
  if (records) {
    for (const auto& h : *records) container.AddHeaders(h);
  }
  const int code = processError(opts, records ? &container : nullptr, err);
  return {w->str(), code};
}

ReportOptions withEnv(std::map<std::string, std::string> env) {
  ReportOptions opts;
  // The map is captured by copy, so the reader stays valid after withEnv returns. It also replaces
  // the process environment, which keeps a real TARVIX_IAM_TOKEN on the machine out of the
  // results.
  opts.lookupEnv = [env](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  return opts;
}

// Covers which records make it into the block, which IDs are listed as previous and which errors
// leave the block out. No case has an Unauthenticated status, so the default options do not lead
// to a read of the token variable.
TEST(ReportTest, CallInformation) {
  const Error boom = errors::New("boom");
  std::vector<Headers> sixEarlier;
  // The six earlier calls share trace t1 and the last has t2, so all six t1 count as previous: the
  // list is shortened by its length, not by distinct values.
  for (std::string id : {"a", "b", "c", "d", "e", "f"}) sixEarlier.push_back({id, "t1", ""});
  sixEarlier.push_back({"g", "t2", "https://trace/t2"});

  struct Case {
    std::string name;
    Error err;
    std::optional<std::vector<Headers>> records;
    std::string want;
    int code;
  };
  // In the case with r1 and r2, the blank record between them is dropped, which leaves r1 as the
  // previous request and T twice as the previous trace. The r9 case loses its request line but
  // keeps its trace lines. An extra-call error prints like the NotFound error inside it, yet exits
  // with 53 instead of 13. Missing configuration inside an internal error still gets its hint and
  // status 4.
  const std::vector<Case> cases = {
      {"no container", boom, std::nullopt, "Error: boom\n", 1},
      {"no call made: only the invocation's trace ID", boom, std::vector<Headers>{{"", "T", ""}},
       "Error: boom" + kBlock + "\n  Trace ID: T\n", 1},
      {"records without any ID are dropped", boom, std::vector<Headers>{{"", "", ""}, {"", "", ""}}, "Error: boom\n",
       1},
      {"three calls sharing the invocation's trace ID", status::NewError(status::Code::NotFound, "gone"),
       std::vector<Headers>{{"", "T", ""}, {"r1", "T", ""}, {"r2", "T", ""}, {"r3", "T", ""}},
       "Error: rpc error: code = NotFound desc = gone" + kBlock +
           "\n  Request ID: r3\n  Trace ID: T\n  Previous Request IDs: r1, r2\n",
       13},
      {"records without IDs between calls are skipped", boom,
       std::vector<Headers>{{"", "T", ""}, {"r1", "T", ""}, {"", "", ""}, {"r2", "T2", ""}},
       "Error: boom" + kBlock + "\n  Request ID: r2\n  Trace ID: T2\n  Previous Request IDs: r1"
           "\n  Previous Trace IDs: T, T\n",
       1},
      {"six earlier calls are shortened, equal earlier IDs all kept", boom, sixEarlier,
       "Error: boom" + kBlock +
           "\n  Request ID: g\n  Trace ID: t2\n  Trace URL: https://trace/t2"
           "\n  Previous Request IDs: a, b, ..., e, f\n  Previous Trace IDs: t1, t1, ..., t1, t1\n",
       1},
      {"request ID already in the message",
       serviceerror::NewError(status::NewError(status::Code::NotFound, "gone"), {}, "r9"),
       std::vector<Headers>{{"", "T", ""}, {"r9", "x", "https://trace/x"}},
       "Error: rpc error: code = NotFound desc = gone request = r9" + kBlock +
           "\n  Trace ID: x\n  Trace URL: https://trace/x\n  Previous Trace IDs: T\n",
       13},
      {"extra-call failures keep the block", NewExtraCallError(status::NewError(status::Code::NotFound, "gone")),
       std::vector<Headers>{{"", "T", ""}, {"r1", "T", ""}},
       "Error: rpc error: code = NotFound desc = gone" + kBlock + "\n  Request ID: r1\n  Trace ID: T\n", 53},
      {"internal around missing config: no block, status 4, creation hint",
       NewInternalError(config::NewMissingConfigError(io::PathError("open", "/home/u/.tarvix/config.yaml", ENOENT))),
       std::vector<Headers>{{"", "T", ""}},
       "Error: missing configuration: open /home/u/.tarvix/config.yaml: No such file or directory\n"
       "To configure tarvix, run:\n\t$ tarvix profile create\n",
       4},
      {"auth error: the block goes by its cause's kind", auth::NewError(NewBadInputError(boom)),
       std::vector<Headers>{{"", "T", ""}}, "Error: boom\n", 7},
      {"unknown command: own text, status 2", errors::New("unknown command \"foo\" for \"tarvix\""), std::nullopt,
       "Error: unknown command \"foo\" for \"tarvix\"\n", 2},
      {"no error", Error(), std::vector<Headers>{{"", "T", ""}}, "", 0},
  };
  for (const auto& c : cases) {
    const Outcome got = report(c.err, c.records ? &*c.records : nullptr, ReportOptions{});
    EXPECT_EQ(got.out, c.want) << c.name;
    EXPECT_EQ(got.code, c.code) << c.name;
  }
}

// The records carry both a request ID and a trace ID, so a block would appear if a kind were not
// recognised.
TEST(ReportTest, CallUnrelatedKindsLeaveTheBlockOut) {
  const Error boom = errors::New("boom");
  const std::vector<Headers> records = {{"", "T", ""}, {"r1", "T", ""}};
  struct Case {
    std::string name;
    Error err;
  };
  // The internal error is wrapped once more, which shows that the kind is found below the
  // outermost error.
  const std::vector<Case> cases = {
      {"bad input", NewBadInputError(boom)},
      {"invalid argument", NewInvalidArgumentError(boom)},
      {"internal", errors::Wrap(NewInternalError(boom), "load")},
      {"cancelled", NewCancelledByUserError(boom)},
      {"connection", NewConnectionError(boom)},
      {"job exit", NewJobExitError(boom, 2)},
  };
  for (const auto& c : cases) {
    const Outcome got = report(c.err, &records, ReportOptions{});
    // Equality with prefix, message and newline leaves no room for a block or a hint.
    EXPECT_EQ(got.out, "Error: " + c.err.Message() + "\n") << c.name;
  }
}

// The hint needs two things at once: an Unauthenticated status, directly or under an
// authentication error, and a non-empty token variable. Each case after the first two takes away
// one of them.
TEST(ReportTest, ExpiredTokenHint) {
  struct Case {
    std::string name;
    Error err;
    std::map<std::string, std::string> env;
    bool hint;
    int code;
  };
  const std::vector<Case> cases = {
      {"auth error around unauthenticated", auth::NewError(unauthenticated()), {{"TARVIX_IAM_TOKEN", "tok"}}, true, 7},
      {"plain unauthenticated status", errors::Wrap(unauthenticated(), "get"), {{"TARVIX_IAM_TOKEN", "tok"}}, true, 7},
      {"variable empty", auth::NewError(unauthenticated()), {{"TARVIX_IAM_TOKEN", ""}}, false, 7},
      {"variable unset", auth::NewError(unauthenticated()), {}, false, 7},
      {"other status", status::NewError(status::Code::PermissionDenied, "no"), {{"TARVIX_IAM_TOKEN", "tok"}}, false,
       15},
  };
  for (const auto& c : cases) {
    const Outcome got = report(c.err, nullptr, withEnv(c.env));
    EXPECT_EQ(got.out, "Error: " + c.err.Message() + (c.hint ? kTokenHint : "") + "\n") << c.name;
    EXPECT_EQ(got.code, c.code) << c.name;
  }
}

// Each error is reported twice, with profileCommands on and off, and only the hint may differ;
// message and exit status stay the same.
TEST(ReportTest, ConfigurationHints) {
  // The names are given out of order so that "a" before "prod" in the expected text proves the
  // sorting.
  const Error unknownDev = config::NewGetProfileError(errors::New("unknown profile \"dev\""), {"prod", "a"});
  const Error missing = config::NewMissingConfigError(io::PathError("open", "p", ENOENT));
  struct Case {
    std::string name;
    Error err;
    std::string profile, configPath;
    std::string commands;  // the hint with the profile commands
    std::string byHand;    // the hint without them
    int code;
  };
  // The message names dev in the second case too, but its hints do not, since they use only the
  // flag values. The last case holds the same profile error and gets the same hints as the second,
  // yet exits with 4 rather than 3 because of the config marker around it. Bad input around a
  // missing configuration also exits with 4, not with the 2 of plain bad input.
  const std::vector<Case> cases = {
      {"unknown profile with both flags, profiles sorted", unknownDev, "dev", "p",
       "You can create a new profile:\n\t$ tarvix profile create dev --config=p\nor activate an existing one:"
       "\n\t$ tarvix profile activate a --config=p\n\t$ tarvix profile activate prod --config=p\n",
       "You can add the profile dev to p by hand (docs/credentials.md shows the file's format)"
       "\nor choose an existing one with --profile:\n\ta\n\tprod\n",
       3},
      {"unknown profile chosen outside the flags", unknownDev, "", "",
       "You can create a new profile:\n\t$ tarvix profile create\nor activate an existing one:"
       "\n\t$ tarvix profile activate a\n\t$ tarvix profile activate prod\n",
       "You can add a profile to ~/.tarvix/config.yaml by hand (docs/credentials.md shows the file's format)"
       "\nor choose an existing one with --profile:\n\ta\n\tprod\n",
       3},
      {"no profiles to activate", config::NewGetProfileError(errors::New("no profile configured"), {}), "", "",
       "You can create a new profile:\n\t$ tarvix profile create\n",
       "You can add a profile to ~/.tarvix/config.yaml by hand (docs/credentials.md shows the file's format)\n", 3},
      {"missing configuration with both flags", missing, "dev", "p",
       "To configure tarvix, run:\n\t$ tarvix profile create dev --config=p\n",
       "To configure tarvix, write the profile dev into p by hand;\ndocs/credentials.md shows the file's format.\n", 4},
      {"missing configuration as bad input", NewBadInputError(missing), "", "p",
       "To configure tarvix, run:\n\t$ tarvix profile create --config=p\n",
       "To configure tarvix, write a profile into p by hand;\ndocs/credentials.md shows the file's format.\n", 4},
      {"profile error inside the config marker", configerror::NewError(unknownDev), "", "",
       "You can create a new profile:\n\t$ tarvix profile create\nor activate an existing one:"
       "\n\t$ tarvix profile activate a\n\t$ tarvix profile activate prod\n",
       "You can add a profile to ~/.tarvix/config.yaml by hand (docs/credentials.md shows the file's format)"
       "\nor choose an existing one with --profile:\n\ta\n\tprod\n",
       4},
  };
  for (const auto& c : cases) {
    for (bool commands : {true, false}) {
      ReportOptions opts;
      opts.profileFlag = c.profile;
      opts.configFlag = c.configPath;
      opts.profileCommands = commands;
      const Outcome got = report(c.err, nullptr, opts);
      EXPECT_EQ(got.out, "Error: " + c.err.Message() + "\n" + (commands ? c.commands : c.byHand))
          << c.name << (commands ? "" : ", by hand");
      EXPECT_EQ(got.code, c.code) << c.name;
    }
  }
}

// One set of options serves both reports: the formatter answers for the service error and returns
// nothing for the configuration error, which then prints its plain message.
TEST(ReportTest, ColourAndFormatter) {
  ReportOptions opts;
  opts.color = true;
  Error seenByFormatter;
  opts.formatError = [&](const Error& e) -> std::optional<errors::QuotedText> {
    seenByFormatter = e;
    if (errors::As<serviceerror::Error>(e)) return errors::QuotedText{"formatted service error", {}};
    return std::nullopt;
  };

  const Error inner = serviceerror::NewError(
      status::NewError(status::Code::InvalidArgument, "bad"),
      {serviceerror::Detail{"compute", "E", serviceerror::RetryType::Unspecified, serviceerror::BadRequest{}}}, "");
  Outcome got = report(auth::NewError(inner), nullptr, opts);
  // The formatter gets the error inside the authentication wrapper, not the wrapper itself, while
  // the status 7 below is decided from the outer error.
  EXPECT_EQ(seenByFormatter, inner);
  EXPECT_EQ(got.out, "\x1b[31mError: formatted service error\x1b[0m\n");
  EXPECT_EQ(got.code, 7);

  // By default the hints name the profile commands.
  got = report(config::NewMissingConfigError(errors::New("absent")), nullptr, opts);
  // Code 31 is red for the report and 33 is yellow for the hint; one pair of codes spans all lines
  // of the hint.
  EXPECT_EQ(got.out,
            "\x1b[31mError: missing configuration: absent\x1b[0m\n"
            "\x1b[33mTo configure tarvix, run:\n\t$ tarvix profile create\x1b[0m\n");
}

// Four IDs are the most that are listed in full; at five, only c gives way to the dots.
TEST(ReportTest, PreviousIDs) {
  struct Case {
    std::vector<std::string> ids;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{"a"}, "a"},
      {{"a", "b", "c", "d"}, "a, b, c, d"},
      {{"a", "b", "c", "d", "e"}, "a, b, ..., d, e"},
      {{"a", "b", "c", "d", "e", "f"}, "a, b, ..., e, f"},
  };
  for (const auto& c : cases) EXPECT_EQ(previousIDs(c.ids), c.want) << c.ids.size() << " IDs";
}

// The reclassified error keeps its message, and an empty error passes through still empty.
TEST(ReportTest, UnknownCommandIsBadInput) {
  const Error unknown = errors::New("unknown command \"x\" for \"tarvix compute\"");
  const Error classified = processUnknownCommandError(unknown);
  EXPECT_NE(errors::As<BadInputError>(classified), nullptr);
  EXPECT_EQ(classified.Message(), unknown.Message());
  // This message shares the first word with the matched prefix but not the second.
  const Error other = errors::New("unknown flag: --x");
  EXPECT_EQ(processUnknownCommandError(other), other);
  EXPECT_FALSE(processUnknownCommandError(Error()));
}

}  // namespace
}  // namespace tarvix::clierrors
