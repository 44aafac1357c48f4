#include "cli/generated/engine/log_value.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>

#include "tarvix/annotations.pb.h"

namespace tarvix::engine {

namespace pb = google::protobuf;
using FD = pb::FieldDescriptor;

namespace {

constexpr const char* kHidden = "**HIDDEN**";

bool secret(const FD& f) {
  return f.options().GetExtension(tarvix::sensitive) || f.options().GetExtension(tarvix::credentials);
}

// Hides secret values in place: texts become kHidden, anything else is
// cleared. Walks nested and repeated messages and map values.
void redact(pb::Message& m) {
  const pb::Reflection* r = m.GetReflection();
  std::vector<const FD*> set;
  r->ListFields(m, &set);
  for (const FD* f : set) {
    if (secret(*f)) {
      if (f->cpp_type() == FD::CPPTYPE_STRING && !f->is_repeated()) {
        r->SetString(&m, f, kHidden);
      } else if (f->cpp_type() == FD::CPPTYPE_STRING) {
        for (int i = 0; i < r->FieldSize(m, f); ++i) r->SetRepeatedString(&m, f, i, kHidden);
      } else {
        r->ClearField(&m, f);
      }
      continue;
    }
    if (f->cpp_type() != FD::CPPTYPE_MESSAGE) continue;
    if (f->is_repeated()) {
      for (int i = 0; i < r->FieldSize(m, f); ++i) redact(*r->MutableRepeatedMessage(&m, f, i));
    } else {
      redact(*r->MutableMessage(&m, f));
    }
  }
}

class MessageValue : public log::LogValuer {
 public:
  explicit MessageValue(std::unique_ptr<pb::Message> m) : m_(std::move(m)) {}
  log::Value LogValue() const override {
    std::string out;
    pb::util::JsonPrintOptions opts;
    if (!pb::util::MessageToJsonString(*m_, &out, opts).ok()) out = m_->ShortDebugString();
    return log::StringValue(out);
  }

 private:
  std::unique_ptr<pb::Message> m_;
};

}  // namespace

std::shared_ptr<const log::LogValuer> MessageLogValue(const pb::Message& message) {
  std::unique_ptr<pb::Message> copy(message.New());
  copy->CopyFrom(message);
  redact(*copy);
  return std::make_shared<MessageValue>(std::move(copy));
}

}  // namespace tarvix::engine
