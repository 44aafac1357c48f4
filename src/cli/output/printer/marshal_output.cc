#include "cli/output/printer/marshal_output.h"

#include <google/protobuf/message.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>

#include "base/jsonpath/jsonpath.h"
#include "cli/errors/kinds.h"
#include "cli/globalflags/globalflags.h"
#include "cli/output/format/outputformat.h"
#include "cli/output/marshal/marshal.h"
#include "cli/output/marshal/json_sink.h"
#include "cli/output/marshal/plain.h"
#include "cli/output/marshal/proto_json.h"
#include "cli/output/printer/message_document.h"
#include "cli/output/table/table.h"
#include "sdk/proto/fieldmask/mask/mask.h"

namespace tarvix::output {

const cli::OutputFormat& GlobalFormat() {
  // The flag binding creates the format; before that (or in a program that
  // binds no flags) the default, yaml, applies.
  static const cli::OutputFormat fallback;
  const auto& format = cli::GlobalFlags().Format;
  return format ? *format : fallback;
}

// A template's output is printed with a line break after it; one that ends
// with a line break of its own gives up that line break, so the output ends
// as the template ends it (a loop over its lines meets no empty one).
std::string withoutLastLineBreak(std::string text) {
  if (text.ends_with('\n')) text.pop_back();
  return text;
}

Result<std::string> marshalJSONPath(const nlohmann::json& value, const jsonpath::Template* tmpl) {
  if (tmpl == nullptr) return std::string();
  auto out = tmpl->ExecuteToString(value);
  if (!out.ok()) return errors::Wrap(out.error(), "failed to execute jsonpath");
  return withoutLastLineBreak(std::move(*out));
}

namespace {

template <class Json>
Result<std::string> marshalPlain(const Json& value, const cli::OutputFormat& format) {
  const std::string& kind = format.Kind();
  std::optional<Result<std::string>> out;
  if (kind == "json") {
    out = marshal::PlainToJSON(value);
  } else if (kind == "text") {
    out = marshal::PlainToText(value);
  } else if (kind == "yaml") {
    out = marshal::PlainToYAML(value);
  } else if (kind == "jsonpath") {
    // Plain values hold every key they have, so the template stays strict.
    if constexpr (std::is_same_v<Json, nlohmann::json>) {
      return marshalJSONPath(value, format.JSONPath().get());
    } else {
      return marshalJSONPath(nlohmann::json(value), format.JSONPath().get());
    }
  } else {
    return clierrors::NewInternalError(errors::New(kind + " format not yet supported"));
  }
  if (!out->ok()) return clierrors::NewInternalError(out->error());
  return std::move(*out);
}

}  // namespace

Result<std::string> marshalProtoMessage(const google::protobuf::Message& message, bool emitUnpopulated,
                                        const cli::OutputFormat& format) {
  const std::string& kind = format.Kind();
  if (kind == "json") return marshal::marshalJSON(message, emitUnpopulated, true);
  if (kind == "text") return marshal::marshalText(message);
  if (kind == "yaml") return marshal::marshalYAML(message, emitUnpopulated);
  if (kind == "table") return marshalTable(message, format.Mask().get());
  if (kind == "jsonpath") {
    // The template reads the message where it selects, without the JSON
    // tree of the whole being made; a message whose JSON form cannot be
    // made fails as that would.
    marshal::NullSink none;
    TARVIX_RETURN_IF_ERROR(
        marshal::EncodeMessage(message, marshal::ProtoJSONOptions{.emitUnpopulated = emitUnpopulated}, none));
    const auto& tmpl = format.JSONPath();
    if (!tmpl) return std::string();
    // The JSON form of a message leaves out every field at its default
    // value (false, 0, "", an unset message), so a path to such a field
    // selects nothing. Failing there would make a valid field path of the
    // schema an error depending on the data; such a path prints nothing
    // instead. The shared template is left as the user gave it.
    jsonpath::Template lenient = *tmpl;
    lenient.AllowMissingKeys(true);
    MessageDocument document(message, emitUnpopulated);
    auto out = lenient.ExecuteOnDocument(document);
    if (document.Failure()) return document.Failure();
    if (!out.ok()) return errors::Wrap(out.error(), "failed to execute jsonpath");
    return withoutLastLineBreak(std::move(*out));
  }
  return errors::New("unsupported output format: " + kind);
}

Result<std::string> MarshalOutput(const google::protobuf::Message& message, bool emitUnpopulated,
                                  const cli::OutputFormat& format) {
  auto out = marshalProtoMessage(message, emitUnpopulated, format);
  if (!out.ok()) return clierrors::NewInternalError(out.error());
  return out;
}

Result<std::string> MarshalOutput(const nlohmann::json& value, bool /*emitUnpopulated*/,
                                  const cli::OutputFormat& format) {
  return marshalPlain(value, format);
}

Result<std::string> MarshalOutput(const nlohmann::ordered_json& value, bool /*emitUnpopulated*/,
                                  const cli::OutputFormat& format) {
  return marshalPlain(value, format);
}

Result<std::string> MarshalOutput(const google::protobuf::Message& message, bool emitUnpopulated) {
  return MarshalOutput(message, emitUnpopulated, GlobalFormat());
}

Result<std::string> MarshalOutput(const nlohmann::json& value, bool emitUnpopulated) {
  return MarshalOutput(value, emitUnpopulated, GlobalFormat());
}

}  // namespace tarvix::output
