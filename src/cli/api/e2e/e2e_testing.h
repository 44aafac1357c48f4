// The fixture of the end-to-end tests of generated commands, shared by every
// area: the real binary in an isolated home directory with a profile, every
// service sent to a fake cloud on loopback, and helpers for resources,
// answers and requests written as JSON in the schema's field names. Tests
// differ only in their setup: TLS or plaintext, the profile's parent and
// lines, and where the token comes from.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/schemadocs/any_types.h"
#include "sdk/schemadocs/schema_pool.h"
#include "testing/fakecloud/fakecloud.h"
#include "testing/fakecloud/store.h"
#include "testing/process/process.h"

namespace tarvix {

// The parent of the default profile.
inline constexpr const char* kE2EProject = "project-e00test";

struct E2ESetup {
  bool tls = false;  // TLS under the fake's own throw-away CA; else plaintext
  std::string project = kE2EProject;
  std::vector<std::string> profileLines;  // more "key: value" lines of the profile
  std::string token = "test-token";
  // The token comes from a file the profile names, else from
  // TARVIX_IAM_TOKEN.
  bool tokenFile = false;
  // The program to run; empty for the tarvix binary.
  std::string binary;
};

inline bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The arguments of a, then those of b.
inline std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The help with its styling removed: no escape sequences, no-break spaces
// as blanks, every line trimmed.
inline std::string plain(const std::string& help) {
  std::string noEscapes;
  for (size_t i = 0; i < help.size(); ++i) {
    if (help[i] == '\x1b') {
      while (i < help.size() && help[i] != 'm') ++i;
      continue;
    }
    if (help.compare(i, 2, "\xc2\xa0") == 0) {
      noEscapes += ' ';
      ++i;
      continue;
    }
    noEscapes += help[i];
  }
  std::istringstream in(noEscapes);
  std::string line, out;
  while (std::getline(in, line)) {
    auto b = line.find_first_not_of(' ');
    auto e = line.find_last_not_of(' ');
    out += (b == std::string::npos ? "" : line.substr(b, e - b + 1)) + "\n";
  }
  return out;
}

// The names listed in the COMMANDS section, in order.
inline std::vector<std::string> listedCommands(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream in(plain(help));
  std::string line, previous;
  bool inList = false;
  while (std::getline(in, line)) {
    if (line == "COMMANDS") {
      inList = true;
    } else if (inList && !line.empty() && line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ ") == std::string::npos) {
      break;
    } else if (inList && previous.empty() && !line.empty() &&
               line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos) {
      names.push_back(line);
    }
    previous = line;
  }
  return names;
}

// A message of the generated pool filled from JSON; a type or document the
// schema does not know fails the test.
inline std::unique_ptr<google::protobuf::Message> MessageFromJSON(const std::string& type, const std::string& json) {
  const auto* d = schemadocs::FindMessageType(type);
  EXPECT_NE(d, nullptr) << type;
  if (d == nullptr) return nullptr;
  std::unique_ptr<google::protobuf::Message> m(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
  auto st = schemadocs::JsonToMessage(json, m.get());
  EXPECT_TRUE(st.ok()) << type << ": " << st.ToString();
  return m;
}

class GeneratedE2E : public ::testing::Test {
 protected:
  explicit GeneratedE2E(E2ESetup setup = {}) : setup_(std::move(setup)) {}

  void SetUp() override {
    home_ = testing::MakeTempDir();
    std::filesystem::create_directories(home_ + "/.tarvix");
    fakecloud::Options options;
    options.tls = setup_.tls;
    auto started = fakecloud::FakeCloud::Start(options);
    ASSERT_TRUE(started.ok()) << started.error().Message();
    cloud_ = std::move(started).value();
    std::string profile = "default: dev\nprofiles:\n  dev:\n    parent-id: " + setup_.project + "\n";
    for (const auto& line : setup_.profileLines) profile += "    " + line + "\n";
    if (setup_.tokenFile) {
      writeFile("token", setup_.token);
      profile += "    token-file: " + home_ + "/token\n";
    }
    writeFile(".tarvix/config.yaml", profile);
    if (setup_.tls) writeFile("ca.pem", cloud_->CACertPEM());
  }
  void TearDown() override {
    cloud_.reset();
    testing::RemoveAll(home_);
  }

  testing::ProcessResult run(std::vector<std::string> args, std::string stdinData = {},
                             std::map<std::string, std::string> extra = {}) {
    return runWith(options(std::move(args), std::move(stdinData), std::move(extra)));
  }
  testing::ProcessResult runWith(const testing::ProcessOptions& opts) {
    return testing::RunProcess(setup_.binary.empty() ? testing::TarvixBinary() : setup_.binary, opts);
  }
  // What run starts the program with, for a test to change before runWith.
  testing::ProcessOptions options(std::vector<std::string> args, std::string stdinData = {},
                                  std::map<std::string, std::string> extra = {}) {
    testing::ProcessOptions opts;
    opts.args = std::move(args);
    opts.env = testing::IsolatedEnv(home_);
    opts.env["ZORP_OVERRIDE_RESOLVERS"] = "*=" + cloud_->Address() + (setup_.tls ? "" : ";insecure");
    if (setup_.tls) opts.env["GRPC_DEFAULT_SSL_ROOTS_FILE_PATH"] = home_ + "/ca.pem";
    if (!setup_.tokenFile) opts.env["TARVIX_IAM_TOKEN"] = setup_.token;
    for (auto& [k, v] : extra) opts.env[k] = v;
    opts.stdinData = std::move(stdinData);
    opts.workDir = home_;
    return opts;
  }

  // Runs a command that must succeed and print JSON; returns the document.
  nlohmann::json runJSON(std::vector<std::string> args) {
    args.push_back("--format");
    args.push_back("json");
    auto r = run(args);
    EXPECT_EQ(r.exitCode, 0) << joined(args) << ": " << r.err;
    auto doc = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << joined(args) << ": " << r.out;
    return doc;
  }

  // Stores a copy of a resource in the fake; returns its ID and forgets the
  // calls made so far.
  std::string add(const google::protobuf::Message& resource) {
    std::string id = cloud_->State().AddResource(resource);
    cloud_->ClearJournal();
    return id;
  }
  // The same for a resource of the type ("tarvix.mk8s.v1.NodeGroup") given
  // as JSON.
  std::string add(const std::string& type, const std::string& json) {
    auto m = MessageFromJSON(type, json);
    return m ? add(*m) : "";
  }

  // Answers every call of the method with the JSON document.
  void answer(const std::string& method, const std::string& json) {
    cloud_->SetHandler(method, [json](const google::protobuf::Message&, google::protobuf::Message& response) {
      auto st = schemadocs::JsonToMessage(json, &response);
      return st.ok() ? grpc::Status::OK : grpc::Status(grpc::StatusCode::INTERNAL, std::string(st.message()));
    });
  }

  // Answers the method with pages: the request's page_token selects the
  // page ("" the first, "p2" the second...).
  void answerPages(const std::string& method, const std::vector<std::string>& pages) {
    cloud_->SetHandler(method, [pages](const google::protobuf::Message& request, google::protobuf::Message& response) {
      const auto* tokenField = request.GetDescriptor()->FindFieldByName("page_token");
      std::string token = request.GetReflection()->GetString(request, tokenField);
      size_t i = token.empty() ? 0 : std::stoul(token.substr(1)) - 1;
      if (i >= pages.size()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "bad page token");
      auto st = schemadocs::JsonToMessage(pages[i], &response);
      return st.ok() ? grpc::Status::OK : grpc::Status(grpc::StatusCode::INTERNAL, std::string(st.message()));
    });
  }

  // Answers every call of the method with page and a fresh next_page_token
  // of one length ("p000001", "p000002"...): a listing that never ends.
  void answerEndlessly(const std::string& method, const google::protobuf::Message& page) {
    std::shared_ptr<google::protobuf::Message> kept(page.New());
    kept->CopyFrom(page);
    auto served = std::make_shared<int>(0);
    cloud_->SetHandler(method, [kept, served](const google::protobuf::Message&, google::protobuf::Message& response) {
      response.CopyFrom(*kept);
      const std::string n = std::to_string(++*served);
      response.GetReflection()->SetString(&response, response.GetDescriptor()->FindFieldByName("next_page_token"),
                                          "p" + std::string(n.size() < 6 ? 6 - n.size() : 0, '0') + n);
      return grpc::Status::OK;
    });
  }

  // The requests the fake received on one method, as JSON documents.
  std::vector<nlohmann::json> requests(const std::string& method) {
    std::vector<nlohmann::json> out;
    for (const auto& call : cloud_->CallsTo(method)) {
      out.push_back(nlohmann::json::parse(call.requestJSON, nullptr, false));
    }
    return out;
  }
  // The last of them; null when there is none.
  nlohmann::json lastRequest(const std::string& method) {
    auto all = requests(method);
    return all.empty() ? nlohmann::json() : all.back();
  }
  // The X-ResetMask header of the last call of the method.
  std::string lastResetMask(const std::string& method) {
    auto calls = cloud_->CallsTo(method);
    return calls.empty() ? "" : calls.back().Value("x-resetmask");
  }

  // Everything the runs wrote to their log files.
  std::string logFiles() {
    std::string all;
    const std::filesystem::path dir = home_ + "/.tarvix/logs";
    if (!std::filesystem::exists(dir)) return all;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::ifstream in(entry.path());
      all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
  }

  // Writes a file below the home directory; its path.
  std::string writeFile(const std::string& name, const std::string& content, int mode = 0600) {
    const std::string path = home_ + "/" + name;
    std::ofstream(path) << content;
    ::chmod(path.c_str(), mode);
    return path;
  }

  static std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) s += (s.empty() ? "" : " ") + a;
    return s;
  }

  E2ESetup setup_;
  std::string home_;
  std::unique_ptr<fakecloud::FakeCloud> cloud_;
};

}  // namespace tarvix
