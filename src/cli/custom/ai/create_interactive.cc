/*
 * Guides a user through creating a job, an endpoint or a workbay: it settles the kind, asks for
 * missing values, then loops over a preview with the choices create, edit and cancel. Run records
 * which flags were given and installs the prompter, and run then drives the steps in order. Most
 * values live in runImpl; for a workbay, initWorkload also passes them through workbayImpl and
 * copies the results back. The error checks near the top decide whether a failure leads back to
 * the preview or ends the command. Without a terminal the flow never creates anything and ends in
 * an error, at the latest after printing the preview.
 */
#include "cli/custom/ai/create_interactive.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "base/context/context.h"
#include "base/term/terminal.h"
#include "base/text/duration.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "cli/core/deps.h"
#include "cli/custom/ai/create.h"
#include "cli/custom/ai/display.h"
#include "cli/custom/ai/helpers.h"
#include "cli/custom/ai/patterns.h"
#include "cli/errors/kinds.h"
#include "cli/flags/string_to_string_flag.h"
#include "cli/globalflags/globalflags.h"
#include "cli/interactive/prompt/line_prompt.h"
#include "cli/interactive/prompt/select.h"
#include "cli/output/print/print.h"
#include "cli/output/printer/printer.h"
#include "cli/output/printer/terminal.h"
#include "sdk/status/status.h"

namespace tarvix::ai {

using command::Command;

namespace {



// Adapter between the createPrompter interface and the terminal prompts. The flow talks to the
// interface alone, and each call here hands the same stored streams to the matching prompt
// function.
class terminalCreatePrompter : public createPrompter {
 public:
  explicit terminalCreatePrompter(interactive::Streams s) : s_(std::move(s)) {}
  Result<int> Select(std::string_view label, const std::vector<std::string>& items) override {
    return interactive::SelectItem(s_, label, items);
  }
  Result<std::string> Text(std::string_view label, std::string_view defaultText) override {
    return interactive::InputString(s_, label, defaultText);
  }
  Result<std::string> Secret(std::string_view label) override { return interactive::InputSensitiveString(s_, label); }

