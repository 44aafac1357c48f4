#include "cli/api/engine/builder.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "cli/deprecation/deprecation.h"
#include "cli/flags/annotations.h"
#include "cli/flags/digit_alias.h"
#include "cli/flags/reset_mask.h"
#include "cli/api/engine/families.h"
#include "cli/api/engine/field_values.h"
#include "cli/api/engine/handles.h"
#include "cli/api/engine/proto_flags.h"
#include "cli/api/engine/schema_hook.h"
#include "cli/api/engine/service_table.h"
#include "cli/usage/annotations.h"
#include "cli/usage/flag_usage.h"
#include "cli/usage/flags_block.h"
#include "cli/usage/help_text.h"
#include "nlohmann/json.hpp"
#include "sdk/schemadocs/schema_pool.h"
#include "sdk/schemadocs/service_shape.h"
#include "tarvix/annotations.pb.h"

namespace tarvix::engine {

namespace pb = google::protobuf;
using command::Command;
using command::CommandPtr;
using FD = pb::FieldDescriptor;

namespace {

// The state of every generated method command, for StateOf.
struct Holder {
  std::shared_ptr<CommandState> state;
  command::RunEFunc run;
};

// Keyed by address; the weak pointer tells a command apart from a later one
// at the same address.
std::unordered_map<const Command*, std::pair<std::weak_ptr<Command>, std::shared_ptr<Holder>>>& holders() {
  static std::unordered_map<const Command*, std::pair<std::weak_ptr<Command>, std::shared_ptr<Holder>>> h;
  return h;
}

const MethodEntry* entryOf(const ServiceTable& table, const std::string& method) {
  for (const auto& e : table.methods) {
    if (e.method == method) return &e;
  }
  return nullptr;
}

// The aliases of a command, sorted by the full flag name (by alias for one
// flag): the table's, and the older spelling of every flag name that splits
// digits from letters, hidden.
std::vector<FlagAliasEntry> aliasesOf(const MethodEntry* entry, const command::FlagSet* flags) {
  std::vector<FlagAliasEntry> out;
  if (entry) out = entry->flagAliases;
  if (flags) {
    for (const auto& f : flags->InOrder()) {
      // Only a name with a digit can have an older spelling.
      if (std::none_of(f->name.begin(), f->name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
      std::string older = flags::DigitSplitName(f->name);
      if (older == f->name || flags->Lookup(older)) continue;
      bool listed = std::any_of(out.begin(), out.end(), [&](const FlagAliasEntry& a) { return a.alias == older; });
      if (!listed) out.push_back({.alias = older, .flag = f->name, .hidden = true});
    }
  }
  std::sort(out.begin(), out.end(), [](const FlagAliasEntry& a, const FlagAliasEntry& b) {
    return a.flag != b.flag ? a.flag < b.flag : a.alias < b.alias;
  });
  return out;
}

std::string flagAliasesJSON(const std::vector<FlagAliasEntry>& aliases) {
  if (aliases.empty()) return "null";
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& a : aliases) {
    nlohmann::ordered_json o;
    o["alias"] = a.alias;
    o["flag"] = a.flag;
    if (a.hideOriginal) o["hide_original"] = true;
    if (a.hidden) o["hidden"] = true;
    list.push_back(o);
  }
  return EscapeJSONForAnnotation(list.dump());
}

std::string replaceProgramName(std::string text) {
  // The program is called tarvix, so the text stays as written; the rule
  // keeps examples right for a renamed binary.
  const std::string from = "tarvix ";
  const std::string to = "tarvix ";
  for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size()) {
    text.replace(pos, from.size(), to);
  }
  return text;
}

// --- the pre-rendered flag help ---

// The line of a proto flag. A deprecated field's line names the date and the
// reason, which the generic flag line leaves out: the tag carries the date
// and the reason leads the usage text. The block's "one of" groups and their
// "or:" lines tell which flags exclude each other, so a line lists none (the
// structured help lists them, from the flag's annotation).
usage::FlagUsageLine lineOf(const ProtoFlag& pf) {
  usage::FlagUsageLine line = usage::FlagUsageLineFromPflag(*pf.flag, {});
  line.MutuallyExclusive.clear();
  if (pf.deprecatedBy == nullptr) return line;
  const pb::FieldOptions& opts = pf.deprecatedBy->options();
  if (!opts.HasExtension(tarvix::field_deprecation_details)) return line;
  const auto& details = opts.GetExtension(tarvix::field_deprecation_details);
  for (usage::Tag& tag : line.Tags) {
    if (tag == usage::kTagDeprecated && !details.effective_at().empty()) {
      tag = "[deprecated: supported until " + details.effective_at() + "]";
    }
  }
  std::string why = details.description();
  if (!why.empty()) {
    why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
    if (why.back() != '.') why += '.';
    line.Usage = line.Usage.empty() ? why : why + " " + line.Usage;
  }
  return line;
}

std::string messageComment(const FD& field) {
  std::string c = Comment(field.full_name());
  if (c.empty() && field.message_type()) c = Comment(field.message_type()->full_name());
  return c;
}

bool anyLine(const usage::FlagsUsageBlock& b) {
  if (!b.Lines.empty()) return true;
  for (const auto& s : b.SubBlocks) {
    if (anyLine(s)) return true;
  }
  for (const auto& a : b.Alternatives) {
    if (anyLine(a)) return true;
  }
  return false;
}

// How a command's listing is laid out: its method's mode, and the service
// table's choices.
struct BlockStyle {
  MethodMode mode = MethodMode::kPlain;
  // The heading of a presence switch's message repeats the comment that the
  // switch carries as its usage (the older API generations' layout).
  bool presenceHeadings = false;
  HelpOrder order = HelpOrder::kSingleMembersFirst;
};

usage::FlagsUsageBlock blockOf(const MessageNode& node, const BlockStyle& style);

usage::FlagsUsageBlock messageBlock(const MessageNode& child, const BlockStyle& style) {
  usage::FlagsUsageBlock b = blockOf(child, style);
  b.Name = UpperCamelCase(child.field->name());
  // A presence switch carries the field's comment as its usage already.
  if (!child.presence || style.presenceHeadings) b.Description = messageComment(*child.field);
  if (child.required && style.mode != MethodMode::kUpdate) b.Tags.push_back(usage::kTagRequired);
  return b;
}

// The switch of an empty message member, which heads a block named by the
// member.
bool isSwitch(const ProtoFlag& pf) {
  return pf.field->cpp_type() == FD::CPPTYPE_MESSAGE && pf.flag->value->Type() == "bool";
}

usage::FlagsUsageBlock switchBlock(const ProtoFlag& pf) {
  usage::FlagsUsageBlock sub;
  sub.Name = UpperCamelCase(pf.field->name());
  sub.Description = Comment(pf.field->full_name());
  if (pf.oneofRequired) sub.Tags.push_back(usage::kTagRequired);
  sub.Lines.push_back(lineOf(pf));
  return sub;
}

// A repeated message field as a group: its JSON-list flag under the
// message type's comment.
usage::FlagsUsageBlock listBlock(const ProtoFlag& pf) {
  usage::FlagsUsageBlock sub;
  sub.Name = UpperCamelCase(pf.field->name());
  sub.Description = Comment(pf.field->message_type()->full_name());
  if (pf.required) sub.Tags.push_back(usage::kTagRequired);
  sub.Lines.push_back(lineOf(pf));
  return sub;
}

usage::FlagsUsageBlock oneofBlock(const OneofNode& on, const BlockStyle& style) {
  usage::FlagsUsageBlock group;
  group.Name = UpperCamelCase(on.oneof->name());
  group.OneOf = true;
  group.Description = Comment(on.oneof->full_name());
  if (on.required) group.Tags.push_back(usage::kTagRequired);
  group.SubBlocks.reserve(on.branches.size());
  for (const auto& br : on.branches) {
    usage::FlagsUsageBlock alt;
    if (br->message) {
      alt = blockOf(*br->message, style);
      alt.Name = UpperCamelCase(br->member->name());
      alt.Description = messageComment(*br->member);
    } else if (br->leaf) {
      // A time or a duration is one value flag, standing in the group as it
      // is.
      if (isSwitch(*br->leaf)) {
        alt.Name = UpperCamelCase(br->member->name());
        alt.Description = Comment(br->member->full_name());
      }
      alt.Lines.push_back(lineOf(*br->leaf));
    }
    group.SubBlocks.push_back(std::move(alt));
  }
  return group;
}

// The groups of the members of one-member oneofs (a message, or the switch
// of an empty one): in the order of their oneofs where the layout lists the
// oneofs in declaration order, else the messages first.
void addMemberGroups(const MessageNode& node, const BlockStyle& style, usage::FlagsUsageBlock& b) {
  std::vector<std::pair<int, usage::FlagsUsageBlock>> groups;
  for (const auto& m : node.singleMessages) {
    auto sub = messageBlock(*m, style);
    if (anyLine(sub)) groups.emplace_back(m->field->containing_oneof()->index(), std::move(sub));
  }
  for (const ProtoFlag* pf : node.singleMembers) {
    if (isSwitch(*pf)) groups.emplace_back(pf->field->containing_oneof()->index(), switchBlock(*pf));
  }
  if (style.order == HelpOrder::kDeclared) {
    std::stable_sort(groups.begin(), groups.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  }
  for (auto& g : groups) b.SubBlocks.push_back(std::move(g.second));
}

// A block holds its groups, then its one-of groups, then its flag lines;
// the help order of the service decides what stands where within them.
usage::FlagsUsageBlock blockOf(const MessageNode& node, const BlockStyle& style) {
  usage::FlagsUsageBlock b;
  // Sized once: a line is a large record, moved on every regrowth.
  b.Lines.reserve(node.singleMembers.size() + node.leaves.size() + node.lists.size());
  b.SubBlocks.reserve(node.singleMessages.size() + node.singleMembers.size() + node.children.size() + node.lists.size());
  b.Alternatives.reserve(node.oneofs.size());
  // The one-member oneofs' groups stand first, as plain fields do, or after
  // the message fields as oneof members.
  if (style.order == HelpOrder::kSingleMembersFirst) addMemberGroups(node, style, b);
  if (style.order == HelpOrder::kDeclared) {
    // Message fields in declaration order; repeated ones are flag lines.
    std::vector<const MessageNode*> children;
    children.reserve(node.children.size());
    for (const auto& c : node.children) children.push_back(c.get());
    std::stable_sort(children.begin(), children.end(),
                     [](const MessageNode* x, const MessageNode* y) { return x->field->index() < y->field->index(); });
    for (const MessageNode* c : children) {
      auto sub = messageBlock(*c, style);
      if (anyLine(sub)) b.SubBlocks.push_back(std::move(sub));
    }
  } else {
    // Message fields and repeated message fields by name.
    size_t c = 0, l = 0;
    while (c < node.children.size() || l < node.lists.size()) {
      bool takeChild = l >= node.lists.size() ||
                       (c < node.children.size() && node.children[c]->field->name() < node.lists[l]->field->name());
      if (!takeChild) {
        b.SubBlocks.push_back(listBlock(*node.lists[l++]));
        continue;
      }
      auto sub = messageBlock(*node.children[c++], style);
      if (anyLine(sub)) b.SubBlocks.push_back(std::move(sub));
    }
  }
  if (style.order != HelpOrder::kSingleMembersFirst) addMemberGroups(node, style, b);
  for (const auto& on : node.oneofs) b.Alternatives.push_back(oneofBlock(on, style));
  // A one-member oneof's value flag comes first among the lines.
  for (const ProtoFlag* pf : node.singleMembers) {
    if (!isSwitch(*pf)) b.Lines.push_back(lineOf(*pf));
  }
  if (style.order != HelpOrder::kDeclared) {
    for (const ProtoFlag* pf : node.leaves) b.Lines.push_back(lineOf(*pf));
    return b;
  }
  // The other fields, repeated message fields among them, in declaration
  // order; a presence switch (a field of the message above) leads them.
  auto place = [&node](const ProtoFlag* pf) { return pf == node.presence ? -1 : pf->field->index(); };
  size_t f = 0, l = 0;
  while (f < node.leaves.size() || l < node.lists.size()) {
    bool takeLeaf =
        l >= node.lists.size() || (f < node.leaves.size() && place(node.leaves[f]) < place(node.lists[l]));
    b.Lines.push_back(lineOf(takeLeaf ? *node.leaves[f++] : *node.lists[l++]));
  }
  return b;
}

const pb::MethodDescriptor& methodOf(const ServiceTable& table, const std::string& name) {
  const std::string fullName = table.service + "." + name;
  const pb::MethodDescriptor* method = schemadocs::FindMethod(fullName);
  // The tree is built from the index of the same schema that is linked in.
  if (method == nullptr) Fatal("generated method " + fullName + " is not in the schema");
  return *method;
}

// The heavy part of a method command.
void complete(Command& cmd, Holder& holder, std::shared_ptr<const ServiceTable> table, const std::string& name,
              const std::string& outputType) {
  const pb::MethodDescriptor& method = methodOf(*table, name);
  auto state = std::make_shared<CommandState>();
  state->method = &method;
  state->table = table;
  state->service = table.get();
  state->entry = entryOf(*table, method.name());
  state->family = FamilyOf(method, outputType);
  state->mode = ModeOf(method);
  BuildProtoFlags(*state);
  for (const command::FlagPtr& f : state->flags) f->annotations[kGeneratedFromProto] = {"true"};

  const FamilyPlugin& plugin = PluginFor(state->family);
  command::FlagSet& own = cmd.Flags();
  if (plugin.addFlags) plugin.addFlags(cmd, *state);
  for (const command::FlagPtr& f : state->flags) own.AddFlagIfNew(f);
  if (plugin.addTrailingFlags) plugin.addTrailingFlags(cmd, *state);
  own.sortFlags = false;

  std::vector<FlagAliasEntry> aliases = aliasesOf(state->entry, &own);
  if (!aliases.empty()) {
    std::map<std::string, std::string, std::less<>> byAlias;
    for (const auto& a : aliases) byAlias[a.alias] = a.flag;
    own.SetNormalizeFunc([byAlias](const command::FlagSet&, std::string_view name) {
      if (flags::flagAliasNormalizationOff.load()) return std::string(name);
      auto it = byAlias.find(name);
      return it == byAlias.end() ? std::string(name) : it->second;
    });
  }
  cmd.annotations[kFlagAliases] = flagAliasesJSON(aliases);
  if (state->mode == MethodMode::kUpdate && own.Lookup("labels") && own.Lookup("labels-add")) {
    cmd.MarkFlagsMutuallyExclusive({"labels", "labels-add"});
    cmd.MarkFlagsMutuallyExclusive({"labels", "labels-remove"});
  }
  for (const auto& pf : state->protoFlags) {
    if (!pf->flag->value) continue;
    std::string type = pf->flag->value->Type();
    if (type != "enum" && type != "enumSlice") continue;
    auto values = pf->flag->value->PossibleValuesSet().value_or(std::vector<std::string>{});
    Error err = cmd.RegisterFlagCompletionFunc(
        pf->flag->name, command::FixedCompletions(values, static_cast<int>(command::ShellCompDirectiveNoFileComp)));
    if (err) Fatal("register flag completion for \"" + pf->flag->name + "\" flag: " + err.Message());
  }

  std::vector<JSONListValue*> lists;
  std::vector<std::string> paths;
  for (const auto& pf : state->protoFlags) {
    if (!pf->flag->annotations.count(flags::kAnnotationJSONList)) continue;
    auto* list = dynamic_cast<JSONListValue*>(pf->flag->value.get());
    if (list == nullptr) continue;
    lists.push_back(list);
    paths.push_back(pf->path);
  }
  auto structure = StructureTextsOf(method, state->suppressedFields, paths);
  if (structure) {
    if (structure->inputStructure != nullptr) {
      usage::SetInputStructure(cmd, std::move(structure->inputStructure));
      for (size_t i = 0; i < lists.size(); ++i) lists[i]->SetElement(std::move(structure->listElements[i]));
    }
    // Only --schema reads the request's JSON Schema.
    usage::DeferAnnotation(cmd, kInputSchemaAnnotation, [&method] {
      auto schema = InputSchemaOf(method);
      return schema ? *schema : std::string();
    });
  } else {
    cmd.annotations[kInputSchemaAnnotation] = "";
  }
  // The classic help template shows the flags as they are now: later changes
  // to them (a wrapped command's usage texts) are not its. Only that help
  // reads it, so it is made then, from the usage texts kept now.
  auto usages = std::make_shared<std::vector<std::pair<command::Flag*, std::string>>>();
  usages->reserve(state->protoFlags.size());
  for (const auto& pf : state->protoFlags) usages->emplace_back(pf->flag.get(), pf->flag->usage);
  usage::DeferAnnotation(cmd, kHelpOldTemplateAnnotation, [state, usages] {
    // Each flag shows its kept text while the block is made, then its own
    // again (the swap both ways leaves both texts as they were).
    for (auto& [flag, text] : *usages) std::swap(flag->usage, text);
    std::optional<usage::FlagsUsageBlock> block = ProtoFlagsBlock(*state);
    for (auto& [flag, text] : *usages) std::swap(flag->usage, text);
    return HelpTemplate(block ? &*block : nullptr);
  });

  holder.state = state;
  holder.run = plugin.makeRun(state);
}

// Every line of a flag that an alias hides shows the alias instead, as the
// live help does.
void showAliases(usage::FlagsUsageBlock& b, const std::vector<usage::FlagAlias>& aliases) {
  for (usage::FlagUsageLine& line : b.Lines) {
    command::Flag flag;
    flag.name = line.Name;
    usage::ShownName shown = usage::ShownFlagName(flag, aliases);
    line.Name = shown.name;
    line.Aliases = shown.aliases;
  }
  for (auto& sub : b.SubBlocks) showAliases(sub, aliases);
  for (auto& alt : b.Alternatives) showAliases(alt, aliases);
}

// Every enum list flag shows the placeholder and kind of a single enum.
void showEnumListsAsOne(usage::FlagsUsageBlock& b) {
  for (usage::FlagUsageLine& line : b.Lines) {
    if (line.ValueType != "enumSlice") continue;
    usage::TypeText one = usage::PrintType("string");
    line.TypeDefaultValue = std::move(one.placeholder);
    line.Type = std::move(one.label);
  }
  for (auto& sub : b.SubBlocks) showEnumListsAsOne(sub);
  for (auto& alt : b.Alternatives) showEnumListsAsOne(alt);
}

}  // namespace

std::optional<usage::FlagsUsageBlock> ProtoFlagsBlock(const CommandState& state) {
  if (!state.root) return std::nullopt;
  BlockStyle style;
  style.mode = state.mode;
  if (state.service != nullptr) {
    style.presenceHeadings = state.service->presenceHeadings;
    style.order = state.service->helpOrder;
  }
  usage::FlagsUsageBlock root = blockOf(*state.root, style);
  if (!anyLine(root)) return std::nullopt;
  if (state.entry != nullptr && !state.entry->flagAliases.empty()) {
    std::vector<usage::FlagAlias> aliases;
    for (const auto& a : state.entry->flagAliases) aliases.push_back({a.alias, a.flag, a.hideOriginal, a.hidden});
    showAliases(root, aliases);
  }
  if (state.service != nullptr && state.service->enumListsAsOne) showEnumListsAsOne(root);
  return root;
}

std::string ProtoFlagsHelp(const CommandState& state) {
  std::optional<usage::FlagsUsageBlock> block = ProtoFlagsBlock(state);
  return block ? block->PrintWithIdent() : std::string();
}

CommandPtr BuildMethodCommand(std::shared_ptr<const ServiceTable> table, const schemadocs::MethodShape& method) {
  const MethodEntry* entry = entryOf(*table, method.name);
  bool withID = method.takesID;
  if (entry) {
    for (const auto& s : entry->suppressedFlags) {
      if (s == "id") withID = false;
    }
  }

  auto cmd = Command::New();
  std::string word = entry && !entry->use.empty() ? entry->use : MethodKebabCase(method.name);
  cmd->use = withID ? word + " [id]" : word;
  cmd->args = command::MaximumNArgs(withID ? 2 : 1);
  // The arguments are read as an ID and a document, each refused as what it
  // is when it is not UTF-8 (a document at its line and column).
  cmd->rawArgs = true;
  cmd->shortDesc = Comment(table->service + "." + method.name);
  if (entry && !entry->example.empty()) cmd->example = replaceProgramName(entry->example);
  cmd->hidden = IsAggregated(method.name) || (entry && entry->hidden);
  if (entry) cmd->aliases = entry->aliases;
  cmd->annotations[kGeneratedFromProto] = "true";
  // The table's aliases; the lazy part adds those of the flag names.
  cmd->annotations[kFlagAliases] = flagAliasesJSON(aliasesOf(entry, nullptr));
  cmd->annotations[kNonlocalAliasesUnprocessed] = entry ? entry->nonlocalAliases : "";
  // A deprecated method warns before its command runs (help shows the
  // notice without warning).
  if (!method.deprecationDetails.empty()) cli::DeprecateCommandWithDetails(*cmd, method.deprecationDetails);

  auto holder = std::make_shared<Holder>();
  holders()[cmd.get()] = {cmd, holder};
  cmd->SetLazyInit([holder, table, name = method.name, outputType = method.outputType](Command& self) {
    complete(self, *holder, table, name, outputType);
  });
  cmd->runE = [holder](Command& self, const command::Args& args) -> Error {
    self.EnsureInit();
    return holder->run(self, args);
  };
  return cmd;
}

std::shared_ptr<CommandState> StateOf(Command& cmd) {
  auto it = holders().find(&cmd);
  if (it == holders().end() || it->second.first.lock().get() != &cmd) return nullptr;
  cmd.EnsureInit();
  return it->second.second->state;
}

}  // namespace tarvix::engine
