// Every request of the schema that carries a field marked `sensitive` or
// `credentials`, at any depth, is sent by its generated command from a
// request document that sets each such field to a secret of its own; the
// fake cloud then echoes the secrets back in a status message, in the error
// of the operation the call starts and in a warning. Neither standard error
// nor the run's log file shows any of them: the run held each one before
// the request went out. The requests, the commands and the fields come from
// the schema and the command tree, so a newly marked field is covered as
// soon as it exists.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"
#include "tarvix/annotations.pb.h"
#include "tarvix/common/v1/operation.pb.h"
#include "tarvix/common/v1/warning.pb.h"
#include "testing/areas/tree.h"

namespace tarvix::areas::held_secrets_e2e_test {
namespace {

namespace pb = google::protobuf;
using FD = pb::FieldDescriptor;

// The key of a secret store's payload entry is marked so that records hide
// it, yet it names the value and is no secret: the run does not hold it.
bool NamesAnEntry(const FD& f) {
  return f.full_name() == "tarvix.keyhoard.v1.Payload.key" || f.full_name() == "tarvix.vaultcrate.v1.Payload.key";
}

bool Marked(const FD& f) {
  return (f.options().GetExtension(sensitive) || f.options().GetExtension(credentials)) && !NamesAnEntry(f);
}

std::vector<std::string> Words(const command::Command& cmd) {
  std::vector<std::string> words;
  for (const command::Command* c = &cmd; c->Parent() != nullptr; c = c->Parent()) {
    words.insert(words.begin(), c->Name());
  }
  return words;
}

std::string Base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : bytes) {
    bits = (bits << 8) | static_cast<unsigned char>(c);
    count += 8;
    while (count >= 6) out += kAlphabet[(bits >> (count -= 6)) & 0x3f];
  }
  if (count > 0) out += kAlphabet[(bits << (6 - count)) & 0x3f];
  return out;
}

// Sets every marked text or bytes field that a request reaches: one item of
// a list, one entry of a map, and of each oneof the member its variant
// picks among those that lead to a marked field. Which types lead to one is
// worked out here, apart from the code under test.
class SecretFiller {
 public:
  explicit SecretFiller(size_t variant) : variant_(variant) {}

  bool Reaches(const pb::Descriptor& type) {
    if (auto it = reaches_.find(&type); it != reaches_.end()) return it->second;
    reaches_[&type] = false;  // a cycle adds nothing
    bool found = false;
    for (int i = 0; i < type.field_count() && !found; ++i) {
      const FD& f = *type.field(i);
      found = (Marked(f) && Settable(f)) || (!Marked(f) && Next(f) != nullptr && Reaches(*Next(f)));
    }
    reaches_[&type] = found;
    return found;
  }

  void Fill(pb::Message& m) {
    const pb::Descriptor& type = *m.GetDescriptor();
    if (!onPath_.insert(&type).second) return;
    const pb::Reflection& r = *m.GetReflection();
    std::map<const pb::OneofDescriptor*, std::vector<const FD*>> members;
    for (int i = 0; i < type.field_count(); ++i) {
      const FD& f = *type.field(i);
      if (NamesAnEntry(f)) {
        r.SetString(&m, &f, "entrykey");
        continue;
      }
      if (!Leads(f)) continue;
      if (const pb::OneofDescriptor* oneof = f.real_containing_oneof()) {
        members[oneof].push_back(&f);
        continue;
      }
      Set(m, f);
    }
    for (const auto& [oneof, fields] : members) {
      choices = std::max(choices, fields.size());
      Set(m, *fields[variant_ % fields.size()]);
    }
    onPath_.erase(&type);
  }

  std::vector<std::string> secrets;  // every value set, as the field holds it
  std::set<std::string> bytes;       // those of bytes fields, which a document gives as base64
  size_t choices = 1;                // the most members of one oneof that lead to a secret

 private:
  // What a field leads on to: its message, or a map's message value.
  static const pb::Descriptor* Next(const FD& f) {
    if (!f.is_map()) return f.message_type();
    return f.message_type()->map_value()->message_type();
  }
  // A marked field this filler can give a secret: a text or bytes field, a
  // map of them, or a message with a text field.
  static bool Settable(const FD& f) {
    const FD& v = f.is_map() ? *f.message_type()->map_value() : f;
    if (v.cpp_type() == FD::CPPTYPE_STRING) return true;
    return v.message_type() != nullptr && FirstText(*v.message_type()) != nullptr;
  }
  bool Leads(const FD& f) { return Marked(f) ? Settable(f) : Next(f) != nullptr && Reaches(*Next(f)); }

  static const FD* FirstText(const pb::Descriptor& type) {
    for (int i = 0; i < type.field_count(); ++i) {
      const FD* f = type.field(i);
      if (f->cpp_type() == FD::CPPTYPE_STRING && !f->is_repeated() && !f->real_containing_oneof()) return f;
    }
    return nullptr;
  }

