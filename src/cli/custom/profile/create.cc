/*
 * Creates and updates profiles: flags fill in the fields, prompts ask for what is left open, a
 * sign-in tries the credentials, and the result is saved as the default profile. checkFlagRules
 * refuses flags that contradict each other before the run starts. Run then edits one profile
 * object step by step and puts it into the in-memory configuration, from which signIn works.
 * Whether anything had to be asked on the way decides if signIn goes on to choose the tenant and
 * project. The file is written only at the very end, by save.
 */
#include "cli/custom/profile/create.h"

#include <optional>

#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/iobuf/buffered_reader.h"
#include "base/text/quote.h"
#include "cli/completion/completion.h"
#include "cli/config/config.h"
#include "cli/core/deps.h"
#include "cli/errors/kinds.h"
#include "cli/fs/abspath.h"
#include "cli/globalflags/globalflags.h"
#include "cli/interactive/prompt/line_prompt.h"
#include "cli/interactive/prompt/select.h"
#include "cli/interactive/spinner/spinner.h"
#include "cli/logs/logfile.h"
#include "cli/output/print/print.h"
#include "cli/output/printer/printer.h"
#include "sdk/auth/exchange/service_account.h"
#include "sdk/auth/federation/endpoint.h"
#include "sdk/auth/tokener/tokener.h"
#include "sdk/config/errors/errors.h"
#include "sdk/config/reader/reader.h"
#include "sdk/constants/constants.h"

namespace tarvix::cli::profile {
namespace {

using command::Args;
using command::Command;

// The flag rules in the order they are checked: the first that holds
// refuses the command.
struct FlagRule {
  // A plain function pointer, which lambdas without captures convert to. A rule gets the raw flags
  // beside the marks because a mark folds several flags into one bool, and some rules need to know
  // about a single flag.
  bool (*holds)(const CreateFlags& f, const FlagMarks& m);
  const char* message;
};

// The order decides which message the user sees: --token-file with --token-endpoint and
// --federation-id breaks the first two rules and gets the first one's text. credentials() and
// serviceAccount() rely on these rules, since they take the first kind of credentials they find
// and do not look at the rest.
const FlagRule kFlagRules[] = {
    {[](const CreateFlags& f, const FlagMarks& m) {
       return !f.tokenFile.empty() &&
              (m.federation || m.serviceAccount || m.serviceAccountFile || !f.tokenEndpoint.empty());
     },
     "please use --token-file flag without token-endpoint, federation or service account specific ones"},
    {[](const CreateFlags& f, const FlagMarks& m) {
       return !f.tokenEndpoint.empty() && (m.federation || m.serviceAccount || m.serviceAccountFile);
     },
     "please use --token-endpoint flag without federation or service account specific ones"},
    {[](const CreateFlags&, const FlagMarks& m) { return m.federation && (m.serviceAccount || m.serviceAccountFile); },
     "please use flags only for one type of authorization (federation|service account)"},
    {[](const CreateFlags&, const FlagMarks& m) { return m.serviceAccount && m.serviceAccountFile; },
     "please use --service-account-file[-path] flag alone, or use the composition of --service-account-id, "
     "--public-key-id, --private-key-file[-path] flags, or --service-account-id with "
     "--federated-subject-credentials-file-path"},
    {[](const CreateFlags&, const FlagMarks& m) { return m.federatedSubject && m.privateKey; },
     "please use --federated-subject-credentials-file-path or private key related flags "
     "(private-key-file[-path], public-key-id) when setting up service account"},
    {[](const CreateFlags& f, const FlagMarks& m) {
       // Catches --public-key-id alone: deriveMarks counts it as a private key flag, and no
       // account is named.
       return (m.federatedSubject || m.privateKey) && f.serviceAccountID.empty();
     },
     "please provide --service-account-id flag when using private key related flags "
     "(private-key-file[-path], public-key-id) or --federated-subject-credentials-file-path"},
};

// InOrStdin gives the buffered input that runCreateOrUpdate has set, so a prompt that took its
// input elsewhere would miss answers already read ahead.
interactive::Streams streamsOf(Command& cmd) { return {cmd.InOrStdin(), cmd.OutOrStdout(), ColorEnabled()}; }

// A line prompt whose default stands in the line, editable; with localPath
// the answer is the path of a file to read.
Result<std::string> askLine(Command& cmd, const std::string& label, const std::string& initial,
                            bool localPath = false) {
  interactive::LinePrompt prompt;
  prompt.label = label;
  prompt.initial = initial;
  prompt.localPath = localPath;
  return interactive::RunLinePrompt(streamsOf(cmd), prompt);
}

// Used for files whose content goes into the profile itself; the size limit keeps a path given by
// mistake from pulling in a huge file.
Result<std::string> readWholeFile(const std::string& path) {
  auto abs = GetAbsolutePath(path);
  if (!abs.ok()) return abs.error();
  return fs::ReadFile(*abs, io::kSmallFileSizeLimit);
}

// The run's state: the configuration, the profile being edited and whether
// the user took part in the dialogue.
class Run {
 public:
  // Keeps references only, and f_ refers into opts, so the command and the options must outlive
  // the run.
  Run(Command& cmd, const CreateOrUpdateOptions& opts) : cmd_(cmd), opts_(opts), f_(opts.flags) {}

