/*
 * Turns a typed answer into its value, by reading the file it names or by unescaping its line
 * breaks, and escapes line breaks for display.
 */
#include "cli/interactive/prompt/input_value.h"

#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/text/strings.h"

namespace tarvix::interactive {

bool namesFile(std::string_view answer) { return text::HasPrefix(answer, kFilePrefix); }

Result<std::string> inputValue(std::string_view answer, const PathResolver& resolve) {
  if (namesFile(answer)) {
    auto path = resolve(std::string(text::TrimSpace(answer.substr(kFilePrefix.size()))));
    if (!path.ok()) return path.error();
    // File contents are returned as read; the unescaping below applies only to typed text.
    return fs::ReadFile(*path, io::kDocumentSizeLimit);
  }
  std::string out;
  out.reserve(answer.size());
  for (size_t i = 0; i < answer.size(); ++i) {
    // A backslash before any other character, or at the very end, is kept as it is.
    if (answer[i] == '\\' && i + 1 < answer.size() && answer[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += answer[i];
    }
  }
  return out;
}

std::string escapeNewlines(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tarvix::interactive
