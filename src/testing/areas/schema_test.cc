// What every area's schema shares: each file is registered as protoc
// compiled it, each service under its address name, the build's service
// index says what the descriptors say, and deprecations, secrets, streaming
// and paging marks are exactly the ones the rows state.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/conn/registry.h"
#include "sdk/conn/resolver.h"
#include "sdk/schemadocs/id_argument.h"
#include "sdk/schemadocs/service_deprecation.h"
#include "sdk/schemadocs/service_shape.h"
#include "tarvix/annotations.pb.h"
#include "testing/areas/rows.h"
#include "testing/areas/schema.h"
#include "testing/areas/tree.h"

namespace tarvix::areas {
namespace {

namespace pb = google::protobuf;

// Every message (nested ones included) of a registered file.
void ForEachMessage(const pb::FileDescriptor& file, const std::function<void(const pb::Descriptor&)>& visit) {
  // A std::function rather than a plain lambda, because the walk calls itself. A message is
  // visited before its nested ones, and the entry types protoc generates for map fields count as
  // nested messages too.
  std::function<void(const pb::Descriptor&)> walk = [&](const pb::Descriptor& m) {
    visit(m);
    for (int i = 0; i < m.nested_type_count(); ++i) walk(*m.nested_type(i));
  };
  for (int i = 0; i < file.message_type_count(); ++i) walk(*file.message_type(i));
}

// Every product file, registered.
std::vector<const pb::FileDescriptor*> ProductFiles() {
  std::vector<const pb::FileDescriptor*> out;
  for (const pb::FileDescriptorProto* f : SchemaFiles()) {
    if (!IsProductFile(*f)) continue;
    const pb::FileDescriptor* file = RegisteredFile(f->name());
    // ASSERT cannot be used in a function that returns a value, so an unregistered file is
    // recorded as a failure and left out, and callers never see a null.
    EXPECT_NE(file, nullptr) << f->name();
    if (file != nullptr) out.push_back(file);
  }
  return out;
}

TEST(AreaSchema, EveryFileIsRegisteredAsCompiled) {
  // With an empty list the loop below would pass without having checked anything.
  ASSERT_FALSE(SchemaFiles().empty());
  for (const pb::FileDescriptorProto* compiled : SchemaFiles()) {
    SCOPED_TRACE(compiled->name());
    const pb::FileDescriptor* file = RegisteredFile(compiled->name());
    ASSERT_NE(file, nullptr) << "not registered";
    pb::FileDescriptorProto registered;
    file->CopyTo(&registered);
    // CopyTo leaves out the JSON names, while protoc writes them into a descriptor set. Without
    // this second call the fields would differ in json_name.
    file->CopyJsonNameTo(&registered);
    std::string diff;
    pb::util::MessageDifferencer differ;
    // The reporter has to be set before Compare runs, which then fills diff for the failure
    // message.
    differ.ReportDifferencesToString(&diff);
    EXPECT_TRUE(differ.Compare(*compiled, registered)) << diff;

    // Every type it declares resolves by its full name, to this file.
    const pb::DescriptorPool& pool = *file->pool();
    // Pointers are compared, not contents: the pool has to return this very descriptor, so an
    // equal type from another file would fail.
    ForEachMessage(*file, [&](const pb::Descriptor& m) {
      EXPECT_EQ(pool.FindMessageTypeByName(m.full_name()), &m) << m.full_name();
      for (int i = 0; i < m.enum_type_count(); ++i) {
        EXPECT_EQ(pool.FindEnumTypeByName(m.enum_type(i)->full_name()), m.enum_type(i)) << m.enum_type(i)->full_name();
      }
    });
    // ForEachMessage reaches just the enums nested in messages; the file's top-level ones are
    // checked here.
    for (int i = 0; i < file->enum_type_count(); ++i) {
      EXPECT_EQ(pool.FindEnumTypeByName(file->enum_type(i)->full_name()), file->enum_type(i));
    }
    for (int i = 0; i < file->service_count(); ++i) {
      EXPECT_EQ(pool.FindServiceByName(file->service(i)->full_name()), file->service(i));
    }
  }
}

// The row of the service: the one whose prefix is the longest match.
const AddressRow* AddressOf(const std::string& service, const std::string** area) {
  // For "tarvix.compute.v1.InstanceService", the prefix "tarvix.compute.v1." (18 characters) beats
  // "tarvix.compute." (15), whichever comes first; between equal lengths the earlier row stays.
  // Without a match the result is null and *area is left untouched. The result points into what
  // AllAreas returns, so those rows must outlive the call.
  const AddressRow* best = nullptr;
  for (const AreaRows& a : AllAreas()) {
    for (const AddressRow& row : a.addresses) {
      if (!service.starts_with(row.prefix)) continue;
      if (best == nullptr || row.prefix.size() > best->prefix.size()) {
        best = &row;
        *area = &a.area;
      }
    }
  }
  return best;
}

// After the program's start-up, every service is in the address registry
// under the name its schema gives it, and resolves by the naming convention
// to that name's address; the operation services register none.
TEST(AreaSchema, EveryServiceRegistersUnderItsAddressName) {
  (void)TheGeneratedTree();  // the program's start-up registers the address names
  // Rows are remembered by address, so the final loop has to see the same row objects that
  // AddressOf returned.
  std::set<const AddressRow*> used;
  for (const std::string& id : SchemaServices()) {
    SCOPED_TRACE(id);
    const std::string* area = nullptr;
    const AddressRow* row = AddressOf(id, &area);
    // Stops the test here because row and area are dereferenced below; AddressOf sets both or
    // neither.
    ASSERT_NE(row, nullptr) << "no address row covers the service";
    used.insert(row);
    const pb::ServiceDescriptor* service = Service(id);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->options().GetExtension(api_service_name), row->name) << *area;
    if (row->name.empty()) {
      // The message dereferences the optional only when the expectation fails, which is when it
      // holds a value.
      EXPECT_FALSE(conn::APIServiceName(id).has_value()) << *conn::APIServiceName(id);
      continue;
    }
    EXPECT_EQ(conn::APIServiceName(id).value_or("<none>"), row->name);
    auto address = conn::ConventionResolver().Resolve(Context::Background(), id);
    ASSERT_TRUE(address.ok()) << address.error().Message();
    // The resolver leaves the domain as a placeholder: a row named "compute" expects the literal
    // text "compute.{domain}".
    EXPECT_EQ(*address, row->name + ".{domain}");
  }
  for (const AreaRows& a : AllAreas()) {
    // A row also counts as unused when longer prefixes take all the services it would match, so a
    // row that is fully shadowed fails as well.
    for (const AddressRow& row : a.addresses) EXPECT_TRUE(used.count(&row)) << a.area << ": " << row.prefix << " covers no service";
  }
}

TEST(AreaSchema, ServiceIndexAgreesWithTheDescriptors) {
  std::vector<std::string> described;
  // Goes over all schema files, not just the product ones, so services of imported files have to
  // be in the index too. That is also why the package may be empty here, which SchemaServices need
  // not handle.
  for (const pb::FileDescriptorProto* f : SchemaFiles()) {
    for (const auto& s : f->service()) described.push_back((f->package().empty() ? "" : f->package() + ".") + s.name());
  }
  // The index is compared as a whole and in order, so its names have to be sorted; a missing,
  // extra or repeated service shows up in this one comparison.
  std::sort(described.begin(), described.end());
  EXPECT_EQ(schemadocs::IndexedServiceNames(), described);
  for (const std::string& name : described) {
    SCOPED_TRACE(name);
    const schemadocs::ServiceShape* shape = schemadocs::IndexedServiceShape(name);
    ASSERT_NE(shape, nullptr);
    // Compares addresses: the general lookup has to hand back the index's own entry, not an equal
    // shape built from the descriptor.
    EXPECT_EQ(schemadocs::FindServiceShape(name), shape) << "the index is asked first, and once";
    const pb::ServiceDescriptor* d = Service(name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(shape->fullName, name);
    EXPECT_EQ(shape->apiServiceName, d->options().GetExtension(api_service_name));
    EXPECT_EQ(shape->deprecationDetails, schemadocs::ServiceDeprecationDetailsJSON(*d));
    // Has to stop the test on a mismatch, since the loop indexes shape->methods by the
    // descriptor's method count.
    ASSERT_EQ(shape->methods.size(), static_cast<size_t>(d->method_count()));
    for (int i = 0; i < d->method_count(); ++i) {
      // Methods are matched by position, so the index has to keep them in the order the schema
      // declares them.
      const schemadocs::MethodShape& m = shape->methods[i];
      const pb::MethodDescriptor& want = *d->method(i);
      EXPECT_EQ(m.name, want.name()) << "#" << i;
      EXPECT_EQ(m.inputType, want.input_type()->full_name()) << m.name;
      EXPECT_EQ(m.outputType, want.output_type()->full_name()) << m.name;
      EXPECT_EQ(m.takesID, schemadocs::TakesIDArgument(want)) << m.name;
      EXPECT_EQ(m.deprecationDetails, schemadocs::MethodDeprecationDetailsJSON(want)) << m.name;
      // Lookup by name has to return the element inside methods. Two methods of the same name
      // would fail here for at least one of them.
      EXPECT_EQ(shape->Method(m.name), &m) << m.name;
    }
  }
}

// A file, service or method is deprecated exactly where a row says so, with
// the row's notice; a row that matches nothing is stale.
TEST(AreaSchema, DeprecationsAreTheRowsOnes) {
  // Keyed by the row's address rather than its element, so rows of different areas that name the
  // same element stay apart and each has to prove itself used. The value is the area, needed just
  // for the failure message.
  std::map<const DeprecationRow*, std::string> fileRows, serviceRows, methodRows;
  for (const AreaRows& a : AllAreas()) {
    for (const auto& row : a.deprecatedFiles) fileRows[&row] = a.area;
    for (const auto& row : a.deprecatedServices) serviceRows[&row] = a.area;
    for (const auto& row : a.deprecatedMethods) methodRows[&row] = a.area;
  }
  std::set<const DeprecationRow*> used;
  for (const pb::FileDescriptorProto* compiled : SchemaFiles()) {
    const pb::FileDescriptor* file = RegisteredFile(compiled->name());
    ASSERT_NE(file, nullptr) << compiled->name();
    const DeprecationRow* row = nullptr;
    for (const auto& [r, area] : fileRows) {
      // An element ending in "/" covers each file below that folder at any depth: "a/b/" matches
      // "a/b/c.proto" and "a/b/d/e.proto". Any other element has to equal the whole path.
      const bool folder = r->element.ends_with("/");
      if (folder ? file->name().starts_with(r->element) : file->name() == r->element) row = r;
    }
    // Fails both ways: for a deprecated file without a row and for a row whose file is not
    // deprecated.
    EXPECT_EQ(file->options().deprecated(), row != nullptr) << file->name();
    if (row == nullptr) continue;
    used.insert(row);
    // An unset extension reads as a default message with an empty description, so a missing notice
    // fails against a row that has a text.
    EXPECT_EQ(file->options().GetExtension(file_deprecation_details).description(), row->description)
        << file->name();
  }
  for (const std::string& id : SchemaServices()) {
    const pb::ServiceDescriptor* service = Service(id);
    ASSERT_NE(service, nullptr) << id;
    const DeprecationRow* row = nullptr;
    for (const auto& [r, area] : serviceRows) {
      // Services match by exact name. If two rows name the same service, one of them is never
      // marked as used and fails in the last loop.
      if (r->element == id) row = r;
    }
    EXPECT_EQ(service->options().deprecated(), row != nullptr) << id;
    if (row == nullptr) continue;
    used.insert(row);
    EXPECT_EQ(service->options().GetExtension(service_deprecation_details).description(), row->description) << id;
  }
  for (const std::string& id : SchemaServices()) {
    const pb::ServiceDescriptor* service = Service(id);
    ASSERT_NE(service, nullptr) << id;
    for (int i = 0; i < service->method_count(); ++i) {
      const pb::MethodDescriptor& m = *service->method(i);
      const DeprecationRow* row = nullptr;
      for (const auto& [r, area] : methodRows) {
        if (r->element == m.full_name()) row = r;
      }
      EXPECT_EQ(m.options().deprecated(), row != nullptr) << m.full_name();
      // Checked apart from the deprecated flag, so a method that carries a notice but not the flag
      // fails even though no row names it.
      EXPECT_EQ(m.options().HasExtension(method_deprecation_details), row != nullptr) << m.full_name();
      if (row == nullptr) continue;
      used.insert(row);
      EXPECT_EQ(m.options().GetExtension(method_deprecation_details).description(), row->description)
          << m.full_name();
    }
  }
  // The braces copy the three maps, but their keys are row addresses, so the copies still match
  // what was put in used.
  for (const auto& rows : {fileRows, serviceRows, methodRows}) {
    for (const auto& [row, area] : rows) EXPECT_TRUE(used.count(row)) << area << ": " << row->element << " matches nothing";
  }
}

// The fields marked as secret are exactly the rows' ones, so that no mark
// is lost or added unnoticed.
TEST(AreaSchema, SecretFieldsAreTheRowsOnes) {
  std::map<std::string, MarkedFieldRow::Mark> rows;
  for (const AreaRows& a : AllAreas()) {
    // emplace does not overwrite, so a field listed twice is reported, also when the two rows
    // belong to different areas or state the same mark.
    for (const auto& row : a.marked) EXPECT_TRUE(rows.emplace(row.field, row.mark).second) << row.field << " twice";
  }
  std::map<std::string, MarkedFieldRow::Mark> marked;
  for (const pb::FileDescriptor* file : ProductFiles()) {
    ForEachMessage(*file, [&](const pb::Descriptor& m) {
      for (int i = 0; i < m.field_count(); ++i) {
        const pb::FieldDescriptor& f = *m.field(i);
        // Both extensions are plain bools that read as false when unset, so a field without
        // options needs no special case.
        const bool sensitiveMark = f.options().GetExtension(sensitive);
        const bool credentialsMark = f.options().GetExtension(credentials);
        // The map holds one mark per field. With both set, the second assignment below would
        // replace the first, so the clash has to be reported here.
        EXPECT_FALSE(sensitiveMark && credentialsMark) << f.full_name() << " carries both marks";
        if (sensitiveMark) marked[f.full_name()] = MarkedFieldRow::Mark::kSensitive;
        if (credentialsMark) marked[f.full_name()] = MarkedFieldRow::Mark::kCredentials;
      }
    });
  }
  // The two loops cover both directions: marks without a row, then rows without a mark. A field
  // marked sensitive whose row says credentials is reported by both.
  for (const auto& [field, mark] : marked) {
    auto it = rows.find(field);
    EXPECT_TRUE(it != rows.end() && it->second == mark) << field << " is marked, without a row that says so";
  }
  for (const auto& [field, mark] : rows) {
    auto it = marked.find(field);
    EXPECT_TRUE(it != marked.end() && it->second == mark) << field << ": the row's mark is not in the schema";
  }
}

// The outer class name of a file for another language's bindings: its base
// name in upper camel case, with words split at "_", and "Proto"
// ("e2e_identifier.proto" gives "E2eIdentifierProto").
std::string OuterClassName(const std::string& path) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
  // base name.
  std::string base = path.substr(path.rfind('/') + 1);
  // Cuts by length without looking at the text, so the path must end in ".proto":
  // "e2e_identifier.proto" goes from 20 characters to 14.
  base.resize(base.size() - std::string_view(".proto").size());
  std::string name;
  bool wordStart = true;
  for (char c : base) {
    if (c == '_') {
      wordStart = true;
      continue;
    }
    // Just the first character of a word changes; the rest keeps its case, and a leading digit
    // stays as it is. The cast to unsigned char is needed because toupper is undefined for
    // negative values.
    name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    wordStart = false;
  }
  return name + "Proto";
}

// A placeholder file registers under its path with the package its folder
// names, and declares nothing, so a file of the same name in another folder
// never clashes with it. Where its area says so, it names the bindings of
// other languages as the rest of the schema does, and nothing more.
TEST(AreaSchema, PlaceholdersDeclareNothing) {
  for (const AreaRows& a : AllAreas()) {
    for (const std::string& row : a.placeholders) {
      SCOPED_TRACE(a.area + ": " + row);
      const bool folder = row.ends_with("/");
      // Counts the files the row matches, so that a row left behind after its files are gone fails
      // below instead of passing with nothing checked.
      int matched = 0;
      for (const pb::FileDescriptorProto* compiled : SchemaFiles()) {
        const std::string& path = compiled->name();
        if (folder ? !path.starts_with(row) : path != row) continue;
        ++matched;
        const pb::FileDescriptor* file = RegisteredFile(path);
        ASSERT_NE(file, nullptr) << path << " is not registered";
        // The package is the folder with dots for slashes: "tarvix/compute/v2/a.proto" has to
        // declare "tarvix.compute.v2".
        std::string package = path.substr(0, path.rfind('/'));
        std::replace(package.begin(), package.end(), '/', '.');
        EXPECT_EQ(file->package(), package) << path;
        // No count is negative, so the sum is 0 only if each one is. Dependencies are included,
        // which means that a placeholder may not import anything either.
        EXPECT_EQ(file->dependency_count() + file->message_type_count() + file->enum_type_count() +
                      file->service_count() + file->extension_count(),
                  0)
            << path << " declares something";
        // Areas without this setting get no check of their options at all.
        if (!a.placeholderBindings) continue;
        const pb::FileOptions& options = file->options();
        EXPECT_TRUE(options.java_multiple_files()) << path;
        EXPECT_EQ(options.java_outer_classname(), OuterClassName(path)) << path;
        std::vector<const pb::FieldDescriptor*> set;
        options.GetReflection()->ListFields(options, &set);
        // ListFields returns the options that are set, extensions included. The two allowed are
        // the ones checked just above, so any third option raises the count.
        EXPECT_EQ(set.size(), 2u) << path << " carries other options: " << options.ShortDebugString();
      }
      EXPECT_GT(matched, 0) << "matches no schema file";
    }
  }
}

// An extension's or a field's type as the schema writes it.
std::string TypeOf(const pb::FieldDescriptor& f) {
  // A message or enum type gives its full name, a scalar the schema's own keyword such as "bool".
  // A repeated field of type a.B becomes "repeated a.B", the form the table below uses.
  const std::string type = f.message_type() != nullptr ? f.message_type()->full_name()
                           : f.enum_type() != nullptr  ? f.enum_type()->full_name()
                                                       : f.type_name();
  return f.is_repeated() ? "repeated " + type : type;
}

// The schema's annotations, each under its number on the options of its
// element kind and no other: the naming settings of other languages' client
// libraries among them, each a message of one text, occupy their numbers
// although nothing here reads them.
TEST(AreaSchema, AnnotationsOccupyTheirNumbers) {
  struct Row {
    std::string name, extendee;
    int number;
    std::string type;
  };
  const std::string o = "google.protobuf.";
  const std::string details = "tarvix.DeprecationDetails";
  // Extension numbers are separate for each extended message, so the same number may recur on
  // different options: 1194 is used on files, services, methods and more. Within one extendee a
  // number may appear once. A new annotation needs a row here, or the count check below fails.
  const Row rows[] = {
      {"file_deprecation_details", o + "FileOptions", 1194, details},
      {"api_service_name", o + "ServiceOptions", 1191, "string"},
      {"service_deprecation_details", o + "ServiceOptions", 1194, details},
      {"service_client_naming", o + "ServiceOptions", 1195, "tarvix.ServiceClientNaming"},
      {"method_deprecation_details", o + "MethodOptions", 1194, details},
      {"method_client_naming", o + "MethodOptions", 1195, "tarvix.MethodClientNaming"},
      {"method_behavior", o + "MethodOptions", 1197, "repeated tarvix.MethodBehavior"},
      {"request_fields", o + "MethodOptions", 1198, "repeated tarvix.SubfieldSettings"},
      {"resource_behavior", o + "MessageOptions", 1191, "repeated tarvix.ResourceBehavior"},
      {"message_deprecation_details", o + "MessageOptions", 1194, details},
      {"message_client_naming", o + "MessageOptions", 1195, "tarvix.MessageClientNaming"},
      {"field_behavior", o + "FieldOptions", 1191, "repeated tarvix.FieldBehavior"},
      {"sensitive", o + "FieldOptions", 1192, "bool"},
      {"credentials", o + "FieldOptions", 1193, "bool"},
      {"field_deprecation_details", o + "FieldOptions", 1194, details},
      {"field_client_naming", o + "FieldOptions", 1195, "tarvix.FieldClientNaming"},
      {"tvid", o + "FieldOptions", 1196, "tarvix.TVIDFieldSettings"},
      {"subfield_settings", o + "FieldOptions", 1197, "repeated tarvix.SubfieldSettings"},
      {"oneof_behavior", o + "OneofOptions", 1191, "repeated tarvix.FieldBehavior"},
      {"oneof_client_naming", o + "OneofOptions", 1192, "tarvix.OneofClientNaming"},
      {"enum_client_naming", o + "EnumOptions", 1191, "tarvix.EnumClientNaming"},
      {"enum_deprecation_details", o + "EnumOptions", 1194, details},
      {"enum_value_deprecation_details", o + "EnumValueOptions", 1194, details},
      {"enum_value_client_naming", o + "EnumValueOptions", 1195, "tarvix.EnumValueClientNaming"},
  };
  const pb::FileDescriptor* file = RegisteredFile("tarvix/annotations.proto");
  ASSERT_NE(file, nullptr);
  // Together with the lookup by name below, equal counts mean that the file has no top-level
  // extension beyond the rows.
  EXPECT_EQ(file->extension_count(), static_cast<int>(std::size(rows)));
  for (const Row& row : rows) {
    const pb::FieldDescriptor* x = file->pool()->FindExtensionByName("tarvix." + row.name);
    // Null is tested before the file is read, and a bad row is skipped rather than ending the
    // test, so the remaining rows are still checked.
    if (x == nullptr || x->file() != file) {
      ADD_FAILURE() << row.name << " is not an extension of the annotations";
      continue;
    }
    EXPECT_EQ(x->containing_type()->full_name(), row.extendee) << row.name;
    EXPECT_EQ(x->number(), row.number) << row.name;
    EXPECT_EQ(TypeOf(*x), row.type) << row.name;
    // Looks the extension up the other way, by extendee and number, and has to arrive at the same
    // descriptor.
    EXPECT_EQ(file->pool()->FindExtensionByNumber(x->containing_type(), row.number), x) << row.name;
    // Just the naming rows go on to the shape check. One whose type is not a message has already
    // failed the type comparison, and is skipped because there is no message to look into.
    if (!row.name.ends_with("_client_naming") || x->message_type() == nullptr) continue;
    const pb::Descriptor& naming = *x->message_type();
    // Has to stop the test, as field(0) is read below and must exist.
    ASSERT_EQ(naming.field_count(), 1) << naming.full_name();
    EXPECT_EQ(naming.field(0)->name(), "name") << naming.full_name();
    EXPECT_EQ(naming.field(0)->number(), 1) << naming.full_name();
    EXPECT_EQ(TypeOf(*naming.field(0)), "string") << naming.full_name();
  }
}

// Every method is unary unless a row says it streams, and every method
// that carries a behaviour has a row that says so.
TEST(AreaSchema, StreamingAndPagingAreTheRowsOnes) {
  // Several areas may have a row for the same method. The first one met is kept and stands for the
  // method in the checks below.
  std::map<std::string, const MethodRow*> rows;
  for (const AreaRows& a : AllAreas()) {
    for (const auto& row : a.methods) {
      auto [it, added] = rows.emplace(row.method, &row);
      // Repeated rows are allowed as long as they agree on streaming, so it does not matter for
      // that check which one was kept.
      if (!added) EXPECT_EQ(it->second->streaming, row.streaming) << row.method << ": rows disagree";
    }
  }
  for (const std::string& id : SchemaServices()) {
    const pb::ServiceDescriptor* service = Service(id);
    ASSERT_NE(service, nullptr) << id;
    for (int i = 0; i < service->method_count(); ++i) {
      const pb::MethodDescriptor& m = *service->method(i);
      auto it = rows.find(m.full_name());
      const MethodRow* row = it == rows.end() ? nullptr : it->second;
      // Streaming in either direction counts. Without a row the right side is false, so an
      // unlisted method has to be unary.
      EXPECT_EQ(m.client_streaming() || m.server_streaming(), row != nullptr && row->streaming) << m.full_name();
      // The annotation is repeated, so its presence is a size above 0. Any one of the row's three
      // behaviour marks is enough; which behaviour the method carries is not compared here.
      if (m.options().ExtensionSize(method_behavior) > 0) {
        EXPECT_TRUE(row != nullptr && (row->paginated == true || row->updater == true || row->withoutGet == true))
            << m.full_name() << " carries a behaviour without a row";
      }
    }
  }
}

}  // namespace
}  // namespace tarvix::areas
