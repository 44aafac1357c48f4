/*
 * Checks the flag model and its printer, then the blocks that lay several flags out together. The
 * first tests build lines from declared flags or by hand and compare fields or whole printed
 * texts, including trailing blanks. Two of them are comparisons of two routes to the same text:
 * with and without a memo, and from a tree or from annotation text. The block tests at the end
 * rely on the width LenToUsage computes, and the last one ties that width to what is really
 * printed.
 */
#include "cli/usage/flag_usage.h"

#include <gtest/gtest.h>

#include "cli/usage/annotations.h"
#include "cli/usage/flags_block.h"
#include "cli/usage/help_text.h"
#include "cli/usage/usage_testing.h"

namespace tarvix::usage {
namespace {

using testutil::EnumValue;
using testutil::sp;

// Covers the mapping from a declared flag to the fields of its line, one flag per kind of value or
// annotation.
TEST(FlagUsageLineTest, FromFlag) {
  command::Command cmd;
  std::string s;
  bool b = false;
  std::vector<std::string> list;
  auto& fs = cmd.Flags();
  auto name = fs.StringVar(&s, "name", "n", "", "name of the thing");
  auto force = fs.BoolVar(&b, "force", "", false, "");
  auto kind = fs.Var(std::make_shared<EnumValue>(std::vector<std::string>{"SMALL", "LARGE"}), "kind", "", "kind");
  // The same names as for kind, but as a list: the value reports enumSlice, which keeps its own
  // label and still offers the names.
  auto kinds =
      fs.Var(std::make_shared<EnumValue>(std::vector<std::string>{"SMALL", "LARGE"}, true), "kinds", "", "kinds");
  auto items = fs.StringArrayVar(&list, "items", "", {}, "items");
  // "json array" comes from the flag's stringArray type; the is_list in this text does not choose
  // the label.
  items->annotations["json_schema"] = {R"({"type":"structure","is_list":true})"};
  // This flag carries both annotations for required, yet a single tag is expected.
  name->annotations[command::kRequiredFlagAnnotation] = {"true"};
  name->annotations["tarvix_annotation_required_flag"] = {"true"};
  // The flag has an empty usage as well, which must stay empty and not turn into a lone full stop.
  force->deprecated = "use --yes";
  kind->annotations["tarvix_annotation_mutually_exclusive_flag"] = {"size", "other"};

  struct Case {
    command::FlagPtr flag;
    std::string placeholder, type, valueType, usage;
    std::vector<std::string> tags, enumValues, exclusive;
  };
  const Case cases[] = {
      {name, "<value>", "string", "string", "Name of the thing.", {"[required]"}, {}, {}},
      {force, "", "bool", "bool", "", {"[deprecated]"}, {}, {}},
      {kind, "<value>", "string", "enum", "Kind.", {}, {"SMALL", "LARGE"}, {"size", "other"}},
      {kinds, "<value1[,value2...]>", "enum array", "enumSlice", "Kinds.", {}, {"SMALL", "LARGE"}, {}},
      {items, "<value>", "json array", "stringArray", "Items.", {}, {}, {}},
  };
  for (const Case& c : cases) {
    FlagUsageLine line = FlagUsageLineFromPflag(*c.flag, {});
    EXPECT_EQ(line.TypeDefaultValue, c.placeholder) << c.flag->name;
    EXPECT_EQ(line.Type, c.type) << c.flag->name;
    EXPECT_EQ(line.ValueType, c.valueType) << c.flag->name;
    EXPECT_EQ(line.Usage, c.usage) << c.flag->name;
    EXPECT_EQ(line.Tags, c.tags) << c.flag->name;
    EXPECT_EQ(line.EnumValues, c.enumValues) << c.flag->name;
    // The line holds views into the annotation, so they are copied to strings to compare with the
    // expected list. The flags are still alive here.
    EXPECT_EQ(std::vector<std::string>(line.MutuallyExclusive.begin(), line.MutuallyExclusive.end()), c.exclusive)
        << c.flag->name;
  }
}

// Covers which names are shown and in what order. The flag has no value and the options are the
// defaults, so the names are the whole output.
TEST(FlagUsageLineTest, AliasesShowSorted) {
  command::Flag flag;
  flag.name = "name";
  struct Case {
    const char* name;
    std::vector<FlagAlias> aliases;
    const char* want;
  };
  // In "hidden original", a is the last visible alias and hides the name, so it leads and b
  // follows. In the last case x is hidden and y belongs to another flag, which leaves the flag's
  // own name alone.
  const Case cases[] = {
      {"no aliases", {}, "--name"},
      {"sorted aliases", {{"b", "name", false, false}, {"a", "name", false, false}}, "--name, --a, --b"},
      {"hidden original", {{"b", "name", false, false}, {"a", "name", true, false}}, "--a, --b"},
      {"hidden alias and other flag", {{"x", "name", false, true}, {"y", "other", false, false}}, "--name"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FlagUsageLineFromPflag(flag, c.aliases).PrintWithIdent({}), c.want) << c.name;
  }
  command::Command cmd;
  // The same data as stored on a command; the hidden field is left out of the text and keeps its
  // default.
  cmd.annotations["flag_aliases"] = R"([{"alias":"a","flag":"name","hide_original":true}])";
  auto read = FlagAliasesOf(cmd);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].Alias, "a");
  EXPECT_TRUE(read[0].HideOriginal);
  cmd.annotations["flag_aliases"] = "null";
  EXPECT_TRUE(FlagAliasesOf(cmd).empty());
}

