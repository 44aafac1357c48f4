/*
 * Turns job and endpoint messages into the text a person reads, and builds the list of follow-up
 * commands shown after them. The job and endpoint printers share one template, which looks up
 * state names through protobuf descriptors and feeds formatted values into titled blocks. A block
 * writes its title at once but holds its rows until it is flushed, so each one is filled and
 * flushed before the next begins. The command list takes a separate path: Markdown source first,
 * then wrapping and styling to suit standard output.
 */
#include "cli/custom/ai/display.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/timestamp.pb.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <type_traits>

#include "base/fs/path.h"
#include "base/markdown/terminal.h"
#include "base/tabwriter/tabwriter.h"
#include "base/term/terminal.h"
#include "base/text/strings.h"
#include "cli/custom/ai/helpers.h"
#include "cli/globalflags/globalflags.h"
#include "cli/invoked/invoked.h"
#include "cli/output/printer/color.h"
#include "cli/output/printer/terminal.h"
#include "tarvix/ai/v1/endpoint.pb.h"
#include "tarvix/ai/v1/job.pb.h"
#include "tarvix/ai/v1/pricing.pb.h"
#include "tarvix/common/v1/error.pb.h"

namespace tarvix::ai {

namespace pb = ::tarvix::ai::v1;

// Integer arithmetic throughout, so the decimal is cut: 1536 leaves a remainder of 512, 512 * 10 /
// 1024 is 5, and the result is "1.5 KiB". Negative counts take the first return and are shown in
// bytes.
std::string humanBytes(int64_t n) {
  if (n < 1024) return fmt::format("{} B", n);
  struct Unit {
    int64_t divisor;
    const char* name;
  };
  // Ordered from largest to smallest, because the loop stops at the first divisor that fits. In
  // ascending order every size from 1024 up would come out in KiB.
  static const Unit units[] = {{int64_t{1} << 40, "TiB"}, {int64_t{1} << 30, "GiB"}, {int64_t{1} << 20, "MiB"},
                               {int64_t{1} << 10, "KiB"}};
  for (const Unit& u : units) {
    // 1048575 is below the MiB divisor and falls through to KiB, giving 1023 whole and 1023 * 10 /
    // 1024 = 9 tenths: "1023.9 KiB", not "1 MiB".
    if (n < u.divisor && u.divisor != 1024) continue;
    const int64_t whole = n / u.divisor;
    // The remainder is below the divisor (at most 2^40), so times ten fits.
    const int64_t tenths = (n % u.divisor) * 10 / u.divisor;
    if (tenths == 0) return fmt::format("{} {}", whole, u.name);
    return fmt::format("{}.{} {}", whole, tenths, u.name);
  }
  return fmt::format("{} B", n);
}

std::string formatCreatedAt(const google::protobuf::Timestamp* created, Clock::time_point now) {
  if (created == nullptr) return "-";
  // The sum of seconds and nanoseconds may be finer than the clock's own tick, and such a
  // conversion is not implicit, hence the duration_cast.
  const auto at = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::seconds(created->seconds()) + std::chrono::nanoseconds(created->nanos())));
  const auto d = now - at;
  const bool future = d < Clock::duration::zero();
  // The sign is taken off before the cast, so past and future are cut alike: 59 seconds either way
  // gives 0 minutes and takes the next return, 119 seconds gives 1.
  const int64_t m = std::chrono::duration_cast<std::chrono::minutes>(future ? -d : d).count();
  if (m == 0) return future ? "in <1 minute" : "just now";
  int64_t n = m;
  std::string unit = "minute";
  // Only the largest unit is kept and the rest dropped: 1439 minutes is "23 hours ago", 1440 is "1
  // day ago", and 2879 is still "1 day ago".
  if (m >= 1440) {
    n = m / 1440;
    unit = "day";
  } else if (m >= 60) {
    n = m / 60;
    unit = "hour";
  }
  if (n != 1) unit += "s";
  return future ? fmt::format("in {} {}", n, unit) : fmt::format("{} {} ago", n, unit);
}

// Matches words anywhere in an upper-cased copy, so prefixed or lower-case names are coloured too,
// while the text printed keeps its own case. The groups are tried in order and the first hit wins:
// a name holding both ERROR and RUNNING is red.
std::string colorizeState(std::string_view state) {
  const std::string upper = text::ToUpper(state);
  auto any = [&](std::initializer_list<const char*> words) {
    for (const char* w : words) {
      if (upper.find(w) != std::string::npos) return true;
    }
    return false;
  };
  int attribute = 0;
  if (any({"FAILED", "ERROR", "CANCELLED"})) {
    attribute = 31;
  } else if (any({"RUNNING"})) {
    attribute = 32;
  } else if (any({"STARTING", "IMAGE_PULLING", "PROVISIONING", "DELETING", "CANCELLING"})) {
    attribute = 33;
  } else if (any({"STOPPED", "COMPLETED"})) {
    attribute = 90;
  } else {
    return std::string(state);
  }
  return output::NewColor(attribute, true).Sprint(state);
}