  std::string NewSecret(const FD& f) {
    secrets.push_back("HELD" + std::to_string(secrets.size()) + "secret" + std::string(f.name().substr(0, 4)) + "Zq7");
    if (f.type() == FD::TYPE_BYTES) bytes.insert(secrets.back());
    return secrets.back();
  }

  // Gives f (marked) its secret, or fills the message it leads to.
  void Set(pb::Message& m, const FD& f) {
    const pb::Reflection& r = *m.GetReflection();
    pb::Message* target = nullptr;
    const FD* field = &f;
    if (f.is_map()) {
      pb::Message* entry = r.AddMessage(&m, &f);
      const FD* key = entry->GetDescriptor()->map_key();
      if (key->cpp_type() == FD::CPPTYPE_STRING) {
        entry->GetReflection()->SetString(entry, key, "key");
      } else if (key->cpp_type() == FD::CPPTYPE_INT64) {
        entry->GetReflection()->SetInt64(entry, key, 1);
      }
      target = entry;
      field = entry->GetDescriptor()->map_value();
    } else {
      target = &m;
    }
    const pb::Reflection& tr = *target->GetReflection();
    if (field->cpp_type() == FD::CPPTYPE_STRING) {
      if (field->is_repeated()) {
        tr.AddString(target, field, NewSecret(*field));
      } else {
        tr.SetString(target, field, NewSecret(*field));
      }
      return;
    }
    pb::Message* child = field->is_repeated() ? tr.AddMessage(target, field) : tr.MutableMessage(target, field);
    if (Marked(f)) {
      const FD* text = FirstText(*child->GetDescriptor());
      child->GetReflection()->SetString(child, text, NewSecret(*text));
    } else {
      Fill(*child);
    }
  }

  size_t variant_;
  std::map<const pb::Descriptor*, bool> reaches_;
  std::set<const pb::Descriptor*> onPath_;
};

using AreaHeldSecretsE2E = GeneratedE2E;

TEST_F(AreaHeldSecretsE2E, EveryMarkedFieldOfARequestIsHiddenWhereverTheServerEchoesIt) {
  const GeneratedTree& tree = TheGeneratedTree();
  struct Echo {
    const char* name;
    bool operationOnly;  // the method must start an operation
    bool logged;         // the log file records it (a warning is shown only)
  };
  const Echo echoes[] = {
      {"status message", false, true},
      {"operation error", true, true},
      {"warning", false, false},
  };
  int requests = 0;
  for (const ServiceCommands& s : tree.services) {
    for (const MethodCommand& mc : s.methods) {
      const pb::Descriptor& type = *mc.method->input_type();
      if (!SecretFiller(0).Reaches(type)) continue;
      const std::string method = "/" + s.service + "/" + mc.method->name();
      const bool startsOperation = mc.method->output_type()->full_name() == "tarvix.common.v1.Operation";
      ++requests;
      for (size_t variant = 0, variants = 1; variant < variants; ++variant) {
        SecretFiller filler(variant);
        std::unique_ptr<pb::Message> request(pb::MessageFactory::generated_factory()->GetPrototype(&type)->New());
        filler.Fill(*request);
        variants = filler.choices;
        std::string document;
        ASSERT_TRUE(schemadocs::MessageToJson(*request, &document, {}).ok()) << type.full_name();
        writeFile("request.json", document);
        std::vector<std::string> shown = filler.secrets;
        std::string echoed = "value";
        for (const std::string& secret : filler.secrets) {
          echoed += " " + secret;
          if (filler.bytes.count(secret)) {
            shown.push_back(Base64(secret));
            echoed += " (" + Base64(secret) + ")";
          }
        }
        echoed += " was refused";
        for (const Echo& echo : echoes) {
          if (echo.operationOnly && !startsOperation) continue;
          SCOPED_TRACE(method + " variant " + std::to_string(variant) + ", " + echo.name + ": " + document);
          cloud_->ClearFaults();
          cloud_->ClearJournal();
          std::filesystem::remove_all(home_ + "/.tarvix/logs");
          if (echo.operationOnly) {
            // Answered here, not by the fake's resources: an update's
            // document names no resource the fake holds.
            common::v1::Operation failed;
            failed.set_id("op-e00held");
            failed.set_resource_id("resource-e00held");
            failed.mutable_created_at()->set_seconds(1);
            failed.mutable_finished_at()->set_seconds(2);
            failed.mutable_status()->set_code(grpc::StatusCode::INVALID_ARGUMENT);
            failed.mutable_status()->set_message("cloud-init " + echoed);
            cloud_->SetHandler(method, [failed](const pb::Message&, pb::Message& response) {
              response.CopyFrom(failed);
              return grpc::Status::OK;
            });
          } else if (echo.logged) {
            cloud_->InjectFault(method, fakecloud::Fault{grpc::StatusCode::INVALID_ARGUMENT, echoed});
          } else {
            common::v1::Warnings warnings;
            auto* w = warnings.add_warnings();
            w->set_target(common::v1::Warning::TARGET_CLI);
            w->set_summary(echoed);
            fakecloud::Fault fault{grpc::StatusCode::INVALID_ARGUMENT, "refused"};
            fault.trailingMetadata = {{fakecloud::kWarningsTrailer, warnings.SerializeAsString()}};
            cloud_->InjectFault(method, fault);
          }
          const std::vector<std::string> args = concat(Words(*mc.command), {"--file", home_ + "/request.json"});
          auto r = run(args);
          ASSERT_FALSE(cloud_->CallsTo(method).empty()) << joined(args) << ": " << r.err;
          EXPECT_NE(r.exitCode, 0) << joined(args);
          EXPECT_TRUE(contains(r.err, "**HIDDEN**")) << joined(args) << ": " << r.err;
          const std::string logs = logFiles();
          if (echo.logged) EXPECT_TRUE(contains(logs, "**HIDDEN**")) << logs;
          for (const std::string& secret : shown) {
            EXPECT_FALSE(contains(r.err, secret)) << secret << " on standard error:\n" << r.err;
            EXPECT_FALSE(contains(logs, secret)) << secret << " in the log file:\n" << logs;
          }
        }
      }
    }
  }
  EXPECT_GT(requests, 10);
}

