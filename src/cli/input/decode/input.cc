#include "cli/input/decode/input.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>

#include <memory>
#include <new>

#include "base/text/key_path.h"
#include "base/text/quote.h"
#include "base/yaml/reader_text.h"
#include "cli/errors/kinds.h"
#include "cli/input/decode/convert.h"
#include "cli/input/decode/doc_mask.h"
#include "cli/input/decode/doc_node.h"
#include "cli/output/marshal/json_writer.h"
#include "sdk/proto/redact/sanitize.h"
#include "base/secrets/secret_registry.h"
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
      quoted ? text::Quote(secrets::kHiddenSecret) : std::string(secrets::kHiddenSecret);
  return message.replace(valueAt, valueEnd - valueAt, hidden);
}

// The node of the document that a decoder's path ("spec.set[0].value",
// schema names; a map's entries by their index, then "key" or "value")
// names, starting at type, with the path as the document's own refusals
// write it (the keys as written, a map's entries by their key); null where
// the path cannot be followed.
const DocNode* NodeAtPath(const DocNode& root, const google::protobuf::Descriptor* type, std::string_view path,
                          std::string& shown) {
  const DocNode* node = &root;
  while (!path.empty()) {
    if (type == nullptr || node->kind != DocNode::Kind::kMapping) return nullptr;
    const size_t end = path.find_first_of(".[");
    const std::string_view name = path.substr(0, end);
    path = end == std::string_view::npos ? std::string_view() : path.substr(end);
    const google::protobuf::FieldDescriptor* field = nullptr;
    const DocNode* value = nullptr;
    const std::string* written = nullptr;
    for (size_t i = 0; i < node->keys.size() && field == nullptr; ++i) {
      const std::string& key = node->keys[i].text;
      const google::protobuf::FieldDescriptor* f = FindFieldByKey(type, key);
      if (f == nullptr && !key.empty() && key.size() < 10 && key.find_first_not_of("0123456789") == std::string::npos) {
        f = type->FindFieldByNumber(std::stoi(key));
      }
      if (f != nullptr && f->name() == name) {
        field = f;
        value = &node->items[i];
        written = &key;
      }
    }
    if (field == nullptr) return nullptr;
    if (!shown.empty()) shown += '.';
    shown += *written;
    node = value;
    type = field->message_type();
    if (path.starts_with('[')) {
      const size_t close = path.find(']');
      if (close == std::string_view::npos) return nullptr;
      size_t index = 0;
      for (char c : path.substr(1, close - 1)) {
        if (c < '0' || c > '9' || index > node->items.size()) return nullptr;
        index = index * 10 + static_cast<size_t>(c - '0');
      }
      if (index >= node->items.size()) return nullptr;
      path.remove_prefix(close + 1);
      if (field->is_map()) {
        if (node->kind != DocNode::Kind::kMapping) return nullptr;
        shown += "[" + text::Quote(node->keys[index].text) + "]";
        // The entry's key or value.
        const bool key = path == ".key" || path.starts_with(".key.");
        if (!key && path != ".value" && !path.starts_with(".value.") && !path.starts_with(".value[")) return nullptr;
        node = key ? &node->keys[index] : &node->items[index];
        path.remove_prefix(key ? 4 : 6);
        type = key ? nullptr : field->message_type()->map_value()->message_type();
      } else {
        shown += fmt::format("[{}]", index);
        node = &node->items[index];
      }
    }
    if (path.starts_with('.')) path.remove_prefix(1);
  }
  return node;
}

// The strict decoder of the JSON mapping: unknown fields are errors. What
// it refuses is named by its path and, where the document shows it, by its
// place.
Error DecodeProtoJSON(const std::string& json, const DocNode& document, google::protobuf::Message* message) {
  google::protobuf::util::JsonParseOptions options;
  options.ignore_unknown_fields = false;
  const auto status = schemadocs::JsonToMessage(json, message, options);
  if (status.ok()) return nullptr;
  // The decoder puts the path of the fault before its message, and the path
  // of the whole document is empty: ": Root element must be a message.".
  std::string text(status.message());
  if (text.starts_with(": ")) text.erase(0, 2);
  text = HideSecretValue(std::move(text), message->GetDescriptor());
  if (const size_t close = text.find("): "); text.starts_with('(') && close != std::string::npos) {
    std::string path;
    const DocNode* at = NodeAtPath(document, message->GetDescriptor(), text.substr(1, close - 1), path);
    if (at == nullptr) path = text.substr(1, close - 1);
    text = fmt::format("field {}: {}", path, std::string_view(text).substr(close + 3));
    if (at != nullptr && at->line > 0) text += " at " + text::LineColumn({at->line, at->column});
  }
  return errors::New(std::move(text));
}

// JSON text holds no NUL byte, which a reader that takes one for the end of
// the input would drop with whatever follows, without a word. It is UTF-8,
// which the readers refuse in words that show the bytes as they are and do
// not say where. The faults are named at their line and column as the JSON
// reader counts them, a flag's value too, which may span lines as well.
Error CheckJSONText(std::string_view text) {
  return yamldoc::CheckDocumentText(text, yamldoc::Counting::kJSON);
}

