// End-to-end tests of the secrets the run holds against the text that shows
// them: gRPC's traces of the call that sends the token, and servers that echo
// the token back in a status message, a service-error detail or the body of
// an HTTP error, or a warning. Neither the log file nor standard error shows
// the token, in whatever shape or encoding it comes; every word that is no
// secret reads there as it was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/custom/quillo/assistant_fake.h"
#include "sdk/auth/exchange/service_account.h"
#include "tarvix/common/v1/error.pb.h"
#include "tarvix/common/v1/warning.pb.h"
#include "tarvix/iam/v1/token_service.pb.h"
#include "testing/credfake/keys.h"
#include "testing/fakecloud/cli_cloud.h"
#include "testing/logfake/log_server.h"
#include "testing/process/cli_home.h"

namespace tarvix::echoed_secrets_e2e_test {
namespace {

using testing::CLIHome;
using testing::ProcessResult;

constexpr const char* kDiskList = "/tarvix.compute.v1.DiskService/List";
constexpr const char* kExchange = "/tarvix.iam.v1.TokenExchangeService/Exchange";

// A token and the part of it that must never be seen: the word rule alone
// shows the head of each, and those that are not one word of a bearer
// token's characters it cuts at their first other character.
struct Shape {
  const char* token;
  const char* secretPart;
};
const Shape kShapes[] = {
    {"abc!defSECRETONE", "SECRETONE"},
    {"a,SECRETFIVEsecret", "SECRETFIVE"},
    {"x%20ySECRETTHREE", "SECRETTHREE"},
    {"tv1.AAAA.BB!SECRETEIGHT", "SECRETEIGHT"},
    {"tv1PLAINBODY.PLAINSIGNATURE", "PLAINSIGNATURE"},
};

// The line of text around position at, for a failure message.
std::string lineAt(const std::string& text, size_t at) {
  const size_t begin = text.rfind('\n', at);
  const size_t start = begin == std::string::npos ? 0 : begin + 1;
  return text.substr(start, text.find('\n', at) - start);
}

class EchoedSecretsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = fakecloud::StartForCLI();
    ASSERT_TRUE(started.ok()) << started.error().Message();
    cloud_ = std::move(started).value();
    assistant_ = std::make_unique<cli::quillo::AssistantFake>(home_.path());
    ASSERT_TRUE(assistant_->ok());
    ASSERT_FALSE(logs_.Start());
    // The assistant's host is derived from the profile's endpoint; every
    // gRPC service goes to the fake cloud whatever the endpoint.
    home_.writeConfig("default: dev\nprofiles:\n  dev:\n    endpoint: " + assistant_->endpoint() +
                      "\n    parent-id: project-e00test\n");
    home_.env["ZORP_OVERRIDE_RESOLVERS"] = fakecloud::ResolverOverride(*cloud_);
    home_.env["SSL_CERT_FILE"] = assistant_->caFile();
    home_.env["TARVIX_LOGGING_ENDPOINT"] = logs_.URL();
  }

