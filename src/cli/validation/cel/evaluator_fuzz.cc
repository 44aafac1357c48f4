// Rule expressions and the values they check. The input is an expression
// up to the first line break, then a text that is checked as `this` (as a
// string and as bytes) and by every well-known string form, as the
// validator checks the user's request fields; values of the other kinds are
// fixed.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cli/validation/cel/evaluator.h"
#include "cli/validation/cel/string_checks.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "testing/fuzz/check.h"

namespace {

using namespace tarvix::validation::cel;

const tarvix::common::v1::ResourceMetadata& metadata() {
  static const auto* m = [] {
    auto* m = new tarvix::common::v1::ResourceMetadata();
    m->set_id("computeinstance-e00a");
    m->set_name("web-1");
    m->set_resource_version(4);
    (*m->mutable_labels())["env"] = "prod";
    m->mutable_created_at()->set_seconds(1700000000);
    return m;
  }();
  return *m;
}

std::vector<Value> fixedValues() {
  auto list = [](std::vector<Value> v) { return Value(std::make_shared<const List>(std::move(v))); };
  auto map = [](MapEntries v) { return Value(std::make_shared<const MapEntries>(std::move(v))); };
  return {
      Value(Null{}),
      Value(true),
      Value(int64_t{0}),
      Value(std::numeric_limits<int64_t>::min()),
      Value(std::numeric_limits<int64_t>::max()),
      Value(std::numeric_limits<uint64_t>::max()),
      Value(-0.5),
      Value(std::numeric_limits<double>::quiet_NaN()),
      Value(std::numeric_limits<double>::infinity()),
      list({1, 2, "a/12", Value(Null{})}),
      list({}),
      map({{Value("env"), Value("prod")}, {Value(int64_t{1}), list({1})}}),
      Value(MessageRef{&metadata()}),
      Value(Duration{-315576000000, -999999999}),
      Value(Timestamp{253402300799, 999999999}),
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = tarvix::fuzz::AsText(data, size);
  const size_t newline = input.find('\n');
  std::vector<Value> values = fixedValues();
  if (newline != std::string_view::npos) {
    const std::string_view text = input.substr(newline + 1);
    (void)IsHostname(text);
    (void)IsEmail(text);
    for (int version : {0, 4, 6}) {
      (void)IsIp(text, version);
      (void)IsIpPrefix(text, version, false);
      (void)IsIpPrefix(text, version, true);
      (void)IsIpWithPrefixLen(text, version);
    }
    (void)IsUuid(text);
    (void)IsTrimmedUuid(text);
    (void)IsHostAndPort(text, true);
    (void)IsHostAndPort(text, false);
    (void)IsUri(text);
    (void)IsUriRef(text);
    values.insert(values.begin(), {Value(std::string(text)), Value(Bytes{std::string(text)})});
  }
  auto program = Program::Compile(input.substr(0, newline));
  if (!program.ok()) return 0;
  for (const Value& self : values) {
    auto got = (*program)->Eval(self);
    if (got.ok()) (void)Format(*got);
  }
  return 0;
}
