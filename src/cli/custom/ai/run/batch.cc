/*
 * Turns the #SBATCH lines at the head of a Slurm script into run settings and refuses those that a
 * run on one node cannot honour. applyBatchHeader cuts the script into lines, batchWords splits a
 * directive into words, and applyDirective stores or checks each option. Settings filled in before
 * the call take precedence or must agree with the script, so they have to be complete by then.
 * Requirements that cannot be checked yet become warnings; other problems are collected as errors
 * with their line.
 */
#include "cli/custom/ai/run/batch.h"

#include <fmt/format.h>
#include <re2/re2.h>

#include <charconv>
#include <cstdint>
#include <optional>

#include "base/fs/file.h"
#include "base/text/duration.h"
#include "base/text/strings.h"

namespace tarvix::airun {
namespace {

using std::chrono::nanoseconds;

// The count cannot be 0 or start with 0, so it can be compared as text. The model is optional: 2
// gives an empty model, abc:2 gives abc.
const RE2& gpuRequestRE() {
  static const RE2* re = new RE2("(?:([a-zA-Z][a-zA-Z0-9._-]*):)?([1-9][0-9]*)");
  return *re;
}
const RE2& bareGPUModelRE() {
  static const RE2* re = new RE2("[a-zA-Z][a-zA-Z0-9._-]*");
  return *re;
}
const RE2& presetShapeRE() {
  static const RE2* re = new RE2("(?:([0-9]+)gpu-)?([0-9]+)vcpu-([0-9]+)gb");
  return *re;
}
const RE2& memoryValueRE() {
  static const RE2* re = new RE2("(?i)([0-9]+)(?:([kmgt])b?)?");
  return *re;
}

// Accepts only decimal digits that fit T as a whole: a sign, a blank, trailing text or an overflow
// gives nullopt, not a partial value.
template <class T>
std::optional<T> parseUnsigned(std::string_view s) {
  T v{};
  if (s.empty()) return std::nullopt;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

struct PresetFacts {
  std::string gpus;
  std::string vcpus;
  std::string memoryGiB;
};

std::optional<PresetFacts> presetFacts(const std::string& preset) {
  PresetFacts f;
  if (!RE2::FullMatch(preset, presetShapeRE(), &f.gpus, &f.vcpus, &f.memoryGiB)) return std::nullopt;
  return f;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isGPUDirective(std::string_view name) {
  return name == "-G" || name == "--gpus" || name == "--gpus-per-node" || name == "--gres";
}

constexpr size_t kMaxJobNameBytes = 1024;

// Handles one directive; a warning goes to warn with the line's position.
Error applyDirective(const std::string& name, const std::string& value, RunSettings& settings, bool timeoutGiven,
                     bool& gpuSeen, const std::function<void(const std::string&)>& warn) {
  if (name == "-J" || name == "--job-name") {
    if (value.empty()) return errors::New("supply a job name");
    // A name already set wins, be it from before the call or from an earlier directive; the length
    // limit is then not applied.
    if (!settings.Name.empty()) return nullptr;
    if (value.size() > kMaxJobNameBytes) return errors::New("use a job name with at most 1024 bytes");
    settings.Name = value;
    return nullptr;
  }
  if (name == "-t" || name == "--time") {
    if (timeoutGiven) return nullptr;
    auto d = batchDuration(value);
    if (!d.ok()) {
      // Clears a timeout that an earlier directive may have set, so a failed one does not leave it
      // in force.
      settings.Timeout = nanoseconds(0);
      return d.error();
    }
    settings.Timeout = *d;
    return nullptr;
  }
  if (name == "-N" || name == "--nodes" || name == "-n" || name == "--ntasks" || name == "--ntasks-per-node") {
    if (value != "1") return errors::New("use one node and one task");
    return nullptr;
  }
  if (name == "-c" || name == "--cpus-per-task" || name == "--mem") {
    Error err = checkBatchMinimum(settings, name, value);
    // Being unable to check is no failure, as no hardware may be chosen yet; a proven shortfall is
    // still an error.
    if (err && errors::Is(err, errCannotVerifyMinimum())) {
      warn(fmt::format("{} {}: {}. Confirm the selected hardware meets this requirement.", name, value,
                       err.Message()));
      return nullptr;
    }
    return err;
  }
  if (isGPUDirective(name)) {
    if (gpuSeen) return errors::New("keep a single GPU directive");
    // Set before the request is parsed and shared by the whole script, so a second GPU directive
    // is refused even if the first one failed.
    gpuSeen = true;
    std::string request = value;
    if (name == "--gres") {
      // Both short forms mean one GPU: gpu ends up as 1, and gpu:abc as abc:1. The number in gpu:2
      // does not match the model pattern and stays 2.
      if (request == "gpu") request = "gpu:1";
      if (!request.starts_with("gpu:")) return errors::New("use --gres=gpu:[MODEL:]COUNT");
      request = request.substr(4);
      if (RE2::FullMatch(request, bareGPUModelRE())) request += ":1";
    }
    Error err = applyBatchGPU(settings, request);
    if (err && errors::Is(err, errCannotVerifyGPUCount())) {
      warn(err.Message());
      return nullptr;
    }
    return err;
  }
  if (name == "-a" || name == "--array") return errors::New("submit each array element separately");
  if (name == "-d" || name == "--dependency") return errors::New("orchestrate dependent jobs outside the script");
  if (name == "-e" || name == "--error" || name == "-o" || name == "--output") {
    return errors::New("remove this directive and use tarvix ai job logs");
  }
  // Unknown options are refused rather than ignored, so that a requirement is not dropped
  // silently. Stray words end here too.
  return errors::New("remove this scheduler directive before submission");
}

}  // namespace

const Error& errCannotVerifyMinimum() {
  static const Error* err = new Error(errors::New("cannot verify this minimum before hardware selection"));
  return *err;
}

const Error& errCannotVerifyGPUCount() {
  static const Error* err = new Error(errors::New("cannot verify the GPU count for this preset"));
  return *err;
}

// A dot before the last slash belongs to a directory, so a.sbatch/run is not a batch script.
bool isBatchScript(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return false;
  const std::string ext = text::ToLower(path.substr(dot));
  return ext == ".sbatch" || ext == ".slurm";
}

// Splits much like a shell but expands nothing: --job-name="a b" gives the one word --job-name=a
// b. A # that begins a word ends the text, one inside a word is kept. Outside single quotes a
// backslash keeps the next character as it is.
Result<std::vector<std::string>> batchWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  // Tells an empty quoted word from no word at all: '' sets it without adding a character, so the
  // empty word is still returned.
  bool begun = false;
  char quote = 0;
  bool escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (escaped) {
      word += c;
      escaped = false;
      continue;
    }
    if (c == '\\' && quote != '\'') {
      escaped = true;
      begun = true;
      continue;
    }
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        word += c;
      }
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      begun = true;
      continue;
    }
    if (isBlank(c)) {
      if (begun) words.push_back(std::move(word));
      word.clear();
      begun = false;
      continue;
    }
    if (c == '#' && !begun) return words;
    word += c;
    begun = true;
  }
  if (quote != 0 || escaped) return errors::New("unterminated quote or escape in #SBATCH directive");
  if (begun) words.push_back(std::move(word));
  return words;
}