  // Everything the runs wrote to their log files since the last call.
  std::string takeLogFiles() {
    std::string all;
    const std::filesystem::path dir = home_.path() + "/.tarvix/logs";
    if (!std::filesystem::exists(dir)) return all;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) all += CLIHome::read(entry.path().string());
    std::filesystem::remove_all(dir);
    return all;
  }

  // Fails the test where the log file or standard error shows the secret.
  void expectHidden(const ProcessResult& r, const std::string& log, const std::string& secret) {
    for (const auto& [where, text] : {std::pair{"log file", &log}, std::pair{"standard error", &r.err}}) {
      const size_t at = text->find(secret);
      EXPECT_EQ(at, std::string::npos) << "the " << where << " shows " << secret << " in\n" << lineAt(*text, at);
    }
  }

  // The ways a server makes the run show a text: a failure's status
  // message or service-error detail, a warning, the HTTP error body of the
  // assistant or of the log API.
  struct EchoPath {
    const char* name;
    // Makes the server echo text; the command that then fails.
    std::function<std::vector<std::string>(const std::string& echo)> arrange;
    // Whether the log file shows the text too (a warning is shown only).
    bool logged = true;
  };
  std::vector<EchoPath> echoPaths() {
    return {
        {"status message",
         [this](const std::string& echo) {
           cloud_->InjectFault(kDiskList, fakecloud::Fault{grpc::StatusCode::PERMISSION_DENIED, echo});
           return std::vector<std::string>{"compute", "disk", "list"};
         }},
        {"service-error detail",
         [this](const std::string& echo) {
           auto detail = std::make_shared<common::v1::ServiceError>();
           detail->set_service("compute");
           detail->mutable_bad_resource_state()->set_resource_id("computedisk-e00echo");
           detail->mutable_bad_resource_state()->set_message(echo);
           fakecloud::Fault fault{grpc::StatusCode::FAILED_PRECONDITION, "disk is busy"};
           fault.details = {detail};
           cloud_->InjectFault(kDiskList, fault);
           return std::vector<std::string>{"compute", "disk", "list"};
         }},
        {"warning in a trailer",
         [this](const std::string& echo) {
           common::v1::Warnings warnings;
           auto* w = warnings.add_warnings();
           w->set_target(common::v1::Warning::TARGET_CLI);
           w->set_summary(echo);
           fakecloud::Fault fault{grpc::StatusCode::PERMISSION_DENIED, "denied"};
           fault.trailingMetadata = {{fakecloud::kWarningsTrailer, warnings.SerializeAsString()}};
           cloud_->InjectFault(kDiskList, fault);
           return std::vector<std::string>{"compute", "disk", "list"};
         },
         false},
        {"HTTP error body of the assistant",
         [this](const std::string& echo) {
           assistant_->answer(401, "{\"error\":\"" + echo + "\"}");
           return std::vector<std::string>{"quillo", "list", "my", "disks"};
         }},
        {"HTTP error body of the log API",
         [this](const std::string& echo) {
           logs_.SetReply("/labels", {.status = 500, .body = "\"" + echo + "\""});
           return std::vector<std::string>{"logging", "labels", "--bucket", "b1"};
         }},
    };
  }

  CLIHome home_;
  std::unique_ptr<fakecloud::FakeCloud> cloud_;
  std::unique_ptr<cli::quillo::AssistantFake> assistant_;
  logfake::LogServer logs_{logfake::DataSet{}};
};

// gRPC's traces of the call show the authorization header it sent: the
// token held for the call is hidden whole, not only its first word, whether
// it came from the environment or from a service-account exchange. (The
// CLI's own records show a token in its display form, the token
// sanitizer's head of it, and never whole.)
TEST_F(EchoedSecretsE2E, GRPCTracesHideTheHeldTokenWhole) {
  const auto key = credfake::GenerateRSAKey();
  const std::string credsPath = home_.path() + "/sa.json";
  CLIHome::write(credsPath, auth::MarshalServiceAccountCredentials(
                                {"JWT", "RS256", key.privatePKCS8, "key-e00trace", "serviceaccount-e00trace",
                                 "serviceaccount-e00trace"},
                                false)
                                .value());
  home_.writeConfig(home_.config() + "  sa:\n    parent-id: project-e00test\n    auth-type: service account\n" +
                    "    service-account-credentials-file-path: " + credsPath + "\n");
  struct Trace {
    const char* name;
    const char* trace;
    bool debug;
  };
  const Trace traces[] = {{"http trace", "http", false}, {"every trace, --debug", "all", true}};
  for (const bool exchanged : {false, true}) {
    for (const Trace& trace : traces) {
      for (const Shape& shape : kShapes) {
        SCOPED_TRACE(std::string(exchanged ? "exchanged, " : "from the environment, ") + trace.name + ", " +
                     shape.token);
        const std::string token = shape.token;
        std::map<std::string, std::string> env = {{"GRPC_TRACE", trace.trace},
                                                  {"GRPC_VERBOSITY", trace.debug ? "DEBUG" : "INFO"}};
        std::vector<std::string> args = {"compute", "disk", "list"};
        if (trace.debug) args.push_back("--debug");
        if (exchanged) {
          cloud_->SetHandler(kExchange, [token](const google::protobuf::Message&, google::protobuf::Message& response) {
            auto& answer = dynamic_cast<iam::v1::CreateTokenResponse&>(response);
            answer.set_access_token(token);
            answer.set_token_type("Bearer");
            answer.set_expires_in(3600);
            return grpc::Status::OK;
          });
          std::filesystem::remove(home_.path() + "/.tarvix/credentials.yaml");
          args.insert(args.end(), {"-p", "sa"});
        } else {
          env["TARVIX_IAM_TOKEN"] = token;
        }
        cloud_->ClearJournal();
        auto r = home_.run(args, env);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(cloud_->CallsTo(kExchange).size(), exchanged ? 1u : 0u);
        std::string log = takeLogFiles();
        EXPECT_NE(log.find("authorization: Bearer **HIDDEN**"), std::string::npos) << "the header was not traced";
        expectHidden(r, log, token);
        for (const auto& [where, text] : {std::pair{"log file", &log}, std::pair{"standard error", &r.err}}) {
          std::istringstream lines(*text);
          for (std::string line; std::getline(lines, line);) {
            if (line.find(" grpc.source=") == std::string::npos) continue;
            EXPECT_EQ(line.find(shape.secretPart), std::string::npos)
                << "gRPC's line in the " << where << " shows " << shape.secretPart << ":\n" << line;
          }
        }
      }
    }
  }
}

