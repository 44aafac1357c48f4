// How a help renderer marks bold, italic, flag-name and heading text: the
// terminal help uses Markdown marks, the classic help plain text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tarvix::usage {

// How one kind of text is shown: not at all set, unchanged, between two
// equal marks, or through a function. Unchanged and marked texts are
// written straight into the text being built.
class TextFunc {
 public:
  TextFunc() = default;
  TextFunc(std::nullptr_t) {}  // not set
  template <class F>
    requires(std::is_invocable_r_v<std::string, const F&, std::string_view> &&
             !std::is_same_v<std::remove_cvref_t<F>, TextFunc>)
  TextFunc(F f) : function_(std::move(f)) {
    if (function_) kind_ = Kind::Function;  // an empty function object sets nothing
  }

  // The text as it is.
  static TextFunc Same() { return TextFunc(Kind::Same, {}); }
  // The text between two copies of mark, a text that outlives the
  // function (a literal).
  static TextFunc Around(std::string_view mark) { return TextFunc(Kind::Around, mark); }

  explicit operator bool() const { return kind_ != Kind::None; }

  std::string operator()(std::string_view s) const {
    std::string out;
    AppendTo(out, s);
    return out;
  }
  // The shown text appended to out; the text itself when nothing is set.
  void AppendTo(std::string& out, std::string_view s) const {
    switch (kind_) {
      case Kind::Function:
        out += function_(s);
        break;
      case Kind::Around:
        ((out += mark_) += s) += mark_;
        break;
      default:
        out += s;
        break;
    }
  }

 private:
  enum class Kind { None, Same, Around, Function };
  TextFunc(Kind kind, std::string_view mark) : kind_(kind), mark_(mark) {}

  Kind kind_ = Kind::None;
  std::string_view mark_;
  std::function<std::string(std::string_view)> function_;
};

struct TextFunctions {
  TextFunc Bold;
  TextFunc Italic;
  TextFunc FlagName;
  TextFunc Header;
};

// All four print their text unchanged.
const TextFunctions& PlainTextFunctions();

// f applied to s; a missing function prints s unchanged.
inline std::string Apply(const TextFunc& f, std::string_view s) { return f(s); }

}  // namespace tarvix::usage
