// The published site's page renderer: the text rules, the layout of the
// markup, the style rewrite, and a page with every section.
#include "cli/custom/docs/mintlify_renderer.h"

#include <gtest/gtest.h>


#include "cli/custom/docs/docs_testing.h"
namespace tarvix::cli::docs {
namespace {

using html::Node;

using testutil::Golden;

// Each case checks the exact output. In "``<``" the first two backticks open and close an empty
// span, so the angle bracket lies outside any span and is escaped.
TEST(PrepareText, EscapesOutsideCodeSpans) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"", ""},
      {"a < b & c", "a &lt; b &amp; c"},
      {"'x' \"y\" >\r", "&#39;x&#39; &#34;y&#34; &gt;&#13;"},
      {"use `<id>` & <name>", "use `<id>` &amp; &lt;name&gt;"},
      // An unmatched backtick leaves the rest as it is.
      {"a<b `c<d & e", "a&lt;b `c<d & e"},
      {"``<``", "``&lt;``"},
      {"one\ntwo `x\ny`", "one<br />\ntwo `x<br />\ny`"},
      {"\n", "<br />\n"},
      // Bytes that are not UTF-8 become U+FFFD, inside code spans too.
      {"a\xff<b `\xc3`", "a\xEF\xBF\xBD&lt;b `\xEF\xBF\xBD`"},
      {"caf\xc3\xa9 \xe2\x86\x92", "caf\xc3\xa9 \xe2\x86\x92"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrepareText(c.in), c.want) << c.in;
}

// The same node as the renderer's own paragraph helper with 4, which is local to its source file
// and cannot be called from here.
Node p4(std::vector<Node> children) { return Node::Element("p", {{"style", "padding-left:4ch"}}, std::move(children)); }

