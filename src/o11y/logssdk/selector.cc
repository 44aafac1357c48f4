/*
 * Renders a selector as query text, keeping the order of both vectors. Values are quoted and
 * escaped; labels and operators are copied as they stand.
 */
#include "o11y/logssdk/selector.h"

#include "base/text/quote.h"

namespace tarvix::logssdk {

std::string LabelSelector::String() const {
  std::string out = "{";
  for (size_t i = 0; i < Matchers.size(); ++i) {
    if (i > 0) out += ',';
    out += Matchers[i].label;
    out += Matchers[i].op;
    text::AppendQuote(out, Matchers[i].value);
  }
  out += '}';
  for (const LineFilter& f : LineFilters) {
    out += ' ';
    out += f.op;
    out += ' ';
    text::AppendQuote(out, f.value);
  }
  return out;
}

}  // namespace tarvix::logssdk
