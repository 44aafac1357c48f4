/*
 * Loads one request document, from a file, standard input or the argument text, and decodes it
 * into a protobuf message. The two entry points that take a reader share one path: readInput
 * guards against memory exhaustion, unmarshalInput picks plain or masked decoding, and parseInput
 * chooses the source. They then turn whatever failed into a bad input error. The source depends on
 * the process-wide global flags as they stand at the time of the call.
 */
#include "cli/input/request_input.h"

#include <fmt/format.h>

#include <new>

#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "cli/errors/kinds.h"
#include "cli/globalflags/globalflags.h"

namespace tarvix::input {
namespace {

Result<mask::MaskPtr> unmarshalInput(io::Reader& stdinReader, std::string_view text,
                                     google::protobuf::Message* message, bool withMask) {
  auto in = parseInput(stdinReader, text);
  if (!in.ok()) return in.error();
  // Failure is ruled out first and absence second, so the double dereference below has a document
  // to reach.
  if (!in->has_value()) return mask::MaskPtr();
  const Input& doc = **in;
  if (withMask) return UnmarshalWithMask(doc, message);
  if (Error err = doc.Unmarshal(message)) return err;
  return mask::MaskPtr();
}

// A document too large for the memory the process may take is refused as
// the input it is (the decoder names its source where it can).
Result<mask::MaskPtr> readInput(io::Reader& stdinReader, std::string_view text, google::protobuf::Message* message,
                                bool withMask) {
  try {
    // Reading and decoding both happen inside the try block, so an allocation that fails in either
    // ends up as the same error.
    return unmarshalInput(stdinReader, text, message, withMask);
  } catch (const std::bad_alloc&) {
    return errors::OutOfMemory("the input document");
  }
}

}  // namespace

Result<std::optional<Input>> parseInput(io::Reader& stdinReader, std::string_view text) {
  const std::string& file = cli::GlobalFlags().File;
  if (text.empty() && file.empty()) return std::optional<Input>();
  if (!text.empty() && !file.empty()) {
    return errors::New(
        "\"--file\" flag is set as well as argument. Unable to read 2 inputs, please choose one");
  }
  Input in;
  // At most one of the two sources is set from here on, so "-" means standard input only without
  // --file.
  if (!file.empty()) {
    auto data = fs::ReadFile(file, io::kDocumentSizeLimit);
    if (!data.ok()) return data.error();
    in.Data = std::move(*data);
    in.Source = std::string(inputdecode::kSourceFile);
  } else if (text == "-") {
    auto data = stdinReader.ReadAll(io::kDocumentSizeLimit);
    if (!data.ok()) return errors::Wrap(data.error(), "read stdin");
    in.Data = std::move(*data);
    in.Source = std::string(inputdecode::kSourceStdin);
  } else {
    in.Data = std::string(text);
    in.Source = std::string(inputdecode::kSourceArguments);
  }
  // The type comes from the bytes alone, whatever the source; a file's extension has no influence.
  in.Type = inputdecode::DetectInputType(in.Data);
  return std::optional<Input>(std::move(in));
}

// Called directly, this neither catches std::bad_alloc nor marks failures as bad input;
// UnmarshalInputWithMask has both.
Result<mask::MaskPtr> UnmarshalWithMask(const Input& in, google::protobuf::Message* message) {
  return in.UnmarshalWithMask(message);
}

Error UnmarshalInput(io::Reader& stdinReader, std::string_view text, google::protobuf::Message* message) {
  auto got = readInput(stdinReader, text, message, false);
  return got.ok() ? Error() : clierrors::NewBadInputError(got.error());
}

Result<mask::MaskPtr> UnmarshalInputWithMask(io::Reader& stdinReader, std::string_view text,
                                             google::protobuf::Message* message) {
  auto got = readInput(stdinReader, text, message, true);
  if (!got.ok()) return clierrors::NewBadInputError(got.error());
  return got;
}

}  // namespace tarvix::input