// Settings that already name hardware are only checked against the request; GPU is written only
// when none of them is set.
Error applyBatchGPU(RunSettings& settings, std::string_view request) {
  std::string model;
  std::string count;
  if (!RE2::FullMatch(request, gpuRequestRE(), &model, &count)) return errors::New("expected [MODEL:]COUNT");
  model = text::ToLower(model);
  if (!settings.Platform.empty() || !settings.Preset.empty()) {
    const Error mismatch = errors::New("GPU request does not match the explicit platform and preset");
    const std::optional<PresetFacts> facts = presetFacts(settings.Preset);
    // Both counts are text. A preset without a GPU part has an empty count and so never matches.
    if (facts && facts->gpus != count) return mismatch;
    const std::string platform = text::ToLower(settings.Platform);
    // The hyphen keeps abc1 from matching gpu-abc10, while gpu-abc1-large is accepted. Without a
    // model in the request, any platform passes.
    if (model.empty() || platform == "gpu-" + model || platform.starts_with("gpu-" + model + "-")) {
      if (facts) return nullptr;
      return errCannotVerifyGPUCount();
    }
    return mismatch;
  }
  if (!settings.CPU.empty()) return errors::New("GPU request conflicts with --cpu");
  if (!settings.GPU.empty()) {
    const std::string selected = text::ToLower(settings.GPU);
    const size_t colon = selected.find(':');
    const std::string selModel = selected.substr(0, colon);
    const std::string selCount = colon == std::string::npos ? "1" : selected.substr(colon + 1);
    if (count == selCount && (model.empty() || model == selModel)) return nullptr;
    return errors::New("GPU model or count conflicts with --gpu");
  }
  if (model.empty()) return errors::New("select a GPU model with --gpu MODEL:COUNT");
  settings.GPU = model + ":" + count;
  return nullptr;
}