// The choice is made once, when the formatter is built, and the returned function keeps no
// reference to the command.
std::function<std::string(std::string_view)> stateFormatter(command::Command& cmd) {
  bool color;
  auto flag = cmd.Root()->PersistentFlags().Lookup("color");
  // A flag the user gave overrides the terminal test in both directions; a value other than "true"
  // means no colour.
  if (flag && flag->changed) {
    color = flag->value->String() == "true";
  } else {
    const char* termName = std::getenv("TERM");
    // An unset TERM does not rule colour out; only the exact value "dumb" does.
    color = output::IsTerminal(*cmd.OutOrStdout()) && !(termName != nullptr && std::string_view(termName) == "dumb");
  }
  if (color) return [](std::string_view s) { return colorizeState(s); };
  return [](std::string_view s) { return std::string(s); };
}

// The title goes out immediately, ahead of the rows. The writer is held by reference and must
// outlive the section.
Section::Section(io::Writer& w, std::string_view title) : w_(w) { (void)w_.Write(std::string(title) + "\n"); }

void Section::Row(std::string_view label, std::string_view value) { StyledRow(label, term::ShownText(value)); }

// The tab marks the column boundary that the alignment in Flush works on. The text is added
// unescaped, which lets colour sequences through, so server text belongs in Row instead.
void Section::StyledRow(std::string_view label, std::string_view styled) {
  rows_ += fmt::format("  {}\t{}\n", label, styled);
}

// Rows are aligned together, so the widest label sets the column for the whole block. There is no
// destructor to do this: rows not flushed are never printed. Clearing them keeps a second call
// from repeating them.
void Section::Flush() {
  if (rows_.empty()) return;
  (void)w_.Write(tabwriter::Align(rows_));
  rows_.clear();
}

Section section(io::Writer& w, std::string_view title) { return Section(w, title); }

// An unset or unknown model gives an empty string, which printView takes as a sign to leave the
// pricing row out.
std::string formatPricingModel(const pb::PricingModelSpec* pricing) {
  if (pricing == nullptr) return "";
  switch (pricing->model_case()) {
    case pb::PricingModelSpec::kOnDemand:
      return "On-demand";
    case pb::PricingModelSpec::kFollowsSpotPrice:
      return "Follows spot price";
    case pb::PricingModelSpec::kSpotPricingPolicy:
      if (pricing->spot_pricing_policy().id().empty()) return "Spot pricing policy";
      return fmt::format("Spot pricing policy ({})", pricing->spot_pricing_policy().id());
    default:
      return "";
  }
}

