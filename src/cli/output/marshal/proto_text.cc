/*
 * Renders a protobuf message as text on a single line, walking it through reflection.
 * MessageToText checks required fields and then starts a Printer, whose Fields chooses what to
 * print, Field handles repetition and maps, and Value writes one value or goes back into Fields
 * for a nested message. All steps append to one shared string and share a flag that decides where
 * a separating space goes. The first error stops the walk and is handed up, except inside an
 * expanded Any, where the output is rolled back and the plain form is printed.
 */
#include "cli/output/marshal/proto_text.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <vector>

#include "base/text/utf8.h"
#include "cli/output/marshal/map_entries.h"
#include "cli/output/marshal/number_text.h"
#include "cli/output/marshal/wkt.h"

namespace tarvix::marshal {
namespace {

namespace pb = google::protobuf;
using pb::Descriptor;
using pb::FieldDescriptor;
using pb::Message;
using pb::Reflection;

constexpr char kLowerHexDigits[] = "0123456789abcdef";

// Writes the lowest `digits` nibbles, highest first, and keeps leading zeros: value 0x0B with 2
// digits gives "0b".
void AppendHex(std::string& out, uint32_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kLowerHexDigits[(value >> shift) & 0xF];
}

// Double-quoted with \" \\ \n \r \t, \xHH for other control bytes, DEL and
// bytes that are not UTF-8, \u00HH for the C1 controls; other UTF-8 is kept.
void AppendQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      // The lead byte gives the expected length. A stray continuation byte (0x80 to 0xBF) gets 1,
      // which sends it to the escape branch.
      const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (n == 1 || i + n > s.size() || !text::ValidUTF8(s.substr(i, n))) {
        out += "\\x";
        AppendHex(out, c, 2);
        // Only the bad byte is skipped, so the bytes after it are judged afresh. A string ending
        // in the cut-off sequence E2 82 comes out as \xe2\x82.
        ++i;
      } else if (c == 0xC2 && static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
        // The C1 control characters U+0080 to U+009F.
        out += "\\u00";
        AppendHex(out, static_cast<unsigned char>(s[i + 1]), 2);
        i += n;
      } else {
        out.append(s, i, n);
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          AppendHex(out, c, 2);
        } else {
          out += static_cast<char>(c);
        }
        break;
    }
    ++i;
  }
  out += '"';
}

class Printer {
 public:
  explicit Printer(std::string& out) : out_(out) {}

  // Writes the set fields in declaration order, then the extensions by full name. A null result
  // means success. Unknown fields are not written.
  Error Fields(const Message& m) {
    const Descriptor* d = m.GetDescriptor();
    const Reflection* r = m.GetReflection();
    if (d->well_known_type() == Descriptor::WELLKNOWNTYPE_ANY && ExpandAny(m)) return nullptr;
    for (int i = 0; i < d->field_count(); ++i) {
      const FieldDescriptor* fd = d->field(i);
      // A proto3 scalar without explicit presence counts as absent when it holds its default, so a
      // zero is left out here.
      const bool present = fd->is_repeated() ? r->FieldSize(m, fd) > 0 : r->HasField(m, fd);
      if (present) TARVIX_RETURN_IF_ERROR(Field(m, fd, NameOf(fd)));
    }
    if (d->extension_range_count() > 0) {
      std::vector<const FieldDescriptor*> fields;
      r->ListFields(m, &fields);
      // ListFields also returns the regular fields, which the loop above has already written.
      std::erase_if(fields, [](const FieldDescriptor* fd) { return !fd->is_extension(); });
      std::sort(fields.begin(), fields.end(),
                [](const FieldDescriptor* a, const FieldDescriptor* b) {
                  return a->full_name() < b->full_name();
                });
      for (const FieldDescriptor* fd : fields) TARVIX_RETURN_IF_ERROR(Field(m, fd, NameOf(fd)));
    }
    return nullptr;
  }

 private:
  static std::string NameOf(const FieldDescriptor* fd) {
    if (fd->is_extension()) return "[" + fd->full_name() + "]";
    // A group is shown under its type name, since its field name is just the lowercased form.
    if (fd->type() == FieldDescriptor::TYPE_GROUP) return fd->message_type()->name();
    return fd->name();
  }

  void Name(std::string_view name) {
    // A space goes only between a finished value and the next name, as in a:1 b:{c:2}, and not
    // after an opening brace.
    if (afterValue_) out_ += ' ';
    out_ += name;
    out_ += ':';
    afterValue_ = false;
  }

  void Open() {
    out_ += '{';
    afterValue_ = false;
  }

  void Close() {
    out_ += '}';
    afterValue_ = true;
  }

  Error Field(const Message& m, const FieldDescriptor* fd, const std::string& name) {
    const Reflection* r = m.GetReflection();
    // Map fields are repeated too, so this test has to come before the repeated path.
    if (fd->is_map()) return Map(m, fd, name);
    if (!fd->is_repeated()) {
      Name(name);
      return Value(m, fd, -1);
    }
    const int n = r->FieldSize(m, fd);
    for (int i = 0; i < n; ++i) {
      Name(name);
      TARVIX_RETURN_IF_ERROR(Value(m, fd, i));
    }
    return nullptr;
  }

