// A program for the tests of the command handles: the tarvix entry point
// with hand-written commands attached to the generated AI tree through the
// handles, as hand-written packages attach theirs. A probe replaces the
// generated "job get-by-name", probes join the "v1" and "job" groups, and
// "endpoint start" is wrapped: with --async it is answered by the wrapper,
// otherwise the generated command runs. (The program's own AI package
// replaces and wraps other commands of these groups.)
#include <string>

#include "cli/app/app.h"
#include "cli/command/command.h"
#include "cli/api/engine/handles.h"

namespace {

using tarvix::Error;
using tarvix::command::Args;
using tarvix::command::Command;
using tarvix::command::CommandPtr;

std::string joined(const Args& args) {
  std::string out;
  for (const auto& a : args) out += " " + a;
  return out;
}

// A command that prints its name, a note and its arguments.
CommandPtr probe(const std::string& use, const std::string& note) {
  auto cmd = Command::New();
  cmd->use = use;
  cmd->shortDesc = "Probe: " + note + ".";
  cmd->runE = [note](Command& self, const Args& args) {
    return self.OutOrStdout()->Write("probe " + self.Name() + " (" + note + ")" + joined(args) + "\n");
  };
  return cmd;
}

void attachProbes() {
  auto& hooks = tarvix::engine::ProgramHooks();
  hooks.OnServiceGroup("tarvix.ai.v1.JobService", [](tarvix::engine::ServiceGroup& job) {
    CommandPtr generated = job.Remove("GetByName");
    job.Add(probe("get-by-name", "replaces " + (generated ? generated->use : std::string("nothing"))));
    job.Add(probe("probe", "job group"));
  });
  hooks.OnServiceGroup("tarvix.ai.v1.EndpointService", [](tarvix::engine::ServiceGroup& endpoint) {
    tarvix::engine::Wrapping wrapping;
    wrapping.usages["async"] = "Probe: answered by the wrapper.";
    wrapping.run = [](Command& cmd, const Args& args, const tarvix::command::RunEFunc& next) -> Error {
      auto async = cmd.Flag("async");
      if (async && async->value->String() == "true") {
        return cmd.OutOrStdout()->Write("probe start (wrapped)" + joined(args) + "\n");
      }
      return next(cmd, args);
    };
    tarvix::engine::Wrap(*endpoint.Method("Start"), std::move(wrapping));
  });
  hooks.OnVersionGroup("ai", "v1", [](Command& v1) { v1.AddCommand(probe("probe", "version group")); });
}

}  // namespace

int main(int argc, char** argv) {
  attachProbes();
  return tarvix::cli::Main(argc, argv);
}
