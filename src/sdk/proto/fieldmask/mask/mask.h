// Mask: a tree of field keys naming a set of fields inside a message, used as
// a reset mask (which fields an update resets), a select mask (which fields
// an output shows) or the set of fields an input document sets.
//
// A node has a wildcard sub-mask (Any, applying to every key of its level)
// and sub-masks by key (FieldParts). As a sub-mask, an empty node is a leaf:
// the whole field. Sub-masks are shared: a holder of one keeps it alive
// independently of its parent. A key mapped to null counts as absent
// everywhere. Every walk stops 1000 steps below its start with
// ErrRecursionTooDeep, so hostile input cannot exhaust the stack.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/errors/errors.h"
#include "sdk/proto/fieldmask/mask/field_key.h"
#include "sdk/proto/fieldmask/mask/field_path.h"

namespace tarvix::mask {

// How deep any walk over masks (and over messages under masks) may go.
inline constexpr int kMaxDepth = 1000;

// The one error value of the depth limit: "recursion too deep". Callers find
// it with errors::Is through any prefixes.
Error ErrRecursionTooDeep();

struct Mask {
  MaskPtr Any;
  std::map<FieldKey, MaskPtr> FieldParts;

  // No wildcard and no key with a sub-mask.
  bool IsEmpty() const;

  // The one path of a single-chain mask; an empty mask is the empty path.
  // Fails with "wildcard in the mask" or "multiple paths in the mask", behind
  // the keys on the way ("a: wildcard in the mask").
  Result<FieldPath> ToFieldPath() const;
  bool IsFieldPath() const { return ToFieldPath().ok(); }

  // Union in place. Whatever the receiver adopts from other is copied; other
  // is unchanged. A null or empty other changes nothing.
  Error Merge(const Mask* other);

  // Removal in place; other may be null (then nothing changes).
  //  - SubtractDumb: the wildcard is one more entry; other's wildcard meets
  //    only the receiver's wildcard.
  //  - SubtractResetMask: other's wildcard also reduces every key.
  //  - SubtractResetMaskPreservingAncestors: as SubtractResetMask, but a leaf
  //    of other removes the receiver's whole subtree, and a leaf of the
  //    receiver survives removal of a part of it.
  Error SubtractDumb(const Mask* other);
  Error SubtractResetMask(const Mask* other);
  Error SubtractResetMaskPreservingAncestors(const Mask* other);

  // The canonical text form (elements sorted bytewise, joined by commas).
  Result<std::string> Marshal() const;
  // "Mask<text>", or "Mask<not-marshalable ...>" when writing fails.
  std::string String() const;
  // Replaces the content with the mask read from text; unchanged on error.
  Error UnmarshalText(std::string_view text);
};

// A new empty mask.
MaskPtr New();

// A deep copy without null entries; null for null.
Result<MaskPtr> Copy(const Mask* m);

// Structural equality; either side may be null. A null entry equals a missing
// key, a leaf does not.
bool Equal(const Mask* a, const Mask* b);

// The effective sub-mask of a key: the key's own entry united with the
// wildcard's. Returns a node of m when only one of them exists (the caller
// must not change it unless it owns m), a new mask when both do, and null when
// neither does or m is null.
Result<MaskPtr> GetSubMask(const Mask* m, const FieldKey& key);
// GetSubMask key by key; null as soon as the walk leaves the mask. The empty
// path gives m itself.
Result<MaskPtr> GetSubMaskByPath(const MaskPtr& m, const FieldPath& path);

// (covered, partial): covered when the path lies at or below a leaf of m (an
// empty m covers everything); partial when it leads to an inner node of m.
std::pair<bool, bool> PathUnknownStatus(const Mask* m, const FieldPath& path);
inline bool IsPathUnknown(const Mask* m, const FieldPath& path) { return PathUnknownStatus(m, path).first; }

// New masks; null when either side is null. IntersectDumb meets wildcard with
// wildcard and key with key only; IntersectResetMask also meets each key with
// the other side's wildcard.
Result<MaskPtr> IntersectDumb(const Mask* p, const Mask* q);
Result<MaskPtr> IntersectResetMask(const Mask* p, const Mask* q);

}  // namespace tarvix::mask