namespace {

// A template because printView is instantiated for both jobs and endpoints, and this call has to
// compile for either one's state details, although it runs for jobs only. Null details or a
// service error of another kind give an empty list.
template <class Details>
std::vector<std::string> quotaDetails(const Details* details) {
  std::vector<std::string> out;
  if (details == nullptr || !details->has_service_error() || !details->service_error().has_quota_failure()) {
    return out;
  }
  for (const auto& v : details->service_error().quota_failure().violations()) {
    out.push_back(fmt::format("{} (limit: {}, requested: {})", v.quota(), v.limit(), v.requested()));
  }
  return out;
}

// An enum value by its schema name; a number the schema does not know as
// the number.

template <class R>
void printView(command::Command& cmd, const R& r, bool isJob, Clock::time_point now) {
  // One body serves both message types. R is the concrete message, and isJob switches the rows
  // that differ at run time.
  auto out = cmd.OutOrStdout();
  io::Writer& w = *out;
  auto state = stateFormatter(cmd);
  auto clean = [](std::string_view s) { return term::ShownText(s); };
  auto blank = [&] { (void)w.Write("\n"); };
  const auto& md = r.metadata();
  const auto& spec = r.spec();
  const auto& status = r.status();
  // The enum is found by field name, so the code need not name the state enum of either message
  // type. The field "state" must exist in both schemas, since the lookup result is used without a
  // null test.
  const auto* stateEnum = status.GetDescriptor()->FindFieldByName("state")->enum_type();
  const std::string stateName = EnumName(stateEnum, status.state());

  auto head = section(w, isJob ? "Job:" : "Endpoint:");
  head.Row("ID:", md.id());
  head.Row("Name:", md.name());
  // The state name comes from the schema or is a plain number, so it needs no escaping; Row would
  // escape the colour sequences as well.
  head.StyledRow("State:", state(stateName));
  // Null stands for absent details, so the tests below need no second check of the presence flag.
  const auto* details = status.has_state_details() ? &status.state_details() : nullptr;
  if (isJob && (stateName == "FAILED" || stateName == "ERROR") && details && !details->code().empty()) {
    head.Row("Code:", details->code());
  }
  if (details && !details->message().empty()) head.Row("Message:", details->message());
  if (isJob) {
    for (const std::string& q : quotaDetails(details)) head.Row("Quota:", q);
  }
  head.Row("Created:", formatCreatedAt(md.has_created_at() ? &md.created_at() : nullptr, now));
  head.Flush();

  blank();
  auto container = section(w, "Container:");
  container.Row("Image:", spec.image());
  if (!spec.container_command().empty()) container.Row("Command:", spec.container_command());
  if (!spec.args().empty()) container.Row("Args:", spec.args());
  container.Flush();

  blank();
  auto resources = section(w, "Resources:");
  resources.Row("Platform:", spec.platform());
  resources.Row("Preset:", spec.preset());
  if (spec.has_disk()) {
    const auto& disk = spec.disk();
    // A size of zero is shown as "-", so the type still appears: "- (TYPE)" instead of "0 B
    // (TYPE)".
    const std::string size = disk.size_bytes() == 0 ? "-" : humanBytes(disk.size_bytes());
    resources.Row("Disk:", fmt::format("{} ({})", size, EnumName(disk.GetDescriptor()->FindFieldByName("type")->enum_type(),
                                                                  disk.type())));
  }
  if (spec.preemptible()) resources.Row("Preemptible:", "Yes");
  const std::string pricing = formatPricingModel(spec.has_pricing_model() ? &spec.pricing_model() : nullptr);
  if (!pricing.empty()) resources.Row("Pricing:", pricing);
  resources.Flush();

  if (spec.volumes_size() > 0) {
    blank();
    std::string lines = "Volumes:\n";
    for (const auto& v : spec.volumes()) {
      // These lines bypass Section::Row and its escaping, so the server's paths are cleaned here.
      lines += fmt::format("  {} -> {} ({})\n", clean(v.container_path()), clean(v.source()),
                           EnumName(v.GetDescriptor()->FindFieldByName("mode")->enum_type(), v.mode()));
    }
    (void)w.Write(lines);
  }

  if (status.instances_size() > 0) {
    blank();
    (void)w.Write("Instances:\n");
    // Rows must supply as many tab-separated cells as this heading; missing addresses become "-"
    // so that no cell is blank.
    std::string table = "    COMPUTE INSTANCE\tPRIVATE IP\tPUBLIC IP\tSTATE\n";
    for (const auto& in : status.instances()) {
      const auto* d = in.GetDescriptor()->FindFieldByName("compute_instance_state")->enum_type();
      table += fmt::format("    {}\t{}\t{}\t{}\n", clean(in.compute_instance_id()),
                           in.private_ip().empty() ? "-" : clean(in.private_ip()),
                           in.public_ip().empty() ? "-" : clean(in.public_ip()),
                           state(EnumName(d, in.compute_instance_state())));
    }
    (void)w.Write(tabwriter::Align(table));
  }

  if (status.private_endpoints_size() + status.public_endpoints_size() > 0) {
    blank();
    std::string lines = "Endpoints:\n";
    for (const auto& e : status.private_endpoints()) lines += "    Private: " + clean(e) + "\n";
    for (const auto& e : status.public_endpoints()) lines += "    Public:  " + clean(e) + "\n";
    (void)w.Write(lines);
  }

  if (!md.labels().empty()) {
    blank();
    auto labels = section(w, "Labels:");
    // Protobuf maps iterate in no fixed order; the copy into std::map gives the same output on
    // every run. Row escapes only the value, so the key is cleaned separately.
    std::map<std::string, std::string> sorted(md.labels().begin(), md.labels().end());
    for (const auto& [k, v] : sorted) labels.Row(clean(k) + ":", v);
    labels.Flush();
  }

  blank();
  auto meta = section(w, "Metadata:");
  // Decided at compile time: the timeout calls are discarded when R is an endpoint, so that spec
  // need not have such a field.
  if constexpr (std::is_same_v<R, pb::Job>) {
    if (spec.has_timeout()) meta.Row("Timeout:", fmt::format("{}s", spec.timeout().seconds()));
  }
  meta.Row("Parent ID:", md.parent_id());
  meta.Row("Resource Version:", fmt::format("{}", md.resource_version()));
  meta.Row("Subnet:", spec.subnet_id());
  meta.Flush();
}

}  // namespace

