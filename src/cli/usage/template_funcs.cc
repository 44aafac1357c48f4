/*
 * Lets help templates read commands and flag sets by field name and call C++ functions on them.
 * CommandObject and FlagSetObject answer the field lookups, and small helpers turn a template
 * value back into the C++ object behind it or into an error. The table of functions starts with
 * rpad alone and gets the rest from RegisterHelpTemplateFuncs, which has to run before a template
 * uses those names. In a pipeline such as .LocalFlags | excludeProtoFlags | printFlags, the
 * command's flags travel as a plain list up to the filter, and a set is made only of what the
 * filter keeps.
 */
#include "cli/usage/template_funcs.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/text/strings.h"
#include "base/text/utf8.h"
#include "cli/usage/docgen.h"
#include "cli/usage/exit_codes.h"
#include "cli/usage/flags_block.h"
#include "cli/usage/json_sample.h"

namespace tarvix::usage {

using command::Command;
using command::FlagSet;
using tmpl::Value;

namespace {

// Starts in one of two states: with set_ ready, or with local_, name_ and sortFlags_, from which
// set() builds set_ when it is first needed. local_ stays in place afterwards, so a non-null set_
// is the sign that the set exists.
class FlagSetObject : public tmpl::Object {
 public:
  // set must not be null: there is no list here from which set() could build one.
  explicit FlagSetObject(std::shared_ptr<const FlagSet> set) : set_(std::move(set)) {}
  // A command's own flags, kept as their list until read as a set: the
  // help templates hand them to excludeProtoFlags, which keeps few of them.
  FlagSetObject(std::shared_ptr<const std::vector<command::FlagPtr>> local, Command& cmd)
      : local_(std::move(local)), name_(cmd.Name()), sortFlags_(cmd.Flags().sortFlags) {}

  // The three known names all go through set(), so reading one of them builds the set of a
  // list-backed object. An unknown name returns an error and builds nothing.
  Result<Value> Field(std::string_view name) const override {
    if (name == "HasFlags") return Value(set().HasFlags());
    if (name == "HasAvailableFlags") return Value(set().HasAvailableFlags());
    if (name == "FlagUsages") return Value(set().FlagUsages());
    return errors::New("can't evaluate field " + std::string(name) + " in type *command.FlagSet");
  }
  std::string TypeName() const override { return "*command.FlagSet"; }

  // The set as Command::LocalFlags makes it from the list.
  const FlagSet& set() const {
    // Runs once per object. set_ is not replaced after that, so the returned reference stays valid
    // as long as this object lives.
    if (!set_) {
      auto set = std::make_shared<FlagSet>(name_);
      // Carries over the order setting of the command's own Flags(), read when this object was
      // made; without it the new set would keep its default.
      set->sortFlags = sortFlags_;
      for (const command::FlagPtr& f : *local_) set->AddFlag(f);
      set_ = std::move(set);
    }
    return *set_;
  }

  // ExcludeProtoFlags of the set. Of a list, the set of its flags that are
  // not proto flags gives the same: those flags, in the order of their names.
  FlagSet withoutProtoFlags() const {
    // A set that exists is filtered directly. Otherwise the list is filtered first and set_ stays
    // empty: of 300 flags with 4 that are not proto flags, only those 4 are ever added to a set.
    if (set_ || !local_) return ExcludeProtoFlags(set());
    FlagSet kept;
    for (const command::FlagPtr& f : *local_) {
      if (!IsProtoFlag(*f)) kept.AddFlag(f);
    }
    // Goes through the same function as the branch above, so both ways return a set that
    // ExcludeProtoFlags made, not one with the bare defaults of kept.
    return ExcludeProtoFlags(kept);
  }

 private:
  // Mutable because templates hold the object as const, while set() fills this on first read.
  mutable std::shared_ptr<const FlagSet> set_;
  std::shared_ptr<const std::vector<command::FlagPtr>> local_;
  std::string name_;
  bool sortFlags_ = true;
};

// Holds a plain pointer and does not own the command, so the command tree must outlive the
// template values made from it. The flag lists are cached here, not in the command.
class CommandObject : public tmpl::Object {
 public:
  explicit CommandObject(Command* cmd) : cmd_(cmd) {}
  Command& cmd() const { return *cmd_; }