// One line printed under three sets of options, to show which parts each set lets through and
// where the usage column lands.
TEST(FlagUsageLineTest, Print) {
  FlagUsageLine line;
  line.Name = "kind";
  line.TypeDefaultValue = "<value>";
  line.Type = "string";
  line.Tags = {"[required]"};
  // The empty line between the paragraphs matters: it is expected below with its indentation
  // blanks but no text.
  line.Usage = "Kind of disk.\n\nSecond paragraph.";
  line.EnumValues = {"SSD", "HDD"};
  line.MutuallyExclusive = {"size", "preset"};
  line.ValueSpec.Default = "SSD";

  TextFunctions marks{[](std::string_view s) { return "**" + std::string(s) + "**"; },
                      [](std::string_view s) { return "*" + std::string(s) + "*"; },
                      [](std::string_view s) { return "**" + std::string(s) + "**"; }, nullptr};
  struct Case {
    const char* name;
    PrintOptions opts;
    std::string want;
  };
  PrintOptions column;
  column.Idents = {"  ", "   ", false};
  column.WithTypeDefValue = column.WithType = column.WithTags = column.WithUsage = column.WithMutuallyExclusive = true;
  // With the usage on new lines the flag's width no longer counts. Six blanks from the usage
  // indent remain, so text starts after 7 and the enum bullets after 8.
  PrintOptions markdown;
  markdown.Idents = {"    ", "      ", false};
  markdown.WithType = markdown.WithTags = markdown.WithUsage = markdown.WithMutuallyExclusive = true;
  markdown.NewLineUsage = true;
  markdown.TextFunctions = &marks;
  // WithUsage stays off, so printing ends after the tags; usage, enum values and exclusions do not
  // appear.
  PrintOptions synopsis;
  synopsis.Idents = {"      ", "", false};
  synopsis.WithTags = true;
  synopsis.TextFunctions = &marks;
  const Case cases[] = {
      {"classic column", column,
       "  --kind <value> (string) [required]    Kind of disk.\n" + sp(39) + "\n" + sp(40) + "Second paragraph.\n" +
           sp(40) + "Default: `SSD`\n" + sp(40) + "A value must be one of: \n" + sp(41) + "* SSD\n" + sp(41) +
           "* HDD\n" + sp(40) + "Mutually exclusive with: --size, --preset"},
      {"markdown options", markdown,
       "    **--kind** (string) *[required]*\n"
       "       Kind of disk.\n"
       "      \n"
       "       Second paragraph.\n"
       "       Default: `SSD`\n"
       "       A value must be one of: \n"
       "        * SSD\n"
       "        * HDD\n"
       "       Mutually exclusive with: *--size*, *--preset*"},
      {"synopsis", synopsis, "      **--kind** *[required]*"},
  };
  for (const Case& c : cases) EXPECT_EQ(line.PrintWithIdent(c.opts), c.want) << c.name;
}

