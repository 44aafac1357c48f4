// A run's package: the archive of the packaged root and the runner script
// that unpacks it in the container and starts the workload, written to two
// temporary files, with how the job receives them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "cli/custom/ai/run/context.h"

namespace tarvix::airun {

struct runTask;

inline constexpr int64_t kInlineLimit = 65536;
inline constexpr size_t kRunnerLimit = 65536;
inline constexpr char kInlineArchivePath[] = "/app/.tarvix-code.tar.gz";
inline constexpr char kStagedArchivePath[] = "/mnt/tarvix-workdir/code.tar.gz";
inline constexpr char kRunnerPath[] = "/app/.tarvix-run.sh";

struct runPackage {
  std::vector<std::string> Injects;  // "LOCAL_PATH:CONTAINER_PATH"
  std::string ContainerCommand;
  std::string Entry;
  std::vector<packedFile> Files;
  std::vector<excludedPath> Excluded;
  std::vector<std::string> SecretFiles;
  int64_t CompressedBytes = 0;
  std::vector<std::string> ignoreWarnings;
  std::string stagedArchive;
  std::function<void()> cleanup;

  // Removes the temporary files; safe to call more than once.
  void Cleanup();
};

// Formats a byte count for messages ("64 KiB").
using ByteText = std::function<std::string(int64_t)>;

// Packages root. entry is the script relative to root for Python and batch
// inputs and empty for a task, which is given instead.
Result<runPackage> packageWorkdir(const std::string& root, const std::string& entry, const runTask* task,
                                  const std::vector<std::string>& secretIncludes, const ByteText& byteText);

// Text between single quotes for sh, each ' written as '\''.
std::string shellSingleQuote(std::string_view s);

std::string pythonRunner(const std::string& entry, bool requirements);
std::string taskRunner(const std::string& archive, const std::string& setup, const std::string& run);
std::string batchRunner(const std::string& archive, const std::string& entry);

// "\n\nLargest files:" and up to n lines of size and path, largest first.
std::string largestFilesHint(const std::vector<packedFile>& files, size_t n, const ByteText& byteText);

}  // namespace tarvix::airun
