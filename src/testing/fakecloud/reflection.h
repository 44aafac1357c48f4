// Field access by name through protobuf reflection, so that the fake cloud
// can treat every resource and request alike: a missing field or one of
// another type reads as empty and is not written.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace google::protobuf {
class Message;
class FieldDescriptor;
}  // namespace google::protobuf

namespace tarvix::fakecloud::reflect {

namespace pb = google::protobuf;

const pb::FieldDescriptor* Field(const pb::Message& m, std::string_view name);

std::string GetString(const pb::Message& m, std::string_view name);
void SetString(pb::Message& m, std::string_view name, const std::string& value);
std::int64_t GetInt(const pb::Message& m, std::string_view name);
void SetInt(pb::Message& m, std::string_view name, std::int64_t value);

// A singular message field: null when it is absent or not a message.
const pb::Message* GetMessage(const pb::Message& m, std::string_view name);
pb::Message* MutableMessage(pb::Message& m, std::string_view name);
void ClearField(pb::Message& m, std::string_view name);

// Sets a google.protobuf.Timestamp field.
void SetTime(pb::Message& m, std::string_view name, std::chrono::system_clock::time_point t);

// Packs value into a google.protobuf.Any field.
void SetAny(pb::Message& m, std::string_view name, const pb::Message& value);

// Copies every field of from into the field of to with the same name and
// type (message types compared by full name; map fields by their key and
// value types). Set fields only; other fields of to are kept.
void CopyMatchingFields(const pb::Message& from, pb::Message& to);

// Whether the two fields hold the same kind of value, so one can be copied
// into the other.
bool SameKind(const pb::FieldDescriptor* a, const pb::FieldDescriptor* b);

// Replaces the field of to named like src's field with its value.
void CopyField(const pb::Message& from, const pb::FieldDescriptor* src, pb::Message& to,
               const pb::FieldDescriptor* dst);

}  // namespace tarvix::fakecloud::reflect
