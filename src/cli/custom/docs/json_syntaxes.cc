/*
 * Builds the block of input examples from one text schema. GenerateJSONSyntaxes walks a fixed
 * table with one row per tab; the row's options turn the decoded structure into text, indentBody
 * shifts that text, and the joined tabs go between the opening and closing markup of the chosen
 * builder.
 */
#include "cli/custom/docs/json_syntaxes.h"

#include "cli/usage/json_sample.h"

namespace tarvix::cli::docs {

namespace {

struct Syntax {
  const char* title;
  bool wrapAsCommandLine;
  usage::MarshalOptions options;
};

// Every line two blanks further in, the part after the last line break
// included (so a body ending in a line break ends in a line of two blanks).
std::string indentBody(const std::string& body) {
  std::string out;
  size_t start = 0;
  while (true) {
    size_t nl = body.find('\n', start);
    out += "  ";
    if (nl == std::string::npos) {
      out.append(body, start);
      out += '\n';
      return out;
    }
    out.append(body, start, nl - start);
    out += '\n';
    start = nl + 1;
  }
}

}  // namespace

std::string GenerateJSONSyntaxes(const std::string& schema, const std::string& usedPath, bool mintlify) {
  static const Syntax syntaxes[] = {
      {"Full", false, usage::MarshalOptions{true, true, false, 2, false}},
      {"CopyPaste Friendly", true, usage::MarshalOptions{false, false, true, 2, false}},
  };
  std::string tabs;
  for (const Syntax& syntax : syntaxes) {
    auto entry = usage::UnmarshalEntry(schema);
    std::string body = entry.ok() ? syntax.options.Marshal(*entry) : entry.error().Message();
    if (mintlify) {
      tabs += std::string("\n<Tab title=\"") + syntax.title + "\">\n\n";
    } else {
      // The two blanks before the fence and before every body line keep the code block inside the
      // list item that this dash opens.
      tabs += std::string("\n- ") + syntax.title + "\n\n";
    }
    tabs += "  ```json\n";
    // The body becomes one single-quoted shell argument: the quote opens here, after the path, and
    // closes on a line of its own below the body.
    if (syntax.wrapAsCommandLine) tabs += "  " + usedPath + " '\n";
    tabs += indentBody(body);
    if (syntax.wrapAsCommandLine) tabs += "  '\n";
    tabs += "  ```\n";
    if (mintlify) tabs += "\n</Tab>\n";
  }
  if (mintlify) {
    return "<Expandable title=\"Input argument JSON Schema\">\n\n<Tabs>\n" + tabs + "\n</Tabs>\n\n\n</Expandable>\n\n";
  }
  return "{% cut \"Input argument JSON Schema\" %}\n\n{% list tabs %}\n" + tabs + "\n{% endlist %}\n\n{% endcut %}\n\n";
}

}  // namespace tarvix::cli::docs
