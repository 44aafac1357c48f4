// A full text dump of a command tree for tests that compare two builds of
// it: every command with its names, texts, switches, hooks, annotations,
// flags (with their completions), help output and argument checks.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/io/io.h"
#include "cli/command/command.h"
#include "cli/errors/exit_code.h"

namespace tarvix::cli::treedump {

inline std::string yesNo(bool b) { return b ? "y" : "n"; }

inline std::string flagLine(command::Command& cmd, const command::FlagPtr& f) {
  std::string line = "    --" + f->name + " -" + f->shorthand + " " + f->value->Type() + " def=" + f->defValue +
                     " noopt=" + f->noOptDefVal + " hidden=" + yesNo(f->hidden) + " deprecated=" + f->deprecated +
                     " completion=" + yesNo(static_cast<bool>(cmd.GetFlagCompletionFunc(f->name))) + " usage=" +
                     f->usage;
  for (const auto& [key, values] : f->annotations) {
    line += " @" + key + "=";
    for (const auto& v : values) line += v + ";";
  }
  return line + "\n";
}

inline std::string argsCheck(command::Command& cmd, const command::Args& args) {
  if (!cmd.args) return "none";
  Error err = cmd.args(cmd, args);
  if (!err) return "ok";
  return std::to_string(clierrors::ExitCode(err)) + ":" + err.Message();
}

// The help the command's help function writes, with stdout not a terminal.
inline std::string helpText(command::Command& cmd) {
  auto out = std::make_shared<io::StringWriter>();
  cmd.SetOut(out);
  cmd.SetErr(out);
  cmd.GetHelpFunc()(cmd, {});
  cmd.SetOut(nullptr);
  cmd.SetErr(nullptr);
  return out->str();
}

// One command and, in name order, everything below it. Completes every
// command (lazy flags and children included) on the way.
inline void dumpCommand(command::Command& cmd, std::string& out) {
  cmd.EnsureInit();
  out += "== " + cmd.CommandPath() + "\n";
  out += "  use=" + cmd.use + " short=" + cmd.shortDesc + "\n";
  out += "  aliases=";
  for (const auto& a : cmd.aliases) out += a + ",";
  out += " suggestFor=";
  for (const auto& a : cmd.suggestFor) out += a + ",";
  out += " validArgs=";
  for (const auto& a : cmd.validArgs) out += a + ",";
  out += "\n  long=" + cmd.longDesc + "\n  example=" + cmd.example + "\n";
  out += "  hidden=" + yesNo(cmd.hidden) + " deprecated=" + cmd.deprecated + " group=" + cmd.groupID +
         " runnable=" + yesNo(cmd.Runnable()) + " available=" + yesNo(cmd.IsAvailableCommand()) +
         " topic=" + yesNo(cmd.IsAdditionalHelpTopicCommand()) + " subcommands=" + yesNo(cmd.HasSubCommands()) +
         " noFlagParsing=" + yesNo(cmd.disableFlagParsing) + " unknownFlags=" + yesNo(cmd.unknownFlagsAllowed) +
         "\n";
  out += "  hooks: ppre=" + yesNo(static_cast<bool>(cmd.persistentPreRun)) +
         yesNo(static_cast<bool>(cmd.persistentPreRunE)) + " pre=" + yesNo(static_cast<bool>(cmd.preRun)) +
         yesNo(static_cast<bool>(cmd.preRunE)) + " run=" + yesNo(static_cast<bool>(cmd.run)) +
         yesNo(static_cast<bool>(cmd.runE)) + " post=" + yesNo(static_cast<bool>(cmd.postRun)) +
         yesNo(static_cast<bool>(cmd.postRunE)) + " ppost=" + yesNo(static_cast<bool>(cmd.persistentPostRun)) +
         yesNo(static_cast<bool>(cmd.persistentPostRunE)) +
         " validArgsFunction=" + yesNo(static_cast<bool>(cmd.validArgsFunction)) + "\n";
  out += "  args: none=" + argsCheck(cmd, {}) + " one=" + argsCheck(cmd, {"x"}) + " two=" + argsCheck(cmd, {"x", "y"}) +
         "\n";
  if (cmd.validArgsFunction) {
    auto [candidates, directive] = cmd.validArgsFunction(cmd, {}, "");
    out += "  complete:";
    for (const auto& c : candidates) out += " " + c;
    out += " :" + std::to_string(directive) + "\n";
  }
  std::map<std::string, std::string> annotations(cmd.annotations.begin(), cmd.annotations.end());
  for (const auto& [key, value] : annotations) out += "  @" + key + "=" + value + "\n";
  out += "  local flags:\n";
  for (const auto& f : cmd.LocalFlags().Sorted()) out += flagLine(cmd, f);
  out += "  inherited flags:\n";
  for (const auto& f : cmd.InheritedFlags().Sorted()) out += flagLine(cmd, f);
  out += "  help:\n" + helpText(cmd) + "\n";
  ::setenv("TARVIX_OLD_HELP", "1", 1);
  out += "  classic help:\n" + helpText(cmd) + "\n";
  ::unsetenv("TARVIX_OLD_HELP");
  std::vector<command::CommandPtr> children = cmd.Commands();
  for (const auto& child : children) dumpCommand(*child, out);
}

// The dump of the whole tree below root, its help texts included.
inline std::string Dump(command::Command& root) {
  // Help goes to the output stream directly, not through a pager.
  ::setenv("TARVIX_NO_ALTERNATE_SCREEN", "1", 1);
  std::string out;
  dumpCommand(root, out);
  ::unsetenv("TARVIX_NO_ALTERNATE_SCREEN");
  return out;
}

}  // namespace tarvix::cli::treedump
