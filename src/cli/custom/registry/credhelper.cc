#include "cli/custom/registry/credhelper.h"

#include <sys/stat.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/env/env.h"
#include "base/fs/atomic_write.h"
#include "base/fs/path.h"
#include "base/jsontext/dump.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "base/text/utf8.h"
#include "cli/errors/kinds.h"
#include "cli/core/deps.h"
#include "cli/custom/registry/docker_config.h"
#include "cli/api/root/groups.h"
#include "cli/globalflags/globalflags.h"
#include "cli/invoked/invoked.h"
#include "cli/output/printer/printer.h"
#include "cli/usage/input_schema.h"

namespace tarvix::registry {
namespace {

using command::Args;
using command::Command;

// What Docker's protocol answers for a registry the helper has no
// credentials for.
constexpr const char* kNotFound = "credentials not found in native keychain";

// A registry address is a host name with at most a scheme, a port and a
// path: an input that gives no end of one within this many bytes is no
// address.
constexpr size_t kMaxAddressInput = 4096;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The first token of the input: white space before it skipped, ending at the
// next white space, all within kMaxAddressInput bytes.
Result<std::string> readFirstToken(io::Reader& in) {
  std::string token;
  std::string chunk;
  size_t consumed = 0;
  bool ended = false;
  while (!ended && consumed < kMaxAddressInput) {
    if (Error err = in.Read(chunk, std::min<size_t>(512, kMaxAddressInput - consumed))) return err;
    if (chunk.empty()) break;
    consumed += chunk.size();
    for (size_t i = 0; i < chunk.size() && !ended; ++i) {
      if (!isSpace(chunk[i])) {
        token.push_back(chunk[i]);
      } else {
        ended = !token.empty();
      }
    }
  }
  if (!ended && consumed >= kMaxAddressInput) {
    return Error(std::make_shared<io::TooLargeError>("", kMaxAddressInput));
  }
  if (token.empty()) return errors::New("unexpected EOF");
  // The address is sent back as JSON text: other bytes are the caller's
  // fault, refused as a flag with them would be.
  if (!text::ValidUTF8(token)) {
    return clierrors::NewBadInputError(errors::New("invalid UTF-8 in the registry address: " + text::Quote(token)));
  }
  return token;
}

Error configureCredHelper(Command& self) {
  if (Error err = SaveCredHelper(cli::InvokedBinPath())) return errors::Wrap(err, "update credhelper");
  auto path = ConfigPath("", *env::ProcessEnv());
  if (!path.ok()) return errors::Wrap(path.error(), "credheper cfg path retrieval failed");
  auto config = LoadConfig(*path);
  if (!config.ok()) return errors::Wrap(config.error(), "couldn't load credhelper cfg");
  PopulateConfig(*config);
  if (Error err = SaveConfig(*path, *config, *self.ErrOrStderr())) {
    return errors::Wrap(err, "couldn't save credhelper cfg");
  }
  return Error();
}

}  // namespace

std::string HelperScript() {
  return "#!/bin/bash\n"
         "\n"
         "# Path to zorp executable (by default from the same directory)\n"
         "ZORP=${ZORP:=\"$(dirname \"$0\")/tarvix\"}\n"
         "\n"
         "# fallback to zrop from $PATH if not set explicitly and doesn't exist in the same directory\n"
         "if ! [ -e \"$ZORP\" ]; then\n"
         "    ZORP=\"tarvix\"\n"
         "fi\n"
         "case \"$1\" in\n"
         "    get)\n"
         "        exec \"$ZORP\" registry docker-credential \"$@\"\n"
         "        ;;\n"
         "    store|erase)\n"
         "        # Ignore writes, but report success.\n"
         "        exit 0\n"
         "        ;;\n"
         "    *)\n"
         "        echo \"unsupported operation: $1\" >&2\n"
         "        exit 1\n"
         "        ;;\n"
         "esac";
}

Result<std::string> BinPath(const std::string& invokedPath) {
  auto abs = fs::Abs(invokedPath);
  if (!abs.ok()) return errors::Wrap(abs.error(), "resolve CLI executable path");
  struct stat st {};
  if (::stat(abs->c_str(), &st) != 0) {
    return errors::Wrap(io::PathError("stat", *abs, errno), "inspect CLI executable " + text::Quote(*abs));
  }
  if (!S_ISREG(st.st_mode)) return errors::New("CLI executable " + text::Quote(*abs) + " is not a regular file");
  return fs::Dir(*abs);
}

Error SaveCredHelper(const std::string& invokedPath) {
  auto dir = BinPath(invokedPath);
  if (!dir.ok()) return errors::Wrap(dir.error(), "unable to get executable path");
  // The script hands out the token, so it is replaced by a rename (a link
  // at its place is replaced, not followed). A script already there keeps
  // the mode its owner gave it; a new one is 0775 less the umask.
  if (Error err = fs::WriteFileAtomic(fs::Join(*dir, kHelperScript), HelperScript(),
                                      fs::WriteOptions{.mode = 0775, .keepMode = true})) {
    return errors::Wrap(err, "unable to write to file");
  }
  return Error();
}

std::string RegistryHostOf(std::string_view address) {
  std::string_view rest = address;
  if (size_t scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
  if (size_t slash = rest.find('/'); slash != std::string_view::npos) rest = rest.substr(0, slash);
  if (size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (size_t colon = rest.rfind(':'); colon != std::string_view::npos && rest.find(']') == std::string_view::npos) {
    rest = rest.substr(0, colon);
  }
  const std::string host = text::ToLower(rest);
  for (const auto& known : RegistryHosts()) {
    if (host == known) return host;
  }
  return "";
}

Error RunCredentialGet(const Context& ctx, const CredentialGetOptions& opts) {
  // The address comes first: a token is fetched only for our own registries.
  auto address = readFirstToken(*opts.in);
  if (!address.ok()) return address.error();
  if (RegistryHostOf(*address).empty()) {
    (void)output::WriterPrintln(*opts.out, kNotFound);
    return errors::New(kNotFound);
  }
  auto token = opts.bearerToken(ctx);
  if (!token.ok()) return token.error();
  nlohmann::ordered_json reply = nlohmann::ordered_json::object();
  reply["ServerURL"] = *address;
  reply["Username"] = "iam";
  reply["Secret"] = token->Token;
  // The address is UTF-8 by now: only the token can fail, and the
  // library's message would quote a byte of it.
  auto text = jsontext::Dump(reply);
  if (!text.ok()) return clierrors::NewInternalError(errors::New("encode the credentials: the token is not UTF-8"));
  return output::WriterPrintln(*opts.out, *text);
}

void AddCustomCommands(Command& area) {
  auto configure = Command::New();
  configure->use = "configure-helper";
  configure->shortDesc = "Configure docker credential-helper for auth";
  cli::MarkMadeFromFlags(*configure);
  configure->args = command::NoArgs();
  configure->runE = [](Command& self, const Args&) { return configureCredHelper(self); };

  auto credential = Command::New();
  credential->use = "docker-credential";
  credential->shortDesc = "Use docker credential helper to login";
  credential->args = command::NoArgs();
  auto get = Command::New();
  get->use = "get";
  usage::SetCommandInput(*get, 0,
                         usage::TextInput{.Required = true,
                                          .Schema = R"({"minLength": 1, "description": "The first token is the registry address."})",
                                          .Partial = true});
  get->runE = [](Command& self, const Args&) -> Error {
    auto deps = cli::GetDepsFromContext(self.GetContext());
    if (!deps.ok()) return deps.error();
    CredentialGetOptions opts;
    opts.in = self.InOrStdin();
    opts.out = self.OutOrStdout();
    opts.bearerToken = [d = *deps](const Context& ctx) { return d->BearerToken(ctx); };
    return RunCredentialGet(self.GetContext(), opts);
  };
  credential->AddCommand(get);

  auto create = Command::New();
  create->use = "create-helper";
  create->shortDesc = "Create docker credential helper to login";
  cli::MarkMadeFromFlags(*create);
  create->args = command::NoArgs();
  create->runE = [](Command&, const Args&) { return SaveCredHelper(cli::InvokedBinPath()); };

  area.AddCommands({configure, credential, create});
}

}  // namespace tarvix::registry
