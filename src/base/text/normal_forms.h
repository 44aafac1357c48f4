// Unicode's normalization forms C and KC: the composed form a writer that
// normalizes text echoes (a text sent decomposed, "e" and U+0301, comes back
// as "é"), and the compatibility form a search index or a form field folds
// text to ("ﬁ" as "fi", full-width letters as ASCII ones).
#pragma once

#include <string>
#include <string_view>

namespace tarvix::text {

// text in normalization form C, or KC with compatibility; text that is no
// valid UTF-8 is returned as it is.
std::string Normalized(std::string_view text, bool compatibility);

}  // namespace tarvix::text
