/*
 * Turns the data of one command into an MDX page. Render writes the front matter and then calls
 * one function per section in a fixed order; each builds a tree of nodes, which appendSection lays
 * out with FormatElement and adds to the shared page string. Except for Name, a section with
 * nothing to show adds nothing. Text nodes reach the markup as they are, so text that may hold
 * markup characters has to go through PrepareText first. FixStyle runs last, over the finished
 * page.
 */
#include "cli/custom/docs/mintlify_renderer.h"

#include <re2/re2.h>

#include <algorithm>

#include "base/html/tokenizer.h"
#include "base/text/strings.h"
#include "base/text/utf8.h"
#include "cli/custom/docs/json_syntaxes.h"
#include "cli/usage/json_sample.h"

namespace tarvix::cli::docs {

using html::Node;
using usage::FlagUsageLine;

namespace {

Node text(std::string s) { return Node::Text(std::move(s)); }

Node el(std::string tag, std::vector<Node> children) { return Node::Element(std::move(tag), std::move(children)); }

// An element indented by the given number of "ch" units.
Node padded(std::string tag, int ch, std::vector<Node> children) {
  // FixStyle recognizes this attribute only when the padding is its whole value and is given in
  // "ch"; a second property here would stay an HTML style string in the page.
  return Node::Element(std::move(tag), {{"style", "padding-left:" + std::to_string(ch) + "ch"}},
                       std::move(children));
}

Node p(int ch, std::vector<Node> children) { return padded("p", ch, std::move(children)); }

// A newline, the prepared text and a newline; nothing for an empty text.
std::string wrapped(std::string_view s) { return s.empty() ? "" : "\n" + PrepareText(s) + "\n"; }

Node section(const char* title, std::vector<Node> children) {
  children.insert(children.begin(), el("h2", {text(title)}));
  return el("div", std::move(children));
}

void appendSection(std::string& page, const Node& div) {
  page += FormatElement(div);
  page += "\n\n";
}

// Short "i", name "id" and alias "instance-id" give "-i, --id, --instance-id"; without a short
// name the text starts at "--id".
std::string flagNames(const FlagUsageLine& f) {
  std::string names = f.Short.empty() ? "--" + f.Name : "-" + f.Short + ", --" + f.Name;
  for (const std::string& alias : f.Aliases) names += ", --" + alias;
  return names;
}

// "A value must be one of:" and the list of values after it.
Node valueList(int ch, const std::vector<std::string>& values) {
  // The indent passed in moves only the heading paragraph; the list itself stays at 8.
  std::vector<Node> items;
  for (const std::string& v : values) items.push_back(el("li", {el("code", {text(PrepareText(v))})}));
  return Node::Group({p(ch, {text("A value must be one of:")}), padded("ul", 8, std::move(items))});
}

// Renders one structure entry and, by recursion, everything below it. Each level of children sits
// in a further paragraph of padding 2 inside its parent's, so the indents add up with depth. The
// outermost entry may have no name and then starts at its type.
Node entryRenderer(const usage::Entry& e) {
  std::vector<Node> head{text("\n")};
  if (!e.Name.empty()) {
    head.push_back(el("strong", {text(e.Name)}));
    head.push_back(text(PrepareText(" -> ")));
  }
  // An enum is shown as a string, because its values are listed by name below.
  head.push_back(text("(" + (e.Type == "enum" ? std::string("string") : e.Type) + ")"));
  for (const usage::Tag& tag : e.Tags) head.push_back(el("em", {text(tag)}));
  head.push_back(text("\n"));
  std::vector<Node> group{p(4, std::move(head))};
  if (!e.Comments.empty()) group.push_back(p(6, {text(wrapped(text::Join(e.Comments, "\n")))}));
  if (!e.Oneofs.empty()) {
    // Sorted in a copy, since the entry is const: {"size", "image"} reads "Mutually exclusive
    // with: image, size."
    std::vector<std::string> oneofs = e.Oneofs;
    std::sort(oneofs.begin(), oneofs.end());
    std::vector<Node> line{text("Mutually exclusive with:")};
    for (size_t i = 0; i < oneofs.size(); ++i) {
      line.push_back(text(" "));
      line.push_back(el("em", {text(oneofs[i])}));
      line.push_back(text(i + 1 < oneofs.size() ? "," : "."));
    }
    group.push_back(p(6, std::move(line)));
  }
  std::vector<Node> children;  // std::map: in byte order of the names
  for (const auto& [name, child] : e.Children) children.push_back(p(2, {entryRenderer(child)}));
  group.push_back(Node::Group(std::move(children)));
  if (!e.EnumValues.empty()) {
    std::vector<std::string> values;
    // Names are shown in lower case, so ZONE_A is listed as zone_a.
    for (const usage::Entry& v : e.EnumValues) values.push_back(text::ToLower(v.Name));
    group.push_back(valueList(6, values));
  }
  return Node::Group(std::move(group));
}

// The structure view and a sample of a JSON-valued flag; absent when the
// structure does not decode.
Node jsonStructureRenderer(const FlagUsageLine& f) {
  auto entry = usage::JSONStructureOf(f);
  // Both a failed decode and a null structure give an absent node, which prints nothing, so
  // flagRenderer can add the result without a check.
  if (!entry.ok() || *entry == nullptr) return Node();
  usage::MarshalOptions sample;
  sample.UseRealValues = true;
  sample.Ident = 2;
  return Node::Group({entryRenderer(**entry), p(4, {text("JSON Schema:")}),
                      p(4, {text("\n```json\n" + sample.Marshal(**entry) + "\n```\n")})});
}

Node flagRenderer(const FlagUsageLine& f) {
  // The names stand in a code span and need no escaping, but the type does: "string->string"
  // becomes "string-&gt;string".
  std::vector<Node> head{text("\n"), text("`" + flagNames(f) + "`"), text(" (" + PrepareText(f.Type) + ")")};
  for (const usage::Tag& tag : f.Tags) head.push_back(el("em", {text(" " + tag)}));
  // Without tags this newline joins the text before it and puts the end tag at the start of a
  // line. After a tag it is a token of its own, which FormatElement drops before breaking the line
  // itself.
  head.push_back(text("\n"));
  std::vector<Node> block{el("p", std::move(head))};
  if (!f.Usage.empty()) block.push_back(p(4, {text(wrapped(f.Usage))}));
  if (std::string summary = f.ValueSpec.Summary(); !summary.empty()) block.push_back(p(4, {text(wrapped(summary))}));
  if (!f.EnumValues.empty()) block.push_back(valueList(4, f.EnumValues));
  if (!f.MutuallyExclusive.empty()) {
    // With "name" and "filter" the line reads "Mutually exclusive with: `--name`, `--filter`."
    std::string line = "Mutually exclusive with:";
    for (size_t i = 0; i < f.MutuallyExclusive.size(); ++i) {
      ((line += " `--") += f.MutuallyExclusive[i]) += (i + 1 < f.MutuallyExclusive.size() ? "`," : "`.");
    }
    block.push_back(p(4, {text(line)}));
  }
  block.push_back(jsonStructureRenderer(f));
  return padded("div", 4, std::move(block));
}

Node flagBlocks(const std::vector<usage::FlagLineRef>& flags) {
  std::vector<Node> blocks;
  for (const usage::FlagLineRef& f : flags) blocks.push_back(flagRenderer(*f));
  return Node::Group(std::move(blocks));
}

void renderName(std::string& page, const usage::DocData& d) {
  std::vector<Node> children{p(4, {el("code", {text(d.UsedPath)})})};
  // The long description replaces the short one rather than following it; with neither, the
  // section is just the command path.
  const std::string& description = d.Long.empty() ? d.Short : d.Long;
  if (!description.empty()) children.push_back(p(7, {text(wrapped(description))}));
  appendSection(page, section("Name", std::move(children)));
}

void renderDeprecated(std::string& page, const usage::DocData& d) {
  if (d.Deprecated.empty()) return;
  appendSection(page, section("Deprecated", {p(4, {text(wrapped(d.Deprecated))})}));
}

void renderAliases(std::string& page, const usage::DocData& d) {
  if (d.Aliases.empty()) return;
  std::vector<Node> children;
  for (const usage::AliasInfo& a : d.Aliases) {
    std::vector<Node> line{el("strong", {text(a.AliasPath)})};
    // An alias without an original path is listed by its own path alone.
    if (!a.OriginalPath.empty()) {
      line.push_back(text(" is an alias of "));
      line.push_back(el("strong", {text(a.OriginalRoot + " " + a.OriginalPath)}));
    }
    children.push_back(p(4, std::move(line)));
  }
  appendSection(page, section("Alias", std::move(children)));
}

void renderSynopsis(std::string& page, const usage::DocData& d) {
  if (!d.Synopsis) return;
  usage::PrintOptions opts;
  opts.Idents.Flag = "  ";
  opts.WithTags = true;
  // The use line comes first, then one line per flag, the LocalProtoFlags before the others.
  // Nothing is escaped, since the whole text goes into a code fence.
  std::string synopsis = d.Synopsis->UseLine;
  for (const auto* flags : {&d.LocalProtoFlags, &d.LocalNonProtoFlags}) {
    for (const usage::FlagLineRef& f : *flags) {
      synopsis += '\n';
      synopsis += f->PrintWithIdent(opts);
    }
  }
  appendSection(page, section("Synopsis", {p(4, {text("\n```\n" + synopsis + "\n```\n")})}));
}

void renderExamples(std::string& page, const usage::DocData& d) {
  auto examples = usage::RenderExamples(d, false);
  // An example that cannot be rendered costs the page this section only; the error is not passed
  // on.
  if (!examples.ok()) return;
  appendSection(page, section("Examples", {p(4, {text("\n" + *examples + "\n")})}));
}

void renderCommands(std::string& page, const usage::DocData& d) {
  if (d.Commands.empty()) return;
  std::vector<Node> children;
  for (const usage::CommandInfo& c : d.Commands) {
    // The link target is the bare subcommand name, so it resolves relative to the address of this
    // page.
    std::vector<Node> entry{p(4, {Node::Element("a", {{"href", c.Name}}, {text(c.CommandPath)})})};
    if (!c.DeprecationInfo.empty()) entry.push_back(p(8, {text(wrapped(c.DeprecationInfo))}));
    if (!c.Short.empty()) entry.push_back(p(8, {text(wrapped(c.Short))}));
    children.push_back(Node::Group(std::move(entry)));
  }
  appendSection(page, section("Commands", std::move(children)));
}

void renderPositionalArguments(std::string& page, const usage::DocData& d) {
  if (d.PositionalArgs.empty()) return;
  std::vector<Node> children;
  for (const usage::PositionalArgument& a : d.PositionalArgs) {
    std::vector<Node> entry{p(4, {el("code", {text(a.Name)})})};
    if (!a.Usage.empty()) entry.push_back(p(8, {text(wrapped(a.Usage))}));
    children.push_back(Node::Group(std::move(entry)));
  }
  appendSection(page, section("Positional Arguments", std::move(children)));
}

void renderOptions(std::string& page, const usage::DocData& d) {
  // One list with flags is enough for the section; the empty one becomes an empty group.
  if (d.LocalProtoFlags.empty() && d.LocalNonProtoFlags.empty()) return;
  appendSection(page, section("Options", {flagBlocks(d.LocalProtoFlags), flagBlocks(d.LocalNonProtoFlags)}));
}

void renderExitCodes(std::string& page, const usage::DocData& d) {
  if (d.ExitCodes.empty()) return;
  std::vector<Node> rows;
  for (const usage::ExitCode& c : d.ExitCodes) {
    rows.push_back(el("tr", {el("td", {el("code", {text(std::to_string(c.Code))})}),
                             el("td", {text(wrapped(c.Description))})}));
  }
  Node table = el("table", {el("thead", {el("tr", {el("th", {text("Exit code")}), el("th", {text("Description")})})}),
                            el("tbody", std::move(rows))});
  Node note = el("p", {text(PrepareText("The CLI also uses its standard exit codes.")), text(" See "),
                       Node::Element("a", {{"href", "/cli/exit-codes"}}, {text("CLI exit codes")}), text(".")});
  appendSection(page, section("Exit Codes", {std::move(table), std::move(note)}));
}

void renderGlobalOptions(std::string& page, const usage::DocData& d) {
  if (d.GlobalFlags.empty()) return;
  appendSection(page, section("Global Options", {flagBlocks(d.GlobalFlags)}));
}

}  // namespace

Result<std::string> MintlifyRenderer::Render(const usage::DocData& data) const {
  std::string page = "---\ntitle: " + data.UsedPath + "\nsidebarTitle: " + data.CommandName + "\n---\n\n";
  if (data.AutoGenerated) {
    page += std::string("import ReferenceGenerationDate from \"/") + kReferenceGenerationDateSnippet + "\";\n\n";
  }
  renderName(page, data);
  renderDeprecated(page, data);
  renderAliases(page, data);
  renderSynopsis(page, data);
  renderExamples(page, data);
  renderCommands(page, data);
  renderPositionalArguments(page, data);
  renderOptions(page, data);
  renderExitCodes(page, data);
  renderGlobalOptions(page, data);
  if (!data.JSONSchema.empty()) page += GenerateJSONSyntaxes(data.JSONSchema, data.UsedPath, true);
  if (data.AutoGenerated) page += "<ReferenceGenerationDate />\n";
  return FixStyle(page);
}

// Escapes text for the page in one pass, with a backtick switching escaping off and the next one
// switching it on again. Apply it once per text: a second pass would turn "&lt;" into "&amp;lt;"
// and escape the line break tags as well.
std::string PrepareText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool inCode = false;
  while (!s.empty()) {
    text::DecodedRune r = text::DecodeRune(s);
    s.remove_prefix(r.size);
    if (r.rune == '`') {
      out += '`';
      inCode = !inCode;
      continue;
    }
    // Tested before the code span check, so a line break becomes a tag inside spans too.
    if (r.rune == '\n') {
      out += "<br />\n";
      continue;
    }
    if (!inCode) {
      // The continue statements go on with the outer loop; only a character without an escape
      // leaves the switch and is copied below.
      switch (r.rune) {
        case '&': out += "&amp;"; continue;
        case '\'': out += "&#39;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&#34;"; continue;
        case '\r': out += "&#13;"; continue;
        default: break;
      }
    }
    text::AppendRune(out, r.rune);
  }
  return out;
}

