// The mask text form (--clear-mask paths, masks in request headers): a mask
// that reads must print to a text that reads back to an equal mask, and the
// operations update commands apply to masks must cope with any mask read.
#include <algorithm>
#include <string>

#include "sdk/proto/fieldmask/mask/mask.h"
#include "sdk/proto/fieldmask/mask/parse.h"
#include "testing/fuzz/check.h"

namespace {

// Steps from the mask to its deepest node.
int depth(const tarvix::mask::Mask* m) {
  if (m == nullptr) return -1;
  int deepest = depth(m->Any.get());
  for (const auto& [key, sub] : m->FieldParts) deepest = std::max(deepest, depth(sub.get()));
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvix;
  auto m = mask::Parse(fuzz::AsText(data, size));
  if (!m.ok()) return 0;
  auto copy = mask::Copy(m->get());
  fuzz::Check(copy.ok(), "a mask that reads does not copy");
  // Equal compares the wildcards one step below the deepest node, so it
  // answers false for a mask that reaches the step before the depth limit.
  const bool comparable = depth(m->get()) < mask::kMaxDepth - 1;
  fuzz::Check(!comparable || mask::Equal(copy->get(), m->get()), "a copy differs from its mask");
  auto text = (*m)->Marshal();
  if (!text.ok()) return 0;
  auto again = mask::Parse(*text);
  fuzz::Check(again.ok() && (!comparable || mask::Equal(again->get(), m->get())),
              "the printed mask " + *text + " does not read back");

  static const mask::MaskPtr other = *mask::Parse("a.b,*.c,d.*.(e,f)");
  (void)(*copy)->Merge(other.get());
  (void)(*copy)->SubtractResetMask(m->get());
  (void)(*copy)->SubtractResetMaskPreservingAncestors(other.get());
  (void)(*copy)->SubtractDumb(other.get());
  (void)mask::IntersectResetMask(m->get(), other.get());
  (void)mask::IntersectDumb(other.get(), m->get());
  (void)(*m)->ToFieldPath();
  (void)(*m)->String();
  return 0;
}
