#include "cli/custom/iam/auth_public_key_generate.h"

#include <errno.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include "base/fs/atomic_write.h"
#include "base/io/io.h"
#include "base/text/quote.h"
#include "cli/core/deps.h"
#include "cli/custom/iam/iam_client.h"
#include "cli/custom/iam/key_output.h"
#include "cli/custom/iam/keypair.h"
#include "cli/globalflags/globalflags.h"
#include "sdk/sdk.h"

namespace tarvix::cli {
namespace {

constexpr int kKeyBits = 4096;

// An existing output must be a regular file: the key is never written
// through a link or into a pipe or device.
Error checkOutput(const std::string& output) {
  struct stat st {};
  if (::lstat(output.c_str(), &st) != 0) {
    if (errno == ENOENT) return Error();
    return io::PathError("stat", output, errno);
  }
  if (!S_ISREG(st.st_mode)) return errors::New("output " + text::Quote(output) + " is not a regular file");
  return Error();
}

}  // namespace

Error Generator::run(const std::string& serviceAccountID, const std::string& parentIDFlag,
                     const google::protobuf::Timestamp* expiresAt, const std::string& output,
                     const std::string& outputFormat, const Context& ctx) const {
  auto deps = GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();

  TARVIX_RETURN_IF_ERROR(checkOutput(output));
  auto created = fs::PendingFile::Create(output, 0600);
  if (!created.ok()) return created.error();
  std::shared_ptr<fs::PendingFile> file = std::move(created).value();

  auto writer = keyoutput::NewWriter(outputFormat, file);
  if (!writer.ok()) return writer.error();

  auto keys = keypair::generateRSA(kKeyBits);
  if (!keys.ok()) return errors::Wrap(keys.error(), "key pair generation failed");

  const iamclient::IamClient client = iamclient::New((*deps)->SDK);
  std::string parentID = parentIDFlag;
  if (parentID.empty()) {
    auto account = client.GetServiceAccount(ctx, serviceAccountID);
    if (!account.ok()) return errors::Wrap(account.error(), "failed to get service account");
    parentID = account->metadata().parent_id();
  }

  auto keyID = client.CreateServiceAccountPublicKeyWithExpiresAt(ctx, parentID, serviceAccountID,
                                                                 keys->publicKey.String(), expiresAt);
  if (!keyID.ok()) return keyID.error();

  TARVIX_RETURN_IF_ERROR((*writer)->Write(serviceAccountID, *keyID, keys->privateKey));
  return file->Commit();
}

command::CommandPtr AuthPublicKeyGenerate() {
  auto cmd = command::Command::New();
  cmd->use = "generate";
  MarkMadeFromFlags(*cmd);
  cmd->shortDesc =
      "Generates key-pair, uploads the public key as a service account authentication key and outputs the service "
      "account authentication credentials";
  cmd->args = command::NoArgs();
  auto f = std::make_shared<AuthPublicKeyGenerateFlags>();
  cmd->SetLazyInit([f](command::Command& self) {
    auto& flags = self.Flags();
    flags.StringVar(&f->ServiceAccountID, "service-account-id", "", "",
                    "Service account to upload auth public key to.");
    flags.StringVar(&f->ParentID, "parent-id", "", "",
                    "Container ID to upload auth public key to. A service account parent is used if not set.");
    flags.Var(f->ExpiresAt, "expires-at", "", "Public key expiration time in RFC3339Nano format.");
    flags.StringVar(&f->Output, "output", "", "", "Output file path.")->localPath = true;
    flags.StringVar(&f->OutputFormat, "output-format", "", keyoutput::kServiceAccountJSON,
                    fmt::format("Output file format: '{}', '{}'.", keyoutput::kServiceAccountJSON, keyoutput::kPEM));
    (void)self.MarkFlagRequired("service-account-id");
    (void)self.MarkFlagRequired("output");
  });
  cmd->runE = [f](command::Command& self, const command::Args&) -> Error {
    return Generator{}.run(f->ServiceAccountID, f->ParentID, f->ExpiresAt->Value(), f->Output, f->OutputFormat,
                           self.GetContext());
  };
  return cmd;
}

}  // namespace tarvix::cli
