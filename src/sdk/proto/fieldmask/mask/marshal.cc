// Writing masks and paths in the text form.
#include <algorithm>
#include <string>
#include <vector>

#include "sdk/proto/fieldmask/mask/mask.h"

namespace tarvix::mask {
namespace {

// The count covers the top-level elements only. It can't be found by looking for commas in the
// text, because nested groups and quoted keys may contain them too.
struct Written {
  std::string text;
  size_t elements = 0;
};

// An empty sub-text means a leaf, so the key stands alone. One element continues the chain, as in
// "a.b"; several need a group, as in "b.(c,d)".
std::string element(const std::string& keyText, const Written& sub) {
  if (sub.text.empty()) return keyText;
  if (sub.elements == 1) return keyText + "." + sub.text;
  return keyText + ".(" + sub.text + ")";
}

// The start has depth 0, so nodes down to depth 999 are written. On failure each caller adds its
// own key in front, so the message reads from the outermost key inwards.
Result<Written> write(const Mask& m, int depth) {
  if (depth >= kMaxDepth) return ErrRecursionTooDeep();
  std::vector<std::string> elements;
  elements.reserve(m.FieldParts.size() + 1);
  if (m.Any) {
    auto sub = write(*m.Any, depth + 1);
    if (!sub) return errors::Wrap(sub.error(), "*");
    elements.push_back(element("*", *sub));
  }
  for (const auto& [key, sub] : m.FieldParts) {
    if (!sub) continue;
    std::string keyText = MarshalFieldKey(key);
    auto written = write(*sub, depth + 1);
    if (!written) return errors::Wrap(written.error(), keyText);
    elements.push_back(element(keyText, *written));
  }
  // Byte order of whole elements: quoted keys, the wildcard, digits,
  // upper-case letters, underscore, lower-case letters.
  std::sort(elements.begin(), elements.end());
  Written out;
  out.elements = elements.size();
  // Room for the commas, one fewer than the elements; the test for empty keeps the unsigned
  // subtraction from wrapping.
  size_t size = elements.empty() ? 0 : elements.size() - 1;
  for (const auto& e : elements) size += e.size();
  out.text.reserve(size);
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i) out.text += ',';
    out.text += elements[i];
  }
  return out;
}

}  // namespace

Result<std::string> Mask::Marshal() const {
  auto written = write(*this, 0);
  if (!written) return written.error();
  return std::move(written->text);
}

std::string Mask::String() const {
  auto text = Marshal();
  if (!text) return "Mask<not-marshalable " + text.error().Message() + ">";
  return "Mask<" + *text + ">";
}

// Going through the chain mask gives paths the same quoting and depth limit as masks.
Result<std::string> FieldPath::Marshal() const { return ToMask()->Marshal(); }

std::string FieldPath::String() const {
  auto text = Marshal();
  if (!text) return "FieldPath<not-marshalable " + text.error().Message() + ">";
  return std::move(*text);
}

}  // namespace tarvix::mask
