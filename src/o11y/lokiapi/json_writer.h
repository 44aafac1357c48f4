// A JSON writer that appends compact JSON (no white space) to one buffer.
// Commas between members and elements are put in by the writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix::lokiapi {

class JsonWriter {
 public:
  void ObjStart();
  void ObjEnd();
  // The member's name; its value is the next thing written.
  void FieldStart(std::string_view name);
  void ArrStart();
  void ArrEnd();
  void ArrEmpty();

  void Str(std::string_view s);
  void Bool(bool b);
  void Null();
  void Int(int64_t v);
  void UInt(uint64_t v);
  // Shortest text that reads back to the same value; plain notation for 0
  // and magnitudes in [1e-6, 1e21), else exponent notation (1e-7, 1e+21);
  // NaN and infinities are written as null.
  void Float64(double v);
  // Bytes that already are JSON.
  void Raw(std::string_view json);

  const std::string& Bytes() const { return buf_; }
  std::string Take() { return std::move(buf_); }

 private:
  void beforeValue();

  std::string buf_;
  std::vector<bool> first_;  // per open object or array: nothing written yet
  bool after_name_ = false;
};

// Appends s as a JSON string (quoted and escaped; invalid UTF-8 becomes
// U+FFFD).
void AppendJSONString(std::string& out, std::string_view s);

}  // namespace tarvix::lokiapi
