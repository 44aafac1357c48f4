// Helpers shared by this folder's tests: a command with field-mask flags, a
// log handler that keeps records, and warning builders.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/io/io.h"
#include "base/log/handler.h"
#include "cli/command/command.h"
#include "cli/warnings/filters.h"
#include "tarvix/common/v1/warning.pb.h"

namespace tarvix::warnings::testing {

// Keeps every record of every level.
class RecordingHandler : public log::Handler {
 public:
  bool Enabled(log::Level) const override { return true; }
  // Stores a copy under the lock; the empty Error reports success to the logger.
  Error Handle(const log::Record& r) override {
    std::lock_guard<std::mutex> lock(mu_);
    records_.push_back(r);
    return Error();
  }
  std::shared_ptr<log::Handler> WithAttrs(std::vector<log::Attr>) const override {
    return std::make_shared<RecordingHandler>();
  }
  // Returns a copy, so the caller can walk the records without the lock while more are added.
  std::vector<log::Record> Records() const {
    std::lock_guard<std::mutex> lock(mu_);
    return records_;
  }

 private:
  // Mutable because Records is const and still has to lock.
  mutable std::mutex mu_;
  std::vector<log::Record> records_;
};

// tarvix (persistent --profile, --debug, --config)
//   disk create (flags spec (spec), spec-size (spec.size), spec-labels
//                (spec.labels), spec-disks (spec.disks), spec-name
//                (spec.name), name (no annotation))
struct Tree {
  command::CommandPtr root, group, create;
  // The flags write into these members: the constructor binds their addresses, so the Tree must
  // outlive the use of its commands' flags, and the flags of a copied Tree would still point at
  // the original.
  std::string profile, config, spec, size, labels, disks, specName, name;
  bool debug = false;
  std::shared_ptr<io::StringWriter> errOut = std::make_shared<io::StringWriter>();

  Tree() {
    root = command::Command::New();
    root->use = "tarvix";
    root->PersistentFlags().StringVar(&profile, "profile", "p", "", "Profile.");
    root->PersistentFlags().StringVar(&config, "config", "c", "", "Config path.");
    root->PersistentFlags().BoolVar(&debug, "debug", "", false, "Debug.");
    group = command::Command::New();
    group->use = "disk";
    create = command::Command::New();
    create->use = "create";
    create->run = [](command::Command&, const command::Args&) {};
    // Binds a string flag and ties it to a field path, which is how spec-size comes to stand for
    // spec.size. The flag is registered first because SetAnnotation finds it by name. Capturing by
    // reference is enough: the lambda is not used after the constructor.
    auto annotate = [&](std::string* p, const char* flag, const char* path) {
      create->Flags().StringVar(p, flag, "", "", "");
      (void)create->Flags().SetAnnotation(flag, kFieldMaskAnnotation, {path});
    };
    annotate(&spec, "spec", "spec");
    annotate(&size, "spec-size", "spec.size");
    annotate(&labels, "spec-labels", "spec.labels");
    annotate(&disks, "spec-disks", "spec.disks");
    annotate(&specName, "spec-name", "spec.name");
    create->Flags().StringVar(&name, "name", "", "", "");
    group->AddCommand(create);
    root->AddCommand(group);
    // Set on root but read by tests that print through create, so create's error stream has to
    // resolve to root's.
    root->SetErr(errOut);
  }
};

// Five strings follow the code, so a swap still compiles: summary, its fallback, details, their
// fallback, path. Values are stored as given; a fallback equal to its text stays until
// cleanWarnings runs.
inline std::shared_ptr<common::v1::Warning> MakeWarning(common::v1::Warning::Target target,
                                                        common::v1::Warning::Code code, std::string summary,
                                                        std::string summaryFallback, std::string details,
                                                        std::string detailsFallback, std::string path) {
  auto w = std::make_shared<common::v1::Warning>();
  w->set_target(target);
  w->set_code(code);
  w->set_summary(std::move(summary));
  w->set_summary_fallback(std::move(summaryFallback));
  w->set_details(std::move(details));
  w->set_details_fallback(std::move(detailsFallback));
  w->set_path(std::move(path));
  return w;
}

}  // namespace tarvix::warnings::testing
