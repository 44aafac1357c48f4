// The user's SSH configuration as `tunnel ssh-config` edits it. Whatever
// the file holds, stripping the managed blocks is stable, an install puts
// the block first and keeps the rest, and installing again changes nothing;
// a block made for any executable path (the input's first line) is removed
// whole again.
#include <string>

#include "cli/custom/tunnel/sshconfig.h"
#include "testing/fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvix;
  const std::string_view content = fuzz::AsText(data, size);
  std::string block = *tunnel::GeneratedBlock("tarvix", "/usr/local/bin/tarvix");
  if (auto own = tunnel::GeneratedBlock("tarvix", std::string(content.substr(0, content.find('\n')))); own.ok()) {
    auto rest = tunnel::StripBlocks(*own);
    fuzz::Check(rest.ok() && rest->empty(), "a generated block is not removed whole: " + *own);
    block = *own;
  }

  auto stripped = tunnel::StripBlocks(content);
  if (!stripped.ok()) {
    fuzz::Check(!tunnel::RenderInstall(content, block).ok(), "an install edits a file that cannot be stripped");
    return 0;
  }
  auto again = tunnel::StripBlocks(*stripped);
  fuzz::Check(again.ok() && *again == *stripped, "stripping twice differs from stripping once");

  auto installed = tunnel::RenderInstall(content, block);
  fuzz::Check(installed.ok() && *installed == block + *stripped, "an install does not put the block first");
  auto rest = tunnel::StripBlocks(*installed);
  fuzz::Check(rest.ok() && *rest == *stripped, "an install changes the rest of the file");
  auto rerun = tunnel::RenderInstall(*installed, block);
  fuzz::Check(rerun.ok() && *rerun == *installed, "a second install changes the file");
  return 0;
}
