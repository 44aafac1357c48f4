// tarvix_fakecloud: runs the fake cloud until interrupted, so that the CLI
// can be tried without an account. It prints its address and a shell line
// that sends every service to it and supplies a token, ready to paste into
// another terminal.
//
//   tarvix_fakecloud [--plaintext] [--port N] [--ca-file PATH]
//
// With TLS (the default) and --ca-file, the CA certificate is written there
// for the client to trust; without --ca-file the printed override skips
// certificate verification.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/fs/atomic_write.h"
#include "tarvix/iam/v1/profile_service.pb.h"
#include "testing/fakecloud/fakecloud.h"

namespace {

constexpr const char* kUsage = "usage: tarvix_fakecloud [--plaintext] [--port N] [--ca-file PATH]\n";
// The fake takes any bearer token; this one only has to be there.
constexpr const char* kToken = "fake-token";
// The caller every profile check of the fake answers with.
constexpr const char* kTrialUser = "useraccount-e00fakecloudtrial";

int Fail(const std::string& message) {
  std::fprintf(stderr, "tarvix_fakecloud: %s\n", message.c_str());
  return 1;
}

// A shell word that stands for text exactly: single-quoted, with each
// single quote closed, escaped and reopened.
std::string ShellQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The answers the generic semantics cannot give, so that what the README
// shows works against the fake.
void AddTrialHandlers(tarvix::fakecloud::FakeCloud& fake) {
  fake.SetHandler("/tarvix.iam.v1.ProfileService/Get",
                  [](const google::protobuf::Message&, google::protobuf::Message& response) {
                    auto& profile = dynamic_cast<tarvix::iam::v1::GetProfileResponse&>(response);
                    profile.mutable_user_profile()->set_id(kTrialUser);
                    return grpc::Status::OK;
                  });
}

}  // namespace

int main(int argc, char** argv) {
  tarvix::fakecloud::Options options;
  std::string caFile;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--plaintext") {
      options.tls = false;
    } else if ((arg == "--port" || arg == "--ca-file") && i + 1 < argc) {
      std::string value = argv[++i];
      if (arg == "--ca-file") {
        caFile = value;
        continue;
      }
      char* end = nullptr;
      long port = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || port < 0 || port > 65535) return Fail("invalid port " + value);
      options.port = static_cast<int>(port);
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (!options.tls && !caFile.empty()) return Fail("--ca-file needs TLS");

  // Signals are taken by sigwait below; block them before gRPC starts its
  // threads, which inherit the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  auto fake = tarvix::fakecloud::FakeCloud::Start(options);
  if (!fake.ok()) return Fail(fake.error().Message());
  AddTrialHandlers(**fake);
  const std::string address = (*fake)->Address();

  std::string override = "*=" + address;
  std::string exports;
  if (!options.tls) {
    override += ";insecure";
  } else if (!caFile.empty()) {
    tarvix::Error err = tarvix::fs::WriteFileAtomic(caFile, (*fake)->CACertPEM(), 0644);
    if (err) return Fail("write CA certificate: " + err.Message());
    exports += " GRPC_DEFAULT_SSL_ROOTS_FILE_PATH=" + ShellQuote(caFile);
  } else {
    override += ";no-tls-verify";
  }
  std::printf("tarvix fake cloud listening on %s (%s); it runs until Ctrl+C.\n", address.c_str(),
              options.tls ? "TLS" : "plaintext");
  std::printf("In another terminal, this line sends every service to it:\n");
  std::printf("export ZORP_OVERRIDE_RESOLVERS=%s%s TARVIX_IAM_TOKEN=%s\n", ShellQuote(override).c_str(),
              exports.c_str(), kToken);
  std::fflush(stdout);

  int sig = 0;
  sigwait(&signals, &sig);
  (*fake)->Shutdown();
  return 0;
}
