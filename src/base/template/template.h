// Text templates in the brace syntax that the command framework uses for
// help texts and examples: "{{.Field}}", pipelines with "|", "if", "else",
// "range", "with", variables ("$x := ..."), comments and trim markers, the
// built-in functions and, len, index, eq, ne, lt, le, gt, ge, not, or and
// print, and functions registered by the caller.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "base/template/value.h"

namespace tarvix::tmpl {

// A function callable from a template. Arguments come in call order; a
// value piped into the call comes last.
using Func = std::function<Result<Value>(const std::vector<Value>& args)>;
using FuncMap = std::map<std::string, Func, std::less<>>;

namespace internal {
struct ListNode;
}  // namespace internal

// Rewrites source from from on so that a template shows that text as it is
// written: each "{{" in it, and a "{" at its end that the delimiter of an
// action after it would join, become actions that print them. A text
// without braces is left as it is, unscanned but for one search.
void ShowAsWritten(std::string& source, size_t from);

class Template {
 public:
  // Parses text. Every function a template names must be a built-in one or
  // in funcs; the template keeps its own copy of funcs for execution.
  // Errors read "template: <name>:<line>: <reason>".
  static Result<Template> Parse(std::string name, std::string_view text, FuncMap funcs = {});
  // The same for a text that the template shares instead of copying: the
  // text between actions is written from it as it stands.
  static Result<Template> Parse(std::string name, std::shared_ptr<const std::string> text, FuncMap funcs = {});

  // Runs the template with data as dot ("." and "$").
  // Errors read "template: <name>:<line>: executing "<name>": <reason>".
  Result<std::string> Execute(const Value& data) const;

  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  std::shared_ptr<const std::string> source_;  // the text nodes' views point into it
  std::shared_ptr<const internal::ListNode> root_;
  std::shared_ptr<const FuncMap> funcs_;
  size_t textSize_ = 0;  // of the text between actions, to size the output once
};

}  // namespace tarvix::tmpl
