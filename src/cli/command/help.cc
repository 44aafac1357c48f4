// Help and usage: the default texts, their inheritance down the tree and the
// built-in `help` command.
#include <fmt/format.h>

#include <algorithm>

#include "cli/command/command.h"
#include "base/text/quote.h"
#include "cli/command/quote.h"

namespace tarvix::command {
namespace {

// Least width of the name column in the command and topic lists; a longer name widens it.
constexpr size_t kMinNamePadding = 11;

// Works on its own copy. Callers use it so that text ending in newlines, such as a flag listing,
// does not add blank lines before the next section.
std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

// The size check comes first because width - s.size() is unsigned and would wrap to a huge count
// for a name longer than the column.
std::string rpad(const std::string& s, size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// The usage text of the conventional layout.
std::string defaultUsageText(Command& c) {
  // Each optional section brings its own leading newlines, so one that is left out leaves no gap,
  // and the single closing newline is added at the end.
  std::string s = "Usage:";
  if (c.Runnable()) s += "\n  " + c.UseLine();
  const bool subcommands = c.HasAvailableSubCommands();
  if (subcommands) s += "\n  " + c.CommandPath() + " [command]";
  if (!c.aliases.empty()) s += "\n\nAliases:\n  " + c.NameAndAliases();
  if (!c.example.empty()) s += "\n\nExamples:\n" + c.example;
  const std::vector<CommandPtr>& children = c.Commands();
  if (subcommands) {
    size_t pad = kMinNamePadding;
    // Measured over all children, including those not listed, so a long hidden name widens the
    // column too.
    for (const CommandPtr& sub : children) pad = std::max(pad, sub->Name().size());
    s += "\n\nAvailable Commands:";
    for (const CommandPtr& sub : children) {
      // The help command does not count as available, so it is let in by name.
      if (sub->IsAvailableCommand() || sub->Name() == "help") s += "\n  " + rpad(sub->Name(), pad) + " " + sub->shortDesc;
    }
  }
  if (c.HasAvailableLocalFlags()) s += "\n\nFlags:\n" + trimRight(c.LocalFlags().FlagUsages());
  if (c.HasAvailableInheritedFlags()) s += "\n\nGlobal Flags:\n" + trimRight(c.InheritedFlags().FlagUsages());
  std::vector<Command*> topics;
  for (const CommandPtr& sub : children) {
    if (sub->IsAdditionalHelpTopicCommand()) topics.push_back(sub.get());
  }
  if (!topics.empty()) {
    size_t pad = kMinNamePadding;
    // Topics are listed by full path, so the column is measured in paths here, not names.
    for (const CommandPtr& sub : children) pad = std::max(pad, sub->CommandPath().size());
    s += "\n\nAdditional help topics:";
    for (Command* sub : topics) s += "\n  " + rpad(sub->CommandPath(), pad) + " " + sub->shortDesc;
  }
  if (subcommands) {
    s += "\n\nUse \"" + c.CommandPath() + " [command] --help\" for more information about a command.";
  }
  return s + "\n";
}

void defaultHelp(Command& c, const Args&) {
  std::string out;
  std::string desc = trimRight(!c.longDesc.empty() ? c.longDesc : c.shortDesc);
  if (!desc.empty()) out += desc + "\n\n";
  // A help topic is neither runnable nor a parent, so it shows its description alone. UsageString
  // goes through GetUsageFunc, so a custom usage function shapes the help text as well.
  if (c.Runnable() || c.HasSubCommands()) out += c.UsageString();
  // A help function returns nothing, so a failed write can just be reported on the error stream.
  if (Error err = c.OutOrStdout()->Write(out)) c.PrintErrln(err.Message());
}

Error defaultUsage(Command& c) {
  Error err = c.OutOrStderr()->Write(defaultUsageText(c));
  if (err) c.PrintErrln(err.Message());
  return err;
}

}  // namespace

HelpFunc Command::GetHelpFunc() {
  // Starts at the command itself and climbs to the root; the nearest function set wins, and the
  // built-in one is used if there is none.
  for (Command* c = this; c; c = c->parent_) {
    if (c->helpFunc_) return c->helpFunc_;
  }
  return defaultHelp;
}

UsageFunc Command::GetUsageFunc() {
  for (Command* c = this; c; c = c->parent_) {
    if (c->usageFunc_) return c->usageFunc_;
  }
  return defaultUsage;
}

FlagErrorFunc Command::GetFlagErrorFunc() {
  for (Command* c = this; c; c = c->parent_) {
    if (c->flagErrorFunc_) return c->flagErrorFunc_;
  }
  // Hands the error back unchanged, so callers need no check for a missing function.
  return [](Command&, const Error& err) { return err; };
}

Error Command::Help() {
  GetHelpFunc()(*this, {});
  return nullptr;
}

Error Command::Usage() { return GetUsageFunc()(*this); }

std::string Command::UsageString() {
  // The usage function writes to the command's streams; capture them.
  auto savedOut = out_;
  // The members themselves are saved, so a stream that was not set is unset again afterwards.
  auto savedErr = err_;
  auto buf = std::make_shared<io::StringWriter>();
  out_ = buf;
  err_ = buf;
  (void)Usage();
  out_ = savedOut;
  err_ = savedErr;
  return buf->str();
}

// Can be called repeatedly: the command is created once, then removed and added again so that it
// is not listed twice.
void Command::InitDefaultHelpCmd() {
  if (!HasSubCommands()) return;
  if (!helpCommand_) {
    auto help = Command::New();
    help->use = "help [command]";
    help->shortDesc = "Help about any command";
    help->longDesc = fmt::format("Help shows the help of any command.\nType {} help [path to command] for its details.",
                                 Name());
    help->validArgsFunction = [](Command& c, const Args& args, const std::string& toComplete) {
      std::pair<std::vector<std::string>, int> result{{}, ShellCompDirectiveNoFileComp};
      // The words typed so far select the command whose children are offered; if they lead
      // nowhere, the answer is empty but still turns file completion off.
      auto [cmd, rest, err] = c.Root()->Find(args);
      if (err) return result;
      if (!cmd) cmd = c.Root();
      for (const CommandPtr& sub : cmd->Commands()) {
        if ((sub->IsAvailableCommand() || sub == cmd->helpCommand_) && sub->Name().rfind(toComplete, 0) == 0) {
          result.first.push_back(sub->Name() + "\t" + sub->shortDesc);
        }
      }
      return result;
    };
    // Captures nothing and finds the tree through c when it runs. An unknown topic is answered
    // with a message and the root's usage, not with an error.
    help->run = [](Command& c, const Args& args) {
      auto [cmd, rest, err] = c.Root()->Find(args);
      if (!cmd || err) {
        std::vector<std::string> quoted;
        for (const std::string& a : args) quoted.push_back(text::QuoteBackquote(a));
        c.Print(fmt::format("Unknown help topic {}\n", BracketList(quoted)));
        (void)c.Root()->Usage();
        return;
      }
      cmd->InitDefaultHelpFlag();  // so that help lists --help
      cmd->initDefaultVersionFlag();
      (void)cmd->Help();
    };
    helpCommand_ = help;
  }
  // helpCommand_ shares ownership, so the command survives its removal here.
  RemoveCommand(helpCommand_.get());
  AddCommand(helpCommand_);
}

}  // namespace tarvix::command
