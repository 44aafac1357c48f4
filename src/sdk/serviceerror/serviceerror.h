// The service error: a failed call's error together with the typed details
// the service attached and the request ID it answered with, printed as one
// readable text.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "sdk/serviceerror/detail.h"

namespace tarvix::serviceerror {

// Gives the text for one detail, with where it quotes the server's texts;
// an empty text means "use the detail's own".
using DetailFormatter = std::function<errors::QuotedText(const Detail&)>;

// An error node; immutable once built. Unwrapping gives the converted error,
// so a status code or a kind below it stays visible.
class Error : public errors::ErrorImpl {
 public:
  Error(tarvix::Error wrapped, std::vector<Detail> details, std::string requestID)
      : wrapped_(std::move(wrapped)), details_(std::move(details)), requestID_(std::move(requestID)) {}

  std::string Message() const override { return FormatDetails(nullptr).text; }
  errors::QuotedText QuotedMessage() const override { return FormatDetails(nullptr); }
  std::vector<tarvix::Error> Unwrap() const override { return {wrapped_}; }

  // The wrapped error's text, then "request = <id>" when there is an ID, then
  // a "caused by service error(s):" block with each detail's text indented by
  // two blanks (the formatter's text where it gives one); the ID and each
  // text of the server's are quoted where the wrapped error and the details
  // quote them.
  errors::QuotedText FormatDetails(const DetailFormatter& formatter) const;

  const tarvix::Error& Wrapped() const { return wrapped_; }
  const std::vector<Detail>& Details() const { return details_; }
  const std::string& RequestID() const { return requestID_; }

 private:
  tarvix::Error wrapped_;
  std::vector<Detail> details_;
  std::string requestID_;
};

// A service error around wrapped (nil for a nil wrapped error).
tarvix::Error NewError(tarvix::Error wrapped, std::vector<Detail> details, std::string requestID);

// Puts indent in front of every line of text, empty lines included; the
// texts it quotes are where they went.
errors::QuotedText addIndent(const errors::QuotedText& text, std::string_view indent);

}  // namespace tarvix::serviceerror
