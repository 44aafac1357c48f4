// The set operations on masks. Each walks both masks together and fails at
// the depth limit with the way down in its error, one prefix per level.
#include <string>
#include <vector>

#include "sdk/proto/fieldmask/mask/mask.h"
#include "sdk/proto/fieldmask/mask/mask_internal.h"

namespace tarvix::mask {
namespace {

// "<prefix><cause>", keeping the cause for errors::Is.
Error prefixed(const Error& cause, const std::string& prefix) {
  return errors::WithMessage(cause, prefix + cause.Message());
}

// An absent key and a key mapped to null look the same to callers.
const Mask* entry(const Mask& m, const FieldKey& key) {
  auto it = m.FieldParts.find(key);
  return it == m.FieldParts.end() ? nullptr : it->second.get();
}

// Merges q into p in place. Depth counts from the root, and an error part way leaves the keys
// merged so far in p.
Error mergeAt(Mask& p, const Mask* q, int depth) {
  if (depth >= kMaxDepth) return ErrRecursionTooDeep();
  // An empty q adds nothing, so "a.b" merged with "a" stays "a.b" although a alone is a leaf.
  if (q == nullptr || q->IsEmpty()) return nullptr;
  if (p.Any) {
    if (q->Any) {
      if (Error err = mergeAt(*p.Any, q->Any.get(), depth + 1)) return prefixed(err, "*:M ");
    }
  } else if (q->Any) {
    // p gets a copy, so later changes to q don't show in p. Passing depth + 1 keeps the limit
    // counted from the root.
    auto copied = internal::CopyAt(q->Any.get(), depth + 1);
    if (!copied) return prefixed(copied.error(), "*:C ");
    p.Any = std::move(*copied);
  }
  // One pass over q's keys with a lookup in p each: merging a single path
  // into a wide level costs a lookup, not a scan of everything p holds.
  // Keys mapped to null are dropped after the walk: q may be p itself.
  std::vector<FieldKey> dropped;
  for (const auto& [key, theirs] : q->FieldParts) {
    auto it = p.FieldParts.find(key);
    if (it != p.FieldParts.end() && it->second) {
      // A null key of q does not remove a real subtree of p.
      if (!theirs) continue;
      if (Error err = mergeAt(*it->second, theirs.get(), depth + 1)) return prefixed(err, key + ":M ");
      continue;
    }
    auto copied = internal::CopyAt(theirs.get(), depth + 1);
    if (!copied) return prefixed(copied.error(), key + ":C ");
    if (*copied) {
      p.FieldParts[key] = std::move(*copied);
    } else {
      dropped.push_back(key);
    }
  }
  for (const FieldKey& key : dropped) p.FieldParts.erase(key);
  return nullptr;
}

// Reads "*" as just another key: it meets only the other mask's "*", so "*.b" and "a.(b,c)" give
// an empty mask. Null comes back only for a null input; two masks with nothing in common give an
// empty one.
Result<MaskPtr> intersectDumbAt(const Mask* p, const Mask* q, int depth) {
  if (depth >= kMaxDepth) return ErrRecursionTooDeep();
  if (p == nullptr || q == nullptr) return MaskPtr();
  MaskPtr r = New();
  // Runs even when both wildcards are null, and the depth check comes before the null check. A
  // node at depth kMaxDepth - 1 therefore already fails here.
  auto any = intersectDumbAt(p->Any.get(), q->Any.get(), depth + 1);
  if (!any) return errors::Wrap(any.error(), "*");
  r->Any = std::move(*any);
  for (const auto& [key, sub] : p->FieldParts) {
    if (!sub) continue;
    auto x = intersectDumbAt(sub.get(), entry(*q, key), depth + 1);
    if (!x) return errors::Wrap(x.error(), key);
    if (*x) r->FieldParts[key] = std::move(*x);
  }
  return r;
}

// Stores x under key in r, first merging in what r already holds there.
Error storeUnion(Mask& r, const FieldKey& key, MaskPtr x) {
  auto it = r.FieldParts.find(key);
  if (it != r.FieldParts.end() && it->second) {
    // x must not be null. Merge counts depth afresh from x, not from the root of the masks being
    // intersected.
    if (Error err = x->Merge(it->second.get())) return err;
  }
  r.FieldParts[key] = std::move(x);
  return nullptr;
}

// Reads "*" as covering named keys too, so it unites four products: * with *, p's keys with q's *,
// p's * with q's keys, and equal keys. "*.b" and "a.(b,c)" give "a.b".
Result<MaskPtr> intersectResetAt(const Mask* p, const Mask* q, int depth) {
  if (depth >= kMaxDepth) return ErrRecursionTooDeep();
  if (p == nullptr || q == nullptr) return MaskPtr();
  MaskPtr r = New();
  auto any = intersectResetAt(p->Any.get(), q->Any.get(), depth + 1);
  if (!any) return prefixed(any.error(), "*×*: ");
  r->Any = std::move(*any);
  if (q->Any) {
    for (const auto& [key, sub] : p->FieldParts) {
      if (!sub) continue;
      auto x = intersectResetAt(sub.get(), q->Any.get(), depth + 1);
      if (!x) return prefixed(x.error(), key + "×*: ");
      // Stored directly: r has no keys yet, and p's keys are distinct.
      if (*x) r->FieldParts[key] = std::move(*x);
    }
  }
  // From here on r may already hold the key from an earlier product, hence storeUnion. For
  // "a.x,*.y" and "a.(x,y)" this loop stores a.y, the next one finds a.x, and the union is
  // "a.(x,y)".
  if (p->Any) {
    for (const auto& [key, sub] : q->FieldParts) {
      if (!sub) continue;
      auto x = intersectResetAt(p->Any.get(), sub.get(), depth + 1);
      if (!x) return prefixed(x.error(), "*×" + key + ": ");
      if (!*x) continue;
      if (Error err = storeUnion(*r, key, std::move(*x))) return prefixed(err, "*×" + key + ": Merge: ");
    }
  }
  for (const auto& [key, sub] : p->FieldParts) {
    if (!sub) continue;
    auto x = intersectResetAt(sub.get(), entry(*q, key), depth + 1);
    if (!x) return prefixed(x.error(), key + "×" + key + ": ");
    if (!*x) continue;
    if (Error err = storeUnion(*r, key, std::move(*x))) return prefixed(err, key + "×" + key + ": Merge: ");
  }
  return r;
}

// Drops the keys of m that map to null.
void dropNullKeys(Mask& m) {
  for (auto it = m.FieldParts.begin(); it != m.FieldParts.end();) {
    it = it->second ? std::next(it) : m.FieldParts.erase(it);
  }
}

// Matches "*" only with "*" and a key only with the same key. An empty q removes nothing, so "a.b"
// minus "a" stays "a.b".
Error subtractDumbAt(Mask* p, const Mask* q, int depth) {
  if (depth >= kMaxDepth) return ErrRecursionTooDeep();
  if (p == nullptr || q == nullptr) return nullptr;
  if (p->Any && q->Any) {
    if (Error err = subtractDumbAt(p->Any.get(), q->Any.get(), depth + 1)) return errors::Wrap(err, "*");
    // An emptied wildcard must go, because left in place it would read as the leaf "*".
    if (p->Any->IsEmpty()) p->Any.reset();
  }
  // After this the loop can dereference it->second without a null check.
  dropNullKeys(*p);
  for (auto it = p->FieldParts.begin(); it != p->FieldParts.end();) {
    const Mask* theirs = entry(*q, it->first);
    if (theirs == nullptr) {
      ++it;
      continue;
    }
    if (Error err = subtractDumbAt(it->second.get(), theirs, depth + 1)) return errors::Wrap(err, it->first);
    // A leaf of p is empty from the start, so it goes as soon as q has the key: "a" minus "a.b"
    // gives an empty mask.
    it = it->second->IsEmpty() ? p->FieldParts.erase(it) : std::next(it);
  }
  return nullptr;
}

// Like subtractDumbAt, but q's wildcard is also taken from p's named keys: "a.(b,c)" minus "*.b"
// gives "a.c". The reverse does not hold, since p cannot express "all keys but one": "*.(b,c)"
// minus "a.b" is unchanged.
Error subtractResetAt(Mask* p, const Mask* q, int depth) {
  if (depth >= kMaxDepth) return ErrRecursionTooDeep();
  if (p == nullptr || q == nullptr) return nullptr;
  if (p->Any && q->Any) {
    if (Error err = subtractResetAt(p->Any.get(), q->Any.get(), depth + 1)) return prefixed(err, "*\\*: ");
    if (p->Any->IsEmpty()) p->Any.reset();
  }
  dropNullKeys(*p);
  for (auto it = p->FieldParts.begin(); it != p->FieldParts.end();) {
    // Refers into the map entry, so it must not be used after the erase that ends the loop body.
    const FieldKey& key = it->first;
    Mask* mine = it->second.get();
    const Mask* theirs = entry(*q, key);
    if (!q->Any && theirs == nullptr) {
      ++it;
      continue;
    }
    if (q->Any) {
      if (Error err = subtractResetAt(mine, q->Any.get(), depth + 1)) return prefixed(err, key + "\\*: ");
    }
    if (theirs != nullptr) {
      if (Error err = subtractResetAt(mine, theirs, depth + 1)) return prefixed(err, key + "\\" + key + ": ");
    }
    it = mine->IsEmpty() ? p->FieldParts.erase(it) : std::next(it);
  }
  return nullptr;
}

// Returns whether p was emptied.
Result<bool> subtractPreservingAt(Mask* p, const Mask* q, int depth) {
  if (depth >= kMaxDepth) return ErrRecursionTooDeep();
  if (p == nullptr || q == nullptr) return false;
  // Empty q is tested before empty p, so equal leaves cancel: "a" minus "a" is empty. The true
  // result is what tells the caller to drop the entry.
  if (q->IsEmpty()) {
    // A leaf of q is the whole field: everything below it goes.
    p->Any.reset();
    p->FieldParts.clear();
    return true;
  }
  // A leaf of p is a whole field, which survives removal of a part of it.
  if (p->IsEmpty()) return false;
  if (p->Any && q->Any) {
    auto emptied = subtractPreservingAt(p->Any.get(), q->Any.get(), depth + 1);
    if (!emptied) return prefixed(emptied.error(), "*\\*: ");
    if (*emptied) p->Any.reset();
  }
  dropNullKeys(*p);
  for (auto it = p->FieldParts.begin(); it != p->FieldParts.end();) {
    const FieldKey& key = it->first;
    Mask* mine = it->second.get();
    const Mask* theirs = entry(*q, key);
    if (!q->Any && theirs == nullptr) {
      ++it;
      continue;
    }
    // Tracks removal apart from IsEmpty, because an untouched leaf is empty as well: "a" minus
    // "a.b" must keep a.
    bool emptied = false;
    if (q->Any) {
      auto e = subtractPreservingAt(mine, q->Any.get(), depth + 1);
      if (!e) return prefixed(e.error(), key + "\\*: ");
      emptied = *e;
    }
    // Skipped once the wildcard has emptied mine. The emptied node would now pass for a leaf, the
    // second call would return false, and the key would survive.
    if (!emptied && theirs != nullptr) {
      auto e = subtractPreservingAt(mine, theirs, depth + 1);
      if (!e) return prefixed(e.error(), key + "\\" + key + ": ");
      emptied = *e;
    }
    it = emptied ? p->FieldParts.erase(it) : std::next(it);
  }
  // p was no leaf on entry, so being empty here means its content was removed.
  return p->IsEmpty();
}

}  // namespace

Error Mask::Merge(const Mask* other) { return mergeAt(*this, other, 0); }

// The result is null exactly when an input is null, as for IntersectResetMask.
Result<MaskPtr> IntersectDumb(const Mask* p, const Mask* q) { return intersectDumbAt(p, q, 0); }

Result<MaskPtr> IntersectResetMask(const Mask* p, const Mask* q) { return intersectResetAt(p, q, 0); }

Error Mask::SubtractDumb(const Mask* other) { return subtractDumbAt(this, other, 0); }

Error Mask::SubtractResetMask(const Mask* other) { return subtractResetAt(this, other, 0); }

Error Mask::SubtractResetMaskPreservingAncestors(const Mask* other) {
  // The emptied flag is dropped: a root has no parent entry to remove, so it just stays as an
  // empty mask.
  return subtractPreservingAt(this, other, 0).error();
}

}  // namespace tarvix::mask
