/*
 * Checks the rule evaluator from source text to result, through Compile, Eval and Reads. The
 * evaluation tests put tables of expression, bound value and expected outcome through one shared
 * helper, which compiles each expression and then runs it. Syntax and nesting tests stop after
 * Compile, because those expressions must be refused before there is a program to run. The last
 * test looks at the field chains a compiled program reports, without evaluating it.
 */
#include "cli/validation/cel/evaluator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tarvix/common/v1/metadata.pb.h"

namespace tarvix::validation::cel {
namespace {

// An error is an outcome of its own, so a rule that could not be evaluated is not mistaken for one
// that evaluated to false.
enum class Want { kTrue, kFalse, kError };

// One table row: expr is evaluated with `this` bound to self, and name labels the failure output.
struct Case {
  std::string name;
  std::string expr;
  Value self;
  Want want;
};

// Every expression given here has to compile, so a kError row asserts a failure at evaluation
// time. Expressions that must be refused earlier belong in SyntaxErrors.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    auto program = Program::Compile(c.expr);
    // A failed ASSERT returns from this helper at once, so the rows after it are not run; a failed
    // EXPECT lets the loop go on.
    ASSERT_TRUE(program.ok()) << c.name << ": " << program.error().Message();
    auto got = (*program)->Eval(c.self);
    if (c.want == Want::kError) {
      EXPECT_FALSE(got.ok()) << c.name << ": expected an error, got " << (got.ok() ? Format(*got) : "");
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    // As<bool> is reached only once the result is known to be a bool; an expression yielding
    // another type fails here and its value is printed.
    ASSERT_TRUE(got->Is<bool>()) << c.name << ": got " << Format(*got);
    EXPECT_EQ(got->As<bool>(), c.want == Want::kTrue) << c.name;
  }
}

TEST(CelEvaluator, ExpressionsOverStrings) {
  // The first and last characters are matched separately from the middle run of 0 to 61, so a
  // match is 2 to 63 characters long. That is why "a" fails, 63 letters pass and 64 do not.
  const std::string hostname = "this == '' || this.matches('^[a-z0-9][a-z0-9-]{0,61}[a-z0-9]$')";
  const std::string cidr =
      "this == '' || this.matches('^/([0-9]|[1-2][0-9]|3[0-2])$') || this.isIp(4) || this.isIpPrefix(4, true)";
  // The contains checks need a slash after the dots, so a trailing segment such as "/data/." is
  // caught by endsWith instead.
  const std::string dots =
      "this != '/.' && this != '/..' && !this.contains('/./') && !this.contains('/../') && "
      "!this.endsWith('/.') && !this.endsWith('/..')";
  // The size row holds four bytes that form two code points, and expects 2. The bad pattern and
  // the unknown function both compile and fail when evaluated.
  RunCases({
      {"hostname empty", hostname, Value(""), Want::kTrue},
      {"hostname two chars", hostname, Value("ab"), Want::kTrue},
      {"hostname one char", hostname, Value("a"), Want::kFalse},
      {"hostname upper case", hostname, Value("Ab"), Want::kFalse},
      {"hostname ends with hyphen", hostname, Value("ab-"), Want::kFalse},
      {"hostname 63 chars", hostname, Value(std::string(63, 'a')), Want::kTrue},
      {"hostname 64 chars", hostname, Value(std::string(64, 'a')), Want::kFalse},
      {"cidr empty", cidr, Value(""), Want::kTrue},
      {"cidr mask", cidr, Value("/32"), Want::kTrue},
      {"cidr mask zero", cidr, Value("/0"), Want::kTrue},
      {"cidr mask too long", cidr, Value("/33"), Want::kFalse},
      {"cidr mask leading zero", cidr, Value("/08"), Want::kFalse},
      {"cidr address", cidr, Value("10.1.2.1"), Want::kTrue},
      {"cidr block", cidr, Value("10.1.2.0/24"), Want::kTrue},
      {"cidr host bits", cidr, Value("10.1.2.1/24"), Want::kFalse},
      {"cidr bad length", cidr, Value("10.1.2.0/33"), Want::kFalse},
      {"cidr ipv6", cidr, Value("fd00::/8"), Want::kFalse},
      {"strict prefix v6", "this.isIpPrefix(true)", Value("fd00::/8"), Want::kTrue},
      {"strict prefix v6 host bits", "this.isIpPrefix(true)", Value("fd00::1/8"), Want::kFalse},
      {"email empty", "this == '' || this.isEmail()", Value(""), Want::kTrue},
      {"email valid", "this == '' || this.isEmail()", Value("a.b@example.com"), Want::kTrue},
      {"email invalid", "this == '' || this.isEmail()", Value("a@"), Want::kFalse},
      {"octal mode", "this == '' || this.matches('^[0-7]{1,4}$')", Value("0755"), Want::kTrue},
      {"octal mode bad", "this == '' || this.matches('^[0-7]{1,4}$')", Value("0855"), Want::kFalse},
      {"dot segments ok", dots, Value("/data/x"), Want::kTrue},
      {"dot segment inside", dots, Value("/data/../x"), Want::kFalse},
      {"dot segment at end", dots, Value("/data/."), Want::kFalse},
      {"startsWith with concatenation", "this.startsWith('/a' + '/')", Value("/a/b"), Want::kTrue},
      {"size counts code points", "size(this) == 2 && this.size() == 2", Value("\xc3\xa9\xc3\xa9"), Want::kTrue},
      {"string in list", "this in ['a', 'b']", Value("b"), Want::kTrue},
      {"string not in list", "!(this in ['a', 'b'])", Value("c"), Want::kTrue},
      {"ternary", "this == 'x' ? true : false", Value("y"), Want::kFalse},
      {"bad regex is an error", "this.matches('(')", Value("a"), Want::kError},
      {"number against string is an error", "this < 1", Value("a"), Want::kError},
      {"unknown function is an error", "this.isBanana()", Value("a"), Want::kError},
  });
}

TEST(CelEvaluator, ListsNumbersAndLogic) {
  auto list = [](std::vector<Value> v) { return Value(std::make_shared<const List>(std::move(v))); };
  // Logic operators and macros absorb an error when another operand or item already settles the
  // answer: `false && error` is false, and exists over 1 and "a" is true although 1 has no size.
  // If nothing settles it, the error is the result, as in `error && true`. exists_one is false for
  // 1, 2, 3 because both 2 and 3 exceed 1.
  RunCases({
      {"all matches", "this.all(x, x.matches('^(.*)/(1[2-9]|2[0-8])$'))", list({"a/12", "b/28"}), Want::kTrue},
      {"all one fails", "this.all(x, x.matches('^(.*)/(1[2-9]|2[0-8])$'))", list({"a/12", "b/29"}), Want::kFalse},
      {"all of empty", "this.all(x, false)", list({}), Want::kTrue},
      {"exists", "this.exists(x, x == 2)", list({1, 2}), Want::kTrue},
      {"exists none", "this.exists(x, x == 3)", list({1, 2}), Want::kFalse},
      {"exists_one", "this.exists_one(x, x > 1)", list({1, 2, 3}), Want::kFalse},
      {"exists absorbs an error when another item is true", "this.exists(x, x.size() > 0)", list({1, "a"}),
       Want::kTrue},
      {"all reports an error when no item is false", "this.all(x, x.size() > 0)", list({1, "a"}), Want::kError},
      {"size of list", "size(this) == 2", list({1, 2}), Want::kTrue},
      {"index", "this[1] == 2", list({1, 2}), Want::kTrue},
      {"index out of range", "this[2] == 2", list({1, 2}), Want::kError},
      {"int and uint compare", "this == 2u && 2.0 == this && this < 3.5", Value(2), Want::kTrue},
      {"arithmetic", "this * 2 + 1 == 7 && this % 2 == 1 && this / 2 == 1 && this - 4 == -1", Value(3),
       Want::kTrue},
      {"overflow is an error", "this + 1 > 0", Value(INT64_MAX), Want::kError},
      {"division by zero is an error", "1 / this == 0", Value(0), Want::kError},
      {"smallest int literal", "this == -9223372036854775808", Value(INT64_MIN), Want::kTrue},
      {"false && error is false", "this > 0 && this.size() == 1", Value(0), Want::kFalse},
      {"error || true is true", "this.size() == 1 || this == 0", Value(0), Want::kTrue},
      {"error && true is an error", "this.size() == 1 && this == 0", Value(0), Want::kError},
      {"not on int is an error", "!this", Value(1), Want::kError},
      {"xor of comparisons", "(this != '') != ('' != '')", Value("a"), Want::kTrue},
      {"conversions", "int('1' == '1' ? 2u : 3u) == 2 && double(1) == 1.0 && string(5) == '5'", Value(Null{}),
       Want::kTrue},
      {"null", "this == null", Value(Null{}), Want::kTrue},
      {"bytes", "size(this) == 3 && this == b'abc'", Value(Bytes{"abc"}), Want::kTrue},
      {"undeclared variable", "that == 1", Value(1), Want::kError},
  });
}

TEST(CelEvaluator, MessageFields) {
  // The rows hold pointers to m and empty, so both must outlive the RunCases call. The id and the
  // timestamps stay unset on purpose, for the has() rows and the default comparison.
  common::v1::ResourceMetadata m;
  m.set_name("web-1");
  m.set_resource_version(4);
  (*m.mutable_labels())["env"] = "prod";
  // Its unset name reads as an empty string, which the name pattern rejects since it needs at
  // least two characters.
  common::v1::ResourceMetadata empty;
  // has() is false for an absent map key such as labels.x, but an error for a field the message
  // type does not define.
  RunCases({
      {"field access", "this.name.matches('^[a-zA-Z0-9][-_./a-zA-Z0-9]{1,254}$')", Value(MessageRef{&m}),
       Want::kTrue},
      {"name rule fails on empty", "this.name.matches('^[a-zA-Z0-9][-_./a-zA-Z0-9]{1,254}$')",
       Value(MessageRef{&empty}), Want::kFalse},
      {"has on set scalar", "has(this.name) && !has(this.id)", Value(MessageRef{&m}), Want::kTrue},
      {"has on message field", "!has(this.created_at)", Value(MessageRef{&m}), Want::kTrue},
      {"unset message reads as default", "this.created_at == this.updated_at", Value(MessageRef{&m}), Want::kTrue},
      {"map field", "size(this.labels) == 1 && 'env' in this.labels && this.labels['env'] == 'prod'",
       Value(MessageRef{&m}), Want::kTrue},
      {"map select", "this.labels.env == 'prod' && has(this.labels.env) && !has(this.labels.x)",
       Value(MessageRef{&m}), Want::kTrue},
      {"int field", "this.resource_version <= 4 && this.resource_version > 3", Value(MessageRef{&m}), Want::kTrue},
      {"unknown field is an error", "this.nope == ''", Value(MessageRef{&m}), Want::kError},
      {"has on unknown field is an error", "has(this.nope)", Value(MessageRef{&m}), Want::kError},
      {"select from string is an error", "this.name.x == ''", Value(MessageRef{&m}), Want::kError},
  });
}

TEST(CelEvaluator, SyntaxErrors) {
  // has(this) selects no field, all(x) lacks its predicate, and the twenty-digit number exceeds
  // even the unsigned 64-bit range.
  for (const std::string expr : {"this ==", "(this", "this.matches('a'", "'abc", "this @ 1", "has(this)",
                                 "1 +", "this.all(x)", "99999999999999999999", "[1, 2"}) {
    EXPECT_FALSE(Program::Compile(expr).ok()) << expr;
  }
}

// Chains are parsed in loops but evaluated by recursion: a long one is
// refused when it is compiled, not met by a stack overflow when it runs.
TEST(CelEvaluator, LongChainsAreRefused) {
  // Appends link n times, so chain("1", "+1", 3) gives 1+1+1+1.
  auto chain = [](std::string first, std::string_view link, int n) {
    for (int i = 0; i < n; ++i) first += link;
    return first;
  };
  // Hides the outer Case inside this test; want is error text here, not an outcome.
  struct Case {
    std::string name;
    std::string expr;
    std::string want;  // the error; empty when the expression compiles
  };
  // Two separate limits are exercised. 800 links are refused for depth, whichever operator builds
  // the chain, while 5000 sums make 10001 tokens and are refused for length. The hundred-link row
  // guards against a depth limit set too low for ordinary rules.
  const Case cases[] = {
      {"sums", chain("1", "+1", 800), "expression nests too deeply"},
      {"products", chain("1", "*1", 800), "expression nests too deeply"},
      {"comparisons", chain("1", "<1", 800), "expression nests too deeply"},
      {"conjunctions", chain("true", "&&true", 800), "expression nests too deeply"},
      {"selections", chain("this", ".a", 800), "expression nests too deeply"},
      {"indexes", chain("this", "[0]", 800), "expression nests too deeply"},
      {"more tokens than an expression may have", chain("1", "+1", 5000), "expression is too long"},
      {"a chain of a hundred", chain("1", "+1", 100), ""},
  };
  for (const auto& c : cases) {
    auto program = Program::Compile(c.expr);
    if (c.want.empty()) {
      EXPECT_TRUE(program.ok()) << c.name << ": " << program.error().Message();
    } else {
      ASSERT_FALSE(program.ok()) << c.name;
      // A substring match leaves room for further text around the message.
      EXPECT_THAT(program.error().Message(), testing::HasSubstr(c.want)) << c.name;
    }
  }
}

// What an expression reads of `this`: the chains it selects, or `this` whole.
TEST(CelEvaluator, Reads) {
  using Paths = std::vector<std::vector<std::string>>;
  // In want, {{}} is one empty chain, meaning `this` taken whole, whereas {} means `this` is not
  // read at all.
  struct ReadCase {
    std::string expr;
    Paths want;
  };
  // A selection yields its full chain once, without its prefixes, so this.spec.disk.size adds no
  // separate {"spec"}. An index ends the chain at the field before it, and fields of a loop
  // variable such as i.name are not reported.
  const ReadCase cases[] = {
      {"this.name.matches('^[a-z]+$')", {{"name"}}},
      {"has(this.spec.disk) && this.spec.disk.size > 0", {{"spec", "disk"}, {"spec", "disk", "size"}}},
      {"this.labels['env'] == 'prod'", {{"labels"}}},
      {"this.items.all(i, i.name != '')", {{"items"}}},
      // `this` taken whole.
      {"size(this) < 64", {{}}},
      {"this == '' || this.matches('^a')", {{}, {}}},
      {"[this.a, this.b].exists(x, x == this.c)", {{"a"}, {"b"}, {"c"}}},
      // A comprehension variable named this hides the outer one.
      {"this.items.all(this, this.name != '')", {{"items"}}},
      {"1 + 2 == 3", {}},
  };
  for (const ReadCase& c : cases) {
    auto program = Program::Compile(c.expr);
    ASSERT_TRUE(program.ok()) << c.expr << ": " << program.error().Message();
    // Vector equality makes order and repeats count: an expression that takes `this` whole twice
    // must report two empty chains.
    EXPECT_EQ((*program)->Reads(), c.want) << c.expr;
  }
}

}  // namespace
}  // namespace tarvix::validation::cel
