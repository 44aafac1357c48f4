#include "cli/output/print/print.h"

#include "base/term/color.h"
#include "base/text/quote.h"
#include "sdk/proto/tokensanitizer/text_sanitizer.h"

namespace tarvix::output {

namespace {

// Escaped wherever the line goes: a file or a pipe read later on a
// terminal acts on a control character as the terminal itself does.
std::string lineOf(bool color, term::Color attribute, std::string_view hidden) {
  return term::Colorize(text::EscapeControls(hidden), attribute, color) + "\n";
}

}  // namespace

void PrintColoredLine(io::Writer& w, bool color, term::Color attribute, const tokensanitizer::FixedText& text) {
  // Hidden before it is escaped: the spans of the CLI's wording are those of
  // the text as built.
  std::string hidden = text.Hidden();
  if (!hidden.empty() && hidden.back() == '\n') hidden.pop_back();
  (void)w.WriteGated(lineOf(color, attribute, hidden));
}

void PrintColoredLine(io::Writer& w, bool color, term::Color attribute, std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  // Errors and warnings carry the server's messages, which may quote the
  // token the run sent: the secrets the process holds are hidden, every
  // other word reads as written, and then the line's control characters
  // are escaped before our own colour goes around it. Best effort: there is
  // nowhere left to report a failed warning or error.
  (void)w.Write(lineOf(color, attribute, tokensanitizer::HideSecrets(text)));
}

}  // namespace tarvix::output
