// Plain text that goes into Markdown (descriptions and flag usages of help
// and of the reference pages) is escaped, so that the renderer shows every
// character as written instead of taking some as markup.
#pragma once

#include <string>
#include <string_view>

namespace tarvix::usage {

// s with a backslash before each character that could open or close
// emphasis, a link, an autolink or HTML, start an entity, or itself escape
// what follows. Code between backticks is the texts' own markup and stays
// as it is, its content shown as written; a backtick that closes no code
// span is escaped. A star or an underscore that can mark nothing (a star
// between blanks, which help shows as a bullet; an underscore inside a
// word), a mark the text escapes itself ("\\<id\\>", written for Markdown)
// and the blanks and line breaks are left as they are, so the layout does
// not change.
std::string EscapeMarkdown(std::string_view s);
void AppendEscapedMarkdown(std::string& out, std::string_view s);

}  // namespace tarvix::usage
