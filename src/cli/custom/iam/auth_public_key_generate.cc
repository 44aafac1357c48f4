#include "cli/custom/iam/auth_public_key_generate.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/fs/atomic_write.h"
#include "base/io/io.h"
#include "base/signals/ending.h"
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

// The output file as the run holds it. A path where nothing stood is
// created empty (0600) at once, so that it stands, empty, when a later step
// fails; an existing regular file is left as it is until the key is
// registered, then replaced whole, so a refused registration never empties
// the credential it held.
struct Output {
  std::shared_ptr<fs::PendingFile> file;  // the content, renamed over the path by Commit
  // The empty file this run made: a signal that ends the process removes
  // it, as it undoes every save.
  std::unique_ptr<signals::Registration> made;
};

// Opens the output for writing: the open error as the system gives it
// ("open <path>: Is a directory"), and a link, a FIFO or a device refused,
// for the key is never written through a link or into a pipe.
Result<Output> openOutput(const std::string& path) {
  Output out;
  auto made = signals::RemoveOnSignalOnceArmed(path);
  if (!made.ok()) return made.error();
  int openErrno = 0;
  {
    // A signal between the create and the Arm would leave the file.
    signals::Held held;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    openErrno = errno;
    if (fd >= 0) {
      (*made)->Arm();
      ::close(fd);
      out.made = std::move(made).value();
    }
  }
  if (!out.made) {
    if (openErrno != EEXIST) return io::PathError("open", path, openErrno);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return io::PathError("open", path, errno);
    if (S_ISDIR(st.st_mode)) return io::PathError("open", path, EISDIR);
    if (!S_ISREG(st.st_mode)) return errors::New("output " + text::Quote(path) + " is not a regular file");
  }
  // A file this process may not write fails as its open would.
  auto created = fs::PendingFile::Create(path, fs::WriteOptions{.mode = 0600, .refuseReadOnly = true});
  if (!created.ok()) return created.error();
  out.file = std::move(created).value();
  return out;
}

}  // namespace

Error Generator::run(const std::string& serviceAccountID, const std::string& parentIDFlag,
                     const google::protobuf::Timestamp* expiresAt, const std::string& output,
                     const std::string& outputFormat, const Context& ctx) const {
  auto deps = GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();

  auto opened = openOutput(output);
  if (!opened.ok()) return opened.error();
  Output out = std::move(opened).value();

  auto writer = keyoutput::NewWriter(outputFormat, out.file);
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
  // The path holds the key once the rename is done: from then on a signal
  // must not remove it.
  signals::Held held;
  Error committed = out.file->Commit();
  out.made.reset();
  return committed;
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