// The token the run sent comes back in the text of a failure or a warning:
// every record of the log file, the error report and the warnings show it
// hidden.
TEST_F(EchoedSecretsE2E, EchoedTokensAreHiddenInTheLogAndTheReport) {
  for (const EchoPath& path : echoPaths()) {
    for (const Shape& shape : kShapes) {
      SCOPED_TRACE(std::string(path.name) + ", " + shape.token);
      cloud_->ClearFaults();
      assistant_->clear();
      const std::string token = shape.token;
      const auto args = path.arrange("token " + token + " rejected; header was Authorization: Bearer " + token);
      auto r = home_.run(args, {{"TARVIX_IAM_TOKEN", token}});
      const std::string log = takeLogFiles();
      EXPECT_NE(r.exitCode, 0) << r.err;
      EXPECT_NE(r.err.find("token **HIDDEN** rejected; header was Authorization: Bearer **HIDDEN**"),
                std::string::npos)
          << r.err;
      EXPECT_NE(log.find("CLI command completed"), std::string::npos) << log;
      expectHidden(r, log, shape.secretPart);
    }
  }
}

// An echo gives the token other forms: base64 (standard, URL-safe, of a
// longer text at each of the three places in a group, wrapped over lines),
// percent-encoding (escapes in either case, every byte escaped). Each is
// hidden on standard error and in the log file, on every path an echo takes.
TEST_F(EchoedSecretsE2E, EncodedFormsOfTheHeldTokenAreHidden) {
  // Its standard base64 holds "+" and "/": the URL-safe one differs.
  const std::string token = "q!!SECRETNINE~~~~?";
  struct Form {
    const char* name;
    std::string echo;
    // What depends on the token's bytes: none of it may show.
    std::vector<std::string> secret;
    // What shows of the echo: the rest of a longer encoded text stays.
    std::string shown = "**HIDDEN**";
  };
  const Form forms[] = {
      {"standard base64", "cSEhU0VDUkVUTklORX5+fn4/", {"cSEhU0VDUkVUTklORX5+fn4/"}},
      {"URL-safe base64", "cSEhU0VDUkVUTklORX5-fn4_", {"cSEhU0VDUkVUTklORX5-fn4_"}},
      {"base64 of a longer text, first in its group", "cSEhU0VDUkVUTklORX5+fn4/dGFpbA==",
       {"cSEhU0VDUkVUTklORX5+fn4/"}, "**HIDDEN**dGFpbA=="},
      {"base64 of a longer text, second in its group", "YXEhIVNFQ1JFVE5JTkV+fn5+P3RhaWw=",
       {"EhIVNFQ1JFVE5JTkV+fn5+P"}, "YX**HIDDEN**3RhaWw="},
      {"base64 of a longer text, third in its group", "YWJxISFTRUNSRVROSU5Ffn5+fj90YWls",
       {"xISFTRUNSRVROSU5Ffn5+fj"}, "YWJ**HIDDEN**90YWls"},
      {"base64 wrapped over lines", "cSEhU0VDUkVU\nTklORX5+fn4/", {"cSEhU0VDUkVU", "TklORX5+fn4/"}},
      {"percent-encoded", "q%21%21SECRETNINE~~~~%3F", {"SECRETNINE"}},
      {"percent-encoded, escapes in lower case", "q%21%21SECRETNINE~~~~%3f", {"SECRETNINE"}},
      {"every byte escaped", "%71%21%21%53%45%43%52%45%54%4E%49%4E%45%7E%7E%7E%7E%3F",
       {"%53%45%43%52%45%54%4E%49%4E%45"}},
  };
  for (const EchoPath& path : echoPaths()) {
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(path.name) + ", " + form.name);
      cloud_->ClearFaults();
      assistant_->clear();
      const auto args = path.arrange("b64 " + form.echo + " end");
      auto r = home_.run(args, {{"TARVIX_IAM_TOKEN", token}});
      const std::string log = takeLogFiles();
      EXPECT_NE(r.exitCode, 0) << r.err;
      const std::string shown = "b64 " + form.shown + " end";
      EXPECT_NE(r.err.find(shown), std::string::npos) << r.err;
      if (path.logged) EXPECT_NE(log.find(shown), std::string::npos) << log;
      for (const std::string& secret : form.secret) expectHidden(r, log, secret);
    }
  }
}

