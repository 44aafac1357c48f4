// Conversions that meet google.protobuf.Any values, whose type URLs name
// schema types that may not be registered yet (see schema_pool.h).
#pragma once

#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/json_util.h>

#include <string>
#include <string_view>

namespace tarvix::schemadocs {

// protobuf's JsonStringToMessage and MessageToJsonString, with the type of
// every Any registered before it is resolved.
google::protobuf::util::Status JsonToMessage(std::string_view json, google::protobuf::Message* message,
                                             const google::protobuf::util::JsonParseOptions& options = {});
google::protobuf::util::Status MessageToJson(const google::protobuf::Message& message, std::string* json,
                                             const google::protobuf::util::JsonPrintOptions& options = {});

// A text format finder that registers the type of an Any before the printer
// or parser expands it; otherwise protobuf's own rules.
const google::protobuf::TextFormat::Finder* AnyTypeFinder();

}  // namespace tarvix::schemadocs