// A page's memo gives every flag the lines it would have without one: lists
// that come again, lists that differ, no list, and other text functions.
TEST(FlagUsageLineTest, AMemoChangesNothing) {
  TextFunctions marks{nullptr, [](std::string_view s) { return "*" + std::string(s) + "*"; }, nullptr, nullptr};
  // The first list comes four times, so later flags can meet a kept one. The reversed pair must
  // count as a different list, since the names print in the given order.
  const std::vector<std::vector<std::string>> lists = {
      {"disk-... flags group", "image-id"}, {"disk-... flags group", "image-id"}, {"disk-... flags group"},
      {}, {"disk-... flags group", "image-id"}, {"image-id", "disk-... flags group"}, {"image-id"},
      {"disk-... flags group", "image-id"}};
  PrintOptions opts;
  opts.Idents = {"    ", "      ", false};
  opts.WithType = opts.WithUsage = opts.WithMutuallyExclusive = opts.NewLineUsage = true;
  // Narrow enough to break the list: "Mutually exclusive with: " takes 25 columns and the two
  // names with dashes and comma 34, so the unmarked line would be 59 wide.
  opts.TextWrap = 40;
  WrapMemo memo;  // kept across both: a list kept with marks is not one without
  for (const TextFunctions* tf : std::vector<const TextFunctions*>{&marks, nullptr}) {
    opts.TextFunctions = tf;
    for (size_t i = 0; i < lists.size(); ++i) {
      // A new line for each list, with a name of its own, so text kept for one flag is met again
      // under another.
      FlagUsageLine line;
      line.Name = "flag-" + std::to_string(i);
      line.Type = "string";
      line.Usage = "What the flag sets.";
      line.MutuallyExclusive.assign(lists[i].begin(), lists[i].end());
      // A copy takes the memo, so opts itself stays without one and gives the text to compare
      // with.
      PrintOptions withMemo = opts;
      withMemo.Wraps = &memo;
      EXPECT_EQ(line.PrintWithIdent(withMemo), line.PrintWithIdent(opts)) << i << (tf ? " marked" : " plain");
    }
  }
}

// Covers the structure view and the schema sample of a flag whose structure is annotation text,
// then the same flag with a text that does not decode.
TEST(FlagUsageLineTest, JSONValuedFlag) {
  FlagUsageLine line;
  line.Name = "items";
  line.TypeDefaultValue = "<value>";
  line.Type = "json array";
  line.Usage = "Items.";
  line.JSONSchema = R"({"type":"structure","is_list":true,"children":{"id":{"name":"id","type":"string","tags":["[required]"]}}})";
  // Neither type nor placeholder is switched on, so the flag text is just --items, 7 wide. Empty
  // lines therefore show 7 blanks, text 8, and the child id 10, as it stands two deeper in the
  // view.
  PrintOptions o;
  o.WithUsage = true;
  o.WithStructure = true;
  o.JSONOptions = {true, true, false, 2, false};
  EXPECT_EQ(line.PrintWithIdent(o),
            "--items Items.\n" + sp(7) + "\n" + sp(8) + "(structure)\n" + sp(7) + "\n" + sp(10) +
                "id -> (string) [required]\n" + sp(7) + "\n" + sp(8) + "(schema)\n" + sp(7) + "\n" + sp(8) + "[{" +
                sp(13) + "\n" + sp(10) + "\"id\": string  // [required]\n" + sp(8) + "}]");
  // The message is expected directly under the "(schema)" heading, where the sample would be.
  line.JSONSchema = "{oops";
  std::string printed = line.PrintWithIdent(o);
  EXPECT_NE(printed.find("(schema)\n" + sp(7) + "\n" + sp(8) + "read input structure: parse error"), std::string::npos) << printed;
}

