/*
 * Runs the template engine from source text to output through its public interface. Two tables
 * drive most of it: one pairs templates with the output they must give, the other with the exact
 * error message, split by whether parsing or execution reports it. Both use the same record tree
 * and the same small function map, rebuilt for each use, so the cases do not affect one another.
 * The last two tests cover text handling: braces that must print literally, and source text that
 * must outlive the caller's copy.
 */
#include "base/template/template.h"

#include <gtest/gtest.h>

namespace tarvix::tmpl {
namespace {

// A record with fixed fields, standing in for a command.
class Rec : public Object {
 public:
  explicit Rec(Value::Map fields) : fields_(std::move(fields)) {}
  // An unknown name is an error and not an empty value, which is how the "unknown field" case gets
  // its message.
  Result<Value> Field(std::string_view name) const override {
    auto it = fields_.find(name);
    if (it == fields_.end()) return errors::New("can't evaluate field " + std::string(name) + " in type Rec");
    return it->second;
  }
  std::string TypeName() const override { return "Rec"; }

 private:
  Value::Map fields_;
};

Value rec(Value::Map fields) { return Value(std::make_shared<const Rec>(std::move(fields))); }

// The values are picked to take both branches: Long is empty and Short is not, Empty is a list
// without items, and Hidden differs between the two children. Annotations is built with Value("")
// as second argument, and the case that indexes its key "missing" expects empty text.
Value data() {
  Value child1 = rec({{"Name", "alpha"}, {"Short", "First."}, {"Hidden", false}});
  Value child2 = rec({{"Name", "beta"}, {"Short", ""}, {"Hidden", true}});
  return rec({
      {"Name", "root"},
      {"Long", ""},
      {"Short", "The root."},
      {"Count", 3},
      {"Runnable", true},
      {"Empty", Value::FromList({})},
      {"Children", Value::FromList({child1, child2})},
      {"Annotations", Value::FromMap({{"k", "v"}}, Value(""))},
  });
}

FuncMap funcs() {
  FuncMap f;
  f["upper"] = [](const std::vector<Value>& args) -> Result<Value> {
    std::string s = args.at(0).AsString();
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return Value(s);
  };
  f["pair"] = [](const std::vector<Value>& args) -> Result<Value> {
    if (args.size() != 2) return errors::New("want 2 arguments");
    // Joining in call order shows where a piped value lands: "b" piped into pair "a" must give
    // "a+b".
    return Value(args[0].Print() + "+" + args[1].Print());
  };
  // Fails whenever it is called. That gives the error cases a known message, and lets "or
  // short-circuits" prove that the second argument is not evaluated.
  f["fails"] = [](const std::vector<Value>&) -> Result<Value> { return errors::New("it broke"); };
  return f;
}

TEST(TemplateTest, Executes) {
  struct Case {
    const char* name;
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"plain text", "hello", "hello"},
      {"field", "{{.Name}}", "root"},
      {"dot of a text", "{{with .Short}}<{{.}}>{{end}}", "<The root.>"},
      {"with on empty text takes else", "{{with .Long}}x{{else}}none{{end}}", "none"},
      {"if else if", "{{if ne .Long \"\"}}L{{else if ne .Short \"\"}}S{{else}}N{{end}}", "S"},
      {"print joins texts", "{{print .Short \"\\n\\n\"}}|", "The root.\n\n|"},
      {"print spaces between non-texts", "{{print 1 2 \"a\" 3}}", "1 2a3"},
      {"range with variable", "{{range $c := .Children}}[{{$c.Name}}]{{end}}", "[alpha][beta]"},
      {"range with index", "{{range $i, $c := .Children}}{{$i}}={{.Name}};{{end}}", "0=alpha;1=beta;"},
      {"range over empty takes else", "{{range .Empty}}x{{else}}empty{{end}}", "empty"},
      {"variable keeps its scope", "{{$n := .Name}}{{range .Children}}{{$n}}-{{.Name}} {{end}}",
       "root-alpha root-beta "},
      {"root variable inside range", "{{range .Children}}{{$.Name}}{{end}}", "rootroot"},
      {"pipe into function", "{{.Name | upper}}", "ROOT"},
      {"piped value is the last argument", "{{\"b\" | pair \"a\"}}", "a+b"},
      {"parenthesised pipeline", "{{pair (.Name | upper) .Count}}", "ROOT+3"},
      {"len and gt", "{{if gt (len .Children) 1}}many{{end}}", "many"},
      {"len of text", "{{len .Short}}", "9"},
      {"index of a map", "[{{index .Annotations \"k\"}}][{{index .Annotations \"missing\"}}]", "[v][]"},
      {"map field access", "{{.Annotations.k}}", "v"},
      {"and or not", "{{and .Runnable .Count}} {{or .Long .Short}} {{not .Runnable}}", "3 The root. false"},
      {"or short-circuits", "{{or .Runnable (fails)}}", "true"},
      {"eq with several values", "{{if eq .Name \"x\" \"root\"}}yes{{end}}", "yes"},
      {"range with filter", "{{range .Children}}{{if (or (not .Hidden) (eq .Name \"beta\"))}}{{.Name}};{{end}}{{end}}",
       "alpha;beta;"},
      {"comment is dropped", "a{{/* note */}}b", "ab"},
      {"trim markers", "a  {{- .Name -}}  \n b", "arootb"},
      {"nil prints no value", "{{$x := .Name}}{{$x = nil}}{{$x}}", "<no value>"},
      {"raw string", "{{`a\\n`}}", "a\\n"},
      {"right braces inside a literal", "{{\"}}\"}}", "}}"},
  };
  for (const Case& c : cases) {
    auto t = Template::Parse("t", c.text, funcs());
    // Stops the test before t is dereferenced without a value. The output comparison below is an
    // EXPECT, so one wrong result does not hide the later cases.
    ASSERT_TRUE(t.ok()) << c.name << ": " << t.error().Message();
    auto out = t->Execute(data());
    ASSERT_TRUE(out.ok()) << c.name << ": " << out.error().Message();
    EXPECT_EQ(*out, c.want) << c.name;
  }
}

TEST(TemplateTest, Errors) {
  struct Case {
    const char* name;
    const char* text;
    // True when Parse itself must fail; false when parsing must succeed and Execute must report
    // the error.
    bool atParse;
    const char* want;
  };
  const Case cases[] = {
      {"unknown function", "x\n{{nosuch .}}", true, "template: t:2: function \"nosuch\" not defined"},
      {"unclosed action", "{{.Name", true, "template: t:1: unclosed action"},
      {"missing end", "{{if .Name}}x", true, "template: t:1: unexpected EOF"},
      {"stray end", "x{{end}}", true, "template: t:1: unexpected {{end}}"},
      {"bad string", "{{\"a}}", true, "template: t:1: unterminated quoted string"},
      {"unknown field", "{{.Nope}}", false,
       "template: t:1: executing \"t\": can't evaluate field Nope in type Rec"},
      {"argument to a field", "{{.Name 1}}", false, "template: t:1: executing \"t\": can't give argument to non-function .Name"},
      {"function error", "{{fails}}", false, "template: t:1: executing \"t\": error calling fails: it broke"},
      {"incompatible comparison", "{{eq .Name 1}}", false,
       "template: t:1: executing \"t\": error calling eq: incompatible types for comparison"},
      {"undefined variable", "{{$x}}", false, "template: t:1: executing \"t\": undefined variable: $x"},
      {"index out of range", "{{index .Children 5}}", false,
       "template: t:1: executing \"t\": error calling index: index out of range: 5"},
      {"line after text, comment and action of several lines", "a\nb\n{{/* c\n*/}}{{.Name\n}}\n{{nosuch}}", true,
       "template: t:6: function \"nosuch\" not defined"},
      {"line of an action in a body", "x\n\n{{if .Name}}\n{{.Nope}}{{end}}", false,
       "template: t:4: executing \"t\": can't evaluate field Nope in type Rec"},
  };
  for (const Case& c : cases) {
    auto t = Template::Parse("t", c.text, funcs());
    if (c.atParse) {
      ASSERT_FALSE(t.ok()) << c.name;
      EXPECT_EQ(t.error().Message(), c.want) << c.name;
      continue;
    }
    ASSERT_TRUE(t.ok()) << c.name << ": " << t.error().Message();
    auto out = t->Execute(data());
    ASSERT_FALSE(out.ok()) << c.name;
    EXPECT_EQ(out.error().Message(), c.want) << c.name;
  }
}

// A text made to show as written prints as it is between two actions,
// whatever braces it holds.
TEST(TemplateTest, ShowsATextAsWritten) {
  for (const char* text : {"plain", "", "{{", "{{{", "a {{.Name}} b", "a {{- b -}} c", "{{/* c */}}", "ends in {", "{",
                           "}}{{end}}", "{\"{{\"}"}) {
    std::string source = "<{{.Name}}>";
    // The source has 11 characters, so from is 7 and covers "e}}>". The "{{" at offset 1 lies
    // before from and must not set off a rewrite.
    ShowAsWritten(source, source.size() - 4);
    EXPECT_EQ(source, "<{{.Name}}>") << "text before from stays as it is";
    const size_t from = source.size();
    source += text;
    ShowAsWritten(source, from);
    // A text without an opening brace must come back unchanged, so "}}{{end}}" is not checked here
    // but "plain" and the empty text are.
    if (std::string_view(text).find('{') == std::string_view::npos) EXPECT_EQ(source.substr(from), text);
    // An action directly behind the text is the hard case for "{" and "ends in {", whose last
    // brace would otherwise join its delimiter.
    source += "{{.Name}}";
    auto t = Template::Parse("t", source, funcs());
    ASSERT_TRUE(t.ok()) << text << ": " << t.error().Message();
    auto out = t->Execute(data());
    ASSERT_TRUE(out.ok()) << text << ": " << out.error().Message();
    EXPECT_EQ(*out, "<root>" + std::string(text) + "root") << text;
  }
}

// The text between actions is written from the template's own source: a
// copy of the text parsed, or the shared text, kept as long as the template.
TEST(TemplateTest, KeepsItsText) {
  const char* source = "<{{.Name}}>  {{- \" x \" -}}  {{.Short}} tail\n";
  // The markers remove the blanks outside the middle action but not those inside its literal, so "
  // x " keeps one on each side.
  const char* want = "<root> x The root. tail\n";
  std::string text = source;
  auto copied = Template::Parse("t", text, funcs());
  // Overwrites the caller's string after parsing. A template still viewing it would print "#"
  // characters.
  text.assign(text.size(), '#');
  auto shared = std::make_shared<const std::string>(source);
  auto sharing = Template::Parse("t", shared, funcs());
  // Drops the test's own reference, so the text lives on only if the template holds one.
  shared.reset();
  for (const auto* t : {&copied, &sharing}) {
    ASSERT_TRUE(t->ok()) << t->error().Message();
    // Executes a copy, so the copied template must reach the same text as the one it came from.
    Template copy = **t;
    auto out = copy.Execute(data());
    ASSERT_TRUE(out.ok()) << out.error().Message();
    EXPECT_EQ(*out, want);
  }
}

}  // namespace
}  // namespace tarvix::tmpl
