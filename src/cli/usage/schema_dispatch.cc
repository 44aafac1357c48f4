#include "cli/usage/schema_dispatch.h"

#include "cli/api/root/groups.h"
#include "cli/globalflags/globalflags.h"
#include "cli/output/format/outputformat.h"
#include "cli/usage/annotations.h"

namespace tarvix::usage {

using command::Args;
using command::Command;

namespace {

bool helpFlagSet(Command& cmd) {
  command::FlagPtr f = cmd.Flag("help");
  return f && f->value && f->value->String() == "true";
}

}  // namespace

const Error& ErrInputSchemaRequested() {
  static const Error err = errors::New("input schema requested");
  return err;
}

bool IsHelpOnly(const Command& cmd) {
  return !cmd.Runnable() || AnnotationOf(cmd, kHelpOnly) == "true" ||
         AnnotationOf(cmd, api::kBehaviorAnnotation) == api::kRemoveIfNoChildCommands;
}

std::shared_ptr<SchemaDispatch> InstallSchemaDispatch(Command& root, std::function<bool(Command*)> schemaRequested) {
  auto dispatch = std::make_shared<SchemaDispatch>();
  auto requested = std::make_shared<std::function<bool(Command*)>>(std::move(schemaRequested));
  // Groups that build their commands later get theirs wrapped then.
  command::VisitTree(root, [record = std::weak_ptr<SchemaDispatch>(dispatch), requested](Command& cmd) {
    if (cmd.Runnable()) {
      command::PositionalArgs inner = cmd.args ? cmd.args : command::ArbitraryArgs();
      cmd.args = [inner, requested](Command& c, const Args& args) -> Error {
        if (!(*requested)(&c)) return inner(c, args);
        if (IsHelpOnly(c)) TARVIX_RETURN_IF_ERROR(inner(c, args));
        return ErrInputSchemaRequested();
      };
      return;
    }
    command::HelpFunc previous = cmd.GetHelpFunc();
    cmd.SetHelpFunc([previous, requested, record](Command& c, const Args& args) {
      if (!helpFlagSet(c) && !args.empty() && (*requested)(&c)) {
        if (auto d = record.lock()) d->group = &c;
        return;
      }
      previous(c, args);
    });
  });
  return dispatch;
}

bool SchemaOutputRequested(const SchemaDispatch& dispatch, Command* executed, const Error& err) {
  if (err) return errors::Is(err, ErrInputSchemaRequested());
  return dispatch.group != nullptr && executed == dispatch.group;
}

Result<std::string> SchemaFormat(Command& cmd) {
  command::FlagPtr global = cmd.Root()->PersistentFlags().Lookup("format");
  command::FlagPtr own = cmd.LocalFlags().Lookup("format");
  if (own && own != global && own->changed) {
    std::string text = own->value ? own->value->String() : std::string();
    cli::OutputFormat fresh;
    if (Error err = fresh.Set(text); err) {
      if (cli::IsCommandFormat(*own, text)) return std::string("yaml");
      return err;
    }
    return fresh.Kind();
  }
  const auto& format = cli::GlobalFlags().Format;
  return format ? format->Kind() : std::string("yaml");
}

}  // namespace tarvix::usage
