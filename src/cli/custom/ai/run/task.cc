/*
 * Reads a YAML file into a runTask and folds that task into the settings that the flags have
 * already filled. loadRunTask parses the first document, refuses repeated keys and passes the tree
 * to TaskDecoder, which records wrong kinds and unknown keys in entries and goes on, so that
 * decodeErrors can report them together. A task without entries then has its values checked and
 * its workdir resolved. applyPricing, mergeTaskEnv and applyTaskAccelerators work on a loaded task
 * and return an error where it clashes with a flag.
 */
#include "cli/custom/ai/run/task.h"

#include <errno.h>
#include <fmt/format.h>
#include <re2/re2.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/io/io.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "base/yaml/document.h"
#include "base/yaml/plain_scalar.h"
#include "cli/custom/ai/run/runconfig.h"

namespace tarvix::airun {
namespace {

using yamldoc::Node;

// Type names for the decode messages, as in "cannot unmarshal !!seq into runTask".
constexpr char kTaskType[] = "runTask";
constexpr char kResourcesType[] = "runTaskResources";

// The count is optional but may not start with 0, so H100 and H100:8 match and H100:0 does not.
// The pattern has no anchors and depends on FullMatch at the call. The object is not deleted, so
// it stays usable while other statics are destroyed.
const RE2& acceleratorRE() {
  static const RE2* re = new RE2("[A-Za-z0-9][A-Za-z0-9_-]*(:[1-9][0-9]*)?");
  return *re;
}
const RE2& envNameRE() {
  static const RE2* re = new RE2("[A-Za-z_][A-Za-z_0-9]*");
  return *re;
}

// One problem found while decoding, in document order.
struct DecodeEntry {
  int line = 0;
  std::string text;        // the entry without its "line N: " prefix
  // decodeErrors tells the two kinds of entry apart by whether this is empty. A null key has an
  // empty name, so it is reported through text.
  std::string unknownKey;  // set for a key the task does not have
  // Keys under resources are shown with a "resources." prefix and are not compared with the
  // run-config names: region there is just unsupported, while a top-level region points to
  // --run-config.
  bool inResources = false;
};

// Four results are possible, so a plain word or number is shown as !!str: num_nodes: two gives
// "cannot unmarshal !!str `two` into int".
std::string tagOf(const Node& n) {
  if (n.IsSequence()) return "!!seq";
  if (n.IsMapping()) return "!!map";
  return yamldoc::TagOf(n.Tag()) == yamldoc::YAMLTag::kBinary ? "!!binary" : "!!str";
}

// The text of a scalar as a string field takes it: its value, and nothing
// for a null.
std::string textOf(const Node& n) { return n.IsNull() ? std::string() : n.Value(); }

// Decodes a task as YAML reads it: an alias stands for the node it names,
// and a mapping holds the keys its merge keys bring.
class TaskDecoder {
 public:
  // One entry is enough to fail the load, although the fields that did decode have been written to
  // the task by then.
  std::vector<DecodeEntry> entries;

  // Errors: what the merge keys hold where a mapping must stand.
  Error Task(const Node& root, runTask& out) {
    // members may point to this vector, as it does for a null node, so it has to live as long as
    // the loop below.
    std::vector<Node::Member> merged;
    auto members = Entries(root, kTaskType, merged);
    if (!members.ok()) return members.error();
    for (const auto& [k, v] : **members) {
      const std::string key = textOf(k);
      if (key == "name") {
        String(v, out.Name);
      } else if (key == "workdir") {
        String(v, out.Workdir);
      } else if (key == "resources") {
        // What comes back here is a failure to resolve merge keys. A wrong kind of value or an
        // unknown key is recorded in entries, and decoding goes on with the next key.
        TARVIX_RETURN_IF_ERROR(Resources(v, out.Resources));
      } else if (key == "envs") {
        TARVIX_RETURN_IF_ERROR(Envs(v, out.Envs));
      } else if (key == "setup") {
        String(v, out.Setup);
      } else if (key == "run") {
        String(v, out.Run);
      } else if (key == "num_nodes") {
        Int(v, out.NumNodes);
      } else {
        unknown(k, kTaskType, false);
      }
    }
    return nullptr;
  }

 private:
  // The entries of a mapping of type, its merge keys resolved into merged;
  // none for a null, nor for any other node, which is a mismatch.
  Result<const std::vector<Node::Member>*> Entries(const Node& n, std::string_view type,
                                                   std::vector<Node::Member>& merged) {
    if (n.IsMapping()) return yamldoc::EntriesOf(n, merged);
    if (!n.IsNull()) mismatch(n, type);
    // merged is still empty here, so the caller's loop does nothing and "resources:" without a
    // value is the same as leaving the key out.
    return &merged;
  }

