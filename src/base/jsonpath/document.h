// What a template reads when it is not a JSON tree: a structure that reads
// as one (a message through its JSON form) without being turned into one,
// so that a template over a large result visits only what it selects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/errors/errors.h"

namespace tarvix::jsonpath {

// A value the evaluation reaches: a JSON value (json set: a literal of the
// template, or a value the document holds as JSON), or else a part of the
// document that only the document interprets, through a, b and n.
struct Ref {
  const nlohmann::json* json = nullptr;
  const void* a = nullptr;
  const void* b = nullptr;
  int64_t n = 0;
};

// The document answers only for its own refs (json unset); refs it hands
// out must stay valid as long as it lives.
class Document {
 public:
  virtual ~Document() = default;

  virtual Ref Root() const = 0;
  // The type of the value's JSON form.
  virtual nlohmann::json::value_t Type(const Ref& value) const = 0;
  // The member of an object; false when it has none of that name.
  virtual bool Member(const Ref& object, std::string_view name, Ref& out) const = 0;
  // The values of an object's members in key order, or an array's
  // elements, appended to out.
  virtual void Children(const Ref& value, std::vector<Ref>& out) const = 0;
  // The number of an array's elements, and one of them.
  virtual size_t Size(const Ref& array) const = 0;
  virtual Ref Element(const Ref& array, size_t index) const = 0;
  // The value's JSON form, for printing and comparing.
  virtual nlohmann::json ToJSON(const Ref& value) const = 0;
};

}  // namespace tarvix::jsonpath
