// An HTML tokenizer that follows the standard's tokenization states for the
// boundaries and kinds of tokens, started in the data state (a fragment
// without a context element), and keeps every token's source text. After a
// start tag of title or textarea the text up to the matching end tag is one
// text token (RCDATA), likewise after style, xmp, iframe, noembed and
// noframes (RAWTEXT) and script (script data, with its escaped forms);
// after plaintext everything left is text.
//
// No byte of the input is dropped: the concatenated source texts of the
// tokens are the input. Where the standard discards characters (an end tag
// without a name, "</>", or a tag cut off by the end of the input) they stay
// in a text token.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvix::html {

enum class TokenKind { kText, kStartTag, kEndTag, kSelfClosingTag, kComment, kDoctype };

struct Token {
  TokenKind kind;
  std::string name;     // tags: the lower-case tag name; doctype: its lower-case name (may be empty)
  std::string_view raw;  // the token's source text, a view into the input
};

std::vector<Token> Tokenize(std::string_view input);

}  // namespace tarvix::html
