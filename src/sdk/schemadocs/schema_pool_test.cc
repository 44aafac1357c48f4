#include "sdk/schemadocs/schema_pool.h"

#include <google/protobuf/any.pb.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sdk/schemadocs/any_types.h"
#include "sdk/schemadocs/schema_files.h"

namespace tarvix::schemadocs {
namespace {

namespace pb = google::protobuf;

// Schema files register on first use and the generated pool is process-wide,
// so each check runs in a fresh process: "threadsafe" death tests re-run the
// test program for the statement alone.
class ColdSchemaTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Exits 0 when the lookup finds the element in the file that declares it,
// with that file registered only by the lookup; else says why and exits 1.
void ExpectColdLookup(const std::string& file, const std::function<const pb::FileDescriptor*()>& lookup) {
  if (IsFileRegistered(file)) {
    std::fprintf(stderr, "%s is registered before the lookup: pick a file that nothing uses at start\n", file.c_str());
    std::exit(1);
  }
  const pb::FileDescriptor* found = lookup();
  if (found == nullptr) {
    std::fprintf(stderr, "not found\n");
    std::exit(1);
  }
  if (found->name() != file || !IsFileRegistered(file)) {
    std::fprintf(stderr, "found in %s; %s registered: %d\n", found->name().c_str(), file.c_str(),
                 IsFileRegistered(file));
    std::exit(1);
  }
  std::exit(0);
}

template <class D>
const pb::FileDescriptor* FileOf(const D* d) {
  return d == nullptr ? nullptr : d->file();
}

TEST_F(ColdSchemaTest, NamesResolveOnFirstLookup) {
  struct Case {
    std::string what;
    std::string file;
    std::function<const pb::FileDescriptor*()> lookup;
  };
  const pb::DescriptorPool* pool = pb::DescriptorPool::generated_pool();
  const std::vector<Case> cases = {
      {"nested message", "tarvix/iam/v1/access.proto",
       [] { return FileOf(FindMessageType("tarvix.iam.v1.Account.UserAccount")); }},
      {"top-level enum", "tarvix/iam/v1/suspension_state.proto",
       [] { return FileOf(FindEnumType("tarvix.iam.v1.SuspensionState")); }},
      {"enum value in the package's scope", "tarvix/iam/v1/state.proto",
       [pool] {
         RegisterFileOf("tarvix.iam.v1.PARKED");
         return FileOf(pool->FindEnumValueByName("tarvix.iam.v1.PARKED"));
       }},
      {"field", "tarvix/iam/v1/tenant_user_account.proto",
       [pool] {
         RegisterFileOf("tarvix.iam.v1.TenantUserAccount.spec");
         return FileOf(pool->FindFieldByName("tarvix.iam.v1.TenantUserAccount.spec"));
       }},
      {"service", "tarvix/iam/v1/session_management_service.proto",
       [] { return FileOf(FindService("tarvix.iam.v1.SessionManagementService")); }},
      {"method", "tarvix/iam/v1/token_exchange_service.proto",
       [] { return FileOf(FindMethod("tarvix.iam.v1.TokenExchangeService.Exchange")); }},
      {"file that declares nothing", "tarvix/compute/v1/reservation.proto",
       [] { return FindFile("tarvix/compute/v1/reservation.proto"); }},
      {"Any type URL", "tarvix/iam/v1/service_account.proto",
       [] { return FileOf(FindAnyType("type.googleapis.com/tarvix.iam.v1.ServiceAccount")); }},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(ExpectColdLookup(c.file, c.lookup), ::testing::ExitedWithCode(0), "") << c.what;
  }
}

// Any values name types that nothing may have registered yet: JSON and the
// text format resolve them all the same.
TEST_F(ColdSchemaTest, AnyValuesConvertOnFirstUse) {
  EXPECT_EXIT(
      {
        const std::string json =
            R"({"@type":"type.googleapis.com/tarvix.iam.v1.UserAccountExternalId","federationId":"fed-1"})";
        if (IsFileRegistered("tarvix/iam/v1/user_account.proto")) std::exit(2);
        pb::Any any;
        if (!JsonToMessage(json, &any).ok()) std::exit(3);
        std::string back;
        if (!MessageToJson(any, &back).ok() || back != json) {
          std::fprintf(stderr, "JSON again: %s\n", back.c_str());
          std::exit(4);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        if (IsFileRegistered("tarvix/iam/v1/service_account.proto")) std::exit(2);
        pb::Any any;
        any.set_type_url("type.googleapis.com/tarvix.iam.v1.ServiceAccountSpec");
        any.set_value(std::string("\x0a\x02hi", 4));  // description: "hi"
        pb::TextFormat::Printer printer;
        printer.SetSingleLineMode(true);
        printer.SetExpandAny(true);
        printer.SetFinder(AnyTypeFinder());
        std::string text;
        printer.PrintToString(any, &text);
        if (text != R"([type.googleapis.com/tarvix.iam.v1.ServiceAccountSpec] { description: "hi" } )") {
          std::fprintf(stderr, "text: %s\n", text.c_str());
          std::exit(3);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Reading and writing a document's JSON reads the built-in options through
// the generated option types: neither builds descriptor.proto.
TEST_F(ColdSchemaTest, JSONBuildsNoDescriptorProto) {
  EXPECT_EXIT(
      {
        const pb::Descriptor* type = FindMessageType("tarvix.compute.v1.Disk");
        if (type == nullptr) std::exit(2);
        const pb::Message* prototype = GeneratedPrototype(*type);
        if (prototype == nullptr) std::exit(5);
        std::unique_ptr<pb::Message> disk(prototype->New());
        const std::string json = R"({"metadata":{"name":"d","labels":{"a":"1"}},"spec":{"type":"NETWORK_HDD"}})";
        if (!JsonToMessage(json, disk.get()).ok()) std::exit(3);
        std::string back;
        if (!MessageToJson(*disk, &back).ok()) std::exit(4);
        if (pb::DescriptorPool::internal_generated_pool()->InternalIsFileLoaded("google/protobuf/descriptor.proto")) {
          std::fprintf(stderr, "descriptor.proto was built\n");
          std::exit(1);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Exits 0 when the default instance of a schema type is the generated
// factory's, for a file's own message, a nested one and one of an imported
// file that only cross-linking built, and finding them built no
// descriptor.proto; else says why and exits 1.
void ExpectFactoryPrototypes() {
  const pb::Descriptor* image = FindMessageType("tarvix.compute.v1.Image");
  const pb::Descriptor* storage = FindMessageType("tarvix.compute.v1.ImageSpec.SourceStorage");
  if (image == nullptr || storage == nullptr) {
    std::fprintf(stderr, "types not found\n");
    std::exit(1);
  }
  const std::vector<const pb::Descriptor*> types = {image, storage,
                                                    image->FindFieldByName("metadata")->message_type()};
  std::vector<const pb::Message*> found;
  for (const pb::Descriptor* type : types) found.push_back(GeneratedPrototype(*type));
  if (pb::DescriptorPool::internal_generated_pool()->InternalIsFileLoaded("google/protobuf/descriptor.proto")) {
    std::fprintf(stderr, "descriptor.proto was built\n");
    std::exit(1);
  }
  for (size_t i = 0; i < types.size(); ++i) {
    const pb::Message* factory = pb::MessageFactory::generated_factory()->GetPrototype(types[i]);
    if (found[i] == nullptr || found[i] != factory) {
      std::fprintf(stderr, "%s: not the factory's default instance\n", types[i]->full_name().c_str());
      std::exit(1);
    }
  }
  std::exit(0);
}

TEST_F(ColdSchemaTest, PrototypesAreTheFactorys) {
  EXPECT_EXIT(ExpectFactoryPrototypes(), ::testing::ExitedWithCode(0), "");
}

// Registering a file registers every file it imports but those that declare
// only options. The generated pool builds imports lazily, by name, from what
// is registered: any other import left out would leave the types of the
// file's fields and methods unresolved once the file is built. (An option
// file left out makes the file's dependency() null and its options
// unreadable by reflection until RegisterOptionFiles runs: see
// ImportsOfALookedUpFileResolve.)
TEST(SchemaPool, EveryIndexedFileRegistersItsImports) {
  size_t leftOut = 0;
  for (std::size_t i = 0; i < kSchemaFileCount; ++i) {
    const pb::internal::DescriptorTable& table = *kSchemaFiles[i].table;
    pb::FileDescriptorProto file;
    ASSERT_TRUE(file.ParseFromArray(table.descriptor, table.size)) << kSchemaFiles[i].name;
    std::vector<std::string> registered, expected;
    for (int d = 0; d < table.num_deps; ++d) {
      registered.emplace_back(table.deps[d] == nullptr ? "(none)" : table.deps[d]->filename);
    }
    for (const std::string& import : file.dependency()) {
      const bool optionsOnly = DeclaresOptionsOnly(import);
      expected.push_back(optionsOnly ? "(none)" : import);
      leftOut += optionsOnly;
    }
    EXPECT_EQ(registered, expected) << kSchemaFiles[i].name;
  }
  // The build leaves the option files out: most schema files import them.
  EXPECT_GT(leftOut, kSchemaFileCount / 2);
}

// What makes leaving the option files out sound: no field or method of any
// schema file has a type that one of them declares, so building a file never
// looks for it. The option files themselves are indexed and register.
TEST(SchemaPool, NoSchemaTypeComesFromAnOptionFile) {
  for (const char* name : {"buf/validate/validate.proto", "tarvix/annotations.proto"}) {
    EXPECT_TRUE(DeclaresOptionsOnly(name)) << name;
  }
  EXPECT_FALSE(DeclaresOptionsOnly("tarvix/common/v1/metadata.proto"));
  RegisterOptionFiles();
  for (const std::string& name : IndexedFiles()) {
    if (DeclaresOptionsOnly(name)) EXPECT_TRUE(IsFileRegistered(name)) << name;
  }
  std::vector<std::string> bad;
  const auto check = [&](const pb::FileDescriptor* declaring, const std::string& user) {
    if (declaring != nullptr && DeclaresOptionsOnly(declaring->name())) bad.push_back(user + " -> " + declaring->name());
  };
  const std::function<void(const pb::Descriptor&)> message = [&](const pb::Descriptor& m) {
    for (int i = 0; i < m.field_count(); ++i) {
      const pb::FieldDescriptor& f = *m.field(i);
      if (f.message_type() != nullptr) check(f.message_type()->file(), f.full_name());
      if (f.enum_type() != nullptr) check(f.enum_type()->file(), f.full_name());
    }
    for (int i = 0; i < m.nested_type_count(); ++i) message(*m.nested_type(i));
  };
  for (const std::string& name : IndexedFiles()) {
    if (DeclaresOptionsOnly(name)) continue;
    const pb::FileDescriptor* file = FindFile(name);
    ASSERT_NE(file, nullptr) << name;
    for (int i = 0; i < file->message_type_count(); ++i) message(*file->message_type(i));
    for (int i = 0; i < file->service_count(); ++i) {
      for (int j = 0; j < file->service(i)->method_count(); ++j) {
        const pb::MethodDescriptor& m = *file->service(i)->method(j);
        check(m.input_type()->file(), m.full_name());
        check(m.output_type()->file(), m.full_name());
      }
    }
  }
  EXPECT_TRUE(bad.empty()) << ::testing::PrintToString(bad);
}

// Collects into `bad` what a built file does not resolve: imports, the types
// of its fields and methods, and the option extensions its descriptors carry
// (read by reflection, as printing a descriptor does); `extensions` gets the
// full names of the option extensions seen.
void CheckResolves(const pb::FileDescriptor& file, std::set<std::string>& extensions, std::vector<std::string>& bad) {
  const auto options = [&](const pb::Message& o, const std::string& owner) {
    std::vector<const pb::FieldDescriptor*> set;
    o.GetReflection()->ListFields(o, &set);
    for (const pb::FieldDescriptor* f : set) {
      if (f == nullptr) {
        bad.push_back(owner + ": an option extension is unknown");
      } else if (f->is_extension()) {
        extensions.insert(f->full_name());
      }
    }
  };
  for (int i = 0; i < file.dependency_count(); ++i) {
    if (file.dependency(i) == nullptr) bad.push_back(file.name() + ": import " + std::to_string(i));
  }
  const std::function<void(const pb::Descriptor&)> message = [&](const pb::Descriptor& m) {
    options(m.options(), m.full_name());
    for (int i = 0; i < m.field_count(); ++i) {
      const pb::FieldDescriptor& f = *m.field(i);
      options(f.options(), f.full_name());
      if ((f.type() == pb::FieldDescriptor::TYPE_MESSAGE && f.message_type() == nullptr) ||
          (f.type() == pb::FieldDescriptor::TYPE_ENUM && f.enum_type() == nullptr)) {
        bad.push_back(f.full_name() + ": type");
      }
    }
    for (int i = 0; i < m.nested_type_count(); ++i) message(*m.nested_type(i));
  };
  options(file.options(), file.name());
  for (int i = 0; i < file.message_type_count(); ++i) message(*file.message_type(i));
  for (int i = 0; i < file.service_count(); ++i) {
    const pb::ServiceDescriptor& s = *file.service(i);
    options(s.options(), s.full_name());
    for (int j = 0; j < s.method_count(); ++j) {
      const pb::MethodDescriptor& m = *s.method(j);
      options(m.options(), m.full_name());
      if (m.input_type() == nullptr || m.output_type() == nullptr) bad.push_back(m.full_name() + ": types");
    }
  }
}

// Exits 0 when, after one lookup by name and the option files registered,
// every file reachable from the method's file through protobuf's own lazy
// paths resolves in full; else says what does not and exits 1.
void ExpectClosureResolves(const std::string& method) {
  const pb::MethodDescriptor* found = FindMethod(method);
  if (found == nullptr) {
    std::fprintf(stderr, "%s: not found\n", method.c_str());
    std::exit(1);
  }
  // Reading options by reflection, as printing a descriptor or protobuf's
  // JSON conversion does, comes after the option files are registered.
  RegisterOptionFiles();
  std::set<std::string> extensions;
  std::vector<std::string> bad;
  std::set<const pb::FileDescriptor*> seen;
  std::vector<const pb::FileDescriptor*> pending = {found->file()};
  while (!pending.empty()) {
    const pb::FileDescriptor* file = pending.back();
    pending.pop_back();
    if (file == nullptr || !seen.insert(file).second) continue;
    CheckResolves(*file, extensions, bad);
    for (int i = 0; i < file->dependency_count(); ++i) pending.push_back(file->dependency(i));
  }
  // Imports that give only option extensions are among those checked.
  for (const char* extension : {"buf.validate.field", "tarvix.field_behavior"}) {
    if (extensions.count(extension) == 0) bad.push_back(std::string(extension) + ": never seen");
  }
  for (const std::string& b : bad) std::fprintf(stderr, "%s\n", b.c_str());
  std::exit(bad.empty() ? 0 : 1);
}

TEST_F(ColdSchemaTest, ImportsOfALookedUpFileResolve) {
  EXPECT_EXIT(ExpectClosureResolves("tarvix.billing.v1alpha1.CalculatorService.Estimate"),
              ::testing::ExitedWithCode(0), "");
}

TEST(SchemaPool, NoPrototypeOutsideTheGeneratedPool) {
  pb::DescriptorPool pool;
  pb::FileDescriptorProto file;
  file.set_name("other.proto");
  file.add_message_type()->set_name("Other");
  ASSERT_NE(pool.BuildFile(file), nullptr);
  EXPECT_EQ(GeneratedPrototype(*pool.FindMessageTypeByName("Other")), nullptr);
}

// JSON is read with the schema's own types where protobuf's resolver would
// convert every option of every type: what it reads and every error it gives
// are protobuf's own (maps, oneofs, enums, Any values known and unknown).
TEST(SchemaPool, JSONReadsAsProtobufsOwnResolverReadsIt) {
  struct Case {
    std::string what;
    std::string type;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"map and nested messages", "tarvix.compute.v1.Disk",
       R"({"metadata":{"name":"d","labels":{"a":"1"}},"spec":{"sizeGibibytes":"4","type":"NETWORK_HDD"}})"},
      {"enum by number, field by its proto name", "tarvix.compute.v1.Disk",
       R"({"spec":{"size_bytes":"7","type":2}})"},
      {"two fields of one oneof", "tarvix.compute.v1.Disk", R"({"spec":{"sizeBytes":"1","sizeGibibytes":"2"}})"},
      {"unknown enum value", "tarvix.compute.v1.Disk", R"({"spec":{"type":"FLOPPY"}})"},
      {"unknown field", "tarvix.compute.v1.Disk", R"({"spek":{}})"},
      {"repeated messages", "tarvix.compute.v1.ListDisksResponse",
       R"({"items":[{"metadata":{"id":"a"}},{"spec":{"sizeBytes":"3"}}],"nextPageToken":"t"})"},
      {"known Any", "google.protobuf.Any",
       R"({"@type":"type.googleapis.com/tarvix.compute.v1.DiskSpec","sizeBytes":"5"})"},
      {"Any of an unknown type", "google.protobuf.Any", R"({"@type":"type.googleapis.com/tarvix.nothing.V1","a":1})"},
      {"Any of another prefix", "google.protobuf.Any", R"({"@type":"example.com/tarvix.compute.v1.DiskSpec"})"},
  };
  for (const Case& c : cases) {
    const pb::Descriptor* type = FindMessageType(c.type);
    ASSERT_NE(type, nullptr) << c.type;
    const pb::Message* prototype = pb::MessageFactory::generated_factory()->GetPrototype(type);
    std::unique_ptr<pb::Message> ours(prototype->New());
    const pb::util::Status got = JsonToMessage(c.json, ours.get());
    // Protobuf's own reading, with the files it needs registered.
    FindFile(type->file()->name());
    FindFile("tarvix/compute/v1/disk.proto");
    std::unique_ptr<pb::Message> theirs(prototype->New());
    const pb::util::Status want = pb::util::JsonStringToMessage(c.json, theirs.get());
    EXPECT_EQ(got.ToString(), want.ToString()) << c.what;
    EXPECT_EQ(ours->SerializeAsString(), theirs->SerializeAsString()) << c.what;
    std::string back, wantBack;
    if (want.ok()) {
      EXPECT_TRUE(MessageToJson(*ours, &back).ok()) << c.what;
      EXPECT_TRUE(pb::util::MessageToJsonString(*theirs, &wantBack).ok()) << c.what;
      EXPECT_EQ(back, wantBack) << c.what;
    }
  }
}

TEST(SchemaPool, UnknownNames) {
  const char* const names[] = {"", ".", "tarvix", "tarvix.compute.v1", "tarvix.compute.v1.NoSuchMessage", "no.such.Name"};
  for (const char* name : names) {
    EXPECT_FALSE(RegisterFileOf(name)) << name;
    EXPECT_EQ(FindMessageType(name), nullptr) << name;
  }
  EXPECT_FALSE(RegisterFile("tarvix/compute/v1/no_such.proto"));
  EXPECT_EQ(FindFile("tarvix/compute/v1/no_such.proto"), nullptr);
  EXPECT_FALSE(IsFileRegistered("tarvix/compute/v1/no_such.proto"));
}

// The index and the table of files agree with the files themselves: every
// name a file declares at its top level leads back to that file.
TEST(SchemaPool, EveryIndexedFileResolvesItsNames) {
  const std::vector<std::string> files = IndexedFiles();
  ASSERT_GT(files.size(), 80u);
  EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
  for (const std::string& name : files) {
    const pb::FileDescriptor* file = FindFile(name);
    ASSERT_NE(file, nullptr) << name;
    EXPECT_EQ(file->name(), name);
    EXPECT_TRUE(IsFileRegistered(name)) << name;
    for (int i = 0; i < file->message_type_count(); ++i) {
      EXPECT_EQ(FindMessageType(file->message_type(i)->full_name()), file->message_type(i));
    }
    for (int i = 0; i < file->enum_type_count(); ++i) {
      EXPECT_EQ(FindEnumType(file->enum_type(i)->full_name()), file->enum_type(i));
    }
    for (int i = 0; i < file->service_count(); ++i) {
      const pb::ServiceDescriptor* service = file->service(i);
      EXPECT_EQ(FindService(service->full_name()), service);
      for (int j = 0; j < service->method_count(); ++j) {
        EXPECT_EQ(FindMethod(service->method(j)->full_name()), service->method(j));
      }
    }
  }
}

}  // namespace
}  // namespace tarvix::schemadocs
