// `tunnel ssh-config`: one managed block at the top of ~/.ssh/config that
// sends every SSH connection to a tunnel route host through
// `tunnel connect --stdio`, so ssh, scp, sftp and rsync reach services behind
// tunnels with no per-tunnel setup.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "cli/command/command.h"

namespace tarvix::tunnel {

// The most of ~/.ssh/config that the command reads, and so the most it
// writes.
inline constexpr size_t kConfigSizeLimit = size_t{32} << 20;

// The SSH host pattern of tunnel route hosts.
inline constexpr const char* kRouteHostPattern = "*.tunnel.*.tarvix.cloud";

// The six lines of the block for the executable (made absolute). Fails,
// naming the path, when it holds a character that ssh or the shell running
// the ProxyCommand would interpret: a double quote, a backslash, "$", a
// backquote or a control character. A "%" is doubled for ssh.
Result<std::string> GeneratedBlock(const std::string& productName, const std::string& executablePath);

// The content without its managed blocks, or why it cannot be edited safely.
Result<std::string> StripBlocks(std::string_view content);

// The block first, then the content without its blocks.
Result<std::string> RenderInstall(std::string_view content, std::string_view block);

command::CommandPtr NewSSHConfigCmd(std::function<Result<std::string>()> configDir, const std::string& productName,
                                    const std::string& executablePath);

// ~/.ssh of the user.
Result<std::string> DefaultConfigDir();

}  // namespace tarvix::tunnel
