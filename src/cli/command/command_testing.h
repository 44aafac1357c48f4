// Helpers for the framework's own tests: a small command tree and a way to
// execute it with captured streams.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/io/io.h"
#include "cli/command/command.h"

namespace tarvix::command::testing {

inline CommandPtr NewCommand(std::string use, std::string shortDesc = "", bool runnable = true) {
  auto c = Command::New();
  c->use = std::move(use);
  c->shortDesc = std::move(shortDesc);
  if (runnable) c->run = [](Command&, const Args&) {};
  return c;
}

// tarvix
//   compute (group, alias "c")
//     instance (group, alias "inst")
//       get [id]  (--id, --full/-F, --zone/-z)
//       list
//   version
// with the root's persistent --format/-f (string) and --debug (bool).
struct Tree {
  CommandPtr root, compute, instance, get, list, version;
  std::string format, id, zone;
  bool debug = false, full = false;

  Tree() {
    root = NewCommand("tarvix", "Manage Tarvix resources.", false);
    root->PersistentFlags().StringVar(&format, "format", "f", "yaml", "Output format.");
    root->PersistentFlags().BoolVar(&debug, "debug", "", false, "Debug logging.");
    compute = NewCommand("compute", "Virtual machines.", false);
    compute->aliases = {"c"};
    instance = NewCommand("instance", "Instances.", false);
    instance->aliases = {"inst"};
    get = NewCommand("get [id]", "Get an instance.");
    get->Flags().StringVar(&id, "id", "", "", "Instance ID.");
    get->Flags().BoolVar(&full, "full", "F", false, "Full view.");
    get->Flags().StringVar(&zone, "zone", "z", "", "Zone.");
    list = NewCommand("list", "List instances.");
    version = NewCommand("version", "Print the version.");
    instance->AddCommands({list, get});
    compute->AddCommand(instance);
    root->AddCommands({version, compute});
  }
};

struct Outcome {
  Command* cmd = nullptr;
  Error err;
  std::string out, errText;
};

// Executes root with args; standard output and error are captured.
inline Outcome Execute(Command& root, std::vector<std::string> args, const Context& ctx = Context::Background()) {
  auto out = std::make_shared<io::StringWriter>();
  auto err = std::make_shared<io::StringWriter>();
  root.SetOut(out);
  root.SetErr(err);
  root.SetArgs(std::move(args));
  auto [cmd, e] = root.ExecuteContextC(ctx);
  return {cmd, e, out->str(), err->str()};
}

}  // namespace tarvix::command::testing
