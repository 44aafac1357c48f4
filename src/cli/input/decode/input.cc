#include "cli/input/decode/input.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/empty.pb.h>
#include <google/protobuf/message.h>
#include <google/protobuf/struct.pb.h>
#include <google/protobuf/util/json_util.h>

#include <memory>

#include "base/text/quote.h"
#include "base/yaml/reader_text.h"
#include "cli/errors/kinds.h"
#include "cli/input/decode/convert.h"
#include "cli/input/decode/doc_node.h"
#include "cli/output/marshal/json_writer.h"
#include "sdk/proto/redact/sanitize.h"
#include "sdk/proto/tokensanitizer/secret_registry.h"
#include "sdk/schemadocs/any_types.h"

namespace tarvix::inputdecode {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Whether the field path of a decoder's message ("spec.set[0].value",
// schema names, an index after a list or a map) reaches into a field marked
// secret, starting at type. A path it cannot follow reaches no further.
bool PathIsSecret(std::string_view path, const google::protobuf::Descriptor* type) {
  while (type != nullptr && !path.empty()) {
    const size_t dot = path.find('.');
    std::string_view name = path.substr(0, dot);
    if (const size_t index = name.find('['); index != std::string_view::npos) name = name.substr(0, index);
    const google::protobuf::FieldDescriptor* field = FindFieldByKey(type, name);
    if (field == nullptr) return false;
    if (redact::IsSecretField(*field)) return true;
    type = field->message_type();
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  }
  return false;
}

// The decoder's refusal of a value, "(<path>): invalid value <value> for
// type <type>", quotes the value as given: where the path reaches a secret,
// the value is hidden and the path, the type and the reason stay.
std::string HideSecretValue(std::string message, const google::protobuf::Descriptor* type) {
  constexpr std::string_view kInvalid = "): invalid value ";
  constexpr std::string_view kForType = " for type ";
  if (!message.starts_with('(')) return message;
  const size_t close = message.find(kInvalid);
  const size_t valueAt = close == std::string::npos ? close : close + kInvalid.size();
  const size_t valueEnd = close == std::string::npos ? close : message.rfind(kForType);
  if (valueEnd == std::string::npos || valueEnd < valueAt) return message;
  if (!PathIsSecret(std::string_view(message).substr(1, close - 1), type)) return message;
  const bool quoted = message[valueAt] == '"';
  const std::string hidden =
      quoted ? text::Quote(tokensanitizer::kHiddenSecret) : std::string(tokensanitizer::kHiddenSecret);
  return message.replace(valueAt, valueEnd - valueAt, hidden);
}

// The strict decoder of the JSON mapping: unknown fields are errors.
Error DecodeProtoJSON(const std::string& json, google::protobuf::Message* message) {
  google::protobuf::util::JsonParseOptions options;
  options.ignore_unknown_fields = false;
  const auto status = schemadocs::JsonToMessage(json, message, options);
  if (status.ok()) return nullptr;
  // The decoder puts the path of the fault before its message, and the path
  // of the whole document is empty: ": Root element must be a message.".
  std::string text(status.message());
  if (text.starts_with(": ")) text.erase(0, 2);
  return errors::New(HideSecretValue(std::move(text), message->GetDescriptor()));
}

// JSON text holds no NUL byte, and the JSON reader would take one for the
// end of the input, dropping whatever follows without a word. It is UTF-8,
// which the readers refuse in words that show the bytes as they are and do
// not say where. The faults are named as the YAML readers name them, by
// line and column, a flag's value too, which may span lines as well.
Error CheckJSONText(std::string_view text) { return yamldoc::CheckDocumentText(text); }

// The JSON reader's refusal with the text it quotes, the token it read last
// ("...; last read: '<token>'", maybe followed by "; expected <token>"),
// hidden: the reason and the line and column stay.
Error WithTokenHidden(const Error& readerError) {
  constexpr std::string_view kLastRead = "; last read: '";
  std::string message = readerError.Message();
  const size_t at = message.find(kLastRead);
  if (at == std::string::npos) return readerError;
  const size_t token = at + kLastRead.size();
  size_t end = message.rfind("'; expected ");
  if (end == std::string::npos || end < token) end = message.rfind('\'');
  if (end == std::string::npos || end < token) return readerError;
  return errors::New(message.replace(token, end - token, tokensanitizer::kHiddenSecret));
}

// Why text is not JSON. Protobuf's decoder reads a looser syntax, and on
// some such text aborts the process (an Any with more after its "value"), so
// the text never reaches it as the message. Decoded into a message that only
// its syntax can fail (an Empty that ignores every field, or for a value that
// is no object a Value), it names the fault in its own words with an excerpt
// of the text; text it reads even so is refused with the JSON reader's error.
// Text that may hold a secret is told of by the JSON reader alone, which
// names the place by line and column, with the text it quotes hidden: a
// secret given without its quotes would stand in protobuf's excerpt.
Error NotJSON(std::string_view text, const Error& readerError, bool secret) {
  if (secret) return WithTokenHidden(readerError);
  google::protobuf::Empty object;
  google::protobuf::Value value;
  const size_t first = text.find_first_not_of(" \t\n\r");
  google::protobuf::Message* into =
      first != std::string_view::npos && text[first] == '{' ? static_cast<google::protobuf::Message*>(&object) : &value;
  google::protobuf::util::JsonParseOptions options;
  options.ignore_unknown_fields = true;
  const auto status = google::protobuf::util::JsonStringToMessage(text, into, options);
  if (!status.ok()) return errors::New(std::string(status.message()));
  return readerError;
}

// The JSON text to decode: the document converted under the options.
Result<std::string> JSONForDecoder(const std::string& text,
                                   const google::protobuf::Descriptor* type,
                                   const ConvertOptions& options) {
  TARVIX_RETURN_IF_ERROR(CheckJSONText(text));
  auto doc = ParseJSONDocument(text);
  if (!doc.ok()) return NotJSON(text, doc.error(), redact::HoldsSecretField(*type));
  // A JSON null is no message, as the decoder says (an empty YAML stream
  // is an empty one).
  if (doc->kind == DocNode::Kind::kNull) return text;
  auto json = ToProtoJSON(*doc, type, options);
  if (!json.ok()) return json.error();
  return marshal::WriteJSON(*json, marshal::JSONStyle{.indent = 0});
}

Error UnmarshalJSON(const Input& in, google::protobuf::Message* message) {
  auto json = JSONForDecoder(in.Data, message->GetDescriptor(), kJSONDocumentOptions);
  Error err = json.ok() ? DecodeProtoJSON(*json, message) : json.error();
  return errors::Wrap(err, fmt::format("read protojson from {}", in.Source));
}

Error UnmarshalYAML(const Input& in, google::protobuf::Message* message) {
  const std::string prefix = fmt::format("read protoyaml from {}", in.Source);
  auto doc = ParseYAMLDocument(in.Data);
  if (!doc.ok()) return errors::Wrap(doc.error(), prefix);
  auto json = ToProtoJSON(*doc, message->GetDescriptor(), kYAMLDocumentOptions);
  if (!json.ok()) return errors::Wrap(json.error(), prefix);
  return errors::Wrap(
      DecodeProtoJSON(marshal::WriteJSON(*json, marshal::JSONStyle{.indent = 0}), message), prefix);
}

}  // namespace

