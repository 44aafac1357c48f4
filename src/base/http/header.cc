/*
 * Stores header fields in a plain list in order of arrival and finds them by a linear scan with
 * EqualFold, so a name keeps the spelling it was added with.
 */
#include "base/http/header.h"

#include <algorithm>

namespace tarvix::http {

// Folds only A to Z, independent of the locale; bytes outside ASCII must match exactly.
bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

void Header::Add(std::string_view name, std::string_view value) {
  fields_.emplace_back(std::string(name), std::string(value));
}

void Header::Set(std::string_view name, std::string_view value) {
  // The new field lands at the end of the list, not in the old place. Neither argument may view
  // this header's own fields, which Del destroys before Add copies.
  Del(name);
  Add(name, value);
}

void Header::Del(std::string_view name) {
  fields_.erase(std::remove_if(fields_.begin(), fields_.end(),
                               [&](const Field& f) { return EqualFold(f.first, name); }),
                fields_.end());
}

bool Header::Has(std::string_view name) const {
  return std::any_of(fields_.begin(), fields_.end(), [&](const Field& f) { return EqualFold(f.first, name); });
}

std::string Header::Get(std::string_view name) const {
  for (const Field& f : fields_) {
    if (EqualFold(f.first, name)) return f.second;
  }
  return std::string();
}

std::vector<std::string> Header::Values(std::string_view name) const {
  std::vector<std::string> out;
  for (const Field& f : fields_) {
    if (EqualFold(f.first, name)) out.push_back(f.second);
  }
  return out;
}

}  // namespace tarvix::http