Error checkBatchMinimum(const RunSettings& settings, std::string_view name, std::string_view value) {
  const std::optional<PresetFacts> facts = presetFacts(settings.Preset);
  if (name == "--mem") {
    std::string numberText;
    std::string unit;
    const std::string lower = text::ToLower(value);
    std::optional<uint64_t> number;
    if (RE2::FullMatch(lower, memoryValueRE(), &numberText, &unit)) number = parseUnsigned<uint64_t>(numberText);
    if (!number) return errors::New("invalid memory minimum");
    // Zero asks for no minimum, so it passes even before a preset is chosen.
    if (*number == 0) return nullptr;
    if (!facts) return errCannotVerifyMinimum();
    const std::optional<uint32_t> gib = parseUnsigned<uint32_t>(facts->memoryGiB);
    if (!gib) return errors::New("invalid preset memory capacity");
    // The divisor is the unit's size in KiB; a number without a unit counts in MiB. A 16gb preset
    // gives 16 * 1048576 / 1024 = 16384, so 16384 passes and 16385 does not. Dividing the capacity
    // instead of multiplying the request avoids overflow on a huge request.
    uint64_t divisor = 1024;
    if (unit == "k") divisor = 1;
    if (unit == "g") divisor = 1048576;
    if (unit == "t") divisor = 1073741824;
    if (uint64_t{*gib} * 1048576 / divisor >= *number) return nullptr;
    return errors::New("selected preset has insufficient memory");
  }
  const std::optional<uint64_t> minimum = parseUnsigned<uint64_t>(value);
  if (!minimum || *minimum == 0) return errors::New("CPU minimum must be a positive integer");
  std::string available;
  if (facts) {
    available = facts->vcpus;
  } else if (const size_t colon = settings.CPU.find(':'); colon != std::string::npos) {
    available = settings.CPU.substr(colon + 1);
  }
  if (available.empty()) return errCannotVerifyMinimum();
  const std::optional<uint64_t> count = parseUnsigned<uint64_t>(available);
  if (!count) return errors::New("invalid selected CPU count");
  if (*count < *minimum) return errors::New("selected hardware has insufficient vCPUs");
  return nullptr;
}

// One or two fields without days are minutes and seconds: 30 is 30 minutes, 10:30 is 630 seconds.
// With days or three fields they start at hours: 1-2 is 24 + 2 = 26 hours.
Result<nanoseconds> batchDuration(std::string_view text) {
  using std::chrono::hours;
  using std::chrono::minutes;
  using std::chrono::seconds;
  std::optional<uint64_t> days;
  std::string_view timePart = text;
  if (const size_t dash = text.find('-'); dash != std::string_view::npos) {
    days = parseUnsigned<uint64_t>(text.substr(0, dash));
    if (!days || *days > 7) return errors::New("invalid day count");
    timePart = text.substr(dash + 1);
  }
  const std::vector<std::string> fields = text::Split(timePart, ":");
  if (fields.size() > 3) return errors::New("invalid time");
  // Units of the fields from the left, in seconds.
  std::vector<uint64_t> units;
  if (days || fields.size() == 3) {
    units = {3600, 60, 1};
  } else {
    units = {60, 1};
  }
  constexpr uint64_t kWeek = 7 * 24 * 3600;
  uint64_t total = days.value_or(0) * 24 * 3600;
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::optional<uint32_t> v = parseUnsigned<uint32_t>(fields[i]);
    // Holding each field to a week keeps the sum within four weeks, so neither it nor the
    // conversion to nanoseconds can overflow. Minutes may exceed 59: 90 is 5400 seconds.
    if (!v || uint64_t{*v} * units[i] > kWeek) return errors::New("invalid time");
    total += uint64_t{*v} * units[i];
  }
  const nanoseconds result = seconds(total);
  // The sum needs its own limit: 7-1 passes the checks above but comes to 169 hours.
  if (result < minutes(5) || result > hours(168)) {
    return errors::New(fmt::format("use a finite timeout between {} and {}", text::FormatDuration(minutes(5)),
                                   text::FormatDuration(hours(168))));
  }
  return result;
}

