// How a help renderer marks bold, italic, flag-name and heading text: the
// terminal help uses Markdown marks, the classic help plain text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarvix::usage {

using TextFunc = std::function<std::string(std::string_view)>;

struct TextFunctions {
  TextFunc Bold;
  TextFunc Italic;
  TextFunc FlagName;
  TextFunc Header;
};

// All four print their text unchanged.
const TextFunctions& PlainTextFunctions();

// f applied to s; a missing function prints s unchanged.
inline std::string Apply(const TextFunc& f, std::string_view s) { return f ? f(s) : std::string(s); }

}  // namespace tarvix::usage
