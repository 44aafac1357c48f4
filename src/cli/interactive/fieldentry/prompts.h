// The questions that field-by-field entry asks, behind an interface so that
// the walk runs the same over a terminal and over scripted answers.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/interactive/prompt/streams.h"

namespace google::protobuf {
class FieldDescriptor;
}  // namespace google::protobuf

namespace tarvix::interactive {

class EntryPrompts {
 public:
  virtual ~EntryPrompts() = default;
  // A select list; the index of the chosen item.
  virtual Result<int> Select(std::string_view label, const std::vector<std::string>& items) = 0;
  // A yes/no question.
  virtual Result<bool> Confirm(std::string_view question, bool defaultYes) = 0;
  // The one-line prompt of a field: pre-filled with the default, validated
  // for the field while typed, a "file:" answer replaced by the file.
  virtual Result<std::string> InputField(std::string_view label, std::string_view defaultText,
                                         const google::protobuf::FieldDescriptor* field) = 0;
  // Text on the output stream.
  virtual void Print(std::string_view text) = 0;
  // A warning line on the error stream.
  virtual void Warn(std::string_view text) = 0;
};

// The prompts of the prompt package over the command's streams; warnings go
// to errStream, coloured with color.
std::unique_ptr<EntryPrompts> NewTerminalPrompts(Streams streams, std::shared_ptr<io::Writer> errStream);

}  // namespace tarvix::interactive