  void add(const Node& n, std::string text) { entries.push_back({n.Mark().line, std::move(text), "", false}); }

  // The text is quoted for a scalar alone, since a list or mapping has no single text to show.
  void mismatch(const Node& n, std::string_view type) {
    if (n.IsScalar()) {
      add(n, fmt::format("cannot unmarshal {} `{}` into {}", tagOf(n), n.Value(), type));
    } else {
      add(n, fmt::format("cannot unmarshal {} into {}", tagOf(n), type));
    }
  }

  void unknown(const Node& key, std::string_view type, bool inResources) {
    const std::string name = textOf(key);
    entries.push_back({key.Mark().line, fmt::format("field {} not found in type {}", name, type), name, inResources});
  }

  static bool scalar(const Node& n) { return n.IsScalar() || n.IsNull(); }
  static bool binary(const Node& n) { return yamldoc::TagOf(n.Tag()) == yamldoc::YAMLTag::kBinary; }

  // Binary data (!!binary) is no text.
  void String(const Node& n, std::string& out) {
    // On a mismatch out keeps its old value; the recorded entry makes loadRunTask drop the task.
    if (!scalar(n) || binary(n)) return mismatch(n, "string");
    out = textOf(n);
  }

  // A null gives an empty string here, not an unset field. "spot_pricing_policy_id:" without a
  // value therefore reaches applyPricing, which refuses it as a missing policy ID.
  void OptString(const Node& n, std::optional<std::string>& out) {
    if (!scalar(n) || binary(n)) return mismatch(n, "string");
    out = textOf(n);
  }

  void Bool(const Node& n, std::optional<bool>& out) {
    if (n.IsNull()) return;
    // BoolFieldValue decides which words count: the tests read on, Off and Y and see yEs refused.
    if (n.IsScalar() && n.TypedByText()) {
      if (auto b = yamldoc::BoolFieldValue(n.Value())) {
        out = *b;
        return;
      }
    }
    mismatch(n, "bool");
  }

  void Int(const Node& n, std::optional<int64_t>& out) {
    if (n.IsNull()) return;
    int64_t v = 0;
    // Any integer the request documents' reader reads: 0x1, +1, 1_0.
    if (auto decimal = n.IsScalar() && n.TypedByText() ? yamldoc::PlainIntegerDecimal(n.Value()) : std::nullopt) {
      // A value outside int64_t makes from_chars report an error, and the comparison with the end
      // refuses digits followed by anything else; both fall through to the mismatch. 0x2 arrives
      // here as "2" and is stored as 2.
      auto [p, ec] = std::from_chars(decimal->data(), decimal->data() + decimal->size(), v);
      if (ec == std::errc() && p == decimal->data() + decimal->size()) {
        out = v;
        return;
      }
    }
    mismatch(n, "int");
  }

  Error Envs(const Node& n, std::map<std::string, std::string>& out) {
    std::vector<Node::Member> merged;
    auto members = Entries(n, "map[string]string", merged);
    if (!members.ok()) return members.error();
    for (const auto& [k, v] : **members) {
      // Declared inside the loop, so a mismatch leaves an empty string and not the text of the
      // previous entry.
      std::string key;
      std::string value;
      String(k, key);
      String(v, value);
      out[key] = value;
    }
    return nullptr;
  }

