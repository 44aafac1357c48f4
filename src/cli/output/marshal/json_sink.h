// A JSON value as a stream of events. The message encoder produces it; the
// JSON and YAML writers and the tree builder consume it, so a large message
// is written out without an intermediate copy of its whole content.
//
// Events nest as in the text: an object is BeginObject, then pairs of Key and
// one value, then EndObject; an array is BeginArray, values, EndArray.
#pragma once

#include <string_view>

namespace tarvix::marshal {

class JSONSink {
 public:
  virtual ~JSONSink() = default;
  virtual void BeginObject() = 0;
  virtual void Key(std::string_view key) = 0;
  virtual void EndObject() = 0;
  virtual void BeginArray() = 0;
  virtual void EndArray() = 0;
  virtual void Null() = 0;
  virtual void Bool(bool value) = 0;
  // The number's text as it is to be printed: a JSON number ("12", "-0.5",
  // "1e+21"); a sink that writes YAML also takes ".inf", "-.inf" and ".nan".
  virtual void Number(std::string_view literal) = 0;
  // value is valid UTF-8.
  virtual void String(std::string_view value) = 0;
};

// Takes events and keeps nothing: encoding into it checks that a message
// can be encoded at all.
class NullSink : public JSONSink {
 public:
  void BeginObject() override {}
  void Key(std::string_view) override {}
  void EndObject() override {}
  void BeginArray() override {}
  void EndArray() override {}
  void Null() override {}
  void Bool(bool) override {}
  void Number(std::string_view) override {}
  void String(std::string_view) override {}
};

}  // namespace tarvix::marshal
