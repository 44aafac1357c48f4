/*
 * Builds the printed text of a service error while keeping track of the byte ranges that quote the
 * server. FormatDetails joins the wrapped error's text, the request ID and an indented block of
 * details; addIndent shifts the quoted ranges along with the text it indents. NewError is the
 * factory that keeps nil errors nil.
 */
#include "sdk/serviceerror/serviceerror.h"

namespace tarvix::serviceerror {

errors::QuotedText addIndent(const errors::QuotedText& text, std::string_view indent) {
  errors::QuotedText out{std::string(indent), {}};
  out.quotes.reserve(text.quotes.size());
  // The first and the last byte of each quoted text, in order (2k and 2k+1
  // for the k-th), as they come in text.
  const size_t events = 2 * text.quotes.size();
  const auto place = [&](size_t event) {
    const auto& [begin, end] = text.quotes[event / 2];
    return event % 2 == 0 ? begin : end - 1;
  };
  // With a two-blank indent, "a\nb" quoted as 0 to 3 becomes "  a\n  b" quoted as 2 to 7, inner
  // indent included.
  size_t event = 0;
  for (size_t i = 0; i < text.text.size(); ++i) {
    for (; event < events && place(event) <= i; ++event) {
      if (event % 2 == 0) {
        out.quotes.emplace_back(out.text.size(), out.text.size());
      } else {
        out.quotes.back().second = out.text.size() + 1;
      }
    }
    out.text += text.text[i];
    if (text.text[i] == '\n') out.text += indent;
  }
  return out;
}

errors::QuotedText Error::FormatDetails(const DetailFormatter& formatter) const {
  errors::QuotedText block;
  if (!details_.empty()) {
    block.Add(details_.size() == 1 ? "caused by service error:\n" : "caused by service errors:\n");
    for (size_t i = 0; i < details_.size(); ++i) {
      errors::QuotedText text;
      if (formatter) text = formatter(details_[i]);
      // Covers both a missing formatter and one that returned no text.
      if (text.text.empty()) text = details_[i].Quoted();
      if (i) block.Add("\n");
      block.Add(addIndent(text, "  "));
    }
  }
  errors::QuotedText out = wrapped_.QuotedMessage();
  if (!requestID_.empty()) {
    // The block is built first because its presence decides this separator.
    const bool multiline = !block.text.empty() || out.text.find('\n') != std::string::npos;
    out.Add(multiline ? "\n" : " ").Add("request = ").Quote(requestID_);
  }
  if (!block.text.empty()) out.Add("\n").Add(block);
  return out;
}

tarvix::Error NewError(tarvix::Error wrapped, std::vector<Detail> details, std::string requestID) {
  if (!wrapped) return tarvix::Error();
  return tarvix::Error(std::make_shared<Error>(std::move(wrapped), std::move(details), std::move(requestID)));
}

}  // namespace tarvix::serviceerror