  Error Execute(const Args& args);

 private:
  Error load();
  Error save(const std::string& name, const config::Profile& edited, const std::optional<config::Profile>& stored);
  // This and the steps below edit p in place. It is the same object that Execute puts into cfg_,
  // so later edits show there too.
  Error credentials(config::Profile& p);
  Error serviceAccount(config::Profile& p);
  Error signIn(config::Profile& p);
  Error tenantAndProject(const Deps& deps, config::Profile& p);
  Result<std::string> typeID(const std::string& label, const std::string& current);

  Command& cmd_;
  const CreateOrUpdateOptions& opts_;
  const CreateFlags& f_;
  std::shared_ptr<Config> cfg_;
  // Set when the name, the endpoint or a part of the credentials had to be asked for, and not
  // cleared again after that. signIn reads it to decide whether to offer tenants and projects.
  bool interactive_ = false;
};

Error Run::load() {
  auto logger = CreateDefaultLogger();
  auto [cfg, err] = LoadConfig(cmd_.GetContext(), !opts_.update, logger);
  // A profile that is not there yet, or a file without a default, is what
  // these commands are for: they go on with the profiles that were read.
  if (err && errors::As<config::GetProfileError>(err) == nullptr) return err;
  // Set beside a GetProfileError too, so Execute can use cfg_ whenever this method returns no
  // error.
  cfg_ = cfg;
  if (GlobalFlags().Debug) (void)cmd_.ErrOrStderr()->Write("config loaded from " + cfg_->GetLoadedFrom() + "\n");
  return Error();
}

// Needed twice in a run: before the dialogue, so that nobody answers prompts in vain, and in save,
// because another run may have taken the name meanwhile.
Error alreadyExists(const std::string& name) {
  return clierrors::NewInvalidArgumentError(
      errors::New("profile " + text::Quote(name) + " is already exists. Use `profile update " + name + "` instead"));
}

// The counterpart for updates, also checked twice, as the profile may be deleted while the prompts
// are open.
Error doesNotExist(const std::string& name) {
  return clierrors::NewInvalidArgumentError(errors::New("profile " + text::Quote(name) + " does not exist"));
}

// The prompts and the sign-in can take minutes, so the profiles file is not
// locked while they run. The save locks it and reads it again: the run's
// profile goes into the file as it is now, so that what other runs saved
// meanwhile stays. A new profile must still be new; an updated one gets the
// fields this run changed, and keeps the others as they now stand.
Error Run::save(const std::string& name, const config::Profile& edited, const std::optional<config::Profile>& stored) {
  // Held until the function returns, so no other run that takes this lock can write between the
  // reload below and Save.
  auto lock = LockProfilesFile();
  if (!lock.ok()) return lock.error();
  auto [fresh, err] = LoadConfig(cmd_.GetContext(), !opts_.update, CreateDefaultLogger());
  if (err && errors::As<config::GetProfileError>(err) == nullptr) return err;
  std::shared_ptr<config::Profile> profile;
  // An empty stored means that the run creates a profile.
  if (!stored) {
    if (fresh->HasProfile(name)) return alreadyExists(name);
    profile = std::make_shared<config::Profile>(edited);
  } else {
    if (!fresh->HasProfile(name)) return doesNotExist(name);
    // Points to the profile inside fresh, so the loop changes the configuration that is about to
    // be saved.
    profile = *fresh->GetProfile(name);
    for (const auto& field : config::ProfileFields()) {
      // A three-way merge. Say the stored profile had endpoint A and tenant T1, this run set
      // endpoint B, and another run has saved tenant T2: the file gets B and T2. If both changed
      // the same field, this run wins. Only fields listed by ProfileFields() are carried over, so
      // an edit to a field missing there would be lost on update.
      if (edited.*field.member != (*stored).*field.member) (*profile).*field.member = edited.*field.member;
    }
  }
  fresh->Profiles()[name] = profile;
  // Set on fresh as well, because the default that Execute sets on cfg_ is in memory only and cfg_
  // is not what gets saved.
  TARVIX_RETURN_IF_ERROR(fresh->SetDefaultProfile(name));
  return fresh->Save();
}

Error Run::Execute(const Args& args) {
  GlobalFlagValues& globals = GlobalFlags();
  // The flag goes before the argument; with neither, the name is asked for below.
  std::string name = globals.Profile;
  if (name.empty() && !args.empty()) {
    name = args[0];
    // Written back so that load() selects this profile.
    globals.Profile = name;
  }
  interactive_ = name.empty();
  // A FIFO or device as the profiles file is refused before the read would
  // wait on it.
  if (auto file = ProfilesFileToChange(); !file.ok()) return file.error();
  TARVIX_RETURN_IF_ERROR(load());

  if (name.empty()) {
    // An update picks among the profiles in the file, a creation asks for a new name, so both need
    // the configuration loaded first.
    auto asked = opts_.update ? chooseProfile(streamsOf(cmd_), *cfg_) : inputProfileName(streamsOf(cmd_), *cfg_);
    if (!asked.ok()) return asked.error();
    name = *asked;
    // Every later load of this run, the sign-in's included, selects it.
    globals.Profile = name;
  }

  std::shared_ptr<config::Profile> profile;
  // The stored profile as read, to tell the fields this run changes.
  std::optional<config::Profile> stored;
  if (opts_.update) {
    if (!cfg_->HasProfile(name)) return doesNotExist(name);
    profile = *cfg_->GetProfile(name);
    // A copy, not a second pointer: profile belongs to cfg_ and is edited in place, so a shared
    // one would follow the edits and save would find no field changed.
    stored = *profile;
  } else {
    if (cfg_->HasProfile(name)) return alreadyExists(name);
    profile = std::make_shared<config::Profile>();
    profile->Name = name;
  }
  config::Profile& p = *profile;

  if (!f_.endpoint.empty()) {
    p.Endpoint = f_.endpoint;
  } else {
    // A new profile has no endpoint and is offered the default one; an update is offered its
    // stored value. As the prompt makes the run interactive, an update without --endpoint also
    // goes through the choice of tenant and project, unless the sign-in is skipped.
    const std::string initial = p.Endpoint.empty() ? std::string(constants::DefaultAPIEndpoint()) : p.Endpoint;
    auto endpoint = askLine(cmd_, "Set api endpoint", initial);
    if (!endpoint.ok()) return endpoint.error();
    p.Endpoint = *endpoint;
    interactive_ = true;
  }

  TARVIX_RETURN_IF_ERROR(credentials(p));

  // Only flags with a value overwrite, so an update leaves the stored value when a flag is absent
  // or empty.
  if (!f_.parentID.empty()) p.ParentID = f_.parentID;
  if (!f_.tenantID.empty()) p.TenantID = f_.tenantID;
  if (!globals.ImpersonateServiceAccountID.empty()) p.ImpersonateServiceAccountID = globals.ImpersonateServiceAccountID;

  // In memory only. signIn duplicates cfg_ to build its client, so the profile and the default
  // have to be in place before it runs.
  cfg_->Profiles()[name] = profile;
  TARVIX_RETURN_IF_ERROR(cfg_->SetDefaultProfile(name));

  // The questions for tenant and project are part of signIn, so --skip-auth leaves them out as
  // well.
  if (!f_.skipAuth) TARVIX_RETURN_IF_ERROR(signIn(p));

  // Reached only when the steps before it succeeded: a failed sign-in or an aborted prompt leaves
  // the file as it was.
  TARVIX_RETURN_IF_ERROR(save(name, p, stored));
  output::Printf(cmd_, "profile {} configured and activated\n", text::Quote(name));
  return Error();
}

// Settles one kind of credentials and returns. A token file or token endpoint needs no further
// questions and leaves AuthType as it is; otherwise the type is settled first and its fields are
// filled after that.
Error Run::credentials(config::Profile& p) {
  if (!f_.tokenFile.empty()) {
    // Made absolute because later commands may run in another directory.
    auto path = GetAbsolutePath(f_.tokenFile);
    if (!path.ok()) return path.error();
    p.TokenFile = *path;
    return Error();
  }
  if (!f_.tokenEndpoint.empty()) {
    p.TokenEndpoint = f_.tokenEndpoint;
    return Error();
  }
  const FlagMarks marks = deriveMarks(f_);
  // A stored type stays: switching a profile's kind of credentials leaves
  // the old kind's values behind, so it is never done here.
  if (p.AuthType.empty()) {
    if (marks.federation) {
      p.AuthType = config::kAuthTypeFederation;
    } else if (marks.serviceAccount || marks.serviceAccountFile) {
      p.AuthType = config::kAuthTypeServiceAccount;
    } else {
      const std::vector<std::string> types = {config::kAuthTypeFederation, config::kAuthTypeServiceAccount};
      auto chosen = interactive::SelectItem(streamsOf(cmd_), "Select authorization type", types);
      if (!chosen.ok()) return chosen.error();
      // The answer is an index into types, so the list shown and the values stored can't drift
      // apart.
      p.AuthType = types[static_cast<size_t>(*chosen)];
      interactive_ = true;
    }
  }
  // Goes by the profile's type, whether it was stored before, derived from flags or just chosen.
  if (p.AuthType == config::kAuthTypeFederation) {
    if (!f_.federationEndpoint.empty()) {
      p.FederationEndpoint = f_.federationEndpoint;
    } else {
      // As with the API endpoint, the stored value is offered before the default.
      const std::string initial =
          p.FederationEndpoint.empty() ? federation::DefaultFederationEndpoint() : p.FederationEndpoint;
      auto endpoint = askLine(cmd_, "Set federation endpoint", initial);
      if (!endpoint.ok()) return endpoint.error();
      p.FederationEndpoint = *endpoint;
      interactive_ = true;
    }
    // Not asked for when missing; a stored ID stays.
    if (!f_.federationID.empty()) p.FederationID = f_.federationID;
    return Error();
  }
  if (p.AuthType == config::kAuthTypeServiceAccount) return serviceAccount(p);
  // Another type, as an update may find in the file, is kept and needs nothing here.
  return Error();
}

// Four ways lead out of here: the content of a credentials file, the path of one, an account ID
// with a federated subject file, or an account ID with a public key ID and a private key. The flag
// rules have refused mixtures, so the order of the tests does not hide a flag. What no flag gives
// is asked for, ending with the private key.
Error Run::serviceAccount(config::Profile& p) {
  if (!f_.serviceAccountFile.empty()) {
    // Parsed now, and its key, subject and key ID are stored in the profile, so the file itself is
    // not referred to afterwards.
    auto creds = auth::ServiceAccountCredentialsFileParser(f_.serviceAccountFile).SubjectCredentials();
    if (!creds.ok()) return creds.error();
    p.PrivateKey = creds->PrivateKey;
    p.ServiceAccountID = creds->Subject;
    p.PublicKeyID = creds->KeyID;
    return Error();
  }
  // Here only the path is stored, and the file is not opened at this point.
  if (!f_.serviceAccountFilePath.empty()) {
    auto path = GetAbsolutePath(f_.serviceAccountFilePath);
    if (!path.ok()) return path.error();
    p.ServiceAccountCredentialsFilePath = *path;
    return Error();
  }
  if (!f_.serviceAccountID.empty()) {
    p.ServiceAccountID = f_.serviceAccountID;
  } else {
    // The stored ID is the initial text, so an update can keep it by confirming the line.
    auto id = askLine(cmd_, "Set service account ID", p.ServiceAccountID);
    if (!id.ok()) return id.error();
    p.ServiceAccountID = *id;
    interactive_ = true;
  }
  // The subject file takes the place of the key pair, hence the return before the questions about
  // keys.
  if (!f_.federatedSubjectCredentialsFilePath.empty()) {
    auto path = GetAbsolutePath(f_.federatedSubjectCredentialsFilePath);
    if (!path.ok()) return path.error();
    p.FederatedSubjectCredentialsFilePath = *path;
    return Error();
  }
  if (!f_.publicKeyID.empty()) {
    p.PublicKeyID = f_.publicKeyID;
  } else {
    auto id = askLine(cmd_, "Set public key ID", p.PublicKeyID);
    if (!id.ok()) return id.error();
    p.PublicKeyID = *id;
    interactive_ = true;
  }
  // The content of the key goes into the profile, while the path flag below stores just a
  // reference to it.
  if (!f_.privateKeyFile.empty()) {
    auto key = readWholeFile(f_.privateKeyFile);
    if (!key.ok()) return key.error();
    p.PrivateKey = *key;
    return Error();
  }
  if (!f_.privateKeyFilePath.empty()) {
    auto path = GetAbsolutePath(f_.privateKeyFilePath);
    if (!path.ok()) return path.error();
    p.PrivateKeyFilePath = *path;
    return Error();
  }
  // Starts empty even in an update: what is stored after this prompt is the key's text, which is
  // no path that could be offered again.
  auto path = askLine(cmd_, "Set path to PEM encoded private key (file can be removed afterwards)", "", true);
  if (!path.ok()) return path.error();
  interactive_ = true;
  auto key = readWholeFile(*path);
  if (!key.ok()) return key.error();
  p.PrivateKey = *key;
  return Error();
}

// The fallback where no list can be offered. A prompt that fails here is reported as an internal
// error, while askLine's errors are passed on as they are.
Result<std::string> Run::typeID(const std::string& label, const std::string& current) {
  auto typed = interactive::InputString(streamsOf(cmd_), label, current);
  if (!typed.ok()) return clierrors::NewInternalError(typed.error());
  return *typed;
}

Error Run::signIn(config::Profile& p) {
  const Context& ctx = cmd_.GetContext();
  std::shared_ptr<const Deps> deps;
  // A client is needed to fetch a token or to list tenants and projects. A profile with a token
  // file in a run without questions needs neither, and deps stays null.
  if (p.TokenFile.empty() || interactive_) {
    // The reader signs in with the profiles as they stand in memory.
    auto duplicate = cfg_->PreloadedDuplicate();
    // Works on the duplicate, so cfg_ with the run's edits is left alone.
    TARVIX_RETURN_IF_ERROR(duplicate->Load(ctx));
    Deps base;
    base.Config = duplicate;
    // The client's messages go to stderr, apart from the command's own output.
    base.Writer = cmd_.ErrOrStderr();
    auto made = opts_.newDeps(ctx, base);
    if (!made.ok()) return made.error();
    deps = *made;
  }
  // An empty TokenFile means the branch above ran, so deps is set here. A profile with a token
  // file is saved without its token being tried.
  if (p.TokenFile.empty()) {
    auto creds = deps->SDKConfig->GetCredentials(ctx);
    if (!creds.ok()) return creds.error();
    // Having no credentials is not an error; there is just nothing to try.
    if (*creds) {
      // Asking for a token is the test of the credentials. The token itself is dropped and only a
      // failure counts.
      auto token = (*creds)->BearerToken(ctx);
      if (!token.ok()) return token.error();
    }
  }
  // interactive_ also made the first branch run, so deps can be dereferenced.
  if (interactive_) return tenantAndProject(*deps, p);
  // Reached when flags or stored values have answered everything so far. An update still asks for
  // the IDs that no flag gives, offering the stored ones; a creation asks nothing more.
  if (opts_.update) {
    if (f_.tenantID.empty()) {
      auto id = typeID("Set Tenant ID", p.TenantID);
      if (!id.ok()) return id.error();
      p.TenantID = *id;
    }
    if (f_.parentID.empty()) {
      auto id = typeID("Set Parent ID", p.ParentID);
      if (!id.ok()) return id.error();
      p.ParentID = *id;
    }
  }
  return Error();
}

// Picks the tenant first and then a project, as the list of projects depends on the tenant. If a
// listing fails or is empty, the ID is typed instead, so a user who may not list tenants can still
// finish the profile.
Error Run::tenantAndProject(const Deps& deps, config::Profile& p) {
  const Context& ctx = cmd_.GetContext();
  const Listings listings = opts_.listings(deps);
  // Starts a spinner and returns the function that stops it. It has to be stopped before a warning
  // or prompt is written, or the two would mix on the terminal.
  auto spin = [this](const char* suffix) {
    interactive::SpinnerOptions o;
    o.writer = cmd_.OutOrStdout();
    o.hideCursor = false;
    o.suffix = suffix;
    o.progressEnabled = !GlobalFlags().NoProgress;
    return interactive::StartSpinner(std::move(o));
  };

  // A copy, because p.TenantID is overwritten below and the old value is still needed to see
  // whether the tenant changed.
  const std::string t0 = p.TenantID;
  std::vector<iam::v2::Tenant> tenants;
  // A creation that already has a tenant ID, from --tenant-id, skips the listing and gets the ID
  // as the initial text of a typed prompt.
  if (t0.empty() || opts_.update) {
    auto stop = spin(" discovering available tenants");
    auto listed = getAvailableTenants(ctx, listings, t0);
    stop();
    if (listed.ok()) {
      tenants = std::move(listed).value();
    } else {
      // A warning and not an error: tenants stays empty, which leads to the typed prompt.
      output::PrintWarnCMD(cmd_, ColorEnabled(), "Failed to fetch available tenants: " + listed.error().Message());
    }
  }
  auto tenant = tenants.empty() ? typeID("Set Tenant ID", t0) : chooseTenantID(streamsOf(cmd_), tenants, t0);
  if (!tenant.ok()) return tenant.error();
  p.TenantID = *tenant;

  const std::string p0 = p.ParentID;
  const std::string t1 = p.TenantID;
  std::vector<iam::v2::Project> projects;
  if (p0.empty() || opts_.update) {
    auto stop = spin(" discovering available projects");
    // Gets the tenants found above, which may be none, and the tenant just chosen.
    auto listed = getAvailableProjects(ctx, listings, tenants, t1, p0);
    stop();
    if (listed.ok()) {
      projects = std::move(listed).value();
    } else {
      output::PrintWarnCMD(cmd_, ColorEnabled(), "Failed to fetch available projects: " + listed.error().Message());
    }
  }
  // t1 == t0 tells the chooser whether the tenant is still the one the run came with, and so
  // whether p0 was set alongside the same tenant.
  auto parent =
      projects.empty() ? typeID("Set Parent ID", p0) : chooseParentID(streamsOf(cmd_), projects, t1 == t0, p0);
  if (!parent.ok()) return parent.error();
  p.ParentID = *parent;
  return Error();
}

// The usage text of a flag named after a profile key is that key's
// description.
std::string fieldDescription(const std::string& key) {
  // A linear search, run once for each flag that asks. An unknown key gives an empty description
  // and no error, so a mistyped key shows only as a flag without help text.
  for (const auto& [k, description] : GetProfileFieldsSeq()) {
    if (k == key) return description;
  }
  return "";
}

}  // namespace

// Sums up which kinds of credentials the flags touch, for both the flag rules and the choice of
// AuthType. One flag can set several marks: --public-key-id sets serviceAccount and privateKey,
// --federated-subject-credentials-file-path sets serviceAccount and federatedSubject, and
// --service-account-id sets serviceAccount alone. An empty value counts as not given.
FlagMarks deriveMarks(const CreateFlags& f) {
  FlagMarks m;
  m.federation = !f.federationEndpoint.empty() || !f.federationID.empty();
  m.serviceAccount = !f.serviceAccountID.empty() || !f.publicKeyID.empty() || !f.privateKeyFile.empty() ||
                     !f.privateKeyFilePath.empty() || !f.federatedSubjectCredentialsFilePath.empty();
  m.serviceAccountFile = !f.serviceAccountFile.empty() || !f.serviceAccountFilePath.empty();
  m.federatedSubject = !f.federatedSubjectCredentialsFilePath.empty();
  m.privateKey = !f.privateKeyFile.empty() || !f.privateKeyFilePath.empty() || !f.publicKeyID.empty();
  return m;
}

// Looks at nothing but the flags, so it can run before the configuration is read or a prompt is
// shown.
Error checkFlagRules(const CreateFlags& f) {
  const FlagMarks marks = deriveMarks(f);
  for (const FlagRule& rule : kFlagRules) {
    if (rule.holds(f, marks)) return clierrors::NewInvalidArgumentError(errors::New(rule.message));
  }
  return Error();
}

Error runCreateOrUpdate(Command& cmd, const Args& args, const CreateOrUpdateOptions& opts) {
  // The prompts of the run share one read-ahead, so answers that arrive
  // together (piped in) reach them in order.
  cmd.SetIn(io::Buffered(cmd.InOrStdin()));
  // Made anew for each call, so no state of the dialogue is carried over to another one.
  Run run(cmd, opts);
  return run.Execute(args);
}

// Parsing writes straight into f, so f must live as long as the command. The string flags default
// to empty, which the code above reads as not given.
void bindFlags(Command& cmd, CreateFlags& f) {
  auto& flags = cmd.Flags();
  flags.StringVar(&f.endpoint, "endpoint", "", "", fieldDescription("endpoint"));
  flags.StringVar(&f.parentID, "parent-id", "", "", fieldDescription("parent-id"));
  flags.StringVar(&f.tenantID, "tenant-id", "", "", fieldDescription("tenant-id"));
  flags.BoolVar(&f.skipAuth, "skip-auth", "", false, "skip cloud authentication");
  flags.StringVar(&f.federationEndpoint, "federation-endpoint", "", "", fieldDescription("federation-endpoint"));
  flags.StringVar(&f.federationID, "federation-id", "", "", fieldDescription("federation-id"));
  flags.StringVar(&f.serviceAccountID, "service-account-id", "", "", fieldDescription("service-account-id"));
  flags.StringVar(&f.publicKeyID, "public-key-id", "", "", fieldDescription("public-key-id"));
  // The files of these two are read now and their content saved; the
  // *-path flags are saved as text.
  flags.StringVar(&f.privateKeyFile, "private-key-file", "", "", "file with a private key for the service account")
      ->localPath = true;
  flags.StringVar(&f.privateKeyFilePath, "private-key-file-path", "", "", fieldDescription("private-key-file-path"));
  flags.StringVar(&f.serviceAccountFile, "service-account-file", "", "",
                  "file with the info about the service account (credentials JSON file)")
      ->localPath = true;
  // The flag's name is shorter than the profile key, so the description is looked up under the
  // key's own name.
  flags.StringVar(&f.serviceAccountFilePath, "service-account-file-path", "", "",
                  fieldDescription("service-account-credentials-file-path"));
  flags.StringVar(&f.federatedSubjectCredentialsFilePath, "federated-subject-credentials-file-path", "", "",
                  fieldDescription("federated-subject-credentials-file-path"));
  flags.StringVar(&f.tokenFile, "token-file", "", "", fieldDescription("token-file"));
  flags.StringVar(&f.tokenEndpoint, "token-endpoint", "", "",
                  "endpoint with a IAM token for authentication (will be saved and used each time when needed)");
  // Flags that take a file complete file names, whether the content or the path is stored.
  for (const char* name : {"private-key-file", "private-key-file-path", "service-account-file",
                           "service-account-file-path", "federated-subject-credentials-file-path", "token-file"}) {
    RegisterFileAutocompletion(cmd, name);
  }
}

command::CommandPtr GenerateCreateOrUpdateCommand(const std::string& use, const std::string& shortDesc, bool update) {
  auto cmd = Command::New();
  cmd->use = use;
  cmd->shortDesc = shortDesc;
  // An update changes a profile the file holds already.
  if (!update) MarkMadeFromFlags(*cmd);
  // The name is optional, since --profile or the prompt can supply it.
  cmd->args = command::MaximumNArgs(1);
  // Shared by the lambdas below: the flags bound in one are read by the others, and the options
  // live as long as the command that holds them.
  auto opts = std::make_shared<CreateOrUpdateOptions>();
  opts->update = update;
  // Called from signIn, once the profile is in memory; listings then gets the dependencies made
  // here.
  opts->newDeps = [](const Context& ctx, const Deps& base) { return NewDepsWithBase(ctx, &base); };
  opts->listings = [](const Deps& deps) { return SDKListings(deps.SDK); };
  // Flags are made when the command is first looked at closely, not at
  // every start of the program.
  cmd->SetLazyInit([opts](Command& self) { bindFlags(self, opts->flags); });
  // Runs before runE, so a contradiction among the flags is refused before anything is asked or
  // loaded.
  cmd->preRunE = [opts](Command&, const Args&) { return checkFlagRules(opts->flags); };
  cmd->runE = [opts](Command& self, const Args& args) { return runCreateOrUpdate(self, args, *opts); };
  return cmd;
}

}  // namespace tarvix::cli::profile