 private:
  interactive::Streams s_;
};

// Every flag of the command, for the record of those given on the command
// line.
const std::vector<std::string>& allFlagNames() {
  // Run fills `given` from this list alone. A flag registered in newFlagSet but absent here would
  // count as not given, so validateTypeSpecificFlags would not reject it and promptMissingValues
  // could ask for it again.
  static const std::vector<std::string> names = {
      "type", "parent-id", "name", "labels", "image", "container-command", "container-port", "args", "working-dir",
      "env", "env-secret", "volume", "inject-file", "shm-size", "ssh-key", "registry-username", "registry-password",
      "registry-secret", "platform", "preset", "disk-size", "subnet-id", "preemptible", "on-demand",
      "follows-spot-price", "spot-pricing-policy-id", "public", "auth", "token", "token-secret", "restart-policy",
      "timeout", "template", "input", "workspace-path", "primary-route-port", "auth-token-secret"};
  return names;
}

// For display only. "<auto>" must not reach the resolved command, which leaves out empty values
// instead.
std::string orAuto(const std::string& v) { return v.empty() ? "<auto>" : v; }

std::string listForm(const std::vector<std::string>& items) {
  if (items.empty()) return " <none>";
  std::string out;
  for (const auto& i : items) out += "\n    - " + i;
  return out;
}

}  // namespace

// The streams are taken from the command at the time of the call, so redirected input or output
// must be set on it before this runs.
std::unique_ptr<createPrompter> newTerminalCreatePrompter(Command& cmd) {
  return std::make_unique<terminalCreatePrompter>(
      interactive::Streams{cmd.InOrStdin(), cmd.OutOrStdout(), cli::ColorEnabled()});
}

// ------------------------------------------------------------ error routing

int grpcStatusCode(const Error& err) {
  // An error that carries no status becomes Unknown, which in gRPC is 2. None of the code lists
  // below contain it, so a plain local error is judged by its type and not by its code.
  auto code = status::CodeFromError(err);
  return code ? static_cast<int>(*code) : static_cast<int>(status::Code::Unknown);
}

// A stopped context can show up in two forms: as the local context error, or as a Canceled or
// DeadlineExceeded status on the error. Both are checked, so that callers treat them alike. No
// error gives false.
bool isContextDoneError(const Error& err) {
  if (!err) return false;
  if (errors::Is(err, ContextCanceledError()) || errors::Is(err, ContextDeadlineExceededError())) return true;
  auto code = status::CodeFromError(err);
  return code && (*code == status::Code::Canceled || *code == status::Code::DeadlineExceeded);
}

// True means the user can mend the problem by editing a value, so run prints a warning and shows
// the preview again. False ends the command. The order matters: a stopped context and a cancel by
// the user are ruled out before types and codes are looked at.
bool shouldReturnToPreviewAfterEditError(const Error& err) {
  if (!err || isContextDoneError(err)) return false;
  if (errors::As<clierrors::CancelledByUserError>(err)) return false;
  if (errors::As<clierrors::InvalidArgumentError>(err) || errors::As<clierrors::BadInputError>(err)) return true;
  // gRPC codes: 3 invalid argument, 5 not found, 7 permission denied, 8 resource exhausted, 9
  // failed precondition, 11 out of range. Code 14, unavailable, falls to the default and gives
  // false.
  switch (grpcStatusCode(err)) {
    case 3:
    case 5:
    case 7:
    case 8:
    case 9:
    case 11:
      return true;
    default:
      return false;
  }
}

// Accepts whatever the edit check accepts and adds two gRPC codes, 14 unavailable and 16
// unauthenticated. A create that fails on these keeps the values entered so far instead of ending
// the command.
bool shouldReturnToPreviewAfterCreateSetupError(const Error& err) {
  if (!err || isContextDoneError(err)) return false;
  if (shouldReturnToPreviewAfterEditError(err)) return true;
  // The edit check also answers false for a cancel by the user, so the cancel has to be ruled out
  // again before the two extra codes are read.
  if (errors::As<clierrors::CancelledByUserError>(err)) return false;
  const int code = grpcStatusCode(err);
  return code == 14 || code == 16;
}

// Narrower than the preview checks: of the gRPC codes, just 3 (invalid argument) and 5 (not found)
// count as something a different subnet value could cure. Permission denied, code 7, gives false.
bool shouldPromptForSubnetCorrection(const Error& err) {
  if (isContextDoneError(err)) return false;
  const int code = grpcStatusCode(err);
  return code == 3 || code == 5;
}

// An image made of blanks counts as missing. The text is trimmed for the test only; the caller's
// value keeps its blanks.
Error validateInteractiveImage(const std::string& image) {
  if (text::TrimSpace(image).empty()) return clierrors::InvalidArgument(kImageRequired);
  return Error();
}

// ----------------------------------------------------------- pure helpers

std::vector<std::string> splitInputValues(std::string_view textIn) {
  // Splits at line breaks, trims each piece and drops the blank ones, so "a\n\n b " gives {"a",
  // "b"}.
  std::vector<std::string> out;
  size_t start = 0;
  // The test is <= so that the empty piece at the very end is visited too; substr accepts a start
  // equal to the size. The last round sets start to size + 1, which ends the loop. Empty input
  // makes one round and yields nothing.
  while (start <= textIn.size()) {
    size_t end = textIn.find('\n', start);
    if (end == std::string_view::npos) end = textIn.size();
    std::string piece = Trim(textIn.substr(start, end - start));
    if (!piece.empty()) out.push_back(std::move(piece));
    start = end + 1;
  }
  return out;
}

// Text form of the labels as --labels takes it, used for the preview, the resolved command and the
// default of the edit prompt.
std::string labelsFlagValue(const std::map<std::string, std::string>& labels) {
  if (labels.empty()) return "";
  // StringToStringFlag wants a pointer it could write through, so it gets a copy and the caller's
  // map stays untouched.
  auto copy = labels;
  std::string s = flags::StringToStringFlag(&copy).String();
  // The flag's text form has one wrapping character at each end, and these are cut off. The early
  // return above keeps an empty map away from this step.
  return s.substr(1, s.size() - 2);
}

// Number 0 means the flag has no value yet. The default is used for display alone and is not
// stored, so the resolved command still omits an unset flag.
std::string enumValueOrDefault(const flags::EnumFlag& flag, const std::string& def) {
  return flag.Number() != 0 ? flag.String() : def;
}

// The order is fixed as false, then true, whatever the current value is. boolField relies on this
// and reads index 1 as true. With current true the labels are "false" and "true (current)".
std::vector<std::string> boolChoiceLabels(bool current) {
  auto label = [&](bool v) { return std::string(v ? "true" : "false") + (v == current ? " (current)" : ""); };
  return {label(false), label(true)};
}

// ------------------------------------------------------------------- state

interactiveCreateImpl::interactiveCreateImpl() = default;

// Valid only once Run has set cmd.
const Context& interactiveCreateImpl::ctx() const { return cmd->GetContext(); }

void interactiveCreateImpl::warn(std::string_view textIn) {
  // The warning line hides held secrets, then escapes the rest itself.
  output::PrintWarnCMD(*cmd, cli::ColorEnabled(), textIn);
}

// Reports carry service error texts: cleaned for a terminal.
void interactiveCreateImpl::print(std::string_view textIn) {
  auto w = cmd->OutOrStdout();
  (void)w->Write(term::ShownText(textIn));
}

// The word that names the subcommand in the resolved command. Anything but a workbay is told apart
// by runImpl.Endpoint, which run derives from kind, so this must not be called before that.
std::string interactiveCreateImpl::kindWord() const {
  if (kind == "workbay") return "workbay";
  return runImpl.Endpoint ? "endpoint" : "job";
}

// Binds the flags to fields of this object, so it must outlive the returned set. The flags of all
// three kinds are registered together because the kind is not known until parsing is done or the
// user picks one; validateTypeSpecificFlags rejects the unfitting ones later.
command::FlagSet interactiveCreateImpl::newFlagSet() {
  command::FlagSet fs;
  fs.StringVar(&kind, "type", "", "", "Workload type: job, endpoint, or workbay. Select a type when omitted.");
  runImpl.addCommonFlagsWithOptions(
      fs, true,
      "Public key authorized for SSH access to the workload (repeatable). For jobs, setting SSH keys also assigns a "
      "public IPv4 address, which counts against your public IPv4 quota.");
  runImpl.addPricingModelFlags(fs);
  runImpl.addEndpointFlags(fs);
  runImpl.addJobFlags(fs);
  fs.AddFlagSet(workbayImpl.specificFlagSet());
  return fs;
}

// -------------------------------------------------------------------- flow

Error interactiveCreateImpl::Run(Command& c) {
  cmd = &c;
  interactive = output::IsInputOutputTerminal();
  // Rebuilt on each call, so that flags recorded by an earlier run do not linger. What counts is
  // whether the flag was set on the command line, not whether its field holds a value.
  given.clear();
  for (const auto& name : allFlagNames()) {
    if (c.Flags().Changed(name)) given.insert(name);
  }
  auto prompts = newTerminalCreatePrompter(c);
  // prompter borrows the object that the local `prompts` owns. It is reset before returning, so it
  // does not dangle once `prompts` is destroyed.
  prompter = prompts.get();
  Error err = run();
  prompter = nullptr;
  return err;
}

// The kind comes first because the Endpoint field, the flag check and the prompts all depend on
// it. The flag check precedes the prompts, so that a wrong combination fails before the user has
// typed anything.
Error interactiveCreateImpl::run() {
  if (Error err = resolveKind()) return err;
  runImpl.Endpoint = kind == "endpoint";
  if (Error err = validateTypeSpecificFlags()) return err;
  // Covers a password given on the command line. registryPasswordWarned then keeps the loop below
  // from warning again, while a password typed in later during an edit still gets its one warning
  // there.
  if (given.count("registry-password")) {
    warnRegistryPassword(*cmd);
    registryPasswordWarned = true;
  }
  if (Error err = promptMissingValues()) return err;
  // In a terminal, a failure that an edit could mend is shown as a warning and the preview
  // follows, so the user keeps the other values. Any other failure, or any failure without a
  // terminal, ends the command here.
  if (Error err = initWorkload(false)) {
    if (!interactive || !shouldReturnToPreviewAfterEditError(err)) return err;
    warn(err.Message());
  }
  // Even with all values present, creation needs a confirmation at the terminal. The preview is
  // still printed, and the error names the equivalent command that a script can run.
  if (!interactive) {
    printPreview();
    return clierrors::InvalidArgument(fmt::format("final confirmation requires an interactive terminal; use `{}` for non-interactive runs",
                               resolvedCommand()));
  }
  for (;;) {
    if (!registryPasswordWarned && !runImpl.RegistryPassword.empty()) {
      warnRegistryPassword(*cmd);
      registryPasswordWarned = true;
    }
    printPreview();
    auto action = prompter->Select("Choose action", {"Create", "Edit values", "Cancel"});
    if (!action.ok()) return action.error();
    // createWithPreflight has three outcomes: an error ends the command, true means the work is
    // finished, and false without an error returns to the preview for another round.
    if (*action == 0) {
      auto submitted = createWithPreflight();
      if (!submitted.ok()) return submitted.error();
      if (*submitted) return Error();
      continue;
    }
    if (*action == 1) {
      // A value that was stored before the error arose stays in place, so the next preview shows
      // it and the user can correct it.
      if (Error err = editValue()) {
        if (!shouldReturnToPreviewAfterEditError(err)) return err;
        warn(err.Message());
      }
      continue;
    }
    // Choosing Cancel in this menu is a normal end and returns no error. A prompt that fails
    // returns its own error further up.
    print("Creation cancelled.\n");
    return Error();
  }
}

// Case and outer blanks are forgiven: " Job " becomes "job". After success kind is exactly "job",
// "endpoint" or "workbay", which the plain comparisons in the other methods depend on.
Error interactiveCreateImpl::resolveKind() {
  kind = text::ToLower(text::TrimSpace(kind));
  if (kind.empty()) {
    if (!interactive) return clierrors::InvalidArgument("workload type is required; use --type job, --type endpoint, or --type workbay");
    auto choice = prompter->Select("Choose workload type", {"Job", "Endpoint", "Workbay"});
    if (!choice.ok()) return choice.error();
    // Must stay in the same order as the menu items above, since the chosen index picks the entry.
    static const char* kinds[] = {"job", "endpoint", "workbay"};
    kind = kinds[*choice];
    return Error();
  }
  if (kind != "job" && kind != "endpoint" && kind != "workbay") {
    return clierrors::InvalidArgument(fmt::format("invalid workload type {}; expected job, endpoint, or workbay", text::Quote(kind)));
  }
  return Error();
}

// Rejects flags that do not belong to the chosen kind. It looks at `given` and not at the values,
// so a flag set explicitly to its default is refused as well.
Error interactiveCreateImpl::validateTypeSpecificFlags() const {
  // Gives the listed flags that were given, joined by commas, or an empty string if there are
  // none. For a job with --public and --token, the endpoint list yields "--public, --token".
  auto offending = [&](const std::vector<std::string>& names) {
    std::vector<std::string> found;
    for (const auto& n : names) {
      if (given.count(n)) found.push_back("--" + n);
    }
    return fmt::format("{}", fmt::join(found, ", "));
  };
  if (kind == "workbay") {
    std::string bad = offending({"restart-policy", "timeout", "auth", "token", "token-secret", "registry-username",
                                 "registry-password", "preemptible", "on-demand", "follows-spot-price",
                                 "spot-pricing-policy-id"});
    if (!bad.empty()) return clierrors::InvalidArgument("unsupported Workbay flags: " + bad);
    return Error();
  }
  // Reached by jobs and endpoints, as the workbay branch has returned. The flags reserved for
  // workbays are refused for both before the two kinds are checked against each other.
  std::string bad = offending({"template", "input", "workspace-path", "primary-route-port", "auth-token-secret"});
  if (!bad.empty()) return clierrors::InvalidArgument("workbay-only flags require --type=workbay: " + bad);
  if (kind == "endpoint") {
    bad = offending({"restart-policy", "timeout"});
    if (!bad.empty()) return clierrors::InvalidArgument("job-only flags cannot be used when --type=endpoint: " + bad);
  } else {
    bad = offending({"public", "auth", "token", "token-secret"});
    if (!bad.empty()) return clierrors::InvalidArgument("endpoint-only flags cannot be used when --type=job: " + bad);
  }
  return Error();
}

// Decides, for a run without a terminal, whether something essential is lacking. A workbay needs a
// template, or an image together with a primary route port: an image with port 0 still gives true.
// Jobs and endpoints need both --type and --image on the command line.
bool interactiveCreateImpl::needsPrompt() const {
  if (kind == "workbay") {
    if (runImpl.Image.empty() && workbayImpl.TemplateID.empty()) return true;
    return workbayImpl.TemplateID.empty() && workbayImpl.PrimaryRoutePort == 0;
  }
  return !(given.count("type") && given.count("image"));
}

Error interactiveCreateImpl::promptMissingValues() {
  if (!interactive) {
    if (!needsPrompt()) return Error();
    const std::string p = commandName();
    return clierrors::InvalidArgument(fmt::format(
        "interactive input is required. Provide --type and --image, or --template for a Workbay. Workbays without "
        "templates also require --primary-route-port. Provide --parent-id if the profile has no default parent. Run "
        "in a TTY to use prompts. Create a profile with `{0} profile create` or check `{0} profile list`. Set a "
        "default project with `{0} config set parent-id <project-id>`",
        p));
  }
  // The project is settled before the rest because setParentID clears the region, subnet, platform
  // and preset when the project changes. Asked later, it could wipe answers already given.
  if (Error err = promptOrValidateParentProject()) return err;
  if (!given.count("name")) {
    // The generated name starts with the kind, as in "job-", and serves as the prompt's default
    // text, which the user may replace.
    if (runImpl.Name.empty()) runImpl.Name = randomName(kind + "-");
    auto name = prompter->Text("Application name", runImpl.Name);
    if (!name.ok()) return name.error();
    runImpl.Name = Trim(*name);
  }
  if (Error err = promptOrValidateImage()) return err;
  if (Error err = promptComputeResources()) return err;
  return promptOrValidateSubnet();
}

// A project ID given as a flag is parsed first. If it is malformed, it is cleared and the user is
// asked, and the answer goes through the same parse, so the loop ends with a well-formed ID or a
// prompt error.
Error interactiveCreateImpl::promptOrValidateParentProject() {
  if (!given.count("parent-id")) return promptParentProject();
  for (;;) {
    auto parsed = parseTvid(runImpl.ParentID);
    if (parsed.ok()) return Error();
    warn(parsed.error().Message());
    setParentID("");
    if (Error err = promptParentProject()) return err;
  }
}

// A workbay goes its own way, since it may start from a template instead of an image. For the
// others a given image is kept if it is not blank; a blank one leads to a warning and then to the
// prompt.
Error interactiveCreateImpl::promptOrValidateImage() {
  if (kind == "workbay") return promptWorkbayContainer();
  if (given.count("image")) {
    Error bad = validateInteractiveImage(runImpl.Image);
    if (!bad) return Error();
    warn(bad.Message());
  }
  return inputRequiredInto(runImpl.Image, kImagePrompt, kImageRequired);
}

// Runs the Init step of the chosen kind on the current values. It is called before the first
// preview and again after an edit, so it must cope with values that an earlier call filled in.
// forCreate matters for jobs and endpoints only.
Error interactiveCreateImpl::initWorkload(bool forCreate) {
  if (kind == "workbay") {
    copyWorkbayInputs();
    // Notes that the user gave no workspace path. The test has to come before Init, because
    // afterwards a path filled in there could not be told from one that was typed.
    if (workbayImpl.TemplateID.empty() && workbayImpl.WorkspacePath.empty()) workbayWorkspacePathInferred = true;
    Error err = workbayImpl.Init(ctx());
    // Copied back even if Init failed, since the preview, the command line and the edit fields
    // read these values from runImpl. The error is returned only after that.
    runImpl.ParentID = workbayImpl.ParentID;
    runImpl.Region = workbayImpl.Region;
    runImpl.SubnetID = workbayImpl.SubnetID;
    runImpl.Name = workbayImpl.Name;
    runImpl.Platform = workbayImpl.Platform;
    runImpl.Preset = workbayImpl.Preset;
    runImpl.DiskSizeString = workbayImpl.DiskSizeString;
    runImpl.volumes = workbayImpl.volumes;
    return err;
  }
  if (Error err = validateInteractiveImage(runImpl.Image)) return err;
  return runImpl.init(ctx(), forCreate);
}

Error interactiveCreateImpl::editValue() {
  // Built anew for each edit, because the labels and prompt defaults are copies of the values at
  // this moment.
  std::vector<editableField> fields = editableFields();
  std::vector<std::string> labels;
  for (const auto& f : fields) labels.push_back(f.label);
  labels.push_back("Back to preview");
  auto choice = prompter->Select("Choose value to edit", labels);
  if (!choice.ok()) return choice.error();
  // "Back to preview" was appended after the fields, so its index equals fields.size(). With 20
  // fields, indexes 0 to 19 edit a value and 20 goes back without running the init step.
  if (static_cast<size_t>(*choice) >= fields.size()) return Error();
  if (Error err = fields[*choice].edit()) return err;
  return initWorkload(false);
}

// --------------------------------------------------- preview, command line

std::string interactiveCreateImpl::previewText() const {
  // The registry password and the token are reported by their presence, without their text. The
  // Env row gives a count, so two values read "2 inline"; the values themselves appear in the
  // resolved command at the end.
  const RunImpl& r = runImpl;
  std::string s = "\nServerless AI workload preview:\n\n";
  auto line = [&](std::string_view l, const std::string& v) { s += fmt::format("{}{}\n", l, v); };
  line("  Type:       ", kind);
  line("  Project:    ", orAuto(r.ParentID));
  line("  Subnet:     ", orAuto(r.SubnetID));
  line("  Name:       ", orAuto(r.Name));
  line("  Labels:     ", orAuto(labelsFlagValue(r.Labels)));
  line("  Image:      ", orAuto(r.Image));
  line("  Platform:   ", orAuto(r.Platform));
  line("  Preset:     ", orAuto(r.Preset));
  line("  Disk size:  ", orAuto(r.DiskSizeString));
  if (kind == "workbay") {
    line("  Template:   ", orAuto(workbayImpl.TemplateID));
    s += "  Inputs:    ***\n";
    line("  Workspace:  ", orAuto(workbayImpl.WorkspacePath));
    if (workbayImpl.PrimaryRoutePort != 0) line("  Route port: ", std::to_string(workbayImpl.PrimaryRoutePort));
    line("  Public IP:  ", r.Public ? "true" : "false");
    s += "  Auth secret: ***\n";
  } else if (r.Endpoint) {
    line("  Public IP:  ", r.Public ? "true" : "false");
    line("  Auth:       ", enumValueOrDefault(*r.Auth, "none"));
  } else {
    line("  Timeout:    ", text::FormatDuration(r.Timeout));
    line("  Restart:    ", enumValueOrDefault(*r.RestartPolicy, "never"));
  }
  if (!r.SpotPricingPolicyID.empty()) line("  Pricing policy: ", r.SpotPricingPolicyID);
  line("  Env:        ", r.EnvStrings.empty() ? "<none>" : fmt::format("{} inline", r.EnvStrings.size()));
  line("  Env secrets:", listForm(r.EnvSecretStrings));
  // A registry secret takes precedence in this row: if it is set along with a username or
  // password, only the selector is shown.
  std::string registry = "<none>";
  if (!r.RegistrySecret.empty()) {
    registry = "KeyHoard selector " + r.RegistrySecret;
  } else if (!r.RegistryUsername.empty() || !r.RegistryPassword.empty()) {
    registry = "inline credentials";
  }
  line("  Registry:   ", registry);
  // Applies to endpoints alone. The first match wins: a secret selector, then an inline token,
  // then the notice that a token will be generated on create.
  std::string token = "<not applicable>";
  if (kind != "workbay" && r.Endpoint) {
    if (!r.TokenSecret.empty()) {
      token = "KeyHoard selector " + r.TokenSecret;
    } else if (!r.Token.empty()) {
      token = "inline token";
    } else if (r.Auth->Number() == 2) {
      token = "will be generated on create";
    } else {
      token = "<none>";
    }
  }
  line("  Token:      ", token);
  line("  Volumes:   ", listForm(r.VolumeStrings));
  line("  Files:     ", listForm(r.InjectFileStrings));
  s += "\nResolved command:\n\n";
  // The export lines stand above the command because the command refers to the variables they set.
  s += resolvedEnvExports("  ");
  s += "  " + resolvedCommand() + "\n";
  return s;
}

void interactiveCreateImpl::printPreview() {
  // Values can come from the service (subnet, platform names): cleaned for
  // a terminal, since the preview is written as it stands.
  auto w = cmd->OutOrStdout();
  (void)output::WriterPrintlnStyled(*w, term::ShownText(previewText()));
}

// Builds the equivalent non-interactive command word by word and leaves the quoting to shellJoin.
// The registry password and the token are replaced by references to environment variables, so
// their text does not appear in the printed command.
std::string interactiveCreateImpl::resolvedCommand() const {
  const RunImpl& r = runImpl;
  std::vector<shellArg> w = {{commandName()}, {"ai"}, {kindWord()}, {"create"}};
  // An empty value adds nothing, so an unset option disappears from the command. A set one adds
  // two words, such as --name and its value.
  auto flag = [&](const std::string& name, const std::string& value) {
    if (value.empty()) return;
    w.push_back({"--" + name});
    w.push_back({value});
  };
  // Repeats the flag for each value: two env values give --env twice. An empty list adds nothing.
  auto each = [&](const std::string& name, const std::vector<std::string>& values) {
    for (const auto& v : values) {
      w.push_back({"--" + name});
      w.push_back({v});
    }
  };
  // The double quotes are part of the word: the shell expands the variable inside them and still
  // keeps its value as one argument.
  auto reference = [](const std::string& var) { return shellArg{"\"${" + var + "}\"", true}; };
  flag("parent-id", r.ParentID);
  flag("name", r.Name);
  flag("labels", labelsFlagValue(r.Labels));
  flag("image", r.Image);
  flag("container-command", r.ContainerCommand);
  flag("args", r.ContainerArgs);
  flag("working-dir", r.WorkingDir);
  each("container-port", r.ContainerPortStrings);
  each("env", r.EnvStrings);
  each("env-secret", r.EnvSecretStrings);
  each("volume", r.VolumeStrings);
  each("inject-file", r.InjectFileStrings);
  flag("shm-size", r.ShmSizeString);
  each("ssh-key", r.SSHKeyStrings);
  flag("registry-username", r.RegistryUsername);
  if (!r.RegistryPassword.empty()) {
    w.push_back({"--registry-password"});
    w.push_back(reference("TARVIX_AI_REGISTRY_PASSWORD"));
  }
  flag("registry-secret", r.RegistrySecret);
  flag("platform", r.Platform);
  flag("preset", r.Preset);
  flag("disk-size", r.DiskSizeString);
  flag("subnet-id", r.SubnetID);
  if (r.Preemptible) w.push_back({"--preemptible"});
  if (r.OnDemand) w.push_back({"--on-demand"});
  if (r.FollowsSpotPrice) w.push_back({"--follows-spot-price"});
  flag("spot-pricing-policy-id", r.SpotPricingPolicyID);
  if (kind == "workbay") {
    flag("template", workbayImpl.TemplateID);
    flag("input", "***");
    flag("workspace-path", workbayImpl.WorkspacePath);
    // Zero is tested here because flag skips only empty text, and a port of 0 would come out as
    // "0". The timeout below is tested for the same reason.
    if (workbayImpl.PrimaryRoutePort != 0) flag("primary-route-port", std::to_string(workbayImpl.PrimaryRoutePort));
    flag("auth-token-secret", "***");
    if (r.Public) w.push_back({"--public"});
  } else if (r.Endpoint) {
    if (r.Public) w.push_back({"--public"});
    // Number 0 means no choice was made, so the flag is left out and the command's own default
    // applies.
    if (r.Auth->Number() != 0) flag("auth", r.Auth->String());
    if (!r.Token.empty()) {
      w.push_back({"--token"});
      w.push_back(reference("TARVIX_AI_AUTH_TOKEN"));
    }
    flag("token-secret", r.TokenSecret);
  } else {
    if (r.RestartPolicy->Number() != 0) flag("restart-policy", r.RestartPolicy->String());
    if (r.Timeout.count() != 0) flag("timeout", text::FormatDuration(r.Timeout));
  }
  return shellJoin(w);
}

// Has to match the references in resolvedCommand: each variable used there needs its export line
// here under the same condition. The dots mark where the user fills in the value, which is
// deliberately not printed.
std::string interactiveCreateImpl::resolvedEnvExports(std::string_view indent) const {
  std::string out;
  if (!runImpl.RegistryPassword.empty()) out += fmt::format("{}export TARVIX_AI_REGISTRY_PASSWORD=...\n", indent);
  if (kind == "endpoint" && !runImpl.Token.empty()) {
    out += fmt::format("{}export TARVIX_AI_AUTH_TOKEN=...\n", indent);
  }
  return out;
}

// ----------------------------------------------------------------- fields

Result<std::string> interactiveCreateImpl::inputRequiredString(std::string_view label, std::string_view defaultText,
                                                               std::string_view warning) {
  // Asks until the trimmed answer is not empty, warning after each blank one. The way out without
  // a value is an error from the prompt, such as a cancel. A successful result is trimmed and
  // never empty.
  for (;;) {
    auto answer = prompter->Text(label, defaultText);
    if (!answer.ok()) return answer.error();
    std::string t = Trim(*answer);
    if (!t.empty()) return t;
    warn(warning);
  }
}

// Like the other field builders, this returns a label for the menu and a closure that runs if the
// entry is chosen. The closure holds copies of the name and value but uses `this`, so the field
// must not outlive the object. An empty answer passes "" to set.
editableField interactiveCreateImpl::stringField(std::string name, std::string value,
                                                 std::function<void(std::string)> set) {
  std::string label = fmt::format("{}: {}", name, orAuto(value));
  return {label, [this, name, value, set]() -> Error {
            auto answer = prompter->Text(name + " (empty clears)", value);
            if (!answer.ok()) return answer.error();
            set(Trim(*answer));
            return Error();
          }};
}

editableField interactiveCreateImpl::labelsField() {
  const std::string current = labelsFlagValue(runImpl.Labels);
  return {fmt::format("Labels (--labels): {}", orAuto(current)), [this, current]() -> Error {
            auto answer = prompter->Text("Labels (--labels) (empty clears)", current);
            if (!answer.ok()) return answer.error();
            // Parsed into a fresh map and moved into place only on success. A syntax error thus
            // leaves the old labels as they were, and a good answer replaces them as a whole
            // instead of adding to them.
            std::map<std::string, std::string> parsed;
            flags::StringToStringFlag f(&parsed);
            if (Error err = f.Set(Trim(*answer))) return clierrors::NewInvalidArgumentError(err);
            runImpl.Labels = std::move(parsed);
            return Error();
          }};
}

// For a value that may not be cleared: inputRequiredString keeps asking until it gets one. The
// warning is always kImageRequired, so the builder suits the image field only.
editableField interactiveCreateImpl::requiredStringField(std::string name, std::string value, std::string prompt,
                                                         std::function<void(std::string)> set) {
  return {fmt::format("{}: {}", name, orAuto(value)), [this, value, prompt, set]() -> Error {
            auto answer = inputRequiredString(prompt, value, kImageRequired);
            if (!answer.ok()) return answer.error();
            set(*answer);
            return Error();
          }};
}

editableField interactiveCreateImpl::sensitiveStringField(std::string name, std::string value,
                                                          std::function<void(std::string)> set) {
  // The closure captures whether a value exists, not the value, so neither the label nor the
  // prompt can reveal it.
  const bool isSet = !value.empty();
  return {fmt::format("{}: {}", name, isSet ? "<set>" : "<none>"), [this, name, isSet, set]() -> Error {
            // Index 0 keeps the value, 2 clears it, and 1 falls through to the prompt below.
            // Without a current value the menu is skipped. An empty answer at the prompt leaves
            // the value unset, even when it was meant to replace one.
            if (isSet) {
              auto choice = prompter->Select(name, {"Keep current", "Replace value", "Clear value"});
              if (!choice.ok()) return choice.error();
              if (*choice == 0) return Error();
              if (*choice == 2) {
                set("");
                return Error();
              }
            }
            auto answer = prompter->Secret(name + " (empty leaves unset)");
            if (!answer.ok()) return answer.error();
            set(Trim(*answer));
            return Error();
          }};
}

editableField interactiveCreateImpl::stringListField(std::string name, std::vector<std::string> values,
                                                     std::function<void(std::vector<std::string>)> set) {
  const std::string shown = values.empty() ? "<none>" : fmt::format("{} set", values.size());
  return {fmt::format("{}: {}", name, shown), [this, name, values, set]() -> Error {
            // The current values are offered joined by line breaks, the same separator that
            // splitInputValues cuts at, so accepting the default unchanged gives the same entries
            // back.
            auto answer = prompter->Text(name + " (use \\n between values, empty clears)",
                                         fmt::format("{}", fmt::join(values, "\n")));
            if (!answer.ok()) return answer.error();
            set(splitInputValues(*answer));
            return Error();
          }};
}

editableField interactiveCreateImpl::boolField(std::string name, bool value, std::function<void(bool)> set) {
  return {fmt::format("{}: {}", name, value ? "true" : "false"), [this, name, value, set]() -> Error {
            auto choice = prompter->Select(name, boolChoiceLabels(value));
            if (!choice.ok()) return choice.error();
            set(*choice == 1);
            return Error();
          }};
}

// The setter returns an error, unlike those of the plain fields, because storing an enum can fail.
// For an unset flag the callers pass the default as current, so that choice is marked "(current)"
// although nothing is stored yet.
editableField interactiveCreateImpl::enumField(std::string name, std::string current, std::vector<std::string> choices,
                                               std::function<Error(const std::string&)> set) {
  return {fmt::format("{}: {}", name, current), [this, name, current, choices, set]() -> Error {
            std::vector<std::string> labels;
            for (const auto& c : choices) labels.push_back(c == current ? c + " (current)" : c);
            auto choice = prompter->Select(name, labels);
            if (!choice.ok()) return choice.error();
            return set(choices[*choice]);
          }};
}

// The setter runs only after a successful parse, so a bad entry leaves the old duration in place.
// Parsing uses the trimmed text, while the error quotes the answer just as it was typed.
editableField interactiveCreateImpl::durationField(std::string name, std::chrono::nanoseconds value,
                                                   std::function<void(std::chrono::nanoseconds)> set) {
  const std::string current = text::FormatDuration(value);
  return {fmt::format("{}: {}", name, current), [this, name, current, set]() -> Error {
            auto answer = prompter->Text(name, current);
            if (!answer.ok()) return answer.error();
            const std::string typed = Trim(*answer);
            auto d = text::ParseDuration(typed);
            if (!d.ok()) {
              return clierrors::NewInvalidArgumentError(errors::WithMessage(
                  d.error(), fmt::format("invalid duration {}: {}", text::Quote(*answer), d.error().Message())));
            }
            set(*d);
            return Error();
          }};
}

editableField interactiveCreateImpl::platformField() {
  return {fmt::format("Platform (--platform): {}", orAuto(runImpl.Platform)), [this] { return editPlatform(); }};
}

editableField interactiveCreateImpl::presetField() {
  return {fmt::format("Preset (--preset): {}", orAuto(runImpl.Preset)), [this] { return editPreset(); }};
}

// Region, subnet, platform and preset were chosen for the old project, so a change of project
// clears them, along with the cached region. Setting the same ID again keeps them all.
void interactiveCreateImpl::setParentID(const std::string& value) {
  // Compared before the assignment; afterwards the two would always be equal and nothing would be
  // cleared.
  const bool changed = value != runImpl.ParentID;
  runImpl.ParentID = value;
  if (!changed) return;
  runImpl.Region.clear();
  projectRegion.clear();
  projectRegionParentID.clear();
  runImpl.SubnetID.clear();
  runImpl.Platform.clear();
  runImpl.Preset.clear();
}

// A path set here counts as the user's own and no longer as inferred. If it is empty and no
// template is set, the next initWorkload marks it as inferred again.
void interactiveCreateImpl::setWorkbayWorkspacePath(const std::string& value) {
  workbayImpl.WorkspacePath = value;
  workbayWorkspacePathInferred = false;
}

// The name is stored first, so one that is refused leaves the credentials alone. Switching to
// "none" drops both the token and its secret, which would otherwise still show up in the preview
// and the resolved command.
Error interactiveCreateImpl::setAuth(const std::string& name) {
  if (Error err = runImpl.Auth->Set(name)) return clierrors::NewInvalidArgumentError(err);
  if (runImpl.Auth->String() == "none") {
    runImpl.Token.clear();
    runImpl.TokenSecret.clear();
  }
  return Error();
}

// Lists the editable values in menu order, limited to those that fit the kind. The setters refer
// to members of this object, so the list is for immediate use while the object lives, and its
// labels are out of date after an edit.
std::vector<editableField> interactiveCreateImpl::editableFields() {
  RunImpl& r = runImpl;
  const bool workbay = kind == "workbay";
  const bool withTemplate = workbay && !workbayImpl.TemplateID.empty();
  std::vector<editableField> f;
  // Goes through setParentID instead of assigning the field, so that values tied to the old
  // project are cleared.
  f.push_back(stringField("Project (--parent-id)", r.ParentID, [this](std::string v) { setParentID(v); }));
  f.push_back(stringField("Name (--name)", r.Name, [&r](std::string v) { r.Name = v; }));
  f.push_back(labelsField());
  if (workbay) {
    f.push_back(workbaySourceField());
  } else {
    f.push_back(requiredStringField("Image (--image)", r.Image, kImagePrompt, [&r](std::string v) { r.Image = v; }));
  }
  // With a template the container command, args and working dir are not offered. Further down, the
  // template's inputs likewise take the place of the primary route port.
  if (!withTemplate) {
    f.push_back(stringField("Container command (--container-command)", r.ContainerCommand,
                            [&r](std::string v) { r.ContainerCommand = v; }));
    f.push_back(stringField("Container args (--args)", r.ContainerArgs, [&r](std::string v) { r.ContainerArgs = v; }));
    f.push_back(stringField("Working dir (--working-dir)", r.WorkingDir, [&r](std::string v) { r.WorkingDir = v; }));
  }
  // Capturing target by reference binds to the vector in the object, not to this helper's
  // parameter, so the setter still works after the helper has returned.
  auto list = [&](std::string name, std::vector<std::string>& target) {
    f.push_back(stringListField(name, target, [&target](std::vector<std::string> v) { target = std::move(v); }));
  };
  list("Container ports (--container-port)", r.ContainerPortStrings);
  list("Env vars (--env)", r.EnvStrings);
  list("Env secrets (--env-secret)", r.EnvSecretStrings);
  list("Volumes (--volume)", r.VolumeStrings);
  list("Injected files (--inject-file)", r.InjectFileStrings);
  f.push_back(stringField("Shared memory (--shm-size)", r.ShmSizeString, [&r](std::string v) { r.ShmSizeString = v; }));
  // Matches validateTypeSpecificFlags, which refuses the registry username and password for a
  // workbay. The registry secret is offered for every kind.
  if (!workbay) {
    f.push_back(stringField("Registry username (--registry-username)", r.RegistryUsername,
                            [&r](std::string v) { r.RegistryUsername = v; }));
    f.push_back(sensitiveStringField("Registry password (--registry-password)", r.RegistryPassword,
                                     [&r](std::string v) { r.RegistryPassword = v; }));
  }
  f.push_back(stringField("Registry secret (--registry-secret)", r.RegistrySecret,
                          [&r](std::string v) { r.RegistrySecret = v; }));
  f.push_back(platformField());
  f.push_back(presetField());
  f.push_back(
      stringField("Disk size (--disk-size)", r.DiskSizeString, [&r](std::string v) { r.DiskSizeString = v; }));
  f.push_back(stringField("Subnet (--subnet-id)", r.SubnetID, [&r](std::string v) { r.SubnetID = v; }));
  if (workbay) {
    f.push_back(boolField("Public IP (--public)", r.Public, [&r](bool v) { r.Public = v; }));
    f.push_back(stringField("Workspace path (--workspace-path)", workbayImpl.WorkspacePath,
                            [this](std::string v) { setWorkbayWorkspacePath(v); }));
    f.push_back(stringField("Auth token secret (--auth-token-secret)", workbayImpl.AuthTokenSecret,
                            [this](std::string v) { workbayImpl.AuthTokenSecret = v; }));
    list("SSH keys (--ssh-key)", r.SSHKeyStrings);
    if (withTemplate) {
      list("Template inputs (--input)", workbayImpl.InputStrings);
    } else {
      f.push_back(primaryRouteField());
    }
    // Returns early, so the pricing, auth, restart and timeout fields below are offered for jobs
    // and endpoints only, in line with the flags refused for a workbay.
    return f;
  }
  f.push_back(boolField("Preemptible (--preemptible)", r.Preemptible, [&r](bool v) { r.Preemptible = v; }));
  list("SSH keys (--ssh-key)", r.SSHKeyStrings);
  f.push_back(stringField("Spot pricing policy ID (--spot-pricing-policy-id)", r.SpotPricingPolicyID,
                          [&r](std::string v) { r.SpotPricingPolicyID = v; }));
  f.push_back(boolField("Follow spot price (--follows-spot-price)", r.FollowsSpotPrice,
                        [&r](bool v) { r.FollowsSpotPrice = v; }));
  f.push_back(boolField("On-demand pricing (--on-demand)", r.OnDemand, [&r](bool v) { r.OnDemand = v; }));
  if (r.Endpoint) {
    f.push_back(boolField("Public IP (--public)", r.Public, [&r](bool v) { r.Public = v; }));
    // Uses setAuth instead of a plain assignment, so that choosing "none" also drops the token and
    // its secret.
    f.push_back(enumField("Auth (--auth)", enumValueOrDefault(*r.Auth, "none"), {"none", "token"},
                          [this](const std::string& v) { return setAuth(v); }));
    f.push_back(sensitiveStringField("Auth token (--token)", r.Token, [&r](std::string v) { r.Token = v; }));
    f.push_back(stringField("Auth token secret (--token-secret)", r.TokenSecret,
                            [&r](std::string v) { r.TokenSecret = v; }));
  } else {
    f.push_back(enumField("Restart policy (--restart-policy)", enumValueOrDefault(*r.RestartPolicy, "never"),
                          {"never", "on-failure"}, [&r](const std::string& v) -> Error {
                            if (Error err = r.RestartPolicy->Set(v)) return clierrors::NewInvalidArgumentError(err);
                            return Error();
                          }));
    f.push_back(durationField("Timeout (--timeout)", r.Timeout, [&r](std::chrono::nanoseconds d) { r.Timeout = d; }));
  }
  return f;
}

// ------------------------------------------------------------------ command

command::CommandPtr InteractiveCreateCmd() {
  // Both closures below share ownership of this object. It therefore lives as long as the command
  // does, which the flags need because they write straight into its fields.
  auto impl = std::make_shared<interactiveCreateImpl>();
  auto cmd = Command::New();
  cmd->use = "create";
  cmd->shortDesc = "Interactively creates a Serverless AI job, endpoint, or Workbay.";
  cli::MarkMadeFromFlags(*cmd);
  cmd->longDesc =
      "Interactively creates a Serverless AI job, endpoint, or Workbay.\n"
      "\n"
      "Use `tarvix ai <type> create` for scripts and explicit configurations.";
  cmd->args = command::NoArgs();
  // The flag set is built when the command is initialised, not when it is constructed. Parsing
  // fills the fields of the same object that runE then works on.
  cmd->SetLazyInit([impl](Command& self) { self.Flags().AddFlagSet(impl->newFlagSet()); });
  cmd->runE = [impl](Command& c, const command::Args&) -> Error { return impl->Run(c); };
  return cmd;
}

}  // namespace tarvix::ai