// A value that carries its JSON structure as a tree prints as the same
// structure written as the flag's annotation text; a text set directly wins.
TEST(FlagUsageLineTest, JSONStructureCarriedByTheValue) {
  // Derives from both interfaces, so the cast from the flag's value finds the tree.
  class ListValue : public command::FlagValue, public JSONStructuredValue {
   public:
    explicit ListValue(std::shared_ptr<const Entry> e) : element_(std::move(e)) {}
    std::string String() const override { return ""; }
    Error Set(std::string_view) override { return nullptr; }
    // Has to be this name: for other types FlagUsageLineFromPflag does not look for a tree.
    std::string Type() const override { return "stringArray"; }
    std::shared_ptr<const Entry> JSONStructure() const override { return element_; }

   private:
    std::shared_ptr<const Entry> element_;
  };
  const std::string idText = R"({"type":"structure","is_list":true,"children":{"id":{"name":"id","type":"string"}}})";
  const std::string nameText = R"({"type":"structure","children":{"name":{"name":"name","type":"string"}}})";
  // Decoded from the same text it is compared with, so the two routes describe one structure.
  auto idTree = std::make_shared<Entry>(*UnmarshalEntry(idText));
  PrintOptions o;
  o.WithUsage = true;
  o.WithStructure = true;
  o.JSONOptions = {true, true, false, 2, false};
  // Returns the type label along with the printed text, because the options leave the type out and
  // a wrong label would otherwise go unnoticed. A null tree stands for a value without structure.
  auto printed = [&](std::shared_ptr<const Entry> tree, const std::string& annotation) {
    command::Flag flag;
    flag.name = "items";
    flag.value = std::make_shared<ListValue>(std::move(tree));
    if (!annotation.empty()) flag.annotations[kJSONSchema] = {annotation};
    FlagUsageLine line = FlagUsageLineFromPflag(flag, {});
    return line.Type + "|" + line.PrintWithIdent(o);
  };
  struct Case {
    const char* name;
    std::shared_ptr<const Entry> tree;
    std::string annotation;
    std::string sameAsText;
  };
  // In the second case tree and text differ on purpose, id against name, so the result shows which
  // one was used.
  const Case cases[] = {
      {"tree only", idTree, "", idText},
      {"text set directly wins", idTree, nameText, nameText},
      {"text only", nullptr, idText, idText},
  };
  for (const Case& c : cases) EXPECT_EQ(printed(c.tree, c.annotation), printed(nullptr, c.sameAsText)) << c.name;
  EXPECT_EQ(printed(nullptr, "").find("json"), std::string::npos) << "no structure: a plain string array";
  // The comparison of tree and text would also hold if both were ignored; this pins the label to
  // the start of the result.
  EXPECT_EQ(printed(idTree, "").rfind("json array|", 0), 0u);
}

// Takes placeholder and label from PrintType, as real flags do, so the expected widths follow the
// same names. Fields not passed in stay at their defaults.
FlagUsageLine flagLine(std::string name, std::string shorthand, std::string type, std::string usage = "") {
  FlagUsageLine l;
  l.Name = std::move(name);
  l.Short = std::move(shorthand);
  TypeText t = PrintType(type);
  l.TypeDefaultValue = t.placeholder;
  l.Type = t.label;
  l.Usage = std::move(usage);
  return l;
}