// Reads the element's own markup back as tokens and puts tags on lines indented by depth, leaving
// text untouched. For a div holding a p with the text "\nx\n", the div goes at depth 0 and the p
// at depth 1 with four blanks; the p's end tag follows text and stays where the text ended, and
// the div's end tag gets a new line at depth 0.
std::string FormatElement(const Node& element) {
  const std::string markup = element.Markup();
  std::string out;
  int depth = 0;
  bool afterText = false;
  auto newLine = [&] {
    out += '\n';
    // Unmatched end tags can take the depth below zero, and the cast would then turn it into an
    // enormous count.
    if (depth > 0) out.append(static_cast<size_t>(depth) * 4, ' ');
  };
  for (const html::Token& t : html::Tokenize(markup)) {
    const bool isText = t.kind == html::TokenKind::kText;
    // Skipped without touching afterText, so the next tag is placed as if this text were not
    // there.
    if (isText && t.raw.find_first_not_of('\n') == std::string_view::npos) continue;
    // Lowered before the line break and, for a start tag, raised only after writing, so both tags
    // of a pair get the same indent.
    if (t.kind == html::TokenKind::kEndTag) --depth;
    if (!isText && !afterText) newLine();
    out += t.raw;
    if (t.kind == html::TokenKind::kStartTag) ++depth;
    afterText = isText;
  }
  if (!afterText) newLine();  // the end of the input
  size_t begin = out.find_first_not_of('\n');
  // Reached when nothing but line breaks was written, as for an absent node; substr would throw on
  // this position.
  if (begin == std::string::npos) return "";
  size_t end = out.find_last_not_of('\n');
  return out.substr(begin, end - begin + 1);
}

// JSX wants the style as an object, not a string. The pattern includes both quotes, so
// "padding-left:4ch" is replaced whole by {{ paddingLeft: "4ch" }}. It matches anywhere in the
// page, not just inside tags.
std::string FixStyle(std::string_view page) {
  static const RE2 padding(R"re("padding-left:\s*([0-9]+ch);?")re");
  std::string out(page);
  RE2::GlobalReplace(&out, padding, R"({{ paddingLeft: "\1" }})");
  return out;
}

}  // namespace tarvix::cli::docs
