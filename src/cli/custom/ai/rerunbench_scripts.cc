#include "cli/custom/ai/rerunbench_scripts.h"

#include <vector>

#include "base/fs/path.h"
#include "base/text/shell_quote.h"
#include "cli/custom/ai/shell_words.h"
#include "cli/errors/kinds.h"
#include "tarvix/ai/v1/job.pb.h"

namespace tarvix::ai {

namespace {



}  // namespace

std::string rerunbenchEditableDirectory(std::string_view workspace) {
  return fs::Join(workspace, kEditableDirectory);
}

Result<std::string> rerunbenchCommandFile(const v1::JobSpec* spec) {
  if (spec == nullptr || spec->container_command().empty()) {
    return std::string(
        "#!/bin/sh\n"
        "printf '%s\\n' 'The source Job did not override its image entrypoint; run the image default command "
        "manually.' >&2\n"
        "exit 2\n");
  }
  auto words = splitRerunbenchArgs(spec->container_command());
  if (!words.ok()) {
    return clierrors::NewInvalidArgumentError(errors::Wrap(words.error(), "parse source Job container command"));
  }
  if (words->empty()) return clierrors::InvalidArgument("source Job container command is empty");
  auto args = splitRerunbenchArgs(spec->args());
  if (!args.ok()) return clierrors::NewInvalidArgumentError(errors::Wrap(args.error(), "parse source Job arguments"));
  words->insert(words->end(), args->begin(), args->end());

  std::string script = "#!/bin/sh\n";
  if (!spec->working_dir().empty()) script += "cd " + text::ShellQuote(spec->working_dir()) + " || exit $?\n";
  for (size_t i = 0; i < words->size(); ++i) {
    if (i > 0) script += ' ';
    script += text::ShellQuote((*words)[i]);
  }
  script += '\n';
  return script;
}

std::string rerunbenchBootstrapScript(std::string_view workspace, std::string_view directory) {
  const std::string editable = rerunbenchEditableDirectory(workspace);
  std::string out = "mkdir -p " + text::ShellQuote(editable) + " || exit $?";
  const std::pair<std::string, std::string> copies[] = {
      {fs::Join(directory, kOriginalCommandFile), fs::Join(editable, kEditableCommandFile)},
      {fs::Join(directory, kRerunManifestFile), fs::Join(editable, kRerunManifestFile)},
  };
  for (const auto& [source, target] : copies) {
    const std::string t = text::ShellQuote(target);
    out += "\nif [ ! -e " + t + " ]; then";
    out += "\n  cp " + text::ShellQuote(source) + " " + t + " || exit $?";
    out += "\n  chmod u+rw " + t + " || exit $?";
    out += "\nfi";
  }
  return out;
}

std::string rerunbenchHelper(std::string_view workspace, std::string_view directory) {
  const std::string commandFile = fs::Join(rerunbenchEditableDirectory(workspace), kEditableCommandFile);
  std::string out = "#!/bin/sh\n";
  out += rerunbenchBootstrapScript(workspace, directory) + "\n";
  out +=
      "if [ \"${1:-}\" != run ]; then\n"
      "  printf '%s\\n' 'Usage: rerunbench run' >&2\n"
      "  exit 2\n"
      "fi\n";
  out += "command_file=" + text::ShellQuote(commandFile) + "\n";
  out +=
      "if [ ! -f \"$command_file\" ]; then\n"
      "  printf 'Editable Rerunbench command %s is not a regular file.\\n' \"$command_file\" >&2\n"
      "  exit 2\n"
      "fi\n"
      "printf 'Running editable Job command from %s:\\n' \"$command_file\" >&2\n"
      "while IFS= read -r line || [ -n \"$line\" ]; do\n"
      "  printf '  %s\\n' \"$line\" >&2\n"
      "done < \"$command_file\"\n"
      "sh \"$command_file\"\n"
      "status=$?\n"
      "printf 'Rerunbench command exited with status %s\\n' \"$status\" >&2\n"
      "exit \"$status\"\n";
  return out;
}

std::string rerunbenchBootstrapArgs(std::string_view workspace, std::string_view directory) {
  return "-c " + quoteForServerSplit(rerunbenchBootstrapScript(workspace, directory) +
                                     "\nwhile :; do sleep 3600; done");
}

}  // namespace tarvix::ai
