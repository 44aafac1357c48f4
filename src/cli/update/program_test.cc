#include "cli/update/program.h"

#include <gtest/gtest.h>

#include <string>

#include "base/io/filtered_writer.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::update {
namespace {

// A package manager's output passed on to the user: each stream reaches
// its writer in whole lines, so the gate behind standard error finds a
// held value the program wrote in two pieces, and the last line, which the
// program did not end, is passed on too.
TEST(RunProgram, PassesTheOutputOnInWholeLines) {
  secrets::HeldSecrets().Add("program-held-SECRET");
  struct Case {
    const char* name;
    std::string script;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"a held value written in two pieces", "printf 'token program-held-' >&2; sleep 0.2; printf 'SECRET ok\\n' >&2",
       "", "token **HIDDEN** ok\n"},
      {"lines on both streams and a last line without its end", "echo one; echo two >&2; printf 'three'", "one\nthree",
       "two\n"},
  };
  for (const Case& c : cases) {
    auto out = std::make_shared<io::StringWriter>();
    auto err = std::make_shared<io::StringWriter>();
    io::FilteredWriter gatedOut(out, io::StderrGate);
    io::FilteredWriter gatedErr(err, io::StderrGate);
    ProgramRun run;
    run.argv = {"/bin/sh", "-c", c.script};
    run.out = &gatedOut;
    run.err = &gatedErr;
    ProgramResult result = RunProgram(run);
    ASSERT_FALSE(result.err) << c.name << ": " << result.err.Message();
    EXPECT_EQ(result.exitCode, 0) << c.name;
    EXPECT_EQ(out->str(), c.out) << c.name;
    EXPECT_EQ(err->str(), c.err) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::update
