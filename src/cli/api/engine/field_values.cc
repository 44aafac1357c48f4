/*
 * Binds command-line flags to fields of a protobuf message. A flag's text is parsed by the kind of
 * its field and written straight into the message through reflection, and the printed value is
 * read back from the message, so no second copy can drift from it. Callers ask IsBindableField
 * before NewFieldValue, which does not check the field itself. The kinds are spelled out in
 * String, Set, Type and IsBindableField, so a new kind has to be added to all four.
 */
#include "cli/api/engine/field_values.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "absl/strings/escaping.h"
#include "base/errors/errors.h"
#include "base/text/base64.h"
#include "base/text/integer.h"
#include "base/text/strings.h"
#include "base/text/utf8.h"
#include "cli/flags/csv_record.h"

namespace tarvix::engine {

namespace pb = google::protobuf;

namespace {

using FD = pb::FieldDescriptor;

// Integers in the syntax of every other integer flag: a leading 0 is octal
// as 0o is, so "010" is 8.
template <class T>
Result<T> integerIn(std::string_view text) {
  T v{};
  const text::IntegerFault fault = text::ParseInteger(text, &v);
  if (fault == text::IntegerFault::kNone) return v;
  return errors::New(std::string(text::IntegerFaultText(fault)));
}

Error ErrInvalidUTF8() { return errors::New("invalid UTF-8"); }

// Standard base64 with its padding, blanks around it trimmed; the error
// names the first byte of the text as given where it stops being base64.
Result<std::string> decodeBase64(std::string_view given) {
  // The decoder gets the number of bytes trimmed in front, so its offsets count from the start of
  // the given text: "  SGVsbG8" loses two blanks, fails at byte 7 of the rest and is reported at
  // byte 9. Both views must point into the same buffer for the subtraction to hold.
  const std::string_view text = text::TrimSpace(given);
  return text::DecodeBase64(text, static_cast<size_t>(text.data() - given.data()));
}

// One flag bound to one field. It stores no value of its own, only pointers that it does not own,
// so the message must outlive the flag.
class FieldValue : public command::FlagValue {
 public:
  FieldValue(pb::Message* owner, const FD* field) : owner_(owner), field_(field) {}

  std::string String() const override {
    const pb::Reflection* r = owner_->GetReflection();
    // Lists print in brackets without quoting their items: "010,0x10,22" reads back as [8,16,22],
    // and a text item that holds a comma looks like two.
    if (field_->is_repeated()) {
      std::string s = "[";
      for (int i = 0; i < r->FieldSize(*owner_, field_); ++i) {
        if (i > 0) s += ",";
        s += field_->cpp_type() == FD::CPPTYPE_INT32 ? std::to_string(r->GetRepeatedInt32(*owner_, field_, i))
                                                     : r->GetRepeatedString(*owner_, field_, i);
      }
      return s + "]";
    }
    switch (field_->cpp_type()) {
      case FD::CPPTYPE_STRING:
        // Text and bytes share one C++ type, so only type() tells them apart. Bytes are encoded
        // afresh, which gives the canonical form: "SGVsbB==" was decoded with leftover bits and
        // prints as "SGVsbA==".
        return field_->type() == FD::TYPE_BYTES ? absl::Base64Escape(r->GetString(*owner_, field_))
                                                : r->GetString(*owner_, field_);
      case FD::CPPTYPE_INT64: return std::to_string(r->GetInt64(*owner_, field_));
      case FD::CPPTYPE_INT32: return std::to_string(r->GetInt32(*owner_, field_));
      case FD::CPPTYPE_UINT64: return std::to_string(r->GetUInt64(*owner_, field_));
      case FD::CPPTYPE_UINT32: return std::to_string(r->GetUInt32(*owner_, field_));
      case FD::CPPTYPE_BOOL: return r->GetBool(*owner_, field_) ? "true" : "false";
      case FD::CPPTYPE_DOUBLE: return formatFloat(r->GetDouble(*owner_, field_));
      case FD::CPPTYPE_FLOAT: return formatFloat(r->GetFloat(*owner_, field_));
      default: return "";
    }
  }

