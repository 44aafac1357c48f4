/*
 * Builds the commands of the logging area, one factory function for each. A factory fills in the
 * help text, the check on the argument count and the flags, then installs a run function. The flag
 * values live in a params object that the lazy flag binding and the run function share, so the run
 * function reads what was parsed after the tree was built. The run functions hold no logic of
 * their own: they turn the command, the params and the positional arguments into one o11y call and
 * return its error.
 */
#include "cli/custom/logging/logging_cmd.h"

#include <nlohmann/json.hpp>

#include "cli/o11y/client.h"
#include "cli/o11y/logs.h"
#include "cli/o11y/metrics.h"
#include "cli/o11y/params.h"
#include "cli/usage/annotations.h"

namespace tarvix::logging {
namespace {

using command::Args;
using command::Command;
using command::CommandPtr;

// The name is a borrowed pointer, which suits string literals; the usage is an owned string
// because some texts are joined at run time.
struct positionalArg {
  const char* name;
  std::string usage;
};

std::string queryUsage() {
  return std::string("Filter log entries using LogQL syntax. \nFor more information see ") +
         o11y::kQueryLanguageDocsURL;
}

// The arguments as help lists them; without a readable list, no
// annotations at all.
void annotatePositionalArgs(Command& cmd, const std::vector<positionalArg>& args) {
  // Starting from an explicit array makes an empty argument list dump as "[]" and not as "null".
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // Each inner pair starts with a string, so the braces become an object with a name and a usage,
  // not a nested array.
  for (const positionalArg& a : args) list.push_back({{"name", a.name}, {"usage", a.usage}});
  try {
    cmd.annotations[usage::kPositionalArgs] = list.dump();
  } catch (const nlohmann::json::exception&) {
    // dump() throws on text that is not valid UTF-8. The clear takes every annotation off the
    // command, so anything added before this call goes too.
    cmd.annotations.clear();
  }
}

// One Markdown example: a bold title and a fenced command line after the
// program's name.
std::string example(const char* title, const char* commandLine) {
  // The newlines at both ends let examples be joined with + and still stand apart as Markdown
  // blocks. The CLIName placeholder is left in the text as it is.
  return std::string("\n**") + title + "**\n```\n$ {{ .CLIName }} " + commandLine + "\n```\n";
}

// Binds the flags when the command is first completed, so that building
// the tree stays cheap.
template <class P>
std::shared_ptr<P> bindLazily(Command& cmd, std::pair<std::shared_ptr<P>, std::shared_ptr<command::FlagSet>> made) {
  auto [params, flags] = std::move(made);
  // The closure owns a share of both objects, so the flag set and the params outlive this function
  // and are still there when the first completion runs.
  cmd.SetLazyInit([params = params, flags = flags](Command& self) {
    self.Flags().AddFlagSet(*flags);
    params->RegisterCompletions(self);
  });
  return params;
}

// An absent optional argument becomes an empty string: for `label-values app`, index 1 is past the
// end and yields "".
std::string argOr(const Args& args, size_t i) { return i < args.size() ? args[i] : std::string(); }

}  // namespace

CommandPtr queryCommand() {
  auto cmd = Command::New();
  cmd->use = "query [query]";
  cmd->args = command::MaximumNArgs(1);
  annotatePositionalArgs(*cmd, {{"query", queryUsage()}});
  cmd->shortDesc =
      "Fetch log entries from your project. Supports filtering by time range and custom LogQL queries. Use --follow "
      "to stream live logs.";
  cmd->example =
      example("Read error logs from a bucket", "logging query '{level=\"error\"}' --bucket my-bucket") +
      example("Search for exact log messages in a bucket for the last 15 minutes",
              "logging query '{} |= \"OOMKilled\"' --bucket my-bucket --since 15m") +
      example("Stream errors with a specific service_name label value in real time",
              "logging query '{service_name=\"inference-gateway\", level=\"error\"}' --bucket my-bucket --follow") +
      example(
          "Show a maximum of one thousand logs starting from the oldest for the specified time period in a table "
          "with pod and node columns",
          "logging query \\\n    --bucket my-bucket \\\n    --limit 1000 \\\n    --forward \\\n    --since 2d \\\n"
          "    --until 1d \\\n"
          "    --format \"table(timestamp,level,message,labels.k8s_pod_name,labels.k8s_node_name)\"");
  auto params = bindLazily(*cmd, o11y::NewParams());
  cmd->runE = [params](Command& self, const Args& args) -> Error {
    // ProjectID is read here, inside the run function, since the flags have not been parsed when
    // the factory runs.
    auto client = o11y::BuildClient(self.GetContext(), params->ProjectID);
    if (!client.ok()) return client.error();
    return o11y::Run(o11y::OptionsFromCommand(self), *client, *params, argOr(args, 0), "");
  };
  return cmd;
}

CommandPtr metricsCommand() {
  auto cmd = Command::New();
  cmd->use = "metrics <query>";
  // Exactly one argument is what makes the args.at(0) below valid.
  cmd->args = command::ExactArgs(1);
  annotatePositionalArgs(
      *cmd, {{"query", std::string("LogQL metric query using aggregation functions (rate, count_over_time, sum, topk, "
                                   "etc.).\nFor more information see ") +
                           o11y::kQueryLanguageDocsURL}});
  cmd->shortDesc = "Execute a LogQL metric query and display results as time series, vectors, or scalars.";
  cmd->example =
      example("Error rate", "logging metrics 'rate({level=\"error\"}[15m])' --bucket my-bucket") +
      example("Top 5 pods by log volume over the last hour",
              "logging metrics 'topk(5, rate({}[5m])) by (k8s_pod_name)' --bucket my-bucket --since 1h") +
      example("Count log lines per level",
              "logging metrics 'sum by (level)(count_over_time({}[5m]))' --bucket my-bucket --step 5m") +
      example("Instant query: log count by level",
              "logging metrics 'sum by (level)(count_over_time({}[1h]))' --bucket my-bucket --instant") +
      example("Log count per pod as a table",
              "logging metrics 'sum by (k8s_pod_name)(count_over_time({}[5m]))' --bucket my-bucket --step 5m "
              "--format table");
  auto params = bindLazily(*cmd, o11y::NewMetricsParams({o11y::WithSince("24h")}));
  cmd->runE = [params](Command& self, const Args& args) -> Error {
    // Unlike its siblings, this command builds no client; RunMetrics gets only the options, the
    // params and the query.
    return o11y::RunMetrics(o11y::OptionsFromCommand(self), *params, args.at(0));
  };
  return cmd;
}

CommandPtr labelsCommand() {
  auto cmd = Command::New();
  cmd->use = "labels [query]";
  cmd->args = command::MaximumNArgs(1);
  annotatePositionalArgs(*cmd, {{"query", queryUsage()}});
  cmd->shortDesc =
      "List log labels available for filtering. Use 'label-values' command to see the possible values for a "
      "specific label.";
  auto params = bindLazily(*cmd, o11y::NewLabelsParams());
  cmd->runE = [params](Command& self, const Args& args) -> Error {
    auto client = o11y::BuildClient(self.GetContext(), params->ProjectID);
    if (!client.ok()) return client.error();
    return o11y::Labels(o11y::OptionsFromCommand(self), **client, *params, argOr(args, 0));
  };
  return cmd;
}

CommandPtr labelValuesCommand() {
  auto cmd = Command::New();
  cmd->use = "label-values <label> [query]";
  // The label is compulsory and the query optional, so index 0 always exists in the run function,
  // while index 1 goes through argOr.
  cmd->args = command::RangeArgs(1, 2);
  annotatePositionalArgs(*cmd, {{"label", "Label name to list values for."}, {"query", queryUsage()}});
  cmd->shortDesc =
      "List all possible values for a specific log label. Useful for discovering filter values before building a "
      "query expression for logs.";
  auto params = bindLazily(*cmd, o11y::NewLabelsParams());
  cmd->runE = [params](Command& self, const Args& args) -> Error {
    auto client = o11y::BuildClient(self.GetContext(), params->ProjectID);
    if (!client.ok()) return client.error();
    return o11y::LabelValues(o11y::OptionsFromCommand(self), **client, args.at(0), *params, argOr(args, 1));
  };
  return cmd;
}

void AddCustomCommands(Command& area) {
  area.AddCommands({queryCommand(), metricsCommand(), labelsCommand(), labelValuesCommand()});
}

}  // namespace tarvix::logging