TEST(FormatElement, TagsOnTheirOwnLinesTextInPlace) {
  struct Case {
    const char* what;
    Node element;
    std::string want;
  };
  // In the tag-like case the div raises the depth to 1, the p to 2 and the word in angle brackets
  // to 3. The p's end tag brings it back only to 2, so the next p gets eight blanks, and the div
  // closes at depth 1 with four blanks on its line and on the last one.
  const Case cases[] = {
      {"nested elements",
       Node::Element("div", {Node::Element("h2", {Node::Text("Name")}), p4({Node::Element("code", {Node::Text("x")})})}),
       "<div>\n    <h2>Name</h2>\n    <p style=\"padding-left:4ch\">\n        <code>x</code>\n    </p>\n</div>"},
      {"text that ends in a newline leaves the end tag at the start of a line",
       Node::Element("div", {p4({Node::Text("\nGet an instance\n")})}),
       "<div>\n    <p style=\"padding-left:4ch\">\nGet an instance\n</p>\n</div>"},
      {"newline-only text is dropped; a tag after text continues its line",
       Node::Element("p", {Node::Text("\n"), Node::Text("`--id` (string)"), Node::Element("em", {Node::Text(" [required]")}),
                           Node::Text("\n")}),
       "<p>\n`--id` (string)<em> [required]</em>\n</p>"},
      {"an empty element", Node::Element("tr", {Node::Element("td", {})}), "<tr>\n    <td>\n    </td>\n</tr>"},
      {"self-closing tags keep the depth",
       Node::Element("div", {Node::Text("a<br />\nb"), Node::Element("i", {})}),
       "<div>a<br />\nb<i>\n    </i>\n</div>"},
      // Text that reads as a start tag opens a level that nothing closes:
      // the later tags sit deeper and the blanks of the last line stay.
      {"tag-like text raises the depth",
       Node::Element("div", {p4({Node::Text("\nlabel-values <label> [query]\n")}), Node::Element("p", {})}),
       "<div>\n    <p style=\"padding-left:4ch\">\nlabel-values <label> [query]\n</p>\n        <p>\n        </p>\n"
       "    </div>\n    "},
      {"a comment and a doctype in text are tokens of their own",
       Node::Element("p", {Node::Text("a<!-- c --><!DOCTYPE x>b")}), "<p>a<!-- c -->\n    <!DOCTYPE x>b</p>"},
      {"raw text of a title is not read as tags",
       Node::Element("div", {Node::Text("<title><p>x</p></title>")}), "<div>\n    <title><p>x</p></title>\n</div>"},
      {"absent", Node(), ""},
      {"text only", Node::Text("\n\nplain\n\n"), "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatElement(c.element), c.want) << c.what;
}

TEST(FixStyle, PaddingBecomesAStyleObject) {
  struct Case {
    std::string in, want;
  };
  // Blanks, tabs and line breaks after the colon and one closing semicolon are accepted. The last
  // case must stay as it is: another unit, no digits, two semicolons, and no quotes.
  const Case cases[] = {
      {R"(<p style="padding-left:4ch">)", R"(<p style={{ paddingLeft: "4ch" }}>)"},
      {R"(<ul style="padding-left: 	12ch;">)", R"(<ul style={{ paddingLeft: "12ch" }}>)"},
      {"\"padding-left:\n7ch\" and \"padding-left:8ch\"", R"({{ paddingLeft: "7ch" }} and {{ paddingLeft: "8ch" }})"},
      {R"("padding-left:4em" "padding-left:ch" "padding-left:4ch;;" padding-left:4ch)",
       R"("padding-left:4em" "padding-left:ch" "padding-left:4ch;;" padding-left:4ch)"},
  };
  for (const Case& c : cases) EXPECT_EQ(FixStyle(c.in), c.want) << c.in;
}

// Copies the line into shared storage, so the flags outlive the local variables they are built
// from.
usage::FlagLineRef flag(usage::FlagUsageLine line) { return std::make_shared<const usage::FlagUsageLine>(line); }

// Every section and every part of a flag block, with texts that need
// escaping and texts that look like tags.
usage::DocData everything() {
  usage::DocData d;
  d.CommandName = "get";
  d.UsedPath = "tarvix compute instance get";
  d.Short = "Get an instance";
  d.Long = "Gets one instance & its `<id>`.\nThe instance must exist.";
  d.Deprecated = "use <describe> instead";
  // One alias with an original path and one without, for both forms of the line.
  d.Aliases = {{"tarvix vm", "tarvix", "compute instance get"}, {"tarvix compute inst get", "", ""}};
  d.Synopsis = usage::SynopsisInfo{"tarvix compute instance get <id> [flags]"};
  d.Example = "{{ .CLIName }} compute instance get 'a&b'";
  // The first subcommand has a deprecation notice and a short text, the second neither, which
  // leaves a bare link.
  d.Commands = {{"start", "tarvix compute instance start", "", "Start it", "[deprecated] Use run.", false},
                {"list", "tarvix compute instance list", "", "", "", true}};
  d.PositionalArgs = {{"id", "The <ID> of the instance"}, {"extra", ""}};
  usage::FlagUsageLine id;
  id.Name = "id";
  id.Short = "i";
  id.Aliases = {"instance-id"};
  id.Type = "string";
  id.Tags = {"[required]"};
  id.Usage = "The instance's ID.";
  id.ValueSpec.Pattern = "^[a-z]<>$";
  id.MutuallyExclusive = {"name", "filter"};
  usage::FlagUsageLine labels;
  labels.Name = "labels";
  labels.Type = "string->string";
  usage::FlagUsageLine view;
  view.Name = "view";
  view.Type = "string";
  // Flag values keep their case and are escaped: the second is listed as "&lt;FULL&gt;".
  view.EnumValues = {"BASIC", "<FULL>"};
  view.Usage = "The view.";
  usage::FlagUsageLine spec;
  spec.Name = "spec";
  spec.Type = "json";
  // The zone comes first here but second on the page, as children are ordered by name. Its type
  // prints as "(string)" and its values in lower case with escaped quotes; the exclusive names of
  // the disk are sorted to "image, size."
  spec.JSONSchema =
      R"({"type":"structure","children":{"zone":{"name":"zone","type":"enum","tags":["[required]"],"comments":["Where.","Once set, kept."],)"
      R"("enum_values":[{"name":"\"ZONE_A\"","type":"enum_value"},{"name":"\"ZONE_B\"","type":"enum_value"}]},)"
      R"("disk":{"name":"disk","type":"structure","oneofs":["size","image"],"children":{"size":{"name":"size","type":"int64"}}}}})";
  usage::FlagUsageLine broken;
  broken.Name = "broken";
  broken.Type = "json";
  // Not valid JSON, so the flag's block has no structure view and no sample while the rest of the
  // page is still made.
  broken.JSONSchema = "{";
  d.LocalProtoFlags = {flag(id), flag(spec), flag(broken)};
  d.LocalNonProtoFlags = {flag(labels), flag(view)};
  usage::FlagUsageLine format;
  format.Name = "format";
  format.Type = "string";
  format.Usage = "Output format";
  d.GlobalFlags = {flag(format)};
  // The second code has no description and gets an empty table cell.
  d.ExitCodes = {{0, "done"}, {10, ""}};
  d.JSONSchema = R"({"type":"structure","children":{"name":{"name":"name","type":"string"}}})";
  d.AutoGenerated = true;
  return d;
}

