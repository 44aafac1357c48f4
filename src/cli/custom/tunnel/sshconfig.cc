/*
 * Builds the ssh_config block that sends tunnel hostnames through `tunnel connect --stdio`, and
 * edits the user's config to hold it once or not at all. The text functions work on whole strings
 * and touch no config file. The command ties them together: it generates the block, reads the old
 * file, computes the complete new text and replaces the file only if the text changed. An error
 * before that last step leaves the config as it was.
 */
#include "cli/custom/tunnel/sshconfig.h"

#include "base/fs/atomic_write.h"
#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/io/io.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "cli/errors/kinds.h"
#include "cli/globalflags/globalflags.h"

namespace tarvix::tunnel {
namespace {

// Both markers are a format kept on users' disks: with a changed text, blocks installed earlier
// would no longer be found, and an install would add a second one beside them.
const std::string kBeginMarker = "# BEGIN tarvix-tunnel managed block";
const std::string kEndMarker = "# END tarvix-tunnel managed block";

// Compares only the start of the trimmed line, so an indented marker counts, and so does a begin
// marker followed by the product name in parentheses, as GeneratedBlock writes it.
bool isMarkerLine(std::string_view line, std::string_view marker) {
  return text::HasPrefix(text::TrimSpace(line), marker);
}

std::string helpLong() {
  std::string pattern;
  for (char c : std::string_view(kRouteHostPattern)) {
    // Escaped like the angle brackets in the text below; the block that gets installed takes the
    // pattern without backslashes.
    if (c == '*') pattern.push_back('\\');
    pattern.push_back(c);
  }
  return "Install a managed block into ~/.ssh/config so that SSH to any tunnel route\nhostname works with no "
         "per-tunnel setup:\n\n    Host " +
         pattern +
         "\n        Port 443\n        ProxyCommand \"\\<path to this binary\\>\" tunnel connect --stdio %h:%p\n"
         "        ServerAliveInterval 30\n\nAfter one run, ssh, scp, sftp, and rsync -e ssh to\n"
         "\\<service\\>-\\<weakid\\>.tunnel.\\<region\\>.tarvix.cloud just work: the\nhostname itself carries "
         "everything the tunnel edge needs to route.\n\nA re-run replaces the managed block in place and never "
         "duplicates it.\nThe block goes to the top of the file because ssh takes the first obtained\nvalue for "
         "each option, so an earlier Host or Match block would shadow it.";
}

const char* const kExample =
    "\n**Install the block once, then SSH through the tunnel**\n```\n$ {{ .CLIName }} tunnel ssh-config\n"
    "$ ssh ubuntu@ssh-e00a1b2c3d4e5f6g7h.tunnel.eu-north1.tarvix.cloud\n```\n\n"
    "**Only print the block and change nothing**\n```\n$ {{ .CLIName }} tunnel ssh-config --print\n```\n\n"
    "**Remove the block; the rest of the file stays the same**\n```\n$ {{ .CLIName }} tunnel ssh-config --remove\n"
    "```\n";

Error writeAtomic(const std::string& dir, const std::string& content) {
  if (Error err = fs::MkdirAll(dir, 0700)) {
    return clierrors::NewInternalError(errors::Wrap(err, "cannot create " + dir));
  }
  const std::string path = fs::Join(dir, "config");
  // The new file is renamed over the old one: a link there is replaced by
  // it and its target keeps the old text, as another hard name of the old
  // file does.
  if (Error err = fs::WriteFileAtomic(path, content,
                                      fs::WriteOptions{.mode = 0600,
                                                       .exactMode = true,
                                                       .keepHardLinks = false,
                                                       .sizeLimit = kConfigSizeLimit})) {
    return clierrors::NewInternalError(errors::Wrap(err, "cannot write " + path));
  }
  return Error();
}

}  // namespace

Result<std::string> GeneratedBlock(const std::string& productName, const std::string& executablePath) {
  std::string path = executablePath;
  // If no absolute path can be formed, the path is used as given.
  if (auto abs = fs::Abs(executablePath); abs.ok()) path = *abs;
  // The unsigned type matters: as signed chars, the bytes of non-ASCII UTF-8 letters would be
  // negative, fall below 0x20 and be refused.
  for (unsigned char c : path) {
    if (c == '"' || c == '\\' || c == '$' || c == '`' || c < 0x20 || c == 0x7f) {
      return errors::New("executable path " + text::Quote(path) +
                         " cannot be written into a ProxyCommand: it holds a character that ssh or the shell "
                         "would interpret; run the command from a path without it");
    }
  }
  // ssh expands percent tokens in ProxyCommand, so a literal percent sign is doubled: /opt/a%b is
  // written as /opt/a%%b. The %h and %p added below stay single because ssh must fill them in.
  std::string escaped;
  for (char c : path) {
    if (c == '%') escaped.push_back('%');
    escaped.push_back(c);
  }
  return kBeginMarker + " (" + productName + " tunnel ssh-config)\nHost " + kRouteHostPattern +
         "\n    Port 443\n    ProxyCommand \"" + escaped + "\" tunnel connect --stdio %h:%p\n"
         "    ServerAliveInterval 30\n" + kEndMarker + "\n";
}

// Drops every managed block with its markers and keeps all other bytes, line breaks included.
// Unpaired or nested markers are an error, since guessing where a block ends could delete the
// user's own lines.
Result<std::string> StripBlocks(std::string_view content) {
  std::string out;
  bool inside = false;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    // The line keeps its newline; a last line without one ends at the end of the content and is
    // copied without adding any.
    end = end == std::string_view::npos ? content.size() : end + 1;
    const std::string_view line = content.substr(start, end - start);
    start = end;
    if (isMarkerLine(line, kBeginMarker)) {
      if (inside) return errors::New("tarvix begin marker found inside a managed block, please edit file manually");
      inside = true;
      continue;
    }
    if (isMarkerLine(line, kEndMarker)) {
      if (!inside) return errors::New("tarvix end marker found without a begin marker, please edit file manually");
      inside = false;
      continue;
    }
    if (!inside) out.append(line);
  }
  if (inside) return errors::New("tarvix end marker not found, please edit file manually");
  return out;
}