  // Writes each entry as its own block, such as m:{key:"a" value:0}. Key and value are written
  // without a presence check, so defaults still show up.
  Error Map(const Message& m, const FieldDescriptor* fd, const std::string& name) {
    const FieldDescriptor* keyField = fd->message_type()->map_key();
    const FieldDescriptor* valueField = fd->message_type()->map_value();
    for (const MapEntry& e : SortedMapEntries(m, fd)) {
      Name(name);
      Open();
      Name("key");
      TARVIX_RETURN_IF_ERROR(Value(*e.entry, keyField, -1));
      Name("value");
      TARVIX_RETURN_IF_ERROR(Value(*e.entry, valueField, -1));
      Close();
    }
    return nullptr;
  }

  // A negative index means a singular field; otherwise it selects an element of a repeated one.
  Error Value(const Message& m, const FieldDescriptor* fd, int index) {
    const Reflection* r = m.GetReflection();
    const bool one = index < 0;
    switch (fd->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32:
        out_ += std::to_string(one ? r->GetInt32(m, fd) : r->GetRepeatedInt32(m, fd, index));
        break;
      case FieldDescriptor::CPPTYPE_INT64:
        out_ += std::to_string(one ? r->GetInt64(m, fd) : r->GetRepeatedInt64(m, fd, index));
        break;
      case FieldDescriptor::CPPTYPE_UINT32:
        out_ += std::to_string(one ? r->GetUInt32(m, fd) : r->GetRepeatedUInt32(m, fd, index));
        break;
      case FieldDescriptor::CPPTYPE_UINT64:
        out_ += std::to_string(one ? r->GetUInt64(m, fd) : r->GetRepeatedUInt64(m, fd, index));
        break;
      case FieldDescriptor::CPPTYPE_DOUBLE:
        out_ += GeneralFloat(one ? r->GetDouble(m, fd) : r->GetRepeatedDouble(m, fd, index));
        break;
      case FieldDescriptor::CPPTYPE_FLOAT:
        out_ += GeneralFloat(one ? r->GetFloat(m, fd) : r->GetRepeatedFloat(m, fd, index));
        break;
      case FieldDescriptor::CPPTYPE_BOOL:
        out_ += (one ? r->GetBool(m, fd) : r->GetRepeatedBool(m, fd, index)) ? "true" : "false";
        break;
      case FieldDescriptor::CPPTYPE_ENUM: {
        const int number = one ? r->GetEnumValue(m, fd) : r->GetRepeatedEnumValue(m, fd, index);
        const pb::EnumValueDescriptor* v = fd->enum_type()->FindValueByNumber(number);
        // An open enum can hold a number with no declared name, which is then printed as digits.
        out_ += v != nullptr ? v->name() : std::to_string(number);
        break;
      }
      case FieldDescriptor::CPPTYPE_STRING: {
        // The reflection call may return a reference to this buffer, so it has to live as long as
        // s.
        std::string scratch;
        const std::string& s = one ? r->GetStringReference(m, fd, &scratch)
                                   : r->GetRepeatedStringReference(m, fd, index, &scratch);
        // Only proto3 string fields are rejected for bad UTF-8. Bytes fields and proto2 strings go
        // on to AppendQuoted, which escapes the bad bytes.
        if (fd->type() == FieldDescriptor::TYPE_STRING &&
            fd->file()->syntax() == pb::FileDescriptor::SYNTAX_PROTO3 && !text::ValidUTF8(s)) {
          return errors::New(fmt::format("field {} contains invalid UTF-8", fd->full_name()));
        }
        AppendQuoted(out_, s);
        break;
      }
      case FieldDescriptor::CPPTYPE_MESSAGE: {
        Open();
        TARVIX_RETURN_IF_ERROR(
            Fields(one ? r->GetMessage(m, fd) : r->GetRepeatedMessage(m, fd, index)));
        Close();
        // Close has already set the flag.
        return nullptr;
      }
    }
    afterValue_ = true;
    return nullptr;
  }

  // Writes an Any as `[type URL]:{fields}` when its type is known and its
  // bytes parse; otherwise the caller prints its two fields.
  bool ExpandAny(const Message& m) {
    const Reflection* r = m.GetReflection();
    const Descriptor* d = m.GetDescriptor();
    const std::string typeURL = r->GetString(m, d->FindFieldByNumber(1));
    auto packed = UnpackAny(typeURL, r->GetString(m, d->FindFieldByNumber(2)));
    if (!packed.ok()) return false;
    // Length and flag are saved together because a nested failure can come after part of the text
    // is written. Restoring both lets the caller print as if nothing had been tried.
    const size_t mark = out_.size();
    const bool afterValue = afterValue_;
    Name("[" + typeURL + "]");
    Open();
    // A non-null Error means failure. It is dropped here, and false makes Fields print the Any's
    // own fields instead.
    if (Fields(**packed)) {
      out_.resize(mark);
      afterValue_ = afterValue;
      return false;
    }
    Close();
    return true;
  }

  // Owned by the caller, and has to outlive the printer.
  std::string& out_;
  // True once a value or closing brace was the last thing written.
  bool afterValue_ = false;
};

}  // namespace

Result<std::string> MessageToText(const google::protobuf::Message& message) {
  if (!message.IsInitialized()) {
    return errors::New(
        fmt::format("required fields not set: {}", message.InitializationErrorString()));
  }
  std::string out;
  // The text takes about twice the wire size; reserving spares the copies of
  // a large output as it grows.
  out.reserve(message.ByteSizeLong() * 3 + 16);
  // On error the partly built text is discarded and only the error is returned.
  TARVIX_RETURN_IF_ERROR(Printer(out).Fields(message));
  return out;
}

}  // namespace tarvix::marshal