  Error Set(std::string_view text) override {
    const pb::Reflection* r = owner_->GetReflection();
    // Repeated fields must be handled before the switch, because reflection aborts when a singular
    // setter is used on a repeated field.
    if (field_->is_repeated() && field_->cpp_type() == FD::CPPTYPE_INT32) return setInt32s(text);
    if (field_->is_repeated()) {
      // Text fields travel as UTF-8; other bytes would make a request the
      // service cannot read.
      if (!text::ValidUTF8(text)) return ErrInvalidUTF8();
      // An empty text is an empty list, as for every comma-separated list
      // flag: given, it still counts as set.
      std::vector<std::string> values;
      if (!text.empty()) {
        // The record is read in full before the field is cleared, so a malformed one leaves the
        // list as it was.
        auto read = flags::ReadCSVRecord(text);
        if (!read) return read.error();
        values = std::move(*read);
      }
      // The first accepted use drops what the message held, later ones add: "a,b" and then "c"
      // gives [a,b,c]. An empty first use counts too, so it clears the list.
      if (!appending_) r->ClearField(owner_, field_);
      appending_ = true;
      for (auto& v : values) r->AddString(owner_, field_, v);
      return nullptr;
    }
    switch (field_->cpp_type()) {
      case FD::CPPTYPE_STRING: {
        // Only text is checked for UTF-8; decoded bytes may hold any value.
        if (field_->type() != FD::TYPE_BYTES) {
          if (!text::ValidUTF8(text)) return ErrInvalidUTF8();
          r->SetString(owner_, field_, std::string(text));
          return nullptr;
        }
        auto bytes = decodeBase64(text);
        if (!bytes) return bytes.error();
        r->SetString(owner_, field_, std::move(*bytes));
        return nullptr;
      }
      case FD::CPPTYPE_INT64: return store<int64_t>(text, [&](int64_t v) { r->SetInt64(owner_, field_, v); });
      // The template argument sets the accepted range and must match the field's width:
      // 0x8000_0000 is 2147483648, one more than an int32 holds, and is refused.
      case FD::CPPTYPE_INT32: return store<int32_t>(text, [&](int32_t v) { r->SetInt32(owner_, field_, v); });
      case FD::CPPTYPE_UINT64: return store<uint64_t>(text, [&](uint64_t v) { r->SetUInt64(owner_, field_, v); });
      case FD::CPPTYPE_UINT32: return store<uint32_t>(text, [&](uint32_t v) { r->SetUInt32(owner_, field_, v); });
      case FD::CPPTYPE_BOOL: {
        if (text == "1" || text == "t" || text == "T" || text == "true" || text == "TRUE" || text == "True") {
          r->SetBool(owner_, field_, true);
        } else if (text == "0" || text == "f" || text == "F" || text == "false" || text == "FALSE" ||
                   text == "False") {
          r->SetBool(owner_, field_, false);
        } else {
          return errors::New(std::string(command::kBoolFlagTakes));
        }
        return nullptr;
      }
      case FD::CPPTYPE_DOUBLE:
      case FD::CPPTYPE_FLOAT: {
        std::string t(text);
        char* end = nullptr;
        // strtod sets errno on a range error but never resets it, so an old ERANGE would refuse a
        // good number.
        errno = 0;
        double v = std::strtod(t.c_str(), &end);
        // For an empty text the end pointer equals the start and would pass the second test, hence
        // the first. The second refuses trailing text as in "1.5x", the third a number like 1e999.
        if (t.empty() || end != t.c_str() + t.size() || errno == ERANGE) return errors::New("parse error");
        if (field_->cpp_type() == FD::CPPTYPE_DOUBLE) {
          r->SetDouble(owner_, field_, v);
        } else {
          r->SetFloat(owner_, field_, static_cast<float>(v));
        }
        return nullptr;
      }
      default: return errors::New("unsupported field kind");
    }
  }

  std::string Type() const override {
    if (field_->is_repeated()) return field_->cpp_type() == FD::CPPTYPE_INT32 ? "int32Slice" : "stringSlice";
    switch (field_->type()) {
      case FD::TYPE_STRING: return "string";
      case FD::TYPE_BYTES: return "bytesbase64";
      case FD::TYPE_BOOL: return "bool";
      case FD::TYPE_DOUBLE:
      case FD::TYPE_FLOAT: return "float64";
      default: break;
    }
    // Grouping by C++ type gives the wire variants one name: int64, sint64 and sfixed64 all read
    // "int64".
    switch (field_->cpp_type()) {
      case FD::CPPTYPE_INT64: return "int64";
      case FD::CPPTYPE_INT32: return "int32";
      case FD::CPPTYPE_UINT64: return "uint64";
      case FD::CPPTYPE_UINT32: return "uint32";
      default: return "string";
    }
  }

 private:
  // Comma-separated 32-bit integers; like the string lists, the first use
  // replaces the list and later ones append. All items are checked before
  // any is stored, and an empty text gives an empty list.
  Error setInt32s(std::string_view text) {
    std::vector<int32_t> items;
    size_t start = 0;
    // With "010,0x10,22" the commas at 3 and 8 give the items 8, 16 and 22. Since start may equal
    // the size, a trailing comma hands one last empty item to the parser instead of being dropped.
    while (!text.empty() && start <= text.size()) {
      size_t comma = text.find(',', start);
      std::string_view item = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
      auto v = integerIn<int32_t>(item);
      if (!v) return v.error();
      items.push_back(*v);
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    const pb::Reflection* r = owner_->GetReflection();
    if (!appending_) r->ClearField(owner_, field_);
    appending_ = true;
    for (int32_t v : items) r->AddInt32(owner_, field_, v);
    return nullptr;
  }

  // Calls the setter only after a successful parse, so a refused text leaves the field untouched.
  template <class T, class F>
  Error store(std::string_view text, F&& set) {
    auto v = integerIn<T>(text);
    if (!v) return v.error();
    set(*v);
    return nullptr;
  }

  // to_string writes six decimals: 0.5 becomes "0.500000" and then "0.5". The point stops the
  // stripping, so 100 goes through "100." to "100" and keeps its own zeros.
  static std::string formatFloat(double v) {
    std::string s = std::to_string(v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }

  pb::Message* owner_;
  const FD* field_;
  // False until the first accepted list. It belongs to this flag object, so a new one for the same
  // field starts by replacing again.
  bool appending_ = false;
};

}  // namespace

bool IsBindableField(const FD& field) {
  if (field.is_map()) return false;
  // Compares type(), not the C++ type, so repeated bytes, sint32 and sfixed32 fields are turned
  // down.
  if (field.is_repeated()) return field.type() == FD::TYPE_STRING || field.type() == FD::TYPE_INT32;
  switch (field.cpp_type()) {
    case FD::CPPTYPE_MESSAGE:
    case FD::CPPTYPE_ENUM: return false;
    default: return true;
  }
}

// The field must belong to the message's own type, or reflection aborts on first use.
std::shared_ptr<command::FlagValue> NewFieldValue(pb::Message* owner, const FD* field) {
  return std::make_shared<FieldValue>(owner, field);
}

}  // namespace tarvix::engine
