/*
 * Fetches a bearer token and prints it as an ExecCredential in JSON or YAML. GetToken wires the
 * command to the dependency bundle and the global format, RunGetToken drives the steps, and
 * FormatExecCredential picks the encoder. The two encoders differ in shape: JSON uses the
 * camel-case names and a short record, YAML the lower-cased names and the empty fields too.
 */
#include "cli/custom/mk8s/get_token.h"

#include <nlohmann/json.hpp>

#include "base/jsontext/dump.h"
#include "base/text/rfc3339.h"
#include "cli/core/deps.h"
#include "cli/custom/mk8s/kubeconfig.h"
#include "cli/errors/kinds.h"
#include "cli/globalflags/globalflags.h"
#include "cli/output/format/outputformat.h"
#include "cli/output/marshal/yaml_writer.h"

namespace tarvix::mk8s {
namespace {

constexpr const char* kKind = "ExecCredential";

// Meaningful only when HasExpiry() is true; both encoders test that first and write null
// otherwise.
std::string expiry(const auth::BearerToken& token) {
  return text::FormatRFC3339(std::chrono::time_point_cast<std::chrono::nanoseconds>(token.ExpiresAt));
}

// The ordered type keeps members as inserted: kind, apiVersion, spec, status.
Result<std::string> execCredentialJSON(const auth::BearerToken& token) {
  nlohmann::ordered_json status = nlohmann::ordered_json::object();
  status["expirationTimestamp"] = token.HasExpiry() ? nlohmann::ordered_json(expiry(token)) : nullptr;
  status["token"] = token.Token;
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  doc["kind"] = kKind;
  doc["apiVersion"] = kExecAPIVersion;
  // The nested braces make an object, {"interactive":false}, since the inner pair starts with a
  // string.
  doc["spec"] = {{"interactive", false}};
  doc["status"] = status;
  // Only the token comes from outside, and the library's message would
  // quote a byte of it.
  auto text = jsontext::Dump(doc);
  // A fixed message stands in for the library's, so no part of the token ends up in an error.
  if (!text.ok()) return clierrors::NewInternalError(errors::New("encode the credential: the token is not UTF-8"));
  return *text + "\n";
}

// Every field of the record under its lower-cased name.
std::string execCredentialYAML(const auth::BearerToken& token) {
  // The writer appends to this string, so each BeginObject needs its EndObject before the return.
  std::string out;
  marshal::YAMLWriter w(out, 2);
  w.BeginObject();
  w.Key("typemeta");
  w.BeginObject();
  w.Key("kind");
  w.String(kKind);
  w.Key("apiversion");
  w.String(kExecAPIVersion);
  w.EndObject();
  w.Key("spec");
  w.BeginObject();
  w.Key("cluster");
  w.Null();
  w.Key("interactive");
  w.Bool(false);
  w.EndObject();
  w.Key("status");
  w.BeginObject();
  w.Key("expirationtimestamp");
  if (token.HasExpiry()) {
    w.String(expiry(token));
  } else {
    w.Null();
  }
  w.Key("token");
  w.String(token.Token);
  w.Key("clientcertificatedata");
  w.String("");
  w.Key("clientkeydata");
  w.String("");
  w.EndObject();
  w.EndObject();
  return out;
}

}  // namespace

Result<std::string> FormatExecCredential(const auth::BearerToken& token, const std::string& format) {
  if (format == "json") return execCredentialJSON(token);
  if (format == "yaml") return execCredentialYAML(token);
  // Separates a format the CLI knows but this command cannot write from one it does not know at
  // all; both are invalid arguments.
  for (const auto& known : cli::PossibleValuesSet()) {
    if (format == known) return clierrors::NewInvalidArgumentError(errors::New(format + " format is not supported"));
  }
  return clierrors::NewInvalidArgumentError(errors::New("unknown format: " + format));
}

Error RunGetToken(const Context& ctx, const GetTokenOptions& opts) {
  auto token = opts.bearerToken(ctx);
  if (!token.ok()) return token.error();
  // The whole text is built before the write, so a refused format prints nothing, though the token
  // has been fetched by then.
  auto text = FormatExecCredential(*token, opts.format);
  if (!text.ok()) return text.error();
  if (Error err = opts.out->Write(*text)) return clierrors::NewInternalError(err);
  return Error();
}

command::CommandPtr GetToken() {
  auto cmd = command::Command::New();
  cmd->use = "get-token";
  cmd->shortDesc = "get token for kubectl";
  cmd->args = command::NoArgs();
  cmd->runE = [](command::Command& self, const command::Args&) -> Error {
    auto deps = cli::GetDepsFromContext(self.GetContext());
    if (!deps.ok()) return deps.error();
    GetTokenOptions opts;
    // The lambda holds its own copy of the bundle's handle instead of a reference to the local
    // deps.
    opts.bearerToken = [d = *deps](const Context& ctx) { return d->BearerToken(ctx); };
    const auto& format = cli::GlobalFlags().Format;
    // No format set means YAML; the kubeconfig entry passes --format json itself, so kubectl does
    // not depend on this default.
    opts.format = format ? format->Kind() : "yaml";
    opts.out = self.OutOrStdout();
    return RunGetToken(self.GetContext(), opts);
  };
  return cmd;
}

}  // namespace tarvix::mk8s