// A request of many held values (a secret version's payload of hundreds
// of keys), which the run holds by their anchors to keep its memory in
// proportion, hides each of them in every form the server echoes it in, as
// a request of one value does.
TEST_F(AreaHeldSecretsE2E, EveryValueOfARequestOfManyIsHiddenInEveryForm) {
  constexpr int kEntries = 300;
  std::vector<std::string> values;
  std::string document = R"({"metadata": {"parentId": "vcsec-e00held", "name": "many"}, "spec": {"payload": [)";
  for (int i = 0; i < kEntries; ++i) {
    // 300-700 base64 characters, "+" and "/" among them, as a key is.
    std::string value;
    for (int k = 0; k < 300 + (i * 37) % 400; ++k) {
      value += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 131 + k * 29 + k * k) % 64];
    }
    document += (i > 0 ? ", " : "") + std::string(R"({"key": "entry-)") + std::to_string(i) +
                R"(", "stringValue": ")" + value + R"("})";
    values.push_back(std::move(value));
  }
  document += "]}}";
  writeFile("request.json", document);
  const auto percent = [](const std::string& v) {
    std::string out;
    for (const char c : v) out += c == '+' ? "%2B" : c == '/' ? "%2F" : std::string(1, c);
    return out;
  };
  const auto json = [](const std::string& v) {
    std::string out;
    for (const char c : v) out += c == '/' ? "\\/" : std::string(1, c);
    return out;
  };
  const auto hex = [](const std::string& v) {
    std::string out;
    for (const unsigned char c : v) out += {"0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 15]};
    return out;
  };
  struct Echoed {
    const char* form;
    std::string text;
    std::string shown;  // what must not show
  };
  const std::string& first = values.front();
  const std::string& middle = values[kEntries / 2];
  const std::string& last = values.back();
  const Echoed echoes[] = {
      {"as it stands", "bad entry " + middle, middle},
      {"percent-encoded", "bad entry " + percent(last), percent(last)},
      {"JSON, slashes escaped", "bad entry " + json(first), json(first)},
      {"base64", "bad entry " + Base64(middle), Base64(middle)},
      {"hex", "bad entry " + hex(last), hex(last)},
      {"wrapped", "bad entry " + first.substr(0, 200) + "\n  " + first.substr(200), first.substr(0, 200)},
  };
  const std::string method = "/tarvix.keyhoard.v1.SecretVersionService/Create";
  for (const Echoed& e : echoes) {
    SCOPED_TRACE(e.form);
    cloud_->ClearFaults();
    std::filesystem::remove_all(home_ + "/.tarvix/logs");
    cloud_->InjectFault(method, fakecloud::Fault{grpc::StatusCode::INVALID_ARGUMENT, e.text});
    auto r = run({"keyhoard", "secret-version", "create", "--file", home_ + "/request.json"});
    ASSERT_FALSE(cloud_->CallsTo(method).empty()) << r.err;
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(contains(r.err, "bad entry **HIDDEN**")) << r.err;
    const std::string logs = logFiles();
    EXPECT_TRUE(contains(logs, "bad entry **HIDDEN**")) << logs;
    EXPECT_FALSE(contains(r.err, e.shown)) << r.err;
    EXPECT_FALSE(contains(logs, e.shown)) << logs;
  }
}

}  // namespace
}  // namespace tarvix::areas::held_secrets_e2e_test
