/*
 * Recognises an installation made by Homebrew from the path of the executable and asks brew
 * whether a newer package exists. HomebrewInstallation derives the brew program, the package kind
 * and the receipt from the directories; CheckHomebrew then reads the tap from the receipt, runs
 * brew with the full package name and leaves its JSON answer to ParseHomebrewOutdated. Nothing is
 * run unless the path has the expected shape and the receipt names a tap.
 */
#include "cli/update/homebrew.h"

#include <nlohmann/json.hpp>

#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/jsontext/parse.h"
#include "base/fs/path.h"
#include "cli/update/program.h"

namespace tarvix::update {
namespace {

// A member of an object, null when the object has none or is no object.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  // Points into the parsed document and is valid only as long as that lives.
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

Result<std::string> HomebrewPackage::PackageName() const {
  auto data = fs::ReadRegularFile(receiptPath, io::kSmallFileSizeLimit);
  if (!data.ok()) return errors::Wrap(data.error(), "read installed Homebrew receipt");
  auto parsed = jsontext::Parse(*data);
  if (!parsed.ok()) return errors::Wrap(parsed.error(), "decode installed Homebrew receipt");
  std::string tap;
  const nlohmann::json& doc = *parsed;
  const nlohmann::json* source = member(doc, "source");
  const nlohmann::json* tapValue = source != nullptr ? member(*source, "tap") : nullptr;
  // A missing source, a missing tap and a null tap all leave tap empty and end in the "has no tap"
  // error; only a value of another type gets its own message.
  if (tapValue != nullptr && !tapValue->is_null()) {
    if (!tapValue->is_string()) return errors::New("decode installed Homebrew receipt: source.tap is not a string");
    tap = tapValue->get<std::string>();
  }
  if (tap.empty()) return errors::New("installed Homebrew receipt has no tap");
  // The full name keeps brew from picking a package of the same name from another tap:
  // "owner/tools" gives "owner/tools/tarvix".
  return tap + "/tarvix";
}

// Climbs from the executable towards the root. For /opt/homebrew/Cellar/tarvix/1.2.3/bin/tarvix it
// stops at the tarvix directory with child at 1.2.3, which gives /opt/homebrew/bin/brew and the
// receipt in Cellar/tarvix/1.2.3.
std::optional<HomebrewPackage> HomebrewInstallation(const std::string& resolvedPath) {
  std::string child;
  std::string current = fs::Dir(resolvedPath);
  for (;;) {
    std::string parent = fs::Dir(current);
    // A directory that is its own parent is the top, so the path is not one of Homebrew's.
    if (parent == current) return std::nullopt;
    if (fs::Base(current) == "tarvix") {
      std::string kindDir = fs::Base(parent);
      std::string prefix = fs::Dir(parent);
      // An empty child means that the executable lies directly in the tarvix directory, with no
      // version directory to hold a receipt.
      if (kindDir == "Cellar" && !child.empty()) {
        return HomebrewPackage{fs::Join(prefix, "bin", "brew"), "--formula", fs::Join(child, "INSTALL_RECEIPT.json")};
      }
      // A cask's receipt lies beside the version directories and not in one, so child is not
      // needed.
      if (kindDir == "Caskroom") {
        return HomebrewPackage{fs::Join(prefix, "bin", "brew"), "--cask",
                               fs::Join(current, ".metadata", "INSTALL_RECEIPT.json")};
      }
    }
    // Trails one level behind current, so that the version directory is at hand once its parent is
    // recognised.
    child = current;
    current = parent;
  }
}

Result<CheckResult> ParseHomebrewOutdated(const std::string& json, const std::string& kind, int exitCode) {
  auto parsed = jsontext::Parse(json);
  if (!parsed.ok()) return errors::Wrap(parsed.error(), "decode Homebrew updates");
  std::optional<CheckResult> decided;
  const nlohmann::json& doc = *parsed;
  // Both lists must be there although only one is read. The lookup below also depends on it, since
  // indexing a const object with a missing key is undefined.
  if (!doc.is_object() || !doc.contains("formulae") || !doc.contains("casks") || !doc["formulae"].is_array() ||
      !doc["casks"].is_array()) {
    return errors::New("homebrew updates response has no package lists");
  }
  for (const auto& pkg : doc[kind == "--formula" ? "formulae" : "casks"]) {
    if (!pkg.is_object()) return errors::New("decode Homebrew updates: a package is not an object");
    const nlohmann::json* nameValue = member(pkg, "name");
    const nlohmann::json* currentValue = member(pkg, "current_version");
    const nlohmann::json* pinnedValue = member(pkg, "pinned");
    if ((nameValue != nullptr && !nameValue->is_string()) || (currentValue != nullptr && !currentValue->is_string())) {
      return errors::New("decode Homebrew updates: a package's name or version is not a string");
    }
    if (pinnedValue != nullptr && !pinnedValue->is_boolean()) {
      return errors::New("decode Homebrew updates: a package's pinned is not a boolean");
    }
    std::string name = nameValue != nullptr ? nameValue->get<std::string>() : "";
    const std::string current = currentValue != nullptr ? currentValue->get<std::string>() : "";
    auto slash = name.rfind('/');
    // Drops the tap: "owner/tools/tarvix" becomes "tarvix", and a name without a slash stays as it
    // is.
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (name != "tarvix" || current.empty()) continue;
    // A pinned package is reported as up to date, because its user has chosen to stay on that
    // version.
    if (pinnedValue != nullptr && pinnedValue->get<bool>()) {
      decided = CheckResult{};
    } else {
      decided = CheckResult{true, current};
    }
    break;
  }
  if (decided) return *decided;
  // The exit status matters only when the package was not in the list: 0 then means up to date,
  // anything else is an error.
  if (exitCode == 0) return CheckResult{};
  return errors::Wrap(errors::New("exit status " + std::to_string(exitCode)), "query Homebrew updates");
}

Result<CheckResult> CheckHomebrew(const Context& ctx, const HomebrewPackage& pkg) {
  auto name = pkg.PackageName();
  if (!name.ok()) return name.error();
  ProgramRun run;
  run.argv = {pkg.brew, "outdated", "--json=v2", pkg.kind, *name};
  // Otherwise brew might update itself first and use up the few seconds it has.
  run.extraEnv = {{"HOMEBREW_NO_AUTO_UPDATE", "1"}};
  run.timeout = std::chrono::seconds(5);
  if (auto deadline = ctx.Deadline()) {
    // Whole seconds, rounded down: 3.7 s left gives 3 s. With 0.4 s left, or a deadline already
    // past, the run still gets 1 s and may end after the deadline.
    auto left = std::chrono::duration_cast<std::chrono::seconds>(*deadline - Clock::now());
    if (left < run.timeout) run.timeout = std::max(left, std::chrono::seconds(1));
  }
  io::DiscardWriter discard;
  run.err = &discard;
  auto res = RunProgram(run);
  if (res.err) return errors::Wrap(res.err, "query Homebrew updates");
  // Status 1 can come with a usable list, so ParseHomebrewOutdated decides about it; higher ones
  // fail here.
  if (res.exitCode != 0 && res.exitCode != 1) {
    return errors::Wrap(errors::New("exit status " + std::to_string(res.exitCode)), "query Homebrew updates");
  }
  return ParseHomebrewOutdated(res.output, pkg.kind, res.exitCode);
}

}  // namespace tarvix::update
