// A streaming JSON reader over a byte buffer. Values are read straight into
// typed fields, with no document tree: objects and arrays are walked through
// callbacks, unknown values are skipped, and Capture allows one look-ahead
// pass over a value before it is read for real.
//
// Errors name the offending byte and its offset ("unexpected byte 91 '[' at
// 17") inside the context of what was expected ("\"{\" expected: ...");
// a failure returned by a callback comes back in the context "callback".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::lokiapi {

enum class JsonKind { Invalid, String, Number, Null, Bool, Array, Object };

// "invalid", "string", "number", "null", "bool", "array", "object".
std::string_view JsonKindName(JsonKind kind);

class JsonReader {
 public:
  // Objects and arrays nested deeper than this fail with "depth: maximum".
  static constexpr int kMaxDepth = 10000;

  explicit JsonReader(std::string_view data) : data_(data) {}

  // The kind of the next value, without consuming it.
  JsonKind Next();

  errors::Error Str(std::string& out);
  errors::Error Bool(bool& out);
  errors::Error Null();
  errors::Error Float64(double& out);
  errors::Error Int64(int64_t& out);
  errors::Error UInt64(uint64_t& out);
  // Reads all of text as an unsigned integer, with the errors of UInt64
  // (numbers carried inside JSON strings).
  static errors::Error ParseUInt64(std::string_view text, uint64_t& out);
  // Skips one value of any kind, checking its syntax.
  errors::Error Skip();

  // Walks an object: on_member(reader, key) reads (or skips) each member's
  // value. The key is only valid during the call.
  template <class F>
  errors::Error Obj(F&& on_member);
  // Walks an array: on_element(reader) reads each element.
  template <class F>
  errors::Error Arr(F&& on_element);
  // Runs f, then puts the reader back where it was.
  template <class F>
  errors::Error Capture(F&& f);

  // True when nothing but white space is left.
  bool AtEnd();
  size_t Offset() const { return pos_; }

 private:
  errors::Error objStart();
  // Moves to the next member; done at the closing brace, else key is set.
  errors::Error objNext(bool first, bool* done, std::string_view* key, std::string& scratch);
  errors::Error arrStart();
  errors::Error arrNext(bool first, bool* done);

  void skipSpace();
  errors::Error readString(std::string* out);  // out may be null: skip
  errors::Error numberSpan(size_t* end);
  errors::Error digits(uint64_t limit, std::string_view type, uint64_t* out);
  errors::Error literal(std::string_view word);
  errors::Error enter();
  errors::Error badByte() const;  // at pos_, or unexpected EOF

  std::string_view data_;
  size_t pos_ = 0;
  int depth_ = 0;
};

template <class F>
errors::Error JsonReader::Obj(F&& on_member) {
  if (errors::Error err = objStart()) return err;
  std::string scratch;
  for (bool first = true;; first = false) {
    bool done = false;
    std::string_view key;
    if (errors::Error err = objNext(first, &done, &key, scratch)) return err;
    if (done) break;
    if (errors::Error err = on_member(*this, key)) return errors::Wrap(err, "callback");
  }
  --depth_;
  return errors::Error();
}

template <class F>
errors::Error JsonReader::Arr(F&& on_element) {
  if (errors::Error err = arrStart()) return err;
  for (bool first = true;; first = false) {
    bool done = false;
    if (errors::Error err = arrNext(first, &done)) return err;
    if (done) break;
    if (errors::Error err = on_element(*this)) return errors::Wrap(err, "callback");
  }
  --depth_;
  return errors::Error();
}

template <class F>
errors::Error JsonReader::Capture(F&& f) {
  size_t pos = pos_;
  int depth = depth_;
  errors::Error err = f(*this);
  pos_ = pos;
  depth_ = depth;
  return err;
}

}  // namespace tarvix::lokiapi