// Goes on after a bad directive and returns the errors joined, so settings may already hold values
// from the good directives when it fails.
Error applyBatchHeader(const std::string& path, RunSettings& settings, io::Writer& warn, bool timeoutGiven) {
  auto content = fs::ReadFile(path, io::kDocumentSizeLimit);
  if (!content.ok()) return content.error();
  std::vector<Error> errs;
  bool bodyStarted = false;
  bool slurmWarned = false;
  bool gpuSeen = false;
  int lineNo = 0;
  std::string_view rest = *content;
  while (!rest.empty()) {
    ++lineNo;
    const size_t nl = rest.find('\n');
    const std::string_view line = nl == std::string_view::npos ? rest : rest.substr(0, nl + 1);
    rest.remove_prefix(line.size());
    const std::string_view trimmed = text::TrimSpace(line);
    // The first line that is neither blank nor a comment ends the header for good; #SBATCH lines
    // below it are ignored.
    if (bodyStarted || (!trimmed.empty() && trimmed[0] != '#')) {
      if (!slurmWarned && (trimmed.empty() || trimmed[0] != '#') &&
          (line.find("$SLURM_") != std::string_view::npos || line.find("${SLURM_") != std::string_view::npos)) {
        (void)warn.Write(fmt::format(
            "[tarvix-run] warning: {}:{}: Tarvix does not set Slurm environment variables. Check the script "
            "before submission.\n",
            path, lineNo));
        slurmWarned = true;
      }
      bodyStarted = true;
      continue;
    }
    if (line.size() < 8 || !line.starts_with("#SBATCH") || !isBlank(line[7])) continue;
    auto words = batchWords(text::TrimSpace(line.substr(7)));
    if (!words.ok()) {
      errs.push_back(errors::Wrap(words.error(), fmt::format("{}:{}", path, lineNo)));
      continue;
    }
    const auto warnAt = [&](const std::string& text) {
      (void)warn.Write(fmt::format("[tarvix-run] warning: {}:{}: {}\n", path, lineNo, text));
    };
    const std::vector<std::string>& w = *words;
    for (size_t i = 0; i < w.size(); ++i) {
      const std::string& word = w[i];
      std::string name = word;
      std::string value;
      bool attached = false;
      // Short options may carry their value directly: -N1 and -N=1 both give 1.
      if (word.size() > 2 && word[0] == '-' && word[1] != '-') {
        name = word.substr(0, 2);
        value = word.substr(2);
        if (value.starts_with("=")) value.erase(0, 1);
        attached = true;
      } else if (const size_t eq = word.find('='); eq != std::string::npos) {
        name = word.substr(0, eq);
        value = word.substr(eq + 1);
        attached = true;
      }
      // Otherwise the next word is the value, unless it begins with a hyphen; an empty quoted word
      // counts as a value.
      if (!attached && i + 1 < w.size() && (w[i + 1].empty() || w[i + 1][0] != '-')) {
        value = w[++i];
      }
      Error err = applyDirective(name, value, settings, timeoutGiven, gpuSeen, warnAt);
      if (err) errs.push_back(errors::Wrap(err, fmt::format("{}:{}: {}", path, lineNo, word)));
    }
  }
  return errors::Join(std::move(errs));
}

}  // namespace tarvix::airun
