// The long help of the static creates and the recovery hints added to their
// errors: these commands never prompt, so every failure names what to run
// next.
#include <fmt/format.h>
#include <re2/re2.h>

#include <sstream>

#include "base/text/shell_quote.h"
#include "base/text/strings.h"
#include "cli/custom/ai/create.h"
#include "cli/custom/ai/display.h"
#include "cli/custom/ai/patterns.h"
#include "cli/custom/ai/shell_words.h"
#include "sdk/status/status.h"

namespace tarvix::ai {

// Builds the help text in two parts: a shared introduction whose only variable is the article and
// noun, then a networking section for endpoints. A job's help stops after the introduction.
std::string RunImpl::staticCreateLongDescription() const {
  const std::string article = Endpoint ? "an endpoint" : "a job";
  // The text passes through fmt::format, so literal braces have to be doubled: `{{.resource_id}}`
  // prints as `{.resource_id}`. A single pair would be parsed as a replacement field and break the
  // formatting.
  std::string out = fmt::format(
      "Creates {}.\n\n"
      "This command is deterministic and non-interactive. Use it for scripts, config-driven workflows, CI, and "
      "agents.\n\n"
      "For human first-time setup, use the guided `ai create` wizard. Static create commands report validation "
      "errors with recovery hints instead of switching into prompt mode.\n\n"
      "With --async, explicit --format json or yaml returns the full Operation on stdout. Its id identifies the "
      "operation; resource_id identifies the created resource. Use `--format 'jsonpath={{.resource_id}}'` to extract "
      "the ID. Submission does not wait for the resource to become ready or finish.",
      article);
  // Port exposure applies to endpoints only. commandName() fills the one placeholder, so the
  // example shows the name the CLI goes by.
  if (Endpoint) {
    out += fmt::format(
        "\n\n"
        "Exposed ports are reachable over managed URLs (no public IP required), surfaced in the endpoint's "
        "status.public_endpoints:\n"
        "  - an HTTP port (--container-port 8080, or .../http) is served over https://HOST (gRPC works over the same "
        "URL);\n"
        "  - a TCP port (--container-port 6379/tcp) is served over tls://HOST:443 (connect with a direct-TLS client);\n"
        "  - a UDP port gets no managed URL.\n"
        "\n"
        "Example (two HTTP ports plus one TLS-TCP port):\n"
        "  {} ai endpoint create --image IMAGE --parent-id PROJECT_ID \\\n"
        "    --container-port 8080 --container-port 8081/http --container-port 6379/tcp\n"
        "  -> two https:// URLs and one tls://HOST:443 URL in status.public_endpoints.",
        commandName());
  }
  return out;
}

// Picks hints by searching the error text for known phrases, so rewording a validation message
// elsewhere can silently drop it to the generic hints at the end. The result starts with "Hints:"
// and has no trailing newline.
std::string RunImpl::staticCreateInitHint(const Error& err) const {
  const std::string msg = text::ToLower(err.Message());
  const std::string cmd = commandName();
  const std::string guided = fmt::format("{} ai create", cmd);
  const std::string help = fmt::format("{} ai {} create --help", cmd, kind());
  // True if at least one of the phrases occurs anywhere in the message. The message was
  // lower-cased above, so phrases must be written in lower case or they can never match.
  auto has = [&](std::initializer_list<const char*> parts) {
    for (const char* p : parts) {
      if (msg.find(p) != std::string::npos) return true;
    }
    return false;
  };
  std::vector<std::string> hints;
  // The first matching branch wins, so order matters: specific phrases go before broad ones.
  // "invalid keyhoard env format" is tested before plain "keyhoard"; swapped, a malformed
  // --env-secret would get the advice about selector visibility instead of the KEY=SECRET_SELECTOR
  // syntax. Likewise, a message that mentions both a token and registry credentials gets the token
  // hints.
  if (has({"default parent id"})) {
    hints = {"Pass --parent-id <project-id> for this run.",
             fmt::format("Set a default parent with `{} config set parent-id <project-id>`.", cmd),
             fmt::format("Check the active profile with `{} profile list` or create one with `{} profile create`.",
                         cmd, cmd)};
  } else if (has({"invalid parent id"})) {
    hints = {"Pass a valid project ID in --parent-id.", fmt::format("Check the active profile with `{} profile list`.", cmd)};
  } else if (has({"image must be specified"})) {
    hints = {"Pass --image in registry/path:tag or registry/path@digest format.",
             fmt::format("For guided image, project, subnet, platform, and preset selection, use `{}`.", guided)};
  } else if (has({"platform", "preset"})) {
    hints = {"Pass a platform and preset available in the selected project.",
             fmt::format("For guided platform and preset selection, use `{}`.", guided)};
  } else if (has({"invalid keyhoard env format"})) {
    hints = {"Use --env-secret KEY=SECRET_SELECTOR. Repeat the flag for multiple secret-backed variables.",
             "SECRET_SELECTOR can be a secret name, secret ID, version ID, or SECRET_ID@VERSION_ID."};
  } else if (has({"keyhoard", "vaultcrate", "secret reference", "secret selector"})) {
    hints = {"Check that the secret selector belongs to the selected project and is visible to the current profile.",
             "Use secret name, secret ID, version ID, or SECRET_ID@VERSION_ID format."};
  } else if (has({"token", "auth method"})) {
    hints = {"For endpoints without auth, omit --token and --token-secret or set --auth none.",
             "For token auth, set --auth token and use either --token or --token-secret, not both."};
  } else if (has({"registry credentials"})) {
    hints = {"Use either inline registry credentials or --registry-secret, not both.",
             "Prefer --registry-secret for reusable or shared credentials."};
  } else if (has({"invalid env format"})) {
    hints = {"Use --env KEY=VALUE. Repeat the flag for multiple environment variables.",
             fmt::format("Run `{}` for the full static command reference.", help)};
  } else if (has({"invalid volume"})) {
    hints = {"Use --volume SOURCE:CONTAINER_PATH[:MODE] or s3://BUCKET:/container_path[:MODE[:PROFILE]].",
             fmt::format("Run `{}` for the full static command reference.", help)};
  } else if (has({"invalid disk size", "invalid shm size", "disk size cannot be empty"})) {
    hints = {"Use Kubernetes quantity format such as 100Gi, 250Gi, or 1Ti.",
             fmt::format("Run `{}` for the full static command reference.", help)};
  } else {
    // Fallback for unrecognised messages, which keeps the hint list from ever being empty.
    hints = {fmt::format("Run `{}` for the full static command reference.", help),
             fmt::format("For guided input in a TTY, use `{}`.", guided)};
  }
  std::string out = "Hints:";
  for (const std::string& h : hints) out += "\n  - " + h;
  return out;
}

// Appends the hints to a validation error, after a blank line. A non-error passes through as an
// empty Error, so callers can wrap a result without checking it first.
Error RunImpl::decorateStaticCreateInitError(const Error& err) const {
  if (!err) return Error();
  return errors::WithMessage(err, err.Message() + "\n\n" + staticCreateInitHint(err));
}

// Generic advice for failures after validation, used when no more specific hint applies. The
// numbered placeholders let two arguments fill many positions: {0} is the command name and {1} the
// resource kind.
std::string RunImpl::staticCreateRuntimeHint() const {
  const std::string c = commandName();
  return fmt::format(
      "Hints:\n  - Check the active profile with `{0} profile list` and select the project with --parent-id.\n"
      "  - Configure authentication with `{0} profile create` or `{0} profile update`.\n"
      "  - If a resource ID was returned or printed, inspect `{0} ai {1} get <id>` and `{0} ai {1} logs <id> "
      "--follow`.\n"
      "  - For guided recovery in a TTY, use `{0} ai create`.",
      c, kind());
}

// Turns a GPU rejection into concrete --gpu values to retry with. An empty result means the error
// is not about the GPU, or no GPU was requested, and the caller then tries other hints.
std::string createGPUHint(const Error& err, const std::string& gpu, const std::string& parentID,
                          const std::string& region) {
  if (!err || gpu.empty()) return "";
  const std::string msg = err.Message();
  re2::StringPiece input(msg), match;
  std::string code, model;
  // The groups are views into msg, not copies, so msg must stay alive and unmodified while they
  // are used. Group 0 is the whole match, group 1 the error code and group 2 the model.
  re2::StringPiece groups[4];
  if (!gpuHintErrorPattern().Match(input, 0, input.size(), RE2::UNANCHORED, groups, 4)) return "";
  code = std::string(groups[1]);
  model = text::ToLower(std::string(groups[2]));
  // Keeps only the text after the match. The pointer subtraction gives a valid offset because
  // group 0 points into msg's own buffer.
  const std::string rest = msg.substr(static_cast<size_t>(groups[0].data() + groups[0].size() - msg.data()));
  std::vector<std::string> alternatives;
  std::string list;
  if (code == "unknown_gpu_model" && RE2::PartialMatch(rest, supportedGPUOptionsPattern(), &list)) {
    // Splits on ", " so that "a:1, b:2" yields "a:1" and "b:2". The last item has no separator
    // after it; npos makes substr take the remainder and then ends the loop.
    size_t start = 0;
    while (true) {
      size_t sep = list.find(", ", start);
      alternatives.push_back(list.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
      if (sep == std::string::npos) break;
      start = sep + 2;
    }
  } else if (code == "unsupported_gpu_count" && RE2::PartialMatch(rest, supportedGPUCountsPattern(), &list)) {
    // Here the list holds bare counts separated by whitespace, so each is joined to the model:
    // model "m" with "1 8" gives "m:1" and "m:8".
    std::istringstream counts(list);
    std::string n;
    while (counts >> n) alternatives.push_back(model + ":" + n);
  }
  const std::string want = text::ToLower(text::TrimSpace(gpu));
  std::vector<std::string> kept;
  // Narrows the alternatives to those with the requested count. The suffix keeps its colon, so a
  // request for "x:1" matches "m:1" but not "m:11". A request without a colon leaves the filtered
  // list empty.
  if (const size_t colon = want.find(':'); colon != std::string::npos) {
    const std::string suffix = want.substr(colon);
    for (const auto& a : alternatives) {
      if (a.ends_with(suffix)) kept.push_back(a);
    }
  }
  std::vector<std::string> lines;
  // Prefers options with the same count, then falls back to all alternatives. If none could be
  // parsed, neither heading is printed.
  if (!kept.empty()) {
    lines.push_back("Supported options with the requested GPU count:");
    for (const auto& k : kept) lines.push_back("  --gpu " + k);
  } else if (!alternatives.empty()) {
    lines.push_back("Supported GPU alternatives:");
    for (const auto& a : alternatives) lines.push_back("  --gpu " + a);
  }
  // Added unconditionally, so a recognised GPU error gives a non-empty hint even without
  // alternatives. Unset values appear as PROJECT_ID and REGION for the user to fill in.
  lines.push_back(fmt::format("List regional hardware: {} ai hardware list --parent-id {} --region {}", commandName(),
                              parentID.empty() ? "PROJECT_ID" : parentID, region.empty() ? "REGION" : region));
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

// Returns an empty string unless each check confirms that the failure is a missing subnet in the
// project this command targeted.
std::string RunImpl::missingSubnetHint(command::Command& cmd, const Error& err) const {
  // Changed() also covers a --subnet-id passed explicitly with an empty value, which SubnetID
  // alone cannot tell apart from an omitted flag.
  if (!Endpoint || !SubnetID.empty() || cmd.Flags().Changed("subnet-id")) return "";
  auto code = status::CodeFromError(err);
  // The status code is checked before the text, so a message that merely resembles the pattern
  // under another code is ignored.
  if (!code || *code != status::Code::FailedPrecondition) return "";
  std::string project, region;
  // The project named in the error must equal ParentID; otherwise the suggested command would list
  // subnets for a different project than the one that failed.
  if (!RE2::PartialMatch(err.Message(), missingSubnetPattern(), &project, &region) || project != ParentID) return "";
  // Values are shell-quoted because this line is meant to be pasted into a terminal, where spaces
  // or special characters would otherwise change its meaning.
  std::string line = text::ShellQuote(commandName()) + " vpc subnet list --parent-id " + text::ShellQuote(ParentID) + " --all";
  // Repeats --profile only when the user set it, so the suggested command runs under the same
  // profile as the failed one. Lookup can find no such flag, hence the null check.
  auto profile = cmd.Root()->PersistentFlags().Lookup("profile");
  if (profile && profile->changed) line += " --profile " + text::ShellQuote(profile->value->String());
  return fmt::format(
      "List subnets for project {}:\n  {}\nChoose a subnet in region {}. Verify its ID and region in the VPC "
      "console.\nRetry the endpoint create command with --subnet-id SUBNET_ID.\nIf the project has no subnet in that "
      "region, ask its network administrator to create one.",
      ParentID, line, region);
}

// Adds exactly one hint block, trying the most specific first: GPU, then missing subnet, then the
// generic runtime advice. The empty string is the signal to move on, so the specific helpers must
// return it when they do not apply.
Error RunImpl::decorateStaticCreateRuntimeError(command::Command& cmd, const Error& err) const {
  if (!err) return Error();
  if (std::string gpu = createGPUHint(err, GPU, ParentID, Region); !gpu.empty()) {
    return errors::WithMessage(err, err.Message() + "\n" + gpu);
  }
  std::string hint = missingSubnetHint(cmd, err);
  if (hint.empty()) hint = staticCreateRuntimeHint();
  return errors::WithMessage(err, err.Message() + "\n\n" + hint);
}

}  // namespace tarvix::ai
