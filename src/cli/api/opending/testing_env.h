// Test helpers of the generated-command modules: a fake cloud with an SDK
// and a client of its widget service, a command over string streams, and a
// logger that keeps its records.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/io/io.h"
#include "base/iobuf/buffered_reader.h"
#include "base/log/handler.h"
#include "base/log/logger.h"
#include "cli/command/command.h"
#include "cli/core/deps.h"
#include "sdk/fake_reader_test.h"
#include "sdk/operations/operation.h"
#include "sdk/services/client.h"

namespace tarvix::opending::testing {

inline constexpr char kWidgetService[] = "tarvix.fakecloudtest.v1.WidgetService";

class RecordingHandler : public log::Handler {
 public:
  bool Enabled(log::Level) const override { return true; }
  Error Handle(const log::Record& r) override {
    std::lock_guard<std::mutex> lock(mu_);
    messages_.push_back(r.message);
    records_.push_back(r);
    return Error();
  }
  std::shared_ptr<log::Handler> WithAttrs(std::vector<log::Attr>) const override {
    return std::make_shared<RecordingHandler>();
  }
  std::vector<std::string> Messages() const {
    std::lock_guard<std::mutex> lock(mu_);
    return messages_;
  }
  // The text that the attribute key holds in the first record with the
  // message; empty when there is none.
  std::string TextAttr(const std::string& message, const std::string& key) const {
    std::lock_guard<std::mutex> lock(mu_);
    for (const log::Record& r : records_) {
      if (r.message != message) continue;
      for (const log::Attr& a : r.attrs) {
        if (a.key == key && a.value.kind() == log::Value::Kind::kString) return a.value.str();
      }
    }
    return "";
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> messages_;
  std::vector<log::Record> records_;
};

// A command whose streams are strings.
struct TestCommand {
  command::CommandPtr cmd = command::Command::New();
  std::shared_ptr<io::StringWriter> out = std::make_shared<io::StringWriter>();
  std::shared_ptr<io::StringWriter> err = std::make_shared<io::StringWriter>();

  explicit TestCommand(std::string input = "") {
    cmd->use = "test";
    cmd->SetOut(out);
    cmd->SetErr(err);
    cmd->SetIn(io::Buffered(std::make_shared<io::StringReader>(std::move(input))));
  }
};

// What a command run under a test root left behind.
struct CommandRun {
  Error err;
  std::string out, errText;
};

// tarvix <args...> with child under the root and sdk in the dependency
// bundle; input is the standard input.
inline CommandRun RunUnderRoot(command::CommandPtr child, const command::Args& args, std::shared_ptr<sdk::SDK> sdk,
                               std::string input = "") {
  TestCommand root(std::move(input));
  root.cmd->use = "tarvix";
  root.cmd->silenceErrors = true;
  root.cmd->silenceUsage = true;
  root.cmd->AddCommand(std::move(child));
  auto deps = std::make_shared<cli::Deps>();
  deps->SDK = std::move(sdk);
  root.cmd->SetArgs(args);
  auto [found, err] = root.cmd->ExecuteContextC(cli::ContextWithDeps(Context::Background(), deps));
  return {err, root.out->str(), root.err->str()};
}

// Quick polls for waits in tests.
inline operations::WaitTiming QuickPolls() {
  operations::WaitTiming t;
  t.interval = std::chrono::milliseconds(1);
  t.backoff = [](unsigned) { return std::chrono::milliseconds(1); };
  return t;
}

}  // namespace tarvix::opending::testing