// The document, read strictly as JSON: protobuf's decoder reads a looser
// syntax, and on some such text aborts the process (an Any with more after
// its "value"), so it only ever sees the JSON the converter writes.
Result<DocNode> ReadJSON(std::string_view text, const google::protobuf::Descriptor* type = nullptr) {
  TARVIX_RETURN_IF_ERROR(CheckJSONText(text));
  return ParseJSONDocument(text, type);
}

// Decodes the document into the message by the schema's JSON mapping.
Error Decode(const DocNode& doc, google::protobuf::Message* message, const ConvertOptions& options) {
  auto json = ToProtoJSON(doc, message->GetDescriptor(), options);
  if (!json.ok()) return json.error();
  return DecodeProtoJSON(marshal::WriteJSON(*json, marshal::JSONStyle{.indent = 0}), doc, message);
}

// The mask of the document as read, where the caller asks for one.
Error MaskOf(const Input& in, const DocNode& doc, mask::MaskPtr* mask) {
  if (mask == nullptr) return nullptr;
  auto m = DocumentMask(doc);
  if (!m.ok()) return errors::Wrap(m.error(), fmt::format("parse field mask from {}", in.Source));
  *mask = std::move(*m);
  return nullptr;
}

Error UnmarshalJSON(const Input& in, google::protobuf::Message* message, mask::MaskPtr* mask) {
  const std::string prefix = fmt::format("read protojson from {}", in.Source);
  auto doc = ReadJSON(in.Data, message->GetDescriptor());
  if (!doc.ok()) return errors::Wrap(doc.error(), prefix);
  // A JSON null is no message (an empty YAML stream is an empty one).
  if (doc->kind == DocNode::Kind::kNull) {
    return errors::Wrap(errors::New("expected an object, found null at " + text::LineColumn({doc->line, doc->column})),
                        prefix);
  }
  TARVIX_RETURN_IF_ERROR(errors::Wrap(Decode(*doc, message, kJSONDocumentOptions), prefix));
  return MaskOf(in, *doc, mask);
}

Error UnmarshalYAML(const Input& in, google::protobuf::Message* message, mask::MaskPtr* mask) {
  const std::string prefix = fmt::format("read protoyaml from {}", in.Source);
  auto doc = ParseYAMLDocument(in.Data, message->GetDescriptor());
  if (!doc.ok()) return errors::Wrap(doc.error(), prefix);
  TARVIX_RETURN_IF_ERROR(errors::Wrap(Decode(*doc, message, kYAMLDocumentOptions), prefix));
  return MaskOf(in, *doc, mask);
}

}  // namespace

InputType DetectInputType(std::string_view data) {
  size_t i = 0;
  while (i < data.size() && IsSpace(data[i])) ++i;
  if (i == data.size()) return "";
  return std::string(data[i] == '{' || data[i] == '[' ? kInputTypeJSON : kInputTypeYAML);
}

Error Input::Unmarshal(google::protobuf::Message* message) const { return unmarshal(message, nullptr); }

Result<mask::MaskPtr> Input::UnmarshalWithMask(google::protobuf::Message* message) const {
  mask::MaskPtr mask;
  TARVIX_RETURN_IF_ERROR(unmarshal(message, &mask));
  return mask;
}

Error Input::unmarshal(google::protobuf::Message* message, mask::MaskPtr* mask) const {
  try {
    if (Type == kInputTypeJSON) return UnmarshalJSON(*this, message, mask);
    if (Type == kInputTypeYAML) return UnmarshalYAML(*this, message, mask);
  } catch (const std::bad_alloc&) {
    // What was read of the document is freed by now; the message may hold
    // part of it.
    message->Clear();
    return errors::OutOfMemory(fmt::format("read proto{} from {}: the document", Type, Source));
  }
  return errors::New(fmt::format("unknown input type: {}", Type));
}

Error UnmarshalJSONFlag(google::protobuf::Message* message, std::string_view fieldName,
                        std::string_view flagName, std::string_view text) {
  if (text.empty()) {
    return clierrors::NewBadInputError(
        errors::New(fmt::format("read json from --{}: empty value", flagName)));
  }
  const std::string prefix = fmt::format("read protojson from --{}", flagName);
  // The value is read on its own and then set as the one member of the
  // request, so what is wrong with it is told of the value as given, its
  // lines and columns those of the flag's text.
  auto value = ReadJSON(text);
  if (!value.ok()) return clierrors::NewBadInputError(errors::Wrap(value.error(), prefix));
  DocNode document;
  document.kind = DocNode::Kind::kMapping;
  DocNode& key = document.keys.emplace_back();
  key.kind = DocNode::Kind::kScalar;
  key.quoted = true;
  key.text = std::string(fieldName);
  document.items.push_back(std::move(*value));
  // The value is decoded into a scratch message of the same type, because the
  // decoder replaces a message's whole content; only the flag's field moves.
  std::unique_ptr<google::protobuf::Message> scratch(message->New());
  if (Error err = Decode(document, scratch.get(), kJSONDocumentOptions)) {
    return clierrors::NewBadInputError(errors::Wrap(err, prefix));
  }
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