std::vector<std::string> jobQuotaDetails(const pb::JobStateDetails* details) { return quotaDetails(details); }

void printJob(command::Command& cmd, const pb::Job& job, Clock::time_point now) { printView(cmd, job, true, now); }

void printEndpoint(command::Command& cmd, const pb::Endpoint& endpoint, Clock::time_point now) {
  printView(cmd, endpoint, false, now);
}

std::string invocationName() { return cli::InvokedArg0(); }

std::string commandName() {
  std::string base = fs::Base(cli::InvokedArg0());
  // The base name alone is not enough: an empty path, "." and "/" hold no usable program name and
  // fall back to the fixed one.
  if (cli::InvokedArg0().empty() || base.empty() || base == "." || base == "/") return "tarvix";
  return base;
}

std::string usefulCommandsMarkdown(std::string_view program, std::string_view kind, std::string_view id,
                                   std::string_view parentID, bool details) {
  // Per kind: the group word, the noun, the lifecycle action after restart,
  // and where --follow goes in the logs line.
  struct Kind {
    const char* group;
    const char* noun;
    const char* action;
    bool followFirst;
  };
  // The last branch is the default, so a new kind needs its own branch here to get its own
  // wording.
  const Kind k = kind == "job"       ? Kind{"job", "job", "cancel", false}
                 : kind == "workbay" ? Kind{"workbay", "Workbay", "stop", false}
                                     : Kind{"endpoint", "endpoint", "stop", true};
  const std::string list = fmt::format("{} ai {} list --parent-id {}", program, kind, parentID);
  const std::string logs = k.followFirst ? fmt::format("logs --follow {}", id) : fmt::format("logs {} --follow", id);
  std::string md = "## Useful Commands\n\n";
  // Each entry is one Markdown list item with the command as inline code, which the renderer can
  // then set in bold.
  auto item = [&](std::string_view text, std::string_view command) {
    md += fmt::format("- {}: \t`{}`\n", text, command);
  };
  auto sub = [&](std::string_view rest) { return fmt::format("{} ai {} {}", program, k.group, rest); };
  if (details) item(fmt::format("To view {} details", k.noun), sub(fmt::format("get {}", id)));
  item(fmt::format("To stream {} logs", k.noun), sub(logs));
  item(fmt::format("To restart the {}", k.noun), sub(fmt::format("restart {}", id)));
  item(fmt::format("To {} the {}", k.action, k.noun), sub(fmt::format("{} {}", k.action, id)));
  item(fmt::format("To delete the {}", k.noun), sub(fmt::format("delete {}", id)));
  item(fmt::format("To SSH into the {}", k.noun), sub(fmt::format("ssh {}", id)));
  item(fmt::format("List all {}s", k.noun), list);
  return md;
}

std::string renderMarkdownInTerminal(std::string_view markdown, std::optional<int> terminalColumns, bool styled) {
  int width = 140;
  // The wrap width works out as the smaller of the terminal width and 160: 100 columns give 80 +
  // 20 = 100, 200 columns give 140 + 20 = 160. Without a terminal it is 160.
  if (terminalColumns && *terminalColumns - 20 < width) width = *terminalColumns - 20;
  markdown::TerminalOptions options;
  options.wordWrap = width + 20;
  options.preserveNewLines = true;
  options.inlineCodeMark = "`";
  options.boldInlineCode = true;
  options.styled = styled;
  auto rendered = markdown::RenderForTerminal(markdown, options);
  return rendered.ok() ? *rendered : std::string(markdown);
}

void printUsefulCommands(io::Writer& w, std::string_view kind, std::string_view id, std::string_view parentID,
                         bool details) {
  std::optional<int> columns;
  // Width and styling are taken from standard output, not from w.
  const bool terminal = term::IsTerminal(STDOUT_FILENO);
  if (terminal) {
    auto size = term::GetSize(STDOUT_FILENO);
    // A failed or zero size leaves columns empty, and the renderer falls back to its widest wrap.
    if (size.ok() && size->cols > 0) columns = size->cols;
  }
  const char* noColor = std::getenv("NO_COLOR");
  // An empty NO_COLOR counts as unset; a value of any other kind, even "0", turns styling off.
  const bool styled = terminal && (noColor == nullptr || *noColor == '\0');
  // The IDs come from the server or the command line: cleaned before they
  // reach a terminal.
  const std::string md = usefulCommandsMarkdown(invocationName(), kind, term::ShownText(id),
                                                term::ShownText(parentID), details);
  (void)w.Write(renderMarkdownInTerminal(md, columns, styled) + "\n");
}

}  // namespace tarvix::ai
