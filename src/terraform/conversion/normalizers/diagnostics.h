// Diagnostics: what a value check reports to an infrastructure-as-code
// provider, each with a severity, a summary and a detail.
#pragma once

#include <string>
#include <vector>

namespace tarvix::normalizers {

enum class Severity { kError, kWarning };

struct Diagnostic {
  Severity severity = Severity::kError;
  std::string summary;
  std::string detail;

  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

class Diagnostics {
 public:
  // Appends the entries of other that are not here yet.
  void Append(const Diagnostics& other) {
    for (const Diagnostic& d : other.list_) Add(d);
  }
  void Add(const Diagnostic& d) {
    for (const Diagnostic& have : list_) {
      if (have == d) return;
    }
    list_.push_back(d);
  }
  bool HasError() const {
    for (const Diagnostic& d : list_) {
      if (d.severity == Severity::kError) return true;
    }
    return false;
  }
  const std::vector<Diagnostic>& List() const { return list_; }
  bool empty() const { return list_.empty(); }

 private:
  std::vector<Diagnostic> list_;
};

}  // namespace tarvix::normalizers