TEST(MintlifyRenderer, PageWithEverySection) {
  auto page = MintlifyRenderer().Render(everything());
  ASSERT_TRUE(page.ok());
  // When the golden file is being updated, Golden writes this very page first and the comparison
  // cannot fail; the checks below it do not depend on the file.
  EXPECT_EQ(*page, Golden("everything.mdx", *page));
  EXPECT_EQ(page->find("padding-left"), std::string::npos) << "every padding is a style object";
  const std::string import =
      "import ReferenceGenerationDate from \"/snippets/autogenerated/cli/reference-generation-date.mdx\";";
  // The import line has 96 characters; the other two are the line breaks that Render puts after
  // it.
  EXPECT_EQ(import.size() + 2, 98u);
  // Pins the order: front matter, a blank line, the import, a blank line, then the first section.
  EXPECT_NE(page->find("---\n\n" + import + "\n\n<div>"), std::string::npos);
  // The JSON examples come after all sections, and only the date tag follows them.
  EXPECT_TRUE(page->ends_with("</Expandable>\n\n<ReferenceGenerationDate />\n"));
}

// With only the names set, the page is the front matter and a Name section holding the path; an
// empty example adds no section either. The same data is then extended and rendered again.
TEST(MintlifyRenderer, EmptyCommand) {
  usage::DocData d;
  d.CommandName = "x";
  d.UsedPath = "tarvix x";
  auto page = MintlifyRenderer().Render(d);
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(*page,
            "---\ntitle: tarvix x\nsidebarTitle: x\n---\n\n<div>\n    <h2>Name</h2>\n"
            "    <p style={{ paddingLeft: \"4ch\" }}>\n        <code>tarvix x</code>\n    </p>\n</div>\n\n");
  // The long text is still empty, so this one becomes the description.
  d.Short = "Get an instance";
  d.AutoGenerated = true;
  d.Example = "{{ .Nope";  // does not parse: no section
  page = MintlifyRenderer().Render(d);
  ASSERT_TRUE(page.ok());
  // The date tag directly after the Name section shows that the failed example left nothing
  // behind, not even a blank line.
  EXPECT_NE(page->find("    <p style={{ paddingLeft: \"7ch\" }}>\nGet an instance\n</p>\n</div>\n\n"
                       "<ReferenceGenerationDate />\n"),
            std::string::npos)
      << *page;
  EXPECT_EQ(page->find("Examples"), std::string::npos);
}

}  // namespace
}  // namespace tarvix::cli::docs