InputType DetectInputType(std::string_view data) {
  size_t i = 0;
  while (i < data.size() && IsSpace(data[i])) ++i;
  if (i == data.size()) return "";
  return std::string(data[i] == '{' || data[i] == '[' ? kInputTypeJSON : kInputTypeYAML);
}

Error Input::Unmarshal(google::protobuf::Message* message) const {
  if (Type == kInputTypeJSON) return UnmarshalJSON(*this, message);
  if (Type == kInputTypeYAML) return UnmarshalYAML(*this, message);
  return errors::New(fmt::format("unknown input type: {}", Type));
}

Error UnmarshalJSONFlag(google::protobuf::Message* message, std::string_view fieldName,
                        std::string_view flagName, std::string_view text) {
  if (text.empty()) {
    return clierrors::NewBadInputError(
        errors::New(fmt::format("read json from --{}: empty value", flagName)));
  }
  const std::string prefix = fmt::format("read protojson from --{}", flagName);
  // The value is decoded inside a document of its own, so what is wrong with
  // the value itself is told of the value as given: the decoder's excerpt of
  // the document, and its offsets, would show text the user never wrote.
  if (Error err = CheckJSONText(text)) return clierrors::NewBadInputError(errors::Wrap(err, prefix));
  auto doc = ParseJSONDocument(text);
  if (!doc.ok()) {
    const google::protobuf::FieldDescriptor* f = FindFieldByKey(message->GetDescriptor(), fieldName);
    const bool secret =
        f != nullptr && (redact::IsSecretField(*f) ||
                         (f->message_type() != nullptr && redact::HoldsSecretField(*f->message_type())));
    return clierrors::NewBadInputError(errors::Wrap(NotJSON(text, doc.error(), secret), prefix));
  }
  // The schema's JSON mapping writes a repeated field as a list only; the
  // decoder would take one object for a list of one, which hides a value
  // given in the wrong shape.
  if (const google::protobuf::FieldDescriptor* f = FindFieldByKey(message->GetDescriptor(), fieldName);
      f != nullptr && f->is_repeated() && !f->is_map()) {
    if (doc->kind != DocNode::Kind::kSequence && doc->kind != DocNode::Kind::kNull) {
      return clierrors::NewBadInputError(errors::Wrap(errors::New("a JSON list is expected"), prefix));
    }
  }
  const std::string document = fmt::format("{{\"{}\": {}}}", fieldName, text);
  // The value is decoded into a scratch message of the same type, because the
  // decoder replaces a message's whole content; only the flag's field moves.
  std::unique_ptr<google::protobuf::Message> scratch(message->New());
  auto json = JSONForDecoder(document, message->GetDescriptor(), kJSONFlagOptions);
  Error err = json.ok() ? DecodeProtoJSON(*json, scratch.get()) : json.error();
  if (err) return clierrors::NewBadInputError(errors::Wrap(err, prefix));
  const google::protobuf::FieldDescriptor* field =
      FindFieldByKey(message->GetDescriptor(), fieldName);
  if (field != nullptr) {
    const google::protobuf::Reflection* reflection = message->GetReflection();
    reflection->ClearField(message, field);
    reflection->SwapFields(message, scratch.get(), {field});
  }
  return nullptr;
}

}  // namespace tarvix::inputdecode