// Removes old blocks wherever they stand, then puts the new one first. Applying it again with the
// same block gives the same text, which lets the command skip the write.
Result<std::string> RenderInstall(std::string_view content, std::string_view block) {
  auto stripped = StripBlocks(content);
  if (!stripped.ok()) return stripped.error();
  return std::string(block) + *stripped;
}

Result<std::string> DefaultConfigDir() {
  auto home = fs::HomeDir();
  if (!home.ok()) return home.error();
  return fs::Join(*home, ".ssh");
}

command::CommandPtr NewSSHConfigCmd(std::function<Result<std::string>()> configDir, const std::string& productName,
                                    const std::string& executablePath) {
  auto cmd = command::Command::New();
  cmd->use = "ssh-config";
  cli::MarkMadeFromFlags(*cmd);
  cmd->shortDesc = "Install an ssh_config block that routes tunnel hostnames through `tunnel connect`";
  cmd->longDesc = helpLong();
  cmd->example = kExample;
  cmd->args = command::NoArgs();
  struct Flags {
    bool print = false;
    bool remove = false;
  };
  // Shared by the two closures below, which outlive this function: one binds the flags to it, the
  // other reads the parsed values.
  auto flags = std::make_shared<Flags>();
  cmd->SetLazyInit([flags](command::Command& self) {
    command::FlagSet set("ssh-config");
    set.sortFlags = false;
    set.BoolVar(&flags->print, "print", "", false, "Only print the ssh_config block to stdout.");
    set.BoolVar(&flags->remove, "remove", "", false, "Remove the managed block.");
    self.Flags().sortFlags = false;
    self.Flags().AddFlagSet(set);
    self.MarkFlagsMutuallyExclusive({"print", "remove"});
  });
  cmd->runE = [flags, configDir, productName, executablePath](command::Command& self, const command::Args&) -> Error {
    auto block = GeneratedBlock(productName, executablePath);
    if (!block.ok()) return block.error();
    // Returns before configDir is called, so printing needs no home directory and reads no config.
    if (flags->print) return self.OutOrStdout()->Write(*block);
    auto dir = configDir();
    if (!dir.ok()) return dir.error();
    const std::string path = fs::Join(*dir, "config");
    std::string old;
    // Read without waiting on a FIFO: only a regular file is edited.
    if (auto text = fs::ReadRegularFile(path, kConfigSizeLimit); text.ok()) {
      old = std::move(*text);
    } else if (!io::IsNotExist(text.error())) {
      return clierrors::NewInternalError(errors::Wrap(text.error(), "cannot read " + path));
    }
    auto next = flags->remove ? StripBlocks(old) : RenderInstall(old, *block);
    if (!next.ok()) return next.error();
    // Also covers --remove with no config file: empty equals empty, so neither the directory nor
    // the file is created. An unchanged config that is a symbolic link stays one, as no rename
    // takes place.
    if (*next == old) return Error();
    return writeAtomic(*dir, *next);
  };
  return cmd;
}

}  // namespace tarvix::tunnel