  Result<Value> Field(std::string_view name) const override {
    Command& c = *cmd_;
    if (name == "Name") return Value(c.Name());
    if (name == "Use") return Value(c.use);
    if (name == "Short") return Value(c.shortDesc);
    if (name == "Long") return Value(c.longDesc);
    if (name == "Example") return Value(c.example);
    if (name == "HasExample") return Value(!c.example.empty());
    if (name == "Deprecated") return Value(c.deprecated);
    if (name == "Hidden") return Value(c.hidden);
    if (name == "GroupID") return Value(c.groupID);
    if (name == "Aliases") {
      Value::List list;
      for (const std::string& a : c.aliases) list.emplace_back(a);
      return Value::FromList(std::move(list));
    }
    if (name == "NameAndAliases") return Value(c.NameAndAliases());
    if (name == "CommandPath") return Value(c.CommandPath());
    if (name == "UseLine") return Value(c.UseLine());
    if (name == "CalledAs") return Value(c.CalledAs());
    if (name == "Runnable") return Value(c.Runnable());
    if (name == "HasParent") return Value(c.HasParent());
    // A root command gives an empty Value here, not an error.
    if (name == "Parent") return c.Parent() ? CommandValue(*c.Parent()) : Value();
    if (name == "Root") return CommandValue(*c.Root());
    if (name == "HasSubCommands") return Value(c.HasSubCommands());
    if (name == "HasAvailableSubCommands") return Value(c.HasAvailableSubCommands());
    if (name == "IsAvailableCommand") return Value(c.IsAvailableCommand());
    if (name == "IsAdditionalHelpTopicCommand") return Value(c.IsAdditionalHelpTopicCommand());
    if (name == "Commands") {
      Value::List list;
      std::vector<command::CommandPtr> children = c.Commands();
      // The child's value keeps only its address, and the pointers in children go away on return;
      // the tree itself has to keep the children alive.
      for (const auto& child : children) list.push_back(CommandValue(*child));
      return Value::FromList(std::move(list));
    }
    // The program defines no command groups.
    if (name == "Groups") return Value::FromList({});
    if (name == "AllChildCommandsHaveGroup") {
      std::vector<command::CommandPtr> children = c.Commands();
      for (const auto& child : children) {
        // A child named help counts even when it is not available. One counted child without a
        // group settles the answer as false; a command without children gives true.
        if ((child->IsAvailableCommand() || child->Name() == "help") && child->groupID.empty()) return Value(false);
      }
      return Value(true);
    }
    if (name == "Annotations") {
      Value::Map map;
      for (const auto& [k, v] : c.annotations) map.emplace(k, Value(v));
      return Value::FromMap(std::move(map), Value(""));
    }
    if (name == "HasAvailableFlags") return Value(c.HasAvailableFlags());
    if (name == "HasAvailableLocalFlags") {
      // FlagSet::HasAvailableFlags of the set LocalFlags makes.
      const auto& local = localFlags();
      // Looks at the list itself, so merely asking builds no FlagSet. An empty list gives false.
      return Value(std::any_of(local->begin(), local->end(), [](const command::FlagPtr& f) { return !f->hidden; }));
    }
    if (name == "HasAvailableInheritedFlags") return Value(inheritedFlags()->HasAvailableFlags());
    // Hands over the list, not a set, so that excludeProtoFlags can filter before a set is built.
    // The new object shares ownership of the list and copies the name and order setting, so it
    // does not depend on this object afterwards.
    if (name == "LocalFlags") return Value(std::make_shared<const FlagSetObject>(localFlags(), c));
    if (name == "InheritedFlags") return FlagSetValue(inheritedFlags());
    if (name == "LocalNonPersistentFlags") {
      // Worked out again at each read, unlike the local and inherited flags, which are cached.
      return FlagSetValue(std::make_shared<const FlagSet>(c.LocalNonPersistentFlags()));
    }
    return errors::New("can't evaluate field " + std::string(name) + " in type *command.Command");
  }
  std::string TypeName() const override { return "*command.Command"; }
  std::string Print() const override { return "&{" + cmd_->CommandPath() + "}"; }

 private:
  // A template asks whether there are such flags and then lists them: the
  // lists are made once per command value (a help run changes no flags).
  const std::shared_ptr<const std::vector<command::FlagPtr>>& localFlags() const {
    if (!local_) local_ = std::make_shared<const std::vector<command::FlagPtr>>(cmd_->LocalFlagList());
    return local_;
  }
  // Command::InheritedFlags, from the local list made already.
  const std::shared_ptr<const FlagSet>& inheritedFlags() const {
    if (!inherited_) {
      auto set = std::make_shared<FlagSet>(cmd_->Name());
      // The inherited flags are worked out from the local ones, so the first read here also fills
      // local_.
      for (command::FlagPtr& f : cmd_->InheritedFlagList(*localFlags())) set->AddFlag(std::move(f));
      inherited_ = std::move(set);
    }
    return inherited_;
  }

