/*
 * Implements the basic operations on mask trees: copying, comparing, looking up the effective
 * sub-mask of a key or path, and turning a single chain back into a path. Lookups hand out
 * existing nodes where they can and build a merged copy only when a key and the wildcard both
 * apply. Null entries are treated as absent throughout, and errors gather the keys that lead to
 * the failing place.
 */
#include "sdk/proto/fieldmask/mask/mask.h"

#include <vector>

#include "sdk/proto/fieldmask/mask/mask_internal.h"

namespace tarvix::mask {
namespace internal {

// A node reachable through several parents is copied once for each of them, so the result shares
// no nodes with the source or within itself.
Result<MaskPtr> CopyAt(const Mask* m, int depth) {
  if (m == nullptr) return MaskPtr();
  if (depth >= kMaxDepth) return ErrRecursionTooDeep();
  MaskPtr out = New();
  auto any = CopyAt(m->Any.get(), depth + 1);
  if (!any) return errors::Wrap(any.error(), "*");
  out->Any = std::move(*any);
  for (const auto& [key, sub] : m->FieldParts) {
    if (!sub) continue;
    auto copied = CopyAt(sub.get(), depth + 1);
    if (!copied) return errors::Wrap(copied.error(), key);
    // The source map is walked in key order, so each key belongs at the end and the hint saves a
    // search.
    out->FieldParts.emplace_hint(out->FieldParts.end(), key, std::move(*copied));
  }
  return out;
}

}  // namespace internal

namespace {

bool equalAt(const Mask* a, const Mask* b, int depth) {
  if (depth >= kMaxDepth) return false;
  if (a == nullptr || b == nullptr) return a == b;
  if (!equalAt(a->Any.get(), b->Any.get(), depth + 1)) return false;
  // A key that b lacks is compared as null, so a null entry in a equals a missing one in b.
  for (const auto& [key, sub] : a->FieldParts) {
    auto it = b->FieldParts.find(key);
    if (!equalAt(sub.get(), it == b->FieldParts.end() ? nullptr : it->second.get(), depth + 1)) return false;
  }
  // Keys present on both sides were compared above; what is left are non-null entries that a
  // doesn't have at all.
  for (const auto& [key, sub] : b->FieldParts) {
    if (sub && a->FieldParts.find(key) == a->FieldParts.end()) return false;
  }
  return true;
}

}  // namespace

Error ErrRecursionTooDeep() {
  static const Error err = errors::New("recursion too deep");
  return err;
}

MaskPtr New() { return std::make_shared<Mask>(); }

bool Mask::IsEmpty() const {
  if (Any) return false;
  for (const auto& [key, sub] : FieldParts) {
    if (sub) return false;
  }
  return true;
}

Result<MaskPtr> Copy(const Mask* m) { return internal::CopyAt(m, 0); }

bool Equal(const Mask* a, const Mask* b) { return equalAt(a, b, 0); }

// For "a.b,*.c" the key a gives the union "b,c", while any other key gives the wildcard's own
// node, "c".
Result<MaskPtr> GetSubMask(const Mask* m, const FieldKey& key) {
  if (m == nullptr) return MaskPtr();
  MaskPtr own;
  if (auto it = m->FieldParts.find(key); it != m->FieldParts.end()) own = it->second;
  if (!own) return m->Any;
  if (!m->Any) return own;
  // The key's node still belongs to m and merging works in place, so the union is built in a copy.
  auto merged = Copy(own.get());
  if (!merged) return errors::Wrap(merged.error(), "failed to copy key mask");
  if (Error err = (*merged)->Merge(m->Any.get())) {
    return errors::Wrap(err, "failed to merge key mask with wildcard mask");
  }
  return std::move(*merged);
}

Result<MaskPtr> GetSubMaskByPath(const MaskPtr& m, const FieldPath& path) {
  MaskPtr current = m;
  for (size_t i = 0; i < path.size(); ++i) {
    if (!current) return MaskPtr();
    auto sub = GetSubMask(current.get(), path[i]);
    if (!sub) {
      // Names the keys already walked, without the one that failed: a failure at the third key of
      // a.b.c reports "a.b".
      FieldPath walked(std::vector<FieldKey>(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(i)));
      return errors::Wrap(sub.error(), "failed to get field mask at path " + walked.String());
    }
    current = std::move(*sub);
  }
  return current;
}

// Follows the only non-null key of each node in a loop until it meets a leaf. On failure the
// collected keys are wrapped around the error from the last to the first, so keys a and b give "a:
// b: " before the reason.
Result<FieldPath> Mask::ToFieldPath() const {
  std::vector<FieldKey> keys;
  const Mask* node = this;
  Error failure;
  for (int depth = 0;; ++depth) {
    if (depth >= kMaxDepth) {
      failure = ErrRecursionTooDeep();
      break;
    }
    if (node->Any) {
      failure = errors::New("wildcard in the mask");
      break;
    }
    const FieldKey* key = nullptr;
    const Mask* next = nullptr;
    bool multiple = false;
    for (const auto& [k, sub] : node->FieldParts) {
      if (!sub) continue;
      if (key != nullptr) {
        multiple = true;
        break;
      }
      key = &k;
      next = sub.get();
    }
    if (multiple) {
      failure = errors::New("multiple paths in the mask");
      break;
    }
    if (key == nullptr) return FieldPath(std::move(keys));
    keys.push_back(*key);
    node = next;
  }
  // The failing node lies below every key collected so far; name them all.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) failure = errors::Wrap(failure, *it);
  return failure;
}

std::pair<bool, bool> PathUnknownStatus(const Mask* m, const FieldPath& path) {
  // Needed before the select match, for which a null mask selects everything; here it covers
  // nothing.
  if (m == nullptr) return {false, false};
  auto [selected, inner] = path.MatchesSelectMaskInner(m);
  // A select match also holds for a path that stops at an inner node, so covered needs inner or a
  // final match too. With "a.b", both a.b and a.b.c are covered, a is partial and c is neither.
  if (selected && (inner || path.MatchesResetMaskFinal(m))) return {true, false};
  return {false, path.MatchesResetMask(m)};
}

}  // namespace tarvix::mask