// Words that are no secret, whatever they begin with, read as they were
// typed or sent wherever a person reads them: a server's message in the
// error report and in the log file, the request under --debug, a warning,
// the CLI's own error and its hint, the package listing of ai job run.
TEST_F(EchoedSecretsE2E, WordsThatAreNoSecretReadAsTheyAre) {
  const std::string words[] = {
      "v1.2.3",          "v0.9.1",          "v1.29.3-gke.1200",    "tv1.staging",          "td1.dev",
      "tv1.api.example.test", "v1.2.3.py", "tv1.notes.txt",       "v0.1.0-changelog.md", "eyJhbGciOi.notes.json",
      "cr.example/app:v1.2.3",
  };
  const std::string config = home_.config();
  home_.env["TARVIX_IAM_TOKEN"] = "token-of-the-words-test";
  // Runs the binary so that it shows word; the text it shows it in, and what
  // must stand there.
  struct Shown {
    std::string text;
    std::string want;
  };
  struct Channel {
    const char* name;
    std::function<Shown(const std::string& word)> show;
  };
  auto serverMessage = [](const std::string& word) {
    return "cluster version " + word + " is not supported; missing Bearer " + word + " in request";
  };
  const Channel channels[] = {
      {"a server's message in the error report",
       [&](const std::string& word) {
         cloud_->InjectFault(kDiskList, fakecloud::Fault{grpc::StatusCode::INVALID_ARGUMENT, serverMessage(word)});
         return Shown{home_.run({"compute", "disk", "list"}).err, serverMessage(word)};
       }},
      {"a server's message in the log file",
       [&](const std::string& word) {
         cloud_->InjectFault(kDiskList, fakecloud::Fault{grpc::StatusCode::INVALID_ARGUMENT, serverMessage(word)});
         (void)home_.run({"compute", "disk", "list"});
         return Shown{takeLogFiles(), serverMessage(word)};
       }},
      {"the request under --debug",
       [&](const std::string& word) {
         // A name, which takes any text (an ID that cannot be one is
         // refused before any request).
         return Shown{home_.run({"compute", "disk", "get-by-name", "--name", word, "--debug"}).err,
                      "msg=\"grpc request\" data=\"name: \\\"" + word + "\\\"\""};
       }},
      {"a warning",
       [&](const std::string& word) {
         common::v1::Warnings warnings;
         auto* w = warnings.add_warnings();
         w->set_target(common::v1::Warning::TARGET_CLI);
         w->set_summary("Upgrade to tarvix " + word + " for image " + word);
         fakecloud::Fault fault{grpc::StatusCode::PERMISSION_DENIED, "denied"};
         fault.trailingMetadata = {{fakecloud::kWarningsTrailer, warnings.SerializeAsString()}};
         cloud_->InjectFault(kDiskList, fault);
         return Shown{home_.run({"compute", "disk", "list"}).err, "Upgrade to tarvix " + word + " for image " + word};
       }},
      {"the CLI's own error",
       [&](const std::string& word) {
         return Shown{home_.run({"--profile", word, "compute", "disk", "list"}).err,
                      "unknown profile \"" + word + "\"\nYou can create a new profile:\n\t$ tarvix profile create " + word};
       }},
      {"the hint's profiles",
       [&](const std::string& word) {
         home_.writeConfig(config + "  \"" + word + "\":\n    parent-id: project-e00test\n");
         auto r = home_.run({"--profile", "missing", "compute", "disk", "list"});
         home_.writeConfig(config);
         return Shown{r.err, "\t$ tarvix profile activate " + word + "\n"};
       }},
      {"the package listing",
       [&](const std::string& word) {
         const std::filesystem::path project = home_.path() + "/project";
         std::filesystem::remove_all(project);
         std::filesystem::create_directories((project / word).parent_path());
         CLIHome::write(project / "main.py", "print(1)\n");
         CLIHome::write(project / word, "x\n");
         return Shown{home_.run({"ai", "job", "run", "project/main.py", "--cpu", "amd:16", "--show-context"}).err,
                      "  " + word + "\n"};
       }},
  };
  for (const Channel& channel : channels) {
    for (const std::string& word : words) {
      SCOPED_TRACE(std::string(channel.name) + ", " + word);
      cloud_->ClearFaults();
      const Shown shown = channel.show(word);
      EXPECT_NE(shown.text.find(shown.want), std::string::npos) << "want " << shown.want << " in\n" << shown.text;
    }
  }
}

}  // namespace
}  // namespace tarvix::echoed_secrets_e2e_test