  Command* cmd_;
  mutable std::shared_ptr<const std::vector<command::FlagPtr>> local_;
  mutable std::shared_ptr<const FlagSet> inherited_;
};

Error wrongType(const char* want, const Value& got) {
  return errors::New(fmt::format("wrong type for value; expected {}; got {}", want, got.TypeName()));
}

// The expected count comes first in the call but last in the message: wrongCount(2, 3) reads "got
// 3 want 2".
Error wrongCount(size_t want, size_t got) {
  return errors::New(fmt::format("wrong number of args: got {} want {}", got, want));
}

// The kind is checked before the object is read, and the cast then tells a command from another
// object such as a flag set. Both misses end as a null obj and give the same error. The result
// points at the command itself, not into v.
Result<Command*> asCommand(const Value& v) {
  auto* obj = v.kind() == Value::Kind::kObject ? dynamic_cast<const CommandObject*>(v.AsObject().get()) : nullptr;
  if (obj == nullptr) return wrongType("*command.Command", v);
  return &obj->cmd();
}

// The pointer is borrowed from the object v holds, so v must stay alive while it is used. Does not
// build the set.
Result<const FlagSetObject*> asFlagSetObject(const Value& v) {
  auto* obj = v.kind() == Value::Kind::kObject ? dynamic_cast<const FlagSetObject*>(v.AsObject().get()) : nullptr;
  if (obj == nullptr) return wrongType("*command.FlagSet", v);
  return obj;
}

// For callers that need the complete set: a list-backed value builds its set here. The result
// points into v's object and must not outlive it.
Result<const FlagSet*> asFlagSet(const Value& v) {
  auto obj = asFlagSetObject(v);
  if (!obj.ok()) return obj.error();
  return &(*obj)->set();
}

Result<std::string> asString(const Value& v) {
  if (v.kind() != Value::Kind::kString) return wrongType("string", v);
  return v.AsString();
}

// Nothing is converted: the string "12" is refused, not read as a number.
Result<int64_t> asInt(const Value& v) {
  if (v.kind() != Value::Kind::kInt) return wrongType("int", v);
  return v.AsInt();
}

// A function of one command argument.
tmpl::Func onCommand(std::function<Value(Command&)> fn) {
  // fn is copied into the returned closure and so outlives this call. It returns a plain Value, so
  // error results come only from the two checks made here.
  return [fn](const std::vector<Value>& args) -> Result<Value> {
    if (args.size() != 1) return wrongCount(1, args.size());
    auto cmd = asCommand(args[0]);
    if (!cmd.ok()) return cmd.error();
    return fn(**cmd);
  };
}

// Built on the first call, so it does not matter which code asks for it first. Each call returns
// the same map, which is how entries added later reach the templates.
tmpl::FuncMap& registry() {
  static tmpl::FuncMap funcs = [] {
    tmpl::FuncMap f;
    // Pads on the right to a width in characters; never shortens.
    f["rpad"] = [](const std::vector<Value>& args) -> Result<Value> {
      if (args.size() != 2) return wrongCount(2, args.size());
      auto s = asString(args[0]);
      if (!s.ok()) return s.error();
      auto width = asInt(args[1]);
      if (!width.ok()) return width.error();
      std::string out = *s;
      // Bytes would overcount text outside ASCII: "é" is two bytes in UTF-8 but one rune, so a
      // width of 3 adds two blanks.
      int64_t runes = static_cast<int64_t>(text::RuneCount(out));
      // The comparison has to come before the cast, since a negative difference would turn into a
      // huge size_t. "abcd" with width 2 is returned as it is.
      if (*width > runes) out.append(static_cast<size_t>(*width - runes), ' ');
      return Value(out);
    };
    return f;
  }();
  return funcs;
}

}  // namespace

// Makes a new object each time, so two values for one command do not share their flag caches.
Value CommandValue(Command& cmd) { return Value(std::make_shared<const CommandObject>(&cmd)); }

Value FlagSetValue(std::shared_ptr<const FlagSet> set) { return Value(std::make_shared<const FlagSetObject>(std::move(set))); }

// Hidden flags never reach the block, and the lines follow the order in which VisitAll visits the
// flags.
std::string PrintFlags(const FlagSet& set) {
  FlagsUsageBlock block;
  set.VisitAll([&](const command::FlagPtr& f) {
    if (!f->hidden) block.Lines.push_back(FlagUsageLineFromPflag(*f, {}));
  });
  return block.PrintWithIdent();
}

// With texts of 6, 14 and 9 bytes under one parent, each of the three commands gets 14, so their
// columns line up. No sibling is left out for being hidden or unavailable. A command without a
// parent gets its own length.
int NameAndAliasesPadding(Command& cmd) {
  size_t width = cmd.NameAndAliases().size();
  if (Command* parent = cmd.Parent()) {
    std::vector<command::CommandPtr> siblings = parent->Commands();
    for (const auto& s : siblings) width = std::max(width, s->NameAndAliases().size());
  }
  return static_cast<int>(width);
}

// The padding is part of the separator, so the first line never gets any. "a\nb" with padding 4
// gives "a\n    b"; with non-empty details it gives "\n    a\n    b". details only decides whether
// the empty first line is there; its words are not printed. An empty text gives an empty result
// either way.
std::string PrintMultilineWithPadding(const std::string& text, int padding, const std::string& details) {
  std::vector<std::string> lines;
  if (!details.empty()) lines.emplace_back();
  if (!text.empty()) {
    std::vector<std::string> own = text::Split(text, "\n");
    lines.insert(lines.end(), own.begin(), own.end());
  }
  std::string separator(1, '\n');
  // A negative padding counts as 0; cast as it is, it would ask for a huge number of blanks.
  separator.append(static_cast<size_t>(std::max(padding, 0)), ' ');
  return text::Join(lines, separator);
}

// Each entry is assigned by name, so a second call replaces the entries and adds none. The
// functions report a wrong argument count or type as an error result, which leaves the decision to
// the template engine.
void RegisterHelpTemplateFuncs() {
  tmpl::FuncMap& f = registry();
  f["printFlags"] = [](const std::vector<Value>& args) -> Result<Value> {
    if (args.size() != 1) return wrongCount(1, args.size());
    auto set = asFlagSet(args[0]);
    if (!set.ok()) return set.error();
    return Value(PrintFlags(**set));
  };
  f["excludeProtoFlags"] = [](const std::vector<Value>& args) -> Result<Value> {
    if (args.size() != 1) return wrongCount(1, args.size());
    // Takes the object, not asFlagSet, which would build the full set before the filter could
    // reduce it.
    auto set = asFlagSetObject(args[0]);
    if (!set.ok()) return set.error();
    return FlagSetValue(std::make_shared<const FlagSet>((*set)->withoutProtoFlags()));
  };
  f["deprecatedInfoForSubcommand"] = [](const std::vector<Value>& args) -> Result<Value> {
    if (args.size() != 1) return wrongCount(1, args.size());
    auto details = asString(args[0]);
    if (!details.ok()) return details.error();
    return Value(DeprecatedInfoForSubcommand(*details));
  };
  f["printMultilineWithPadding"] = [](const std::vector<Value>& args) -> Result<Value> {
    if (args.size() != 3) return wrongCount(3, args.size());
    auto text = asString(args[0]);
    auto padding = asInt(args[1]);
    auto details = asString(args[2]);
    // Checked in argument order, so with several wrong arguments the error is about the first of
    // them.
    if (!text.ok()) return text.error();
    if (!padding.ok()) return padding.error();
    if (!details.ok()) return details.error();
    return Value(PrintMultilineWithPadding(*text, static_cast<int>(*padding), *details));
  };
  f["sum"] = [](const std::vector<Value>& args) -> Result<Value> {
    // Takes any number of arguments: none gives 0, and 2, 3 and 4 give 9. The first argument that
    // is not an int ends the sum with an error.
    int64_t total = 0;
    for (const Value& v : args) {
      auto n = asInt(v);
      if (!n.ok()) return n.error();
      total += *n;
    }
    return Value(total);
  };
  f["nameAndAliasesPadding"] = onCommand([](Command& c) { return Value(NameAndAliasesPadding(c)); });
  f["aliasesUsed"] = onCommand([](Command& c) {
    Value::List list;
    for (Command* alias : AliasesUsed(c)) list.push_back(CommandValue(*alias));
    return Value::FromList(std::move(list));
  });
  f["usedPath"] = onCommand([](Command& c) { return Value(UsedPath(c)); });
  f["exitCodesText"] = onCommand([](Command& c) { return Value(ExitCodesText(c)); });
  f["printJSON"] = [](const std::vector<Value>& args) -> Result<Value> {
    if (args.size() != 1) return wrongCount(1, args.size());
    auto text = asString(args[0]);
    if (!text.ok()) return text.error();
    return Value(PrintJSON(MarshalOptions{true, true, false, 2, false}, *text));
  };
}

// Refers to the live table, so functions registered after this call show up through the same
// reference.
const tmpl::FuncMap& HelpTemplateFuncs() { return registry(); }

}  // namespace tarvix::usage