  Error Resources(const Node& n, runTaskResources& out) {
    std::vector<Node::Member> merged;
    auto members = Entries(n, kResourcesType, merged);
    if (!members.ok()) return members.error();
    for (const auto& [k, v] : **members) {
      const std::string key = textOf(k);
      if (key == "accelerators") {
        String(v, out.Accelerators);
      } else if (key == "use_spot") {
        Bool(v, out.UseSpot);
      } else if (key == "use_preemptible") {
        Bool(v, out.UsePreemptible);
      } else if (key == "follows_spot_price") {
        Bool(v, out.FollowsSpotPrice);
      } else if (key == "spot_pricing_policy_id") {
        OptString(v, out.SpotPricingPolicyID);
      } else {
        unknown(k, kResourcesType, true);
      }
    }
    return nullptr;
  }
};

// Top-level keys that belong to the run configuration file (region too:
// it is a setting of that kind, even though the file refuses it).
bool isRunConfigName(std::string_view key) {
  // These are normalized spellings, because the key goes through normalizeRunConfigKey before the
  // comparison: Parent_ID is found as parentid. A new name has to be added in that form.
  static const char* const kNames[] = {"env",    "disk",    "entry",    "image",    "region",   "volume",   "output",
                                       "preset", "timeout", "parentid", "platform", "subnetid", "envsecret"};
  return std::find(std::begin(kNames), std::end(kNames), normalizeRunConfigKey(key)) != std::end(kNames);
}

// The first top-level run-config key replaces the whole report, wherever it stands in the list.
// With file_mounts before Parent_ID, the message names Parent_ID alone. Without such a key, each
// entry gets its own line.
Error decodeErrors(const std::string& path, const std::vector<DecodeEntry>& entries) {
  for (const DecodeEntry& e : entries) {
    if (!e.unknownKey.empty() && !e.inResources && isRunConfigName(e.unknownKey)) {
      return errors::New(fmt::format("line {}: {} is a run-config field. Use --run-config {} to load this file",
                                     e.line, text::Quote(e.unknownKey), text::Quote(path)));
    }
  }
  std::string out = "yaml: unmarshal errors:";
  for (const DecodeEntry& e : entries) {
    if (e.unknownKey.empty()) {
      out += fmt::format("\n  line {}: {}", e.line, e.text);
    } else {
      out += fmt::format("\n  line {}: {}{} is unsupported. Remove this field to run on Tarvix.", e.line,
                         e.inResources ? "resources." : "", e.unknownKey);
    }
  }
  return errors::New(out);
}

Result<std::string> resolveWorkdir(const std::string& taskPath, const std::string& workdir) {
  std::string dir = workdir;
  // A relative workdir is taken from the folder of the task file, not from the current directory,
  // and an empty one becomes that folder.
  if (dir.empty() || !fs::IsAbs(dir)) dir = fs::Join(fs::Dir(taskPath), dir);
  struct stat st {};
  // lstat does not follow a link in the last component, which is what lets the next check see it;
  // stat would describe the target.
  if (::lstat(dir.c_str(), &st) != 0) {
    // Saved at once, since later library calls may change errno.
    const int err = errno;
    return errors::New(fmt::format("inspect workdir: lstat {}: {}", dir, std::strerror(err)));
  }
  if (S_ISLNK(st.st_mode)) {
    return errors::New(fmt::format("workdir {} is a symbolic link; specify the target directory", text::Quote(dir)));
  }
  if (!S_ISDIR(st.st_mode)) return errors::New(fmt::format("workdir must name a directory: {}", dir));
  return dir;
}

}  // namespace

bool isRunTaskFile(std::string_view path) {
  const std::string lower = text::ToLower(fs::Base(path));
  return lower.ends_with(".yaml") || lower.ends_with(".yml");
}

Result<runTask> loadRunTask(const std::string& path) {
  auto content = fs::ReadFile(path, io::kDocumentSizeLimit);
  if (!content.ok()) return content.error();
  auto doc = yamldoc::LoadFirstDocument(*content, yamldoc::kRunFileLimits);
  if (!doc.ok()) return errors::Wrap(doc.error(), "yaml");
  if (!doc->root) {
    return errors::New(fmt::format("{} contains no YAML task; specify a shell command in run", path));
  }
  // This has to come before decoding, where the later of two equal keys would just overwrite the
  // field.
  if (Error twice = yamldoc::CheckUniqueKeys(*doc->root)) return errors::Wrap(twice, "yaml");
  runTask task;
  TaskDecoder decoder;
  if (Error err = decoder.Task(*doc->root, task)) return errors::Wrap(err, "yaml");
  if (!decoder.entries.empty()) return decodeErrors(path, decoder.entries);
  // Tested after decoding, so errors in the first document are reported ahead of the extra
  // document.
  if (doc->further) return errors::New(fmt::format("expected one YAML task in {}", path));

  if (text::TrimSpace(task.Run).empty()) return errors::New("specify a shell command in run");
  // An absent num_nodes passes. The parsed value is compared, so 0x1 passes and 0x2 is refused.
  if (task.NumNodes && *task.NumNodes != 1) return errors::New("only num_nodes: 1 is supported");
  if (!task.Resources.Accelerators.empty() && !RE2::FullMatch(task.Resources.Accelerators, acceleratorRE())) {
    return errors::New(fmt::format("invalid resources.accelerators {}: expected MODEL[:COUNT]",
                                   text::Quote(task.Resources.Accelerators)));
  }
  // The map is sorted, so of several bad names the first in sort order is reported, not the first
  // in the file.
  for (const auto& [name, value] : task.Envs) {
    if (!RE2::FullMatch(name, envNameRE())) return errors::New(fmt::format("invalid envs name {}", text::Quote(name)));
  }
  auto workdir = resolveWorkdir(path, task.Workdir);
  if (!workdir.ok()) return workdir.error();
  task.Workdir = *workdir;
  return task;
}

// The order matters: the policy and price steps read settings.Preemptible as the first step left
// it. That value may come from a flag, which is how a task with just a policy ID is accepted
// beside --preemptible. An error in a later step leaves the earlier fields already written.
Error runTask::applyPricing(RunSettings& settings, const FlagGiven& given) const {
  std::optional<bool> preemptible = Resources.UseSpot;
  if (Resources.UseSpot && Resources.UsePreemptible && *Resources.UseSpot != *Resources.UsePreemptible) {
    return errors::New("resources.use_preemptible and resources.use_spot must agree");
  }
  if (!preemptible) preemptible = Resources.UsePreemptible;
  if (preemptible) {
    // A flag conflicts when it was given and says the opposite: use_spot: false is refused beside
    // --preemptible, use_spot: true is not. Without given, a default value would look like a
    // choice.
    if ((given("preemptible") && settings.Preemptible != *preemptible) ||
        (given("on-demand") && settings.OnDemand == *preemptible)) {
      return errors::New("task preemptibility conflicts with CLI flags");
    }
    settings.Preemptible = *preemptible;
    settings.OnDemand = !*preemptible;
  }
  if (Resources.SpotPricingPolicyID) {
    const std::string& id = *Resources.SpotPricingPolicyID;
    if (text::TrimSpace(id).empty()) return errors::New("resources.spot_pricing_policy_id requires a policy ID");
    if (given("spot-pricing-policy-id") && settings.SpotPricingPolicyID != id) {
      return errors::New("resources.spot_pricing_policy_id conflicts with --spot-pricing-policy-id");
    }
    if (!settings.Preemptible) {
      return errors::New(
          "resources.spot_pricing_policy_id requires resources.use_preemptible: true or resources.use_spot: true");
    }
    settings.SpotPricingPolicyID = id;
  }
  if (Resources.FollowsSpotPrice) {
    if (given("follows-spot-price") && settings.FollowsSpotPrice != *Resources.FollowsSpotPrice) {
      return errors::New("resources.follows_spot_price conflicts with --follows-spot-price");
    }
    if (*Resources.FollowsSpotPrice && !settings.Preemptible) {
      return errors::New(
          "resources.follows_spot_price requires resources.use_preemptible: true or resources.use_spot: true");
    }
    settings.FollowsSpotPrice = *Resources.FollowsSpotPrice;
  } else if (preemptible && *preemptible && !given("follows-spot-price") && settings.SpotPricingPolicyID.empty()) {
    // The default for a preemptible task: use_spot: true alone turns this on, while a policy ID,
    // an explicit key or the flag leaves the decision to them. Preemptibility that comes from a
    // flag alone does not lead here.
    settings.FollowsSpotPrice = true;
  }
  return nullptr;
}

Error mergeTaskEnv(const runTask& task, RunSettings& settings) {
  const auto check = [&](const std::vector<std::string>& values) -> Error {
    for (const std::string& v : values) {
      // Without a '=', find returns npos and the whole entry counts as the name.
      const std::string name = v.substr(0, v.find('='));
      if (task.Envs.count(name) > 0) {
        return errors::New(fmt::format("task envs and CLI flags both set {}", text::Quote(name)));
      }
    }
    return nullptr;
  };
  // Both lists are checked before anything is appended, so a refusal leaves the settings
  // unchanged.
  TARVIX_RETURN_IF_ERROR(check(settings.EnvStrings));
  TARVIX_RETURN_IF_ERROR(check(settings.EnvSecretStrings));
  std::vector<std::string> entries;
  for (const auto& [name, value] : task.Envs) entries.push_back(name + "=" + value);
  // This order differs from the map's where one name begins another: '1' sorts before '=', so A1=x
  // comes before A=x.
  std::sort(entries.begin(), entries.end());
  settings.EnvStrings.insert(settings.EnvStrings.end(), entries.begin(), entries.end());
  return nullptr;
}

Error applyTaskAccelerators(const runTask& task, RunSettings& settings, const FlagGiven& given) {
  if (task.Resources.Accelerators.empty()) return nullptr;
  // The list order decides which flag is named when several were given: with --preset and --gpu
  // the message says --gpu.
  for (const char* flag : {"cpu", "gpu", "platform", "preset"}) {
    if (given(flag)) return errors::New(fmt::format("resources.accelerators conflicts with --{}", flag));
  }
  settings.GPU = text::ToLower(task.Resources.Accelerators);
  return nullptr;
}

}  // namespace tarvix::airun
