#include "cli/custom/docs/mcp.h"

#include <cstdlib>
#include <memory>
#include <optional>

#include "base/io/io.h"
#include "base/text/strings.h"
#include "cli/usage/annotations.h"
#include "cli/usage/exit_codes.h"

namespace tarvix::cli::docs {

using command::Command;

namespace {

// Flags that make no sense to a program driving the CLI.
constexpr const char* kExcludedFlagMarkers[] = {"--async", "--diff", "--full"};

// Sets an environment variable for a scope and puts the old value back: a
// variable that was empty or unset ends unset.
class EnvOverride {
 public:
  EnvOverride(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name); old != nullptr && *old != '\0') old_ = old;
    ::setenv(name, value, 1);
  }
  ~EnvOverride() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

bool deprecated(const Command& cmd) { return cmd.annotations.count(usage::kDeprecated) != 0; }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out = text::Split(text, "\n");
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// The classic help of cmd, written into memory instead of cmd's output.
std::string localFlagsUsage(Command& cmd, const std::shared_ptr<io::Writer>& output) {
  auto buffer = std::make_shared<io::StringWriter>();
  cmd.SetOut(buffer);
  (void)cmd.Help();
  cmd.SetOut(output);
  return buffer->str();
}

void printMCPCommand(Command& cmd, const std::shared_ptr<io::StringWriter>& out, std::string& doc) {
  cmd.SetOut(out);
  cmd.EnsureInit();
  if (deprecated(cmd)) return;
  doc += cmd.CommandPath();
  if (!cmd.shortDesc.empty()) doc += " - " + cmd.shortDesc;
  doc += '\n';
  const auto& children = cmd.Commands();
  if (!children.empty()) {
    for (const command::CommandPtr& child : children) {
      if (deprecated(*child)) continue;
      doc += "  - " + child->Name();
      if (!child->shortDesc.empty()) doc += " - " + child->shortDesc;
      doc += '\n';
    }
    doc += '\n';
  } else {
    doc += PruneFlagLines(localFlagsUsage(cmd, out));
  }
  if (std::string codes = usage::ExitCodesText(cmd); !codes.empty()) doc += "Exit Codes:\n" + codes + "\n\n";
  for (const command::CommandPtr& child : children) printMCPCommand(*child, out, doc);
}

}  // namespace

std::string PruneFlagLines(const std::string& help) {
  std::string taken;
  bool inSection = false;
  for (const std::string& line : lines(help)) {
    if (line.rfind("Flags:", 0) == 0) {
      inSection = true;
      continue;
    }
    if (line.rfind("Global Flags:", 0) == 0 || line.rfind("Exit Codes:", 0) == 0) {
      inSection = false;
      continue;
    }
    if (inSection) taken += line + "\n";
  }
  if (taken.empty()) return "\n";
  std::string out;
  for (const std::string& line : lines(taken)) {
    bool excluded = false;
    for (const char* marker : kExcludedFlagMarkers) excluded = excluded || line.find(marker) != std::string::npos;
    if (!excluded) out += line + "\n";
  }
  return out;
}

std::string MCPCommandsTree(Command& cmd) {
  EnvOverride oldHelp("TARVIX_OLD_HELP", "1");
  Command& root = *cmd.Root();
  root.EnsureAllChildren();
  // Anything a command prints on its own while its help is rendered lands
  // here, never on the process's output.
  auto sink = std::make_shared<io::StringWriter>();
  std::string doc;
  printMCPCommand(root, sink, doc);
  return doc;
}

}  // namespace tarvix::cli::docs
