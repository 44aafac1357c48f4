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

// A command's own --format (a request field named format, say) hides the
// global one, so it also takes an output format that its own values do not
// hold: that is the kind of the schema when --schema is given. Whether it is
// can be known only once the whole line is parsed, so the refusal waits for
// the argument check.
class SchemaFormatValue : public command::FlagValue {
 public:
  explicit SchemaFormatValue(std::shared_ptr<command::FlagValue> own) : own_(std::move(own)) {}

  std::string String() const override { return held_ ? *held_ : own_->String(); }
  Error Set(std::string_view text) override {
    Error err = own_->Set(text);
    if (!err) {
      held_.reset();
      return err;
    }
    cli::OutputFormat format;
    if (strict_ || format.Set(text)) return err;
    held_ = std::string(text);
    return nullptr;
  }
  std::string Type() const override { return own_->Type(); }
  std::optional<std::vector<std::string>> PossibleValuesSet() const override { return own_->PossibleValuesSet(); }

  // The refusal of the held output format, as the parse would have made
  // it; none when nothing is held.
  Error Refusal(Command& cmd, const std::string& flagName) {
    if (!held_) return Error();
    const std::string text = *held_;
    strict_ = true;
    Error err = cmd.Flags().Set(flagName, text);
    strict_ = false;
    if (!err) return Error();
    return cmd.GetFlagErrorFunc()(cmd, err);
  }

 private:
  std::shared_ptr<command::FlagValue> own_;
  std::optional<std::string> held_;
  bool strict_ = false;
};

// The command's own --format flag, distinct from the global one; null
// without one.
command::FlagPtr ownFormatFlag(Command& cmd) {
  command::FlagPtr own = cmd.Flags().Lookup("format");
  if (!own || !own->value || own == cmd.Root()->PersistentFlags().Lookup("format")) return nullptr;
  return own;
}

void acceptSchemaFormats(Command& cmd) {
  command::FlagPtr own = ownFormatFlag(cmd);
  // Flag records are shared (an alias has its original's): wrapped once.
  if (!own || dynamic_cast<SchemaFormatValue*>(own->value.get()) != nullptr) return;
  own->value = std::make_shared<SchemaFormatValue>(own->value);
}

Error heldFormatRefusal(Command& cmd) {
  command::FlagPtr own = ownFormatFlag(cmd);
  auto* value = own ? dynamic_cast<SchemaFormatValue*>(own->value.get()) : nullptr;
  return value ? value->Refusal(cmd, own->name) : Error();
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
      // Flags are built with the rest of a lazily built command.
      cmd.AfterInit(acceptSchemaFormats);
      command::PositionalArgs inner = cmd.args ? cmd.args : command::ArbitraryArgs();
      cmd.args = [inner, requested](Command& c, const Args& args) -> Error {
        if (!(*requested)(&c)) {
          TARVIX_RETURN_IF_ERROR(heldFormatRefusal(c));
          return inner(c, args);
        }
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
