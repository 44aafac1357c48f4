// Every field of the schema marked `sensitive` or `credentials` is hidden by
// the redaction walker wherever it shows up: in the message that declares
// it, in every message that reaches it (lists and maps included), packed in
// an operation, and in the debug log of a call made through the SDK's
// generic call path. Fields beside it stay readable.
#include <fcntl.h>
#include <google/protobuf/any.pb.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/fs/file.h"
#include "base/fs/testing_tempdir.h"
#include "base/io/io.h"
#include "base/log/logger.h"
#include "base/log/text_handler.h"
#include "cli/api/edit/edit.h"
#include "cli/config/sdk_log_handler.h"
#include "cli/input/decode/doc_node.h"
#include "cli/input/decode/input.h"
#include "cli/output/format/outputformat.h"
#include "sdk/fake_reader_test.h"
#include "sdk/iface/iface.h"
#include "sdk/proto/fieldmask/grpcheader/sdk_hook.h"
#include "sdk/proto/redact/log_value.h"
#include "sdk/proto/redact/sanitize.h"
#include "sdk/services/client.h"
#include "tarvix/annotations.pb.h"
#include "tarvix/common/v1/operation.pb.h"
#include "testing/areas/schema.h"
#include "testing/areas/tree.h"

namespace tarvix::areas {
namespace {

namespace pb = google::protobuf;
using FD = pb::FieldDescriptor;

bool Marked(const FD& f) { return f.options().GetExtension(sensitive) || f.options().GetExtension(credentials); }

std::unique_ptr<pb::Message> New(const pb::Descriptor& type) {
  return std::unique_ptr<pb::Message>(pb::MessageFactory::generated_factory()->GetPrototype(&type)->New());
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Fills messages so that every marked field on the way holds a secret of its
// own. Which types lead to a marked field is worked out here, apart from the
// walker under test.
class Filler {
 public:
  // tag sets this filler's secrets apart from every other filler's.
  explicit Filler(std::string tag = "") : tag_(std::move(tag)) {}

  // Whether messages of the type hold a marked field, directly or below.
  bool Reaches(const pb::Descriptor& type) {
    if (auto it = reaches_.find(&type); it != reaches_.end()) return it->second;
    reaches_[&type] = false;  // a cycle adds nothing
    bool found = false;
    for (int i = 0; i < type.field_count() && !found; ++i) {
      const FD& f = *type.field(i);
      found = Marked(f) || (f.message_type() != nullptr && Reaches(*MessageOf(f)));
    }
    reaches_[&type] = found;
    return found;
  }

  // Sets every path of m that leads to a marked field (one member of a
  // oneof, two items of a list, one entry of a map) and, in every message on
  // the way, one plain text field that must stay.
  void Fill(pb::Message& m) {
    const pb::Descriptor& type = *m.GetDescriptor();
    if (onPath_.count(&type) || onPath_.size() > 12) return;
    onPath_.insert(&type);
    const pb::Reflection& r = *m.GetReflection();
    std::set<const pb::OneofDescriptor*> chosen;
    bool keptOne = false;
    for (int i = 0; i < type.field_count(); ++i) {
      const FD& f = *type.field(i);
      const pb::OneofDescriptor* oneof = f.real_containing_oneof();
      if (Marked(f)) {
        if (oneof != nullptr && !chosen.insert(oneof).second) continue;
        Secret(m, f);
        continue;
      }
      if (f.message_type() == nullptr) {
        if (!keptOne && oneof == nullptr && !f.is_repeated() && f.type() == FD::TYPE_STRING) {
          kept.push_back("KEPT-" + std::to_string(kept.size()));
          r.SetString(&m, &f, kept.back());
          keptOne = true;
        }
        continue;
      }
      if (!Reaches(*MessageOf(f))) continue;
      if (oneof != nullptr && !chosen.insert(oneof).second) continue;
      if (f.is_map()) {
        Fill(*MapValue(*r.AddMessage(&m, &f)));
      } else if (f.is_repeated()) {
        for (int n = 0; n < 2; ++n) Fill(*r.AddMessage(&m, &f));
      } else {
        Fill(*r.MutableMessage(&m, &f));
      }
    }
    onPath_.erase(&type);
  }

  std::vector<std::string> secrets;  // every secret set
  std::vector<std::string> kept;     // every plain value set
  size_t occurrences = 0;            // marked text fields set, each hidden at least once
  std::vector<std::string> unsupported;
  // What shows in a text form where a marked scalar or message was not
  // hidden.
  std::vector<std::string> hiddenTokens;

 private:
  // A map field's type is its entry; what leads on is the entry's value.
  static const pb::Descriptor* MessageOf(const FD& f) {
    if (!f.is_map()) return f.message_type();
    const FD* value = f.message_type()->map_value();
    return value->message_type() != nullptr ? value->message_type() : f.message_type();
  }
  static pb::Message* MapValue(pb::Message& entry) {
    const FD* value = entry.GetDescriptor()->map_value();
    if (value->message_type() == nullptr) return &entry;
    return entry.GetReflection()->MutableMessage(&entry, value);
  }

  // The first singular text field of a message type; null when none.
  static const FD* FirstText(const pb::Descriptor* type) {
    if (type == nullptr) return nullptr;
    for (int i = 0; i < type->field_count(); ++i) {
      const FD* f = type->field(i);
      if (f->cpp_type() == FD::CPPTYPE_STRING && !f->is_repeated()) return f;
    }
    return nullptr;
  }

  std::string NewSecret() {
    secrets.push_back("SECRET" + tag_ + "-" + std::to_string(secrets.size()) + "-x7");
    return secrets.back();
  }

  void Secret(pb::Message& m, const FD& f) {
    const pb::Reflection& r = *m.GetReflection();
    if (f.is_map()) {
      pb::Message* entry = r.AddMessage(&m, &f);
      const FD* key = entry->GetDescriptor()->map_key();
      const FD* value = entry->GetDescriptor()->map_value();
      if (key->cpp_type() == FD::CPPTYPE_STRING) entry->GetReflection()->SetString(entry, key, NewSecret());
      if (value->cpp_type() == FD::CPPTYPE_STRING) {
        entry->GetReflection()->SetString(entry, value, NewSecret());
        ++occurrences;
      } else if (const FD* text = FirstText(value->message_type())) {
        // A map of messages (structured values) is dropped whole: its
        // secret is in the message's text.
        pb::Message* v = entry->GetReflection()->MutableMessage(entry, value);
        v->GetReflection()->SetString(v, text, NewSecret());
      } else {
        unsupported.push_back(f.full_name());
      }
      return;
    }
    if (f.cpp_type() != FD::CPPTYPE_STRING) {
      NonText(m, f);
      return;
    }
    ++occurrences;
    if (f.is_repeated()) {
      for (int n = 0; n < 2; ++n) r.AddString(&m, &f, NewSecret());
    } else {
      r.SetString(&m, &f, NewSecret());
    }
  }

  // Marked scalars are reset and marked messages dropped whole: what the
  // fill sets must not show in the logged text as "name: value" or
  // "name {". A message's text field holds a secret of its own.
  void NonText(pb::Message& m, const FD& f) {
    const pb::Reflection& r = *m.GetReflection();
    if (f.is_repeated()) {
      unsupported.push_back(f.full_name());
      return;
    }
    const std::string number = std::to_string(97310 + hiddenTokens.size());
    switch (f.cpp_type()) {
      case FD::CPPTYPE_BOOL:
        r.SetBool(&m, &f, true);
        hiddenTokens.push_back(f.name() + ": true");
        return;
      case FD::CPPTYPE_INT32:
        r.SetInt32(&m, &f, std::stoi(number));
        break;
      case FD::CPPTYPE_INT64:
        r.SetInt64(&m, &f, std::stoll(number));
        break;
      case FD::CPPTYPE_UINT32:
        r.SetUInt32(&m, &f, static_cast<uint32_t>(std::stoul(number)));
        break;
      case FD::CPPTYPE_UINT64:
        r.SetUInt64(&m, &f, std::stoull(number));
        break;
      case FD::CPPTYPE_ENUM: {
        const pb::EnumValueDescriptor* last = f.enum_type()->value(f.enum_type()->value_count() - 1);
        if (last->number() == 0) {
          unsupported.push_back(f.full_name());
          return;
        }
        r.SetEnum(&m, &f, last);
        hiddenTokens.push_back(f.name() + ": " + last->name());
        return;
      }
      case FD::CPPTYPE_MESSAGE: {
        pb::Message* v = r.MutableMessage(&m, &f);
        if (const FD* text = FirstText(f.message_type())) v->GetReflection()->SetString(v, text, NewSecret());
        if (v->ByteSizeLong() == 0 && f.message_type()->field_count() > 0) {
          const FD* first = f.message_type()->field(0);
          if (first->cpp_type() == FD::CPPTYPE_INT32 && !first->is_repeated()) v->GetReflection()->SetInt32(v, first, 1);
        }
        if (v->ByteSizeLong() == 0) {
          unsupported.push_back(f.full_name());
          return;
        }
        hiddenTokens.push_back(f.name() + " {");
        return;
      }
      default:
        unsupported.push_back(f.full_name());
        return;
    }
    hiddenTokens.push_back(f.name() + ": " + number);
  }

  std::string tag_;
  std::map<const pb::Descriptor*, bool> reaches_;
  std::set<const pb::Descriptor*> onPath_;
};

// Every product message type (nested ones included).
std::vector<const pb::Descriptor*> ProductMessages() {
  std::vector<const pb::Descriptor*> out;
  std::function<void(const pb::Descriptor&)> walk = [&](const pb::Descriptor& m) {
    if (!m.options().map_entry()) out.push_back(&m);
    for (int i = 0; i < m.nested_type_count(); ++i) walk(*m.nested_type(i));
  };
  for (const pb::FileDescriptorProto* f : SchemaFiles()) {
    if (!IsProductFile(*f)) continue;
    const pb::FileDescriptor* file = RegisteredFile(f->name());
    if (file == nullptr) continue;  // reported by the schema checks
    for (int i = 0; i < file->message_type_count(); ++i) walk(*file->message_type(i));
  }
  return out;
}

std::string Leaks(const std::string& text, const std::vector<std::string>& secrets) {
  std::string out;
  for (const auto& s : secrets) {
    if (text.find(s) != std::string::npos) out += " " + s;
  }
  return out;
}

TEST(AreaRedaction, EveryMarkedFieldIsHiddenWhereverItShowsUp) {
  Filler reach;
  int types = 0;
  for (const pb::Descriptor* type : ProductMessages()) {
    if (!reach.Reaches(*type)) continue;
    SCOPED_TRACE(type->full_name());
    ++types;
    Filler filler;
    auto m = New(*type);
    filler.Fill(*m);
    EXPECT_TRUE(filler.unsupported.empty()) << "marked fields of a kind this check cannot fill:"
                                            << ::testing::PrintToString(filler.unsupported);
    ASSERT_FALSE(filler.secrets.empty());
    const std::string before = m->SerializeAsString();

    const std::string text = redact::RedactedMessage::Of(*m)->Text();
    EXPECT_EQ(Leaks(text, filler.secrets), "") << text;
    EXPECT_EQ(Leaks(text, filler.hiddenTokens), "") << text;
    EXPECT_GE(Count(text, std::string(redact::kHidden)), filler.occurrences) << text;
    for (const auto& k : filler.kept) EXPECT_NE(text.find(k), std::string::npos) << k << " is lost: " << text;
    EXPECT_EQ(m->SerializeAsString(), before) << "the message logged is not changed";

    // Packed in an operation, as operations carry their requests.
    common::v1::Operation op;
    op.mutable_request()->PackFrom(*m);
    const std::string packed = redact::RedactedMessage::Of(op)->Text();
    EXPECT_EQ(Leaks(packed, filler.secrets), "") << packed;

    // Redaction adds no part that was absent; a marked text of the message
    // itself is hidden even when it is empty.
    auto empty = New(*type);
    redact::Sanitize(*empty);
    const pb::Reflection& r = *empty->GetReflection();
    for (int i = 0; i < type->field_count(); ++i) {
      const FD& f = *type->field(i);
      if (!Marked(f)) continue;
      if (f.cpp_type() == FD::CPPTYPE_STRING && !f.is_repeated() && !f.has_presence()) {
        EXPECT_EQ(r.GetString(*empty, &f), redact::kHidden) << f.name();
      }
      r.ClearField(empty.get(), &f);
    }
    EXPECT_EQ(empty->ByteSizeLong(), 0u) << empty->ShortDebugString();
  }
  EXPECT_GT(types, 0);
}

// Output-only, as the schema marks it (either marking): the service fills
// the field, and an update never sets it.
bool OutputOnly(const FD& f) {
  for (int b : f.options().GetRepeatedExtension(field_behavior)) {
    if (b == OUTPUT_ONLY || b == PUBLIC_OUTPUT_ONLY) return true;
  }
  return false;
}

// The marked fields the type reaches outside every output-only field,
// where the user may set them.
void UserSettable(const pb::Descriptor& type, std::set<const pb::Descriptor*>& seen, std::set<const FD*>& out) {
  if (!seen.insert(&type).second) return;
  for (int i = 0; i < type.field_count(); ++i) {
    const FD& f = *type.field(i);
    if (OutputOnly(f)) continue;
    if (Marked(f)) out.insert(&f);
    if (f.message_type() != nullptr) UserSettable(*f.message_type(), seen, out);
  }
}

// Clears, in a filled message, the marked fields the service reports (those
// output-only or under an output-only field) and collects the secrets they
// held.
void ClearReported(pb::Message& m, bool inOutput, const std::vector<std::string>& secrets,
                   std::set<std::string>& reported) {
  const pb::Reflection& r = *m.GetReflection();
  std::vector<const FD*> set;
  r.ListFields(m, &set);
  for (const FD* f : set) {
    const bool output = inOutput || OutputOnly(*f);
    if (output && Marked(*f)) {
      auto only = New(*m.GetDescriptor());
      only->CopyFrom(m);
      for (const FD* other : set) {
        if (other != f) only->GetReflection()->ClearField(only.get(), other);
      }
      const std::string text = only->DebugString();
      for (const auto& s : secrets) {
        if (text.find(s) != std::string::npos) reported.insert(s);
      }
      r.ClearField(&m, f);
      continue;
    }
    if (f->cpp_type() != FD::CPPTYPE_MESSAGE) continue;
    if (!f->is_repeated()) {
      ClearReported(*r.MutableMessage(&m, f), output, secrets, reported);
      continue;
    }
    for (int n = 0; n < r.FieldSize(m, f); ++n) {
      ClearReported(*r.MutableRepeatedMessage(&m, f, n), output, secrets, reported);
    }
  }
}

// The marked keys a document of the type holds in output-only places where
// the type gives the user no way to set them, as paths.
void ReportedKeys(const inputdecode::DocNode& node, const pb::Descriptor& type, bool inOutput,
                  const std::set<const FD*>& settable, const std::string& at, std::vector<std::string>& out) {
  using Kind = inputdecode::DocNode::Kind;
  if (node.kind != Kind::kMapping) return;
  for (size_t i = 0; i < node.keys.size(); ++i) {
    const std::string& key = node.keys[i].text;
    const inputdecode::DocNode& member = node.items[i];
    const FD* f = type.FindFieldByName(key);
    if (f == nullptr) continue;
    const bool output = inOutput || OutputOnly(*f);
    if (output && Marked(*f) && !settable.contains(f)) out.push_back(at + key);
    const FD* element = f->is_map() ? f->message_type()->map_value() : f;
    if (element->message_type() == nullptr) continue;
    if (f->is_map() && member.kind == Kind::kMapping) {
      for (size_t k = 0; k < member.keys.size(); ++k) {
        ReportedKeys(member.items[k], *element->message_type(), output, settable,
                     at + key + "." + member.keys[k].text + ".", out);
      }
    } else if (f->is_repeated() && member.kind == Kind::kSequence) {
      for (const auto& item : member.items) {
        ReportedKeys(item, *element->message_type(), output, settable, at + key + "[].", out);
      }
    } else {
      ReportedKeys(member, *element->message_type(), output, settable, at + key + ".", out);
    }
  }
}

// Every edit command's document, in both forms that read back, holds none
// of the secrets the service reports: their values are gone, and so are
// their keys where the type has no place for the user to set them. Every
// other secret, in lists and map values too, stands in the document and
// reads back from it into the update request unchanged, so the complete
// update sends it back.
TEST(AreaRedaction, EditDocumentsLeaveReportedSecretsOutAndSendTheUsersBack) {
  const GeneratedTree& tree = TheGeneratedTree();
  Filler reach;
  cli::OutputFormat yaml, json;
  ASSERT_FALSE(json.Set("json"));
  int checked = 0;
  size_t reportedSeen = 0, userSetSeen = 0;
  for (const ServiceCommands& s : tree.services) {
    const bool edits = std::any_of(s.extras.begin(), s.extras.end(),
                                   [](const command::Command* c) { return c->Name() == "edit"; });
    if (!edits) continue;
    const pb::ServiceDescriptor* service = Service(s.service);
    ASSERT_NE(service, nullptr) << s.service;
    const pb::Descriptor& resource = *service->FindMethodByName("Get")->output_type();
    const pb::Descriptor& request = *service->FindMethodByName("Update")->input_type();
    if (!reach.Reaches(resource)) continue;
    SCOPED_TRACE(s.service);
    ++checked;
    Filler filler;
    auto read = New(resource);
    filler.Fill(*read);
    ASSERT_FALSE(filler.secrets.empty());
    auto expected = New(resource);
    expected->CopyFrom(*read);
    std::set<std::string> reported;
    ClearReported(*expected, false, filler.secrets, reported);
    reportedSeen += reported.size();
    userSetSeen += filler.secrets.size() - reported.size();
    std::set<const FD*> settable;
    std::set<const pb::Descriptor*> seen;
    UserSettable(resource, seen, settable);

    for (const cli::OutputFormat* format : {&yaml, &json}) {
      const std::string& kind = format->Kind();
      SCOPED_TRACE(kind);
      auto document = edit::Document(*read, *format);
      ASSERT_TRUE(document.ok()) << document.error().Message();
      EXPECT_EQ(Leaks(*document, {reported.begin(), reported.end()}), "") << *document;
      auto parsed =
          kind == "json" ? inputdecode::ParseJSONDocument(*document) : inputdecode::ParseYAMLDocument(*document);
      ASSERT_TRUE(parsed.ok()) << parsed.error().Message();
      std::vector<std::string> keys;
      ReportedKeys(*parsed, resource, false, settable, "", keys);
      EXPECT_TRUE(keys.empty()) << ::testing::PrintToString(keys) << "\n" << *document;

      // The document as saved, read back as the edit reads it, and sent.
      auto saved = New(resource);
      ASSERT_FALSE((inputdecode::Input{*document, "external editor", kind}.Unmarshal(saved.get()))) << *document;
      auto update = New(request);
      for (const char* name : {"metadata", "spec"}) {
        const FD* to = request.FindFieldByName(name);
        const FD* from = resource.FindFieldByName(name);
        if (to == nullptr || from == nullptr || to->message_type() != from->message_type()) continue;
        pb::Message& sent = *update->GetReflection()->MutableMessage(update.get(), to);
        sent.CopyFrom(saved->GetReflection()->GetMessage(*saved, from));
        const pb::Message& want = expected->GetReflection()->GetMessage(*expected, from);
        EXPECT_TRUE(pb::util::MessageDifferencer::Equals(sent, want))
            << name << " sent: " << sent.ShortDebugString() << "\nas read: " << want.ShortDebugString();
      }
    }
  }
  EXPECT_GT(checked, 3);
  EXPECT_GT(reportedSeen, 0u);
  EXPECT_GT(userSetSeen, 0u);
}

// A debug log written the way the CLI writes its log file: the request
// logged by the command and the SDK's own records of the call go to one
// file, and no secret of any method's request shows in either.
TEST(AreaRedaction, CallsLogNoSecret) {
  grpcheader::RegisterSDKResetMaskHook();  // updates send their mask, as in the program
  fs::testing::TempDir dir;
  const std::string path = dir / "tarvix.log";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  std::map<std::string, std::vector<std::string>> secrets;  // by method
  {
    log::Logger logger(std::make_shared<log::TextHandler>(std::make_shared<io::FdWriter>(fd), log::Level::kDebug));
    auto env = sdk::testing::StartFakeCloudSDK(";no-tls-verify", {sdk::WithLogHandler(cli::NewSDKLogHandler(logger))});
    ASSERT_TRUE(env.ok()) << env.error().Message();
    auto sdk = iface::WrapSDK(env->sdk);
    Filler reach;
    for (const std::string& id : SchemaServices()) {
      const pb::ServiceDescriptor* service = Service(id);
      ASSERT_NE(service, nullptr) << id;
      for (int i = 0; i < service->method_count(); ++i) {
        const pb::MethodDescriptor& method = *service->method(i);
        if (!reach.Reaches(*method.input_type())) continue;
        const std::string path = "/" + id + "/" + method.name();
        Filler filler("-" + std::to_string(secrets.size()));
        auto request = New(*method.input_type());
        filler.Fill(*request);
        auto reply = New(*method.output_type());
        redact::LogGRPCRequest(logger, *request);
        // The answer does not matter (an update of a resource the fake does
        // not hold fails), only what was sent and logged.
        (void)services::InvokeMethod(*sdk, Context::Background(), path, *request, *reply, {});
        const auto calls = env->fake->CallsTo(path);
        ASSERT_EQ(calls.size(), 1u) << path;
        // The wire form holds texts and bytes as they are (JSON would
        // encode bytes).
        for (const auto& s : filler.secrets) {
          EXPECT_NE(calls[0].requestBytes.find(s), std::string::npos) << path << ": the request goes out whole";
        }
        secrets[path] = filler.secrets;
      }
    }
  }
  ::close(fd);
  ASSERT_FALSE(secrets.empty());
  Result<std::string> read = fs::ReadFile(path, io::kDocumentSizeLimit);
  ASSERT_TRUE(read.ok()) << read.error().Message();
  const std::string& log = *read;
  EXPECT_EQ(Count(log, "grpc request"), secrets.size()) << log;
  EXPECT_NE(log.find("finished call"), std::string::npos) << "the SDK's call records are in the file:\n" << log;
  for (const auto& [method, list] : secrets) EXPECT_EQ(Leaks(log, list), "") << method << " leaks into:\n" << log;
}

}  // namespace
}  // namespace tarvix::areas
