// HTTP header fields: an ordered list of name/value pairs in which a name may
// repeat and names compare without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvix::http {

class Header {
 public:
  using Field = std::pair<std::string, std::string>;

  Header() = default;
  Header(std::initializer_list<Field> fields) : fields_(fields) {}
  explicit Header(std::vector<Field> fields) : fields_(std::move(fields)) {}

  // Appends a value; earlier values of the name stay.
  void Add(std::string_view name, std::string_view value);
  // Replaces every value of the name with this one.
  void Set(std::string_view name, std::string_view value);
  // Removes every value of the name.
  void Del(std::string_view name);

  bool Has(std::string_view name) const;
  // The first value of the name, or empty.
  std::string Get(std::string_view name) const;
  // Every value of the name, in the order received.
  std::vector<std::string> Values(std::string_view name) const;

  const std::vector<Field>& Fields() const { return fields_; }
  bool empty() const { return fields_.empty(); }

 private:
  std::vector<Field> fields_;
};

// Header names compare case-insensitively (ASCII).
bool EqualFold(std::string_view a, std::string_view b);

}  // namespace tarvix::http
