/*
 * Checks how a command's declared arguments, standard input and flags turn into a JSON Schema, and
 * how that schema or a stored one is printed. The table cases first build a small command tree,
 * then declare input and annotate flags, and only then ask for the schema, since it reflects the
 * command's state at that moment. Results are compared as exact text where key order and layout
 * matter, and as parsed JSON where they don't. Printing is observed through a writer set on the
 * root command, and bad declarations are expected to end the process.
 */
#include "cli/usage/input_schema.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/errors/kinds.h"
#include "cli/usage/help_renderer.h"
#include "cli/usage/usage_testing.h"

namespace tarvix::usage {
namespace {

using nlohmann::json;
using testutil::EnumValue;
using testutil::TestTree;
using testutil::TypedValue;

// A command "run" under a root with the global flags.
struct RunCommand {
  command::CommandPtr root, cmd;
  // GlobalFlags() is shared by the whole process, so each instance installs a new Format value
  // before BindFlags puts the global flags on the root. Without that, a format left by one case
  // could reach the next.
  RunCommand() {
    cli::GlobalFlags().Format = std::make_shared<cli::OutputFormat>();
    root = TestTree::make("tarvix", "Root.", true);
    cli::BindFlags(*root);
    cmd = TestTree::make("run", "Run.", true);
    root->AddCommand(cmd);
  }
  // Declares a flag on cmd whose value reports the given type name. The returned pointer lets a
  // case hide or annotate the flag after it is declared.
  command::FlagPtr flag(const std::string& name, const std::string& type, const std::string& usage = "") {
    return cmd->Flags().Var(std::make_shared<TypedValue>(type), name, "", usage);
  }
  // Builds the schema anew on each call from cmd's current state. EXPECT is used because ASSERT
  // needs a void function; on an error the failure is recorded and a null document is returned.
  json schema() {
    auto text = InputSchemaJSON(*cmd);
    EXPECT_TRUE(text.ok()) << text.error().Message();
    return text.ok() ? json::parse(*text) : json();
  }
};

// Attaches value limits to a flag. Numbers are written as JSON strings, so bounds too large for
// any integer type can still be expressed. A second call replaces the first annotation.
void spec(const command::FlagPtr& f, const std::string& json) { f->annotations["tarvix_annotation_value_spec"] = {json}; }

// Compares the whole text, so sorted keys and compact layout are checked too. For limit, the
// minimum 1 and default 10 come from the annotation and turn from strings into numbers, while the
// maximum 2147483647 comes from int32 alone.
TEST(InputSchemaTest, WorkedExample) {
  RunCommand r;
  SetCommandInput(*r.cmd, 1);
  r.flag("all", "bool", "List everything.");
  spec(r.flag("limit", "int32", "Page size."), R"({"minimum":"1","default":"10"})");
  r.flag("name", "string", "Name.");
  // Returns an Error that is true on failure, hence ASSERT_FALSE. The flag has to be declared
  // first, as it is found by name.
  ASSERT_FALSE(r.cmd->MarkFlagRequired("name"));
  r.cmd->MarkFlagsMutuallyExclusive({"all", "limit"});
  auto text = InputSchemaJSON(*r.cmd);
  ASSERT_TRUE(text.ok()) << text.error().Message();
  EXPECT_EQ(*text,
            R"({"$schema":"https://json-schema.org/draft/2020-12/schema","additionalProperties":false,)"
            R"("properties":{"args":{"items":{"type":"string"},"maxItems":1,"minItems":1,"type":"array"},)"
            R"("flags":{"additionalProperties":false,"allOf":[{"not":{"required":["all","limit"]}}],)"
            R"("properties":{"all":{"description":"List everything.","type":"boolean"},)"
            R"("limit":{"default":10,"description":"Page size.","maximum":2147483647,"minimum":1,"type":"integer"},)"
            R"("name":{"description":"Name.","type":"string"}},"required":["name"],"type":"object"}},)"
            R"("required":["args","flags"],"type":"object",)"
            R"("x-tarvix-coverage":{"args":"described","flags":"described","passthrough":"absent","stdin":"absent"},)"
            R"("x-tarvix-input":"arguments"})");
}

TEST(InputSchemaTest, Channels) {
  struct Case {
    const char* name;
    std::function<void(RunCommand&)> setup;
    std::function<void(const json&)> check;
  };
  const Case cases[] = {
      {"nothing declared, no flags", [](RunCommand&) {},
       [](const json& s) {
         // Without SetCommandInput nothing is known about the first three channels, whereas a
         // command's flags can be inspected, so having none counts as "absent" rather than
         // "unknown".
         EXPECT_EQ(s["x-tarvix-coverage"],
                   json::parse(R"({"args":"unknown","passthrough":"unknown","stdin":"unknown","flags":"absent"})"));
         EXPECT_EQ(s["properties"]["args"], json::parse(R"({"type":"array","items":{"type":"string"}})"));
         EXPECT_EQ(s["properties"]["passthrough"], s["properties"]["args"]);
         // An empty schema accepts any value: the channel stays open because nothing was declared
         // about it.
         EXPECT_EQ(s["properties"]["stdin"], json::object());
         EXPECT_EQ(s["properties"]["flags"]["properties"], json::object());
         EXPECT_FALSE(s.contains("required"));
       }},
      {"nothing declared, one flag", [](RunCommand& r) { r.flag("all", "bool"); },
       [](const json& s) { EXPECT_EQ(s["x-tarvix-coverage"]["flags"], "partial"); }},
      {"no arguments", [](RunCommand& r) { SetCommandInput(*r.cmd, 0); },
       [](const json& s) {
         // Both bounds at 0 admit just the empty array, so args can be left out and is not listed
         // as required. In WorkedExample, with a count of 1, it is.
         EXPECT_EQ(s["properties"]["args"]["minItems"], 0);
         EXPECT_EQ(s["properties"]["args"]["maxItems"], 0);
         EXPECT_FALSE(s.contains("required"));
         EXPECT_FALSE(s["properties"].contains("passthrough"));
         EXPECT_FALSE(s["properties"].contains("stdin"));
       }},
      {"standard input",
       [](RunCommand& r) { SetCommandInput(*r.cmd, 0, TextInput{true, R"({"minLength":1})", true}); },
       [](const json& s) {
         // The declared keywords sit under allOf beside the type, so they can narrow the text but
         // not replace "type".
         EXPECT_EQ(s["properties"]["stdin"], json::parse(R"({"type":"string","allOf":[{"minLength":1}]})"));
         EXPECT_EQ(s["x-tarvix-coverage"]["stdin"], "partial");
         EXPECT_EQ(s["required"], json::array({"stdin"}));
       }},
      {"types without a JSON type",
       [](RunCommand& r) {
         SetCommandInput(*r.cmd, 0);
         r.flag("labels", "stringToString");
         r.flag("at", "timestamp");
       },
       [](const json& s) {
         // The property is kept without a type, so the flag stays visible but its values are
         // unconstrained; that gap makes the coverage partial.
         EXPECT_FALSE(s["properties"]["flags"]["properties"]["labels"].contains("type"));
         EXPECT_FALSE(s["properties"]["flags"]["properties"]["at"].contains("type"));
         EXPECT_EQ(s["x-tarvix-coverage"]["flags"], "partial");
       }},
      {"integer ranges",
       [](RunCommand& r) {
         SetCommandInput(*r.cmd, 0);
         spec(r.flag("small", "int8"), R"({"minimum":"-1000","maximum":"5"})");
         r.flag("big", "uint64");
         spec(r.flag("empty", "int"), R"({"minimum":"10","maximum":"2"})");
         spec(r.flag("huge", "int64"), R"({"minimum":"-99999999999999999999999999999999999999999"})");
       },
       [](const json& s) {
         const json& p = s["properties"]["flags"]["properties"];
         // Declared bounds are clamped to the type's range: -1000 lies below int8's -128 and is
         // raised to it, while 5 fits and stays.
         EXPECT_EQ(p["small"]["minimum"], -128);
         EXPECT_EQ(p["small"]["maximum"], 5);
         EXPECT_EQ(p["big"]["minimum"], 0);
         EXPECT_EQ(p["big"]["maximum"].get<uint64_t>(), 18446744073709551615ull);
         // The maximum must remain an integer. As a double, 18446744073709551615 would round up to
         // 18446744073709551616.
         EXPECT_TRUE(p["big"]["maximum"].is_number_unsigned());
         // A minimum of 10 above a maximum of 2 leaves no valid value. "not" with an empty schema
         // rejects everything, which says so without contradictory bounds.
         EXPECT_EQ(p["empty"]["not"], json::object());
         EXPECT_FALSE(p["empty"].contains("minimum"));
         EXPECT_EQ(p["huge"]["minimum"], INT64_MIN);
         // Clamped and empty ranges still state exactly what the types and annotations allow, so
         // they don't lower the coverage.
         EXPECT_EQ(s["x-tarvix-coverage"]["flags"], "described");
       }},
      {"bounds that do not read",
       [](RunCommand& r) {
         SetCommandInput(*r.cmd, 0);
         spec(r.flag("n", "int32"), R"({"minimum":"1.5"})");
         spec(r.flag("ratio", "float64"), R"({"minimum":"0.5","maximum":"x","default":"0.25"})");
       },
       [](const json& s) {
         const json& p = s["properties"]["flags"]["properties"];
         // "1.5" is no integer, so the bound is dropped and int32's own minimum takes its place.
         EXPECT_EQ(p["n"]["minimum"], -2147483648);
         EXPECT_EQ(p["ratio"]["minimum"], 0.5);
         // Only the bound that can't be read is lost; the minimum and default of the same
         // annotation survive. The loss shows as partial coverage.
         EXPECT_FALSE(p["ratio"].contains("maximum"));
         EXPECT_EQ(p["ratio"]["default"], 0.25);
         EXPECT_EQ(s["x-tarvix-coverage"]["flags"], "partial");
       }},
      {"patterns, defaults and enums",
       [](RunCommand& r) {
         SetCommandInput(*r.cmd, 0);
         spec(r.flag("zone", "string"), R"({"pattern":"^[a-z]+-\\d$","default":"eu-1"})");
         spec(r.flag("word", "string"), R"({"pattern":"^\\s+$"})");
         r.cmd->Flags().Var(std::make_shared<EnumValue>(std::vector<std::string>{"A", "B"}), "kind", "", "kind");
         // The true argument makes the value a list, so the enum moves to the array's items. The
         // empty usage text yields no description.
         r.cmd->Flags().Var(std::make_shared<EnumValue>(std::vector<std::string>{"X"}, true), "kinds", "", "");
       },
       [](const json& s) {
         const json& p = s["properties"]["flags"]["properties"];
         EXPECT_EQ(p["zone"]["pattern"], "^[a-z]+-\\d$");
         EXPECT_EQ(p["zone"]["default"], "eu-1");
         // \s is refused by PortablePattern: in JSON Schema's regular expressions it also covers
         // Unicode spaces. The pattern is left out rather than written with another meaning, and
         // coverage becomes partial.
         EXPECT_FALSE(p["word"].contains("pattern"));
         EXPECT_EQ(p["kind"], json::parse(R"({"enum":["A","B"],"type":"string","description":"kind"})"));
         EXPECT_EQ(p["kinds"], json::parse(R"({"type":"array","items":{"enum":["X"],"type":"string"}})"));
         EXPECT_EQ(s["x-tarvix-coverage"]["flags"], "partial");
       }},
      {"arrays, required annotation and global names",
       [](RunCommand& r) {
         SetCommandInput(*r.cmd, 0);
         r.flag("ids", "stringSlice", "the IDs");
         r.flag("tags", "stringArray");
         // Unlike MarkFlagRequired, this annotation only adds sentences to the description. The
         // value may come from another source, so listing the flag under "required" would reject
         // valid input.
         r.flag("format", "string", "own format")->annotations["tarvix_annotation_required_flag"] = {"true"};
       },
       [](const json& s) {
         const json& p = s["properties"]["flags"]["properties"];
         EXPECT_EQ(p["ids"], json::parse(R"({"type":"array","items":{"type":"string"},"description":"the IDs"})"));
         EXPECT_EQ(p["tags"]["items"]["type"], "string");
         EXPECT_EQ(p["format"]["description"],
                   "own format The command requires a value. It can come from another input source.");
         EXPECT_FALSE(p.contains("profile")) << "global flags have no property";
         EXPECT_FALSE(p.contains("help"));
         EXPECT_FALSE(s["properties"]["flags"].contains("required"));
       }},
      {"hidden and aliased flags",
       [](RunCommand& r) {
         SetCommandInput(*r.cmd, 0);
         r.flag("secret", "string")->hidden = true;
         r.flag("old-name", "string");
         // With hide_original set, the alias takes the flag's place: new-name gets the property
         // and old-name gets none.
         r.cmd->annotations["flag_aliases"] = R"([{"alias":"new-name","flag":"old-name","hide_original":true}])";
       },
       [](const json& s) {
         const json& p = s["properties"]["flags"]["properties"];
         EXPECT_FALSE(p.contains("secret"));
         EXPECT_TRUE(p.contains("new-name"));
         EXPECT_FALSE(p.contains("old-name"));
       }},
  };
  // A new command per case keeps flags and annotations apart. The trace adds the case name to
  // failures raised inside the check functions, which don't print it themselves.
  for (const Case& c : cases) {
    RunCommand r;
    c.setup(r);
    SCOPED_TRACE(c.name);
    c.check(r.schema());
  }
}

// Flag groups become allOf entries that speak only of presence, through "required". When a hidden
// member keeps a rule from being stated in full, the coverage says partial.
TEST(InputSchemaTest, FlagGroups) {
  struct Case {
    const char* name;
    std::function<void(RunCommand&)> setup;
    std::string allOf;  // "" for none
    const char* coverage;
    // Whether the top-level schema must list something as required, which happens when a group
    // makes at least one flag necessary.
    bool required;
  };
  auto three = [](RunCommand& r) {
    SetCommandInput(*r.cmd, 0);
    r.flag("a", "bool");
    r.flag("b", "bool");
    r.flag("c", "bool");
  };
  const Case cases[] = {
      {"mutually exclusive three",
       [&](RunCommand& r) {
         three(r);
         // No two members may appear together, so a group of three needs one entry per pair: a-b,
         // a-c and b-c.
         r.cmd->MarkFlagsMutuallyExclusive({"a", "b", "c"});
       },
       R"([{"not":{"required":["a","b"]}},{"not":{"required":["a","c"]}},{"not":{"required":["b","c"]}}])",
       "described", false},
      {"mutually exclusive with a hidden member",
       [&](RunCommand& r) {
         three(r);
         // c has no property, so the pairs a-c and b-c are dropped and only a-b remains.
         r.cmd->Flags().Lookup("c")->hidden = true;
         r.cmd->MarkFlagsMutuallyExclusive({"a", "b", "c"});
       },
       R"([{"not":{"required":["a","b"]}}])", "partial", false},
      {"one required",
       [&](RunCommand& r) {
         three(r);
         // Each member carries the whole group as a space-separated list of names, so the
         // annotation must be set on all of them.
         for (const char* n : {"a", "b"}) r.cmd->Flags().Lookup(n)->annotations["command_one_required"] = {"a b"};
       },
       R"([{"anyOf":[{"required":["a"]},{"required":["b"]}]}])", "described", true},
      {"one required with a hidden member",
       [&](RunCommand& r) {
         three(r);
         // b would satisfy the group but can't be named in the schema. Demanding a alone would
         // reject valid input, so no entry is written.
         r.cmd->Flags().Lookup("b")->hidden = true;
         for (const char* n : {"a", "b"}) r.cmd->Flags().Lookup(n)->annotations["command_one_required"] = {"a b"};
       },
       "", "partial", false},
      {"required together",
       [&](RunCommand& r) {
         three(r);
         // The resulting if/then applies once either flag is present and then demands both; giving
         // neither passes.
         for (const char* n : {"a", "c"}) r.cmd->Flags().Lookup(n)->annotations["command_required_together"] = {"a c"};
       },
       R"([{"if":{"anyOf":[{"required":["a"]},{"required":["c"]}]},"then":{"required":["a","c"]}}])", "described",
       false},
  };
  for (const Case& c : cases) {
    RunCommand r;
    c.setup(r);
    // Copied, not bound by reference, because the document returned by schema() is a temporary.
    json flags = r.schema()["properties"]["flags"];
    if (c.allOf.empty()) {
      EXPECT_FALSE(flags.contains("allOf")) << c.name;
    } else {
      EXPECT_EQ(flags["allOf"], json::parse(c.allOf)) << c.name;
    }
    json s = r.schema();
    EXPECT_EQ(s["x-tarvix-coverage"]["flags"], c.coverage) << c.name;
    // The contains test must come first: operator[] on a non-const json object inserts a missing
    // key.
    EXPECT_EQ(s.contains("required") && s["required"].size() > 0, c.required) << c.name;
  }
}

// A pattern passes only if both regular expression dialects read it alike. Position matters: \- is
// accepted inside a character class but not outside it. So do characters: é-ü passes, but the
// emoji range does not, as those characters take two UTF-16 units each.
TEST(PortablePatternTest, Patterns) {
  struct Case {
    const char* pattern;
    bool want;
  };
  const Case cases[] = {
      {"^[a-z][a-z0-9-]*$", true},
      {"^\\d{1,3}$", true},
      {"^(?:ab|cd)+$", true},
      {"^a\\.b\\/c$", true},
      {"^[\\-a-z]+$", true},
      {"^\\s+$", false},
      {"^a.b$", false},
      {"^[^a]$", false},
      {"(?i)^abc$", false},
      {"^(?P<name>a)$", false},
      {"^a\\-b$", false},
      {"^\\x{41}$", false},
      {"^[[:alpha:]]$", false},
      {"^a{2$", false},
      {"^a}$", false},
      {"^(a$", false},
      {"^[😀-😂]$", false},
      {"^[é-ü]$", true},
  };
  for (const Case& c : cases) EXPECT_EQ(PortablePattern(c.pattern), c.want) << c.pattern;
}

TEST(WriteInputSchemaTest, FormatsAndErrors) {
  TestTree t;
  SetHelpTextWidth(140);
  struct Case {
    const char* name;
    // Not owned: the tree or a local pointer in the test keeps the command alive through the loop.
    command::Command* cmd;
    std::string format;
    std::string want;  // "!": an error with this text; "~": the output starts so
  };
  t.version->annotations["help_only"] = "";
  auto disabled = TestTree::make("off", "Off.", true);
  // The value is the reason shown in the error. Its case asks for "table" and still fails, so the
  // check comes before the choice to print help.
  disabled->annotations["tarvix_disabled_input_schema"] = "not ready";
  t.root->AddCommand(disabled);
  auto helpOnly = TestTree::make("config", "Config.", true);
  helpOnly->annotations["help_only"] = "true";
  t.root->AddCommand(helpOnly);
  // Expected readings: -0x1F becomes -31, 1_000 becomes 1000, 1e3 becomes 1000.0, 0o17 becomes 15,
  // 1_0.5 becomes 10.5 and ~ becomes null. 0X1F, .inf and yes stay strings, as does the quoted
  // 'null'.
  auto yamlStored = TestTree::make("yml", "Stored as YAML.", true);
  // Its scalars typed as the request documents' reader types them.
  yamlStored->annotations["tarvix_input_schema"] =
      "type: object\nx-tarvix-input: request\nmaximum: 18446744073709551615\nminimum: -0x1F\nmultipleOf: 1_000\n"
      "examples: [0X1F, 1e3, .inf, yes, ~, 'null', 0o17, 1_0.5]\n";
  t.root->AddCommand(yamlStored);
  auto broken = TestTree::make("broken", "Broken.", true);
  // The brace in column 8 closes an array that is still open, which gives the position in the
  // expected message.
  broken->annotations["tarvix_input_schema"] = "{\"a\": [}";
  t.root->AddCommand(broken);
  const Case cases[] = {
      {"stored schema as yaml", t.create.get(), "yaml",
       "$schema: https://json-schema.org/draft/2020-12/schema\n"
       "additionalProperties: false\n"
       "description: Request.\n"
       "properties:\n"
       "  name:\n"
       "    type: string\n"
       "  size:\n"
       "    anyOf:\n"
       "      - maximum: 9223372036854775807\n"
       "        minimum: -9223372036854775808\n"
       "        type: integer\n"
       "      - pattern: ^-?[0-9]+$\n"
       "        type: string\n"
       "required:\n"
       "  - name\n"
       "type: object\n"
       "x-tarvix-input: request\n"},
      {"stored schema as json", t.create.get(), "json",
       "~{\n  \"$schema\": \"https://json-schema.org/draft/2020-12/schema\",\n  \"additionalProperties\": false,"},
      {"yaml stored schema", yamlStored.get(), "json",
       "{\n  \"examples\": [\n    \"0X1F\",\n    1000.0,\n    \".inf\",\n    \"yes\",\n    null,\n    \"null\",\n    15,\n"
       "    10.5\n  ],\n  \"maximum\": 18446744073709551615,\n  \"minimum\": -31,\n  \"multipleOf\": 1000,\n"
       "  \"type\": \"object\",\n  \"x-tarvix-input\": \"request\"\n}\n"},
      {"table prints the help", t.get.get(), "table", "~\n  \x1b[1mNAME\x1b[0m"},
      {"group", t.instance.get(), "yaml", "!select an executable command under tarvix compute instance"},
      {"root", t.root.get(), "json", "!select an executable command under tarvix"},
      {"help only", helpOnly.get(), "yaml", "!select an executable command under tarvix config"},
      {"disabled", disabled.get(), "table", "!input schema disabled for tarvix off: not ready"},
      {"stored schema that does not read", broken.get(), "yaml", "!line 1, column 8: did not find expected node content"},
  };
  for (const Case& c : cases) {
    auto out = std::make_shared<io::StringWriter>();
    // Set on the root, the writer receives the output of the commands below it; a new one per case
    // keeps outputs apart.
    t.root->SetOut(out);
    Error err = WriteInputSchema(*c.cmd, c.format);
    if (c.want[0] == '!') {
      ASSERT_TRUE(err) << c.name;
      // rfind with start position 0 can match only at the beginning, so this is a prefix test.
      EXPECT_EQ(err.Message().rfind(c.want.substr(1), 0), 0u) << c.name << ": " << err.Message();
      // Errors must leave the output empty, so that a reader never gets part of a schema.
      EXPECT_EQ(out->str(), "") << c.name;
      continue;
    }
    ASSERT_FALSE(err) << c.name << ": " << err.Message();
    if (c.want[0] == '~') {
      EXPECT_EQ(out->str().rfind(c.want.substr(1), 0), 0u) << c.name << ":\n" << out->str();
    } else {
      EXPECT_EQ(out->str(), c.want) << c.name;
    }
  }
}

// A schema that could not be written did not reach its reader: that is an
// internal failure, whatever kind of output was asked for.
TEST(WriteInputSchemaTest, AFailedWriteIsAnInternalError) {
  // Fails every write, as a full disk would.
  class FullWriter : public io::Writer {
   public:
    Error Write(std::string_view) override { return errors::New("write: No space left on device"); }
  };
  TestTree t;
  t.root->SetOut(std::make_shared<FullWriter>());
  // "table" takes the help path, so a failed write is covered there as well.
  for (const char* format : {"yaml", "json", "table"}) {
    Error err = WriteInputSchema(*t.create, format);
    ASSERT_TRUE(err) << format;
    EXPECT_EQ(err.Message(), "write: No space left on device") << format;
    // The error is classified by type while its message stays that of the writer.
    EXPECT_NE(errors::As<clierrors::InternalError>(err), nullptr) << format;
  }
}

TEST(SetCommandInputTest, ArgumentRuleAndAnnotation) {
  RunCommand r;
  SetCommandInput(*r.cmd, 2, TextInput{true, R"({"minLength":1,"description":"x"})", true});
  // The stored schema is normalized: description comes before minLength although it was given
  // after it.
  EXPECT_EQ(r.cmd->annotations["tarvix_command_input"],
            R"({"exact_args":2,"stdin":{"required":true,"schema":{"description":"x","minLength":1},"partial":true}})");
  Error err = r.cmd->ValidateArgs({"a"});
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "accepts 2 arg(s), received 1");
  // A second declaration replaces both the argument rule and the annotation. A default TextInput
  // leaves "stdin" as an empty object, since members at their defaults are omitted, yet the key
  // still records that standard input is read.
  SetCommandInput(*r.cmd, 0, TextInput{});
  EXPECT_EQ(r.cmd->annotations["tarvix_command_input"], R"({"exact_args":0,"stdin":{}})");
  EXPECT_TRUE(r.cmd->ValidateArgs({"extra"}));
  EXPECT_FALSE(r.cmd->ValidateArgs({}));
  // EXPECT_DEATH runs its statement in a child process, so the command here keeps its last valid
  // declaration.
  EXPECT_DEATH(SetCommandInput(*r.cmd, -1), "negative argument count");
  EXPECT_DEATH(SetCommandInput(*r.cmd, 0, TextInput{false, "[1]", false}), "invalid command input metadata");
  // Written past SetCommandInput to corrupt the stored text. The annotation is the program's own
  // data, so reading it ends the process instead of returning an Error.
  r.cmd->annotations["tarvix_command_input"] = "{bad";
  EXPECT_DEATH((void)InputSchemaJSON(*r.cmd), "parse error");
}

}  // namespace
}  // namespace tarvix::usage