// Compares whole printed blocks, so headers, "or:" lines, column positions and blanks are checked
// together.
TEST(FlagsUsageBlockTest, Layout) {
  // A function pointer carries no default arguments, which is why the calls below spell out an
  // empty usage.
  const auto flag = flagLine;
  struct Case {
    const char* name;
    FlagsUsageBlock block;
    std::string want;
  };
  FlagsUsageBlock nested;
  {
    // Built from the inside out: a block is copied into its parent's list, so it must be complete
    // before that.
    FlagsUsageBlock user{"UserAccount"}, service{"ServiceAccount"};
    user.Lines = {flag("account-user-account-id", "", "string", "")};
    service.Lines = {flag("account-service-account-id", "", "string", "")};
    // Unnamed wrappers print no header, but they separate the alternatives, and "or:" appears
    // between them.
    FlagsUsageBlock alt1, alt2;
    alt1.SubBlocks = {user};
    alt2.SubBlocks = {service};
    FlagsUsageBlock type{"Type"};
    type.OneOf = true;
    type.SubBlocks = {alt1, alt2};
    FlagsUsageBlock account{"Account"};
    account.Alternatives = {type};
    FlagsUsageBlock spec{"Spec"};
    spec.SubBlocks = {account};
    spec.Lines = {flag("expires-at", "", "timestamp", "")};
    nested.SubBlocks = {spec};
  }
  FlagsUsageBlock described{"Disk", "The boot disk.\nSecond line."};
  described.Tags = {"[required]"};
  // The longer flag prints 32 wide with its indent, so the usages start after 33 columns. The
  // header with its tag is 18 wide and gets 15 blanks to put the description in the same column.
  described.Lines = {flag("disk-size", "", "int64", "Size."), flag("disk-name", "", "string", "Name.")};
  FlagsUsageBlock tight{"Ab", "Desc."};
  tight.Lines = {flag("x", "", "bool", "")};
  // A one-of group of an unnamed alternative, an empty one (no "or:" for
  // it) and a named one whose header stands deeper; the group's column
  // follows its first alternative.
  FlagsUsageBlock oneOf{"Disk"};
  {
    FlagsUsageBlock bytes, none, image{"Image", "From an image."};
    bytes.Lines = {flag("size-bytes", "", "int64", "Bytes.")};
    // The shorthand i shifts its neighbour image-family by four, but not size-bytes, which belongs
    // to a different alternative.
    image.Lines = {flag("image-id", "i", "string", "Image."), flag("image-family", "", "string", "")};
    FlagsUsageBlock size{"Size", "How big.\nIn bytes."};
    size.OneOf = true;
    size.Tags = {"[required]"};
    size.SubBlocks = {bytes, none, image};
    oneOf.Alternatives = {size};
    // The second usage line has to line up under the first: the flag text is 30 wide, so it gets
    // 31 blanks.
    oneOf.Lines = {flag("disk-name", "", "string", "Name.\nUnique.")};
  }
  // Only the first sub-block sets the column of the block above it; a
  // description's empty last line keeps its blanks.
  FlagsUsageBlock firstSub{"Spec", "The spec."};
  {
    FlagsUsageBlock boot{"Boot", "Boot disk.\n"}, data{"Data", "Data disk."};
    // At 30 wide this flag puts the descriptions of both Spec and Boot at column 31. The longer
    // flag of Data is 59 wide and moves only Data's own description, to 60.
    boot.Lines = {flag("boot-id", "", "string", "")};
    data.Lines = {flag("data-disk-with-a-much-longer-name-id", "", "string", "")};
    firstSub.SubBlocks = {boot, data};
  }
  const Case cases[] = {
      {"flat block without shorthands",
       FlagsUsageBlock{"", "", false, {}, {}, {}, {flag("force", "", "bool", "Force it."), flag("name", "", "string", "Name.")}},
       "  --force  (bool)" + sp(9) + "Force it.\n"
       "  --name <value> (string) Name.\n"},
      {"one shorthand shifts the others",
       FlagsUsageBlock{"", "", false, {}, {}, {}, {flag("all", "", "bool", "All."), flag("name", "n", "string", "")}},
       "      --all  (bool)" + sp(11) + "All.\n"
       "  -n, --name <value> (string)\n"},
      {"nested groups and alternatives", nested,
       "  Spec:\n"
       "    Account:\n"
       "      Type one of:\n"
       "        UserAccount:\n"
       "          --account-user-account-id <value> (string)\n"
       "      or:\n"
       "        ServiceAccount:\n"
       "          --account-service-account-id <value> (string)\n"
       "    --expires-at <value> (timestamp: 1970-01-31T02:30:59Z)\n"},
      {"description in the flags' column", FlagsUsageBlock{"", "", false, {}, {described}, {}, {}},
       "  Disk [required]:" + sp(15) + "The boot disk.\n" + sp(33) + "Second line.\n" +
           "    --disk-size <value> (int64)" + sp(2) + "Size.\n" + "    --disk-name <value> (string) Name.\n"},
      {"one-of group of unnamed, empty and named alternatives", oneOf,
       "Disk:\n"
       "  Size one of [required]:" + sp(10) + "How big.\n" + sp(35) + "In bytes.\n" +
           "    --size-bytes <value> (int64) Bytes.\n"
           "  or:\n"
           "    Image:" + sp(28) + "From an image.\n" +
           "      -i, --image-id <value> (string)" + sp(5) + "Image.\n" +
           "          --image-family <value> (string)\n"
           "  --disk-name <value> (string) Name.\n" + sp(31) + "Unique.\n"},
      {"column of the first sub-block", firstSub,
       "Spec:" + sp(26) + "The spec.\n" +
           "  Boot:" + sp(24) + "Boot disk.\n" + sp(31) + "\n" +
           "    --boot-id <value> (string)\n"
           "  Data:" + sp(53) + "Data disk.\n" +
           "    --data-disk-with-a-much-longer-name-id <value> (string)\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.block.PrintWithIdent(), c.want) << c.name;
    // Indented, every line stands further in; appended, the text before stays.
    std::string indented;
    // Puts three blanks before each expected line, including those that hold nothing but blanks.
    // The expected texts must end in a line break: without one, find gives npos, npos + 1 is 0,
    // and the loop would not end.
    for (std::string_view rest = c.want; !rest.empty(); rest.remove_prefix(rest.find('\n') + 1)) {
      (indented += sp(3)) += rest.substr(0, rest.find('\n') + 1);
    }
    EXPECT_EQ(c.block.PrintWithIdent(3), indented) << c.name;
    // Text already in out must neither change nor shift the columns of the block.
    std::string out = "before\n";
    c.block.AppendWithIdent(out);
    EXPECT_EQ(out, "before\n" + c.want) << c.name;
  }
  // The header-only text "Ab:" is narrower than the flag column minus two:
  // the description moves out to that column.
  EXPECT_EQ(tight.PrintWithIdent(), "Ab:" + sp(11) + "Desc.\n  --x  (bool)\n");
  // A flag column exactly one wider than the header: one blank after it.
  FlagsUsageBlock edge{"Abcdefghijklm", "Desc."};
  edge.Lines = {flag("x", "", "bool", "")};
  // Makes sure the case still sits on the edge: the line counts 6 + 1 for its names and 4 + 4 for
  // the type, 15 in all, against 14 for the header with its colon.
  ASSERT_EQ(edge.Lines[0].LenToUsage(), edge.HeaderOnly().size() + 1);
  EXPECT_EQ(edge.PrintWithIdent(), "Abcdefghijklm: Desc.\n  --x  (bool)\n");
}

// The flag column is measured from the sizes of a line's parts: it must be
// the width the line prints to.
TEST(FlagsUsageBlockTest, FlagColumnIsTheLinesWidth) {
  struct Case {
    const char* name;
    FlagUsageLine line;
  };
  // Supplies the usage left empty, which plays no part in the width.
  const auto line = [](const char* name, const char* shorthand, const char* type) {
    return flagLine(name, shorthand, type);
  };
  FlagUsageLine aliased = line("name", "n", "string");
  // With shorthand, name and aliases the names take 10 + 6 + 9 = 25 columns; placeholder and type
  // add 17, so both ways of measuring must give 42.
  aliased.Aliases = {"nm", "title"};
  FlagUsageLine tagged = line("size", "", "int64");
  tagged.Tags = {kTagRequired, "[deprecated: supported until 2030-01-01]"};
  const Case cases[] = {
      {"value flag", line("name", "", "string")},
      {"switch without placeholder", line("force", "", "bool")},
      {"shorthand", line("force", "f", "bool")},
      {"shorthand and aliases", aliased},
      {"tags", tagged},
      {"list of pairs", line("labels", "", "stringToString")},
  };
  // The options that match what LenToUsage counts: room for a shorthand, placeholder, type and
  // tags, with no indent in front. Leaving one out would make the two widths differ.
  PrintOptions printed;
  printed.Idents.WithShort = true;
  printed.WithTypeDefValue = printed.WithType = printed.WithTags = true;
  for (const Case& c : cases) {
    // With a single line in the block, its column must be that line's width.
    FlagsUsageBlock b;
    b.Lines = {c.line};
    EXPECT_EQ(static_cast<size_t>(b.FlagsUsageIdent()), c.line.LenToUsage()) << c.name;
    EXPECT_EQ(c.line.LenToUsage(), c.line.PrintWithIdent(printed).size()) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::usage
