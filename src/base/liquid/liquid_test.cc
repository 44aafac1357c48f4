/*
 * Runs small templates through Engine::Parse and Template::Render and compares the output, or the
 * exact error text, with what is expected. The rendering tests are tables handed to
 * RunRenderCases, which uses one set of bindings and one set of test filters, so a change to
 * Bindings or TestEngine can shift results in several tables. Parse errors have a table and loop
 * of their own, because a render case must parse before it can fail. The remaining tests cover the
 * nesting limit and the filters a template holds on to.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/liquid/template.h"

namespace tarvix::liquid {
namespace {

// Several values matter beyond their own case. "whole" is a float that prints as 2.0 yet equals
// the integer 2, "off" and "nothing" are bound names, unlike "missing", which must stay unbound,
// and the second list in "nested" must keep exactly one item for the nesting test.
Value Bindings() {
  return Value::Map{
      {"user", Value::Map{{"name", "Ann"},
                          {"admin", true},
                          {"age", 42},
                          {"score", 1.5},
                          {"whole", 2.0},
                          {"tags", Value::List{"red", "blue"}},
                          {"empty", ""}}},
      {"items", Value::List{Value::Map{{"name", "x"}, {"n", 1}}, Value::Map{{"name", "y"}, {"n", 2}}}},
      {"off", false},
      {"nothing", nullptr},
      {"map", Value::Map{{"k", "v"}}},
      {"nested", Value::List{Value::List{"a", "b"}, Value::List{"c"}}},
  };
}

// Filters for the tests: every argument is appended to the input's text;
// "fail" always fails; "kind" names the input's kind.
Engine TestEngine() {
  Engine e;
  e.RegisterFilter("append", [](const Value& in, const std::vector<Value>& args) -> Result<Value> {
    // A value that is not a string is shown by the name of its kind, so that a case can tell what
    // reached the filter: appending '-' and the age 42 to "Ann" gives "Ann-number".
    std::string s = in.kind() == Value::Kind::kString ? in.AsString() : std::string(in.KindName());
    for (const Value& a : args) s += a.kind() == Value::Kind::kString ? a.AsString() : std::string(a.KindName());
    return Value(s);
  });
  e.RegisterFilter("fail", [](const Value&, const std::vector<Value>&) -> Result<Value> {
    // The rendering puts the filter's name in front, hence "filter fail: no good" in the tables.
    return errors::New("no good");
  });
  e.RegisterFilter("kind", [](const Value& in, const std::vector<Value>&) -> Result<Value> {
    return Value(std::string(in.KindName()));
  });
  return e;
}

// Cases that leave out wantErr get an empty one and must render; when it is set, want is not
// looked at.
struct Case {
  std::string name;
  std::string source;
  std::string want;
  std::string wantErr;  // the render error's text, when the rendering must fail
};

void RunRenderCases(const std::vector<Case>& cases) {
  const Engine engine = TestEngine();
  const Value bindings = Bindings();
  for (const Case& c : cases) {
    // Failures in the loop would otherwise all point at the same few lines; the trace adds the
    // case they belong to.
    SCOPED_TRACE(c.name + ": " + c.source);
    auto t = engine.Parse(c.source);
    // A failed ASSERT returns from this function, so the rest of the table is not run. A mere
    // difference in text fails an EXPECT, and the loop goes on.
    ASSERT_TRUE(t.ok()) << t.error().Message();
    auto got = t->Render(bindings);
    if (c.wantErr.empty()) {
      ASSERT_TRUE(got.ok()) << got.error().Message();
      EXPECT_EQ(*got, c.want);
    } else {
      ASSERT_FALSE(got.ok()) << "rendered: " << *got;
      EXPECT_EQ(got.error().Message(), c.wantErr);
    }
  }
}

// A path that leads nowhere prints nothing, be it a missing key, an index past the end such as
// items.7, or a step into text such as user.name.first. Printing a map is an error all the same.
// The quoted "}}" and "%}" check that a delimiter inside a string does not end its tag.
TEST(LiquidTest, OutputAndFilters) {
  RunRenderCases({
      {"plain text", "no tags } here {", "no tags } here {"},
      {"empty", "", ""},
      {"variable", "Hi {{ user.name }}!", "Hi Ann!"},
      {"no spaces", "{{user.name}}", "Ann"},
      {"undefined is empty", "[{{ user.missing }}][{{ missing.deep.path }}][{{ nothing }}]", "[][][]"},
      {"path through text is empty", "[{{ user.name.first }}]", "[]"},
      {"bool and numbers", "{{ user.admin }} {{ off }} {{ user.age }} {{ user.score }} {{ user.whole }}",
       "true false 42 1.5 2.0"},
      {"list index", "{{ user.tags.1 }}{{ items.0.name }}{{ items.7.name }}", "bluex"},
      {"list prints its items", "{{ user.tags }}", "redblue"},
      {"string literals", "{{ 'single' }}{{ \"double\" }}", "singledouble"},
      {"delimiters inside a string", "{{ '}}' }}|{% if '%}' %}y{% endif %}", "}}|y"},
      {"number literals", "{{ -3 }} {{ 0.25 }}", "-3 0.25"},
      {"filter with arguments", "{{ user.name | append: '-', user.age }}", "Ann-number"},
      {"filter chain", "{{ user.name | append: 1 | append: 'z' }}", "Annnumberz"},
      {"filter sees undefined as nil", "{{ missing | kind }}", "nil"},
      {"filter on literal", "{{ 'a' | append: 'b', 'c' }}", "abc"},
      {"filter error", "x{{ user.name | fail }}", "", "filter fail: no good"},
      {"printing a map fails", "{{ user }}", "", "cannot print a map"},
  });
}

// Empty text counts as true, while false and undefined count as false. Unlike kinds are simply
// unequal, but ordering them is an error unless a side is undefined, which makes the comparison
// false. In the second grouping case, true or (false and false) is true, where grouping from the
// left would give (true or false) and false, which is false.
TEST(LiquidTest, Conditions) {
  RunRenderCases({
      {"if true", "{% if user.admin %}admin{% endif %}", "admin"},
      {"if false with else", "{% if off %}a{% else %}b{% endif %}", "b"},
      {"undefined is false", "{% if missing %}a{% else %}b{% endif %}", "b"},
      {"empty text is true", "{% if user.empty %}a{% endif %}", "a"},
      {"elsif picks the first true",
       "{% if user.age < 10 %}a{% elsif user.age == 42 %}b{% elsif user.admin %}c{% else %}d{% endif %}", "b"},
      {"unless", "{% unless off %}a{% endunless %}{% unless user.admin %}b{% else %}c{% endunless %}", "ac"},
      {"equality", "{% if user.name == 'Ann' %}1{% endif %}{% if user.name != 'Bob' %}2{% endif %}"
                   "{% if user.name <> 'Ann' %}3{% endif %}",
       "12"},
      {"int equals float", "{% if user.whole == 2 %}y{% endif %}", "y"},
      {"unlike kinds are unequal", "{% if user.age == '42' %}y{% else %}n{% endif %}", "n"},
      {"nil literal", "{% if missing == nil %}y{% endif %}{% if user.name != nil %}z{% endif %}", "yz"},
      {"bool literals", "{% if user.admin == true and off == false %}y{% endif %}", "y"},
      {"ordering numbers", "{% if user.age > 41 %}a{% endif %}{% if user.age >= 42 %}b{% endif %}"
                           "{% if user.score <= 1.5 %}c{% endif %}{% if user.age < 42 %}d{% endif %}",
       "abc"},
      {"ordering texts", "{% if 'abc' < 'abd' %}y{% endif %}", "y"},
      {"ordering with undefined is false", "{% if missing < 3 %}y{% else %}n{% endif %}", "n"},
      {"ordering unlike kinds fails", "{% if user.name > 3 %}y{% endif %}", "",
       "cannot compare string with number using \">\""},
      {"contains in text", "{% if user.name contains 'nn' %}y{% endif %}", "y"},
      {"contains in list", "{% if user.tags contains 'blue' %}a{% endif %}{% if user.tags contains 'x' %}b{% endif %}",
       "a"},
      {"contains map key", "{% if map contains 'k' %}y{% endif %}", "y"},
      {"contains on undefined", "{% if missing contains 'a' %}y{% else %}n{% endif %}", "n"},
      {"and", "{% if user.admin and off %}y{% else %}n{% endif %}", "n"},
      {"or", "{% if off or user.admin %}y{% endif %}", "y"},
      // Grouped from the right: false and (true or ...) is false, while
      // (false and true) or true would be true.
      {"and/or grouped from the right", "{% if off and user.admin or user.admin %}y{% else %}n{% endif %}", "n"},
      {"or/and grouped from the right", "{% if user.admin or off and off %}y{% else %}n{% endif %}", "y"},
      {"nested ifs", "{% if user.admin %}[{% if off %}x{% else %}y{% endif %}]{% endif %}", "[y]"},
  });
}

// An undefined list makes an empty loop, while looping over text is an error. The shadowing case
// binds "user" to each item in turn and then expects the outer user back, hence "Ann" after "xy".
// An error raised in a loop body comes out with nothing added about the loop.
TEST(LiquidTest, Loops) {
  RunRenderCases({
      {"over a list", "{% for t in user.tags %}<{{ t }}>{% endfor %}", "<red><blue>"},
      {"over maps", "{% for i in items %}{{ i.name }}={{ i.n }};{% endfor %}", "x=1;y=2;"},
      {"undefined list renders nothing", "a{% for i in missing %}x{% endfor %}b", "ab"},
      {"nested loops", "{% for l in nested %}{% for x in l %}{{ x }}{% endfor %}|{% endfor %}", "ab|c|"},
      {"loop variable shadows and ends with the loop", "{% for user in items %}{{ user.name }}{% endfor %}{{ user.name }}",
       "xyAnn"},
      {"condition inside", "{% for i in items %}{% if i.n > 1 %}{{ i.name }}{% endif %}{% endfor %}", "y"},
      {"loop over text fails", "{% for c in user.name %}x{% endfor %}", "", "for: cannot loop over a string"},
      {"error inside loop", "{% for i in items %}{{ i | fail }}{% endfor %}", "", "filter fail: no good"},
  });
}

// Messages are compared whole, so a change of wording in the parser must be made here too. The
// line is that of the tag at fault, and for a block that is never closed that of its opening tag.
// In "{{ 'abc }}" the open quote hides the closing braces, so the tag counts as not closed.
TEST(LiquidTest, ParseErrors) {
  struct ParseCase {
    std::string name;
    std::string source;
    std::string wantErr;
  };
  const std::vector<ParseCase> cases = {
      {"unclosed output", "a {{ user.name", "line 1: output tag not closed with \"}}\""},
      {"unclosed tag", "a\n{% if x", "line 2: tag not closed with \"%}\""},
      {"empty output", "{{ }}", "line 1: empty output tag"},
      {"unknown filter", "{{ x | nope }}", "line 1: unknown filter \"nope\""},
      {"missing filter name", "{{ x | }}", "line 1: expected a filter name, got end of tag"},
      {"trailing tokens", "{{ x y }}", "line 1: unexpected \"y\""},
      {"bad character", "{{ x + 1 }}", "line 1: unexpected character \"+\""},
      {"unterminated string", "{{ 'abc }}", "line 1: output tag not closed with \"}}\""},
      {"bad variable", "{{ a..b }}", "line 1: invalid variable \"a..b\""},
      {"bad number", "{{ 12ab }}", "line 1: invalid number \"12ab\""},
      {"unknown tag", "{% include 'x' %}", "line 1: unknown tag \"include\""},
      {"empty tag", "{% %}", "line 1: empty tag"},
      {"if never closed", "{% if x %}a", "line 1: \"if\" tag was never closed"},
      {"unless never closed", "{% unless x %}a{% else %}", "line 1: \"unless\" tag was never closed"},
      {"for never closed", "x\n\n{% for a in b %}", "line 3: \"for\" tag was never closed"},
      {"stray endif", "a{% endif %}", "line 1: unexpected \"endif\" tag"},
      {"stray else", "{% else %}", "line 1: unexpected \"else\" tag"},
      {"endfor closing an if", "{% if x %}{% endfor %}", "line 1: unexpected \"endfor\" tag"},
      {"elsif after else", "{% if x %}{% else %}{% elsif y %}{% endif %}", "line 1: unexpected \"elsif\" tag"},
      {"elsif in unless", "{% unless x %}{% elsif y %}{% endunless %}", "line 1: unexpected \"elsif\" tag"},
      {"if without condition", "{% if %}{% endif %}", "line 1: expected a value, got end of tag"},
      {"comparison without right side", "{% if x == %}{% endif %}", "line 1: expected a value, got end of tag"},
      {"dangling and", "{% if x and %}{% endif %}", "line 1: expected a value, got end of tag"},
      {"endif with arguments", "{% if x %}{% endif x %}", "line 1: \"endif\" takes no arguments"},
      {"for without in", "{% for x of y %}{% endfor %}", "line 1: expected \"in\", got \"of\""},
      {"for without variable", "{% for 'x' in y %}{% endfor %}", "line 1: expected a loop variable, got \"'x'\""},
  };
  const Engine engine = TestEngine();
  for (const ParseCase& c : cases) {
    auto t = engine.Parse(c.source);
    // A source that parses by mistake ends the whole test, since there is no error to compare; a
    // wrong message lets the next cases run.
    ASSERT_FALSE(t.ok()) << c.name << ": parsed " << c.source;
    EXPECT_EQ(t.error().Message(), c.wantErr) << c.name;
  }
}

TEST(LiquidTest, NestingIsBounded) {
  auto nested = [](int depth) {
    std::string s;
    // Even levels are ifs and odd ones loops, so depth 100 holds 50 loops. nested.1 has one item,
    // so the "!" is rendered once; a list of two would mean 2^50 passes.
    for (int i = 0; i < depth; ++i) s += i % 2 ? "{% for x in nested.1 %}" : "{% if user.admin %}";  // one pass per loop
    s += "!";
    // Runs backwards so that the innermost block, opened last, is closed first.
    for (int i = depth - 1; i >= 0; --i) s += i % 2 ? "{% endfor %}" : "{% endif %}";
    return s;
  };
  const Engine engine = TestEngine();
  // Exactly the limit, which must still parse and render.
  auto deepest = engine.Parse(nested(100));
  ASSERT_TRUE(deepest.ok()) << deepest.error().Message();
  EXPECT_TRUE(deepest->Render(Bindings()).ok());

  auto tooDeep = engine.Parse(nested(100000));
  ASSERT_FALSE(tooDeep.ok());
  EXPECT_EQ(tooDeep.error().Message(), "line 1: blocks nested deeper than 100");
}

// Parsing stores the filter's function in the template, so replacing "kind" in the engine
// afterwards changes only later parses; a lookup by name while rendering would give "new".
TEST(LiquidTest, TemplateKeepsFiltersItWasParsedWith) {
  Engine engine = TestEngine();
  auto t = engine.Parse("{{ 'a' | kind }}");
  ASSERT_TRUE(t.ok());
  engine.RegisterFilter("kind", [](const Value&, const std::vector<Value>&) -> Result<Value> { return Value("new"); });
  // Empty bindings will do, as the template uses only a literal.
  auto got = t->Render(Value());
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, "string");
}

}  // namespace
}  // namespace tarvix::liquid
