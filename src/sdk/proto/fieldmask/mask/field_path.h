// FieldPath: an ordered list of field keys from the outermost field inward;
// the empty path is the message itself. Paths are values: no operation
// changes its operands.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors/errors.h"
#include "sdk/proto/fieldmask/mask/field_key.h"

namespace tarvix::mask {

struct Mask;
using MaskPtr = std::shared_ptr<Mask>;

class FieldPath {
 public:
  FieldPath() = default;
  explicit FieldPath(std::vector<FieldKey> keys) : keys_(std::move(keys)) {}
  FieldPath(std::initializer_list<FieldKey> keys) : keys_(keys) {}

  const std::vector<FieldKey>& Keys() const { return keys_; }
  size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  const FieldKey& operator[](size_t i) const { return keys_[i]; }
  auto begin() const { return keys_.begin(); }
  auto end() const { return keys_.end(); }

  // The receiver's keys followed by the given ones.
  FieldPath Join(const std::vector<FieldKey>& keys) const;
  // Without the last key; the parent of the empty path is the empty path.
  FieldPath Parent() const;
  FieldPath Copy() const { return *this; }
  // A single chain: the first key holds the second and so on, the last one a
  // leaf. The empty path gives an empty mask.
  MaskPtr ToMask() const;

  bool Equal(const FieldPath& other) const { return keys_ == other.keys_; }
  friend bool operator==(const FieldPath& a, const FieldPath& b) { return a.keys_ == b.keys_; }
  // True when the receiver is shorter than other and starts it.
  bool IsPrefixOf(const FieldPath& other) const;

  // Reset matching: the path leads to a node of the mask (finally: to a leaf).
  // A null mask matches nothing; paths of 1000 keys or more never match.
  bool MatchesResetMask(const Mask* mask) const;
  bool MatchesResetMaskFinal(const Mask* mask) const;
  // Select matching: the path leads to a node of the mask or passes through
  // a leaf; inner tells it lies strictly inside a field selected whole. A null
  // or empty mask selects everything.
  bool MatchesSelectMask(const Mask* mask) const;
  std::pair<bool, bool> MatchesSelectMaskInner(const Mask* mask) const;

  // The text form: the keys joined by dots, quoted where needed.
  Result<std::string> Marshal() const;
  // The text form, or "FieldPath<not-marshalable ...>" when writing fails.
  std::string String() const;
  // Reads a mask text that must name a single path. On a read error the path
  // is unchanged; when the text names no single path it becomes empty.
  Error UnmarshalText(std::string_view text);

 private:
  std::vector<FieldKey> keys_;
};

inline FieldPath NewFieldPath(std::vector<FieldKey> keys) { return FieldPath(std::move(keys)); }

}  // namespace tarvix::mask
