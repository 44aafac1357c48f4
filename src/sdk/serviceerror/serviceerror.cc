#include "sdk/serviceerror/serviceerror.h"

namespace tarvix::serviceerror {

std::string addIndent(std::string_view text, std::string_view indent) {
  std::string out(indent);
  for (char ch : text) {
    out += ch;
    if (ch == '\n') out += indent;
  }
  return out;
}

std::string Error::FormatDetails(const DetailFormatter& formatter) const {
  std::string block;
  if (!details_.empty()) {
    block = details_.size() == 1 ? "caused by service error:\n" : "caused by service errors:\n";
    for (size_t i = 0; i < details_.size(); ++i) {
      std::string text;
      if (formatter) text = formatter(details_[i]);
      if (text.empty()) text = details_[i].String();
      if (i) block += '\n';
      block += addIndent(text, "  ");
    }
  }
  std::string out = wrapped_.Message();
  if (!requestID_.empty()) {
    const bool multiline = !block.empty() || out.find('\n') != std::string::npos;
    out += multiline ? '\n' : ' ';
    out += "request = " + requestID_;
  }
  if (!block.empty()) {
    out += '\n';
    out += block;
  }
  return out;
}

tarvix::Error NewError(tarvix::Error wrapped, std::vector<Detail> details, std::string requestID) {
  if (!wrapped) return tarvix::Error();
  return tarvix::Error(std::make_shared<Error>(std::move(wrapped), std::move(details), std::move(requestID)));
}

}  // namespace tarvix::serviceerror
