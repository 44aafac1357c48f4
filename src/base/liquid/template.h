// A small Liquid template engine: plain text with output tags
// "{{ expr | filter: arg, arg2 }}" and the block tags if/elsif/else/endif,
// unless/else/endunless and for/endfor. Expressions are dotted variable paths
// over a bindings tree, string and number literals, true, false and nil;
// conditions compare with ==, !=, <>, <, >, <=, >=, contains and combine with
// and/or (grouped from the right, as Liquid does).
//
// Undefined variables read as nil and print nothing. Malformed templates and
// unknown filters fail at Parse; filter errors, ordering comparisons of
// unlike kinds, printing a map and looping over a non-list fail at Render.
//
//   liquid::Engine engine;
//   engine.RegisterFilter("shout", shout);
//   auto tmpl = engine.Parse("Hello, {{ user.name | shout }}!");
//   auto text = tmpl->Render(bindings);
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "base/liquid/value.h"

namespace tarvix::liquid {

// A filter gets the value before the "|" and its evaluated arguments. An
// error fails the rendering.
using Filter = std::function<Result<Value>(const Value& input, const std::vector<Value>& args)>;

struct Block;

// A parsed template; cheap to copy, safe to render from several threads.
class Template {
 public:
  explicit Template(std::shared_ptr<const Block> root) : root_(std::move(root)) {}
  Result<std::string> Render(const Value& bindings) const;

 private:
  std::shared_ptr<const Block> root_;
};

// Holds the filters that templates may name. A template keeps the filters it
// was parsed with.
class Engine {
 public:
  // A later registration under the same name replaces the earlier one.
  void RegisterFilter(std::string name, Filter filter);
  Result<Template> Parse(std::string_view source) const;

 private:
  std::map<std::string, Filter, std::less<>> filters_;
};

}  // namespace tarvix::liquid
