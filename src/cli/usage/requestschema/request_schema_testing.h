// Test helpers of the request schema: test data files, and a descriptor
// pool built at run time from the .proto files under testdata/runtime (with
// validation rules and source comments), on top of the compiled-in
// well-known types.
#pragma once

#include <google/protobuf/compiler/importer.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor_database.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/text/strings.h"

namespace tarvix::usage::testutil {

inline std::string TestDataPath(const std::string& name) {
  return std::string(TARVIX_SOURCE_DIR) + "/src/cli/usage/requestschema/testdata/" + name;
}

// A file that cannot be opened reads as an empty string; a caller that parses the result as JSON
// then fails there.
inline std::string ReadTestData(const std::string& name) {
  std::ifstream in(TestDataPath(name), std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// The temporary stream is closed at the end of the statement, so the content has been handed over
// when this returns. Existing content is replaced.
inline void WriteTestData(const std::string& name, const std::string& content) {
  std::ofstream(TestDataPath(name), std::ios::binary) << content;
}

// The pool loads files on demand through merged_, which asks the sources on disk first and the
// compiled-in descriptors second.
class RuntimeSchema {
 public:
  RuntimeSchema() : sources_(&tree_), compiled_(*google::protobuf::DescriptorPool::generated_pool()),
                    merged_(&sources_, &compiled_), pool_(&merged_, &collector_) {
    // Mappings are searched in the order they are added, so a file under testdata/runtime hides
    // one of the same name in public-proto.
    tree_.MapPath("", TestDataPath("runtime"));
    tree_.MapPath("", std::string(TARVIX_SOURCE_DIR) + "/public-proto");
    sources_.RecordErrorsTo(&collector_);
  }

  // A message of a file under testdata/runtime.
  const google::protobuf::Descriptor* Message(const std::string& file, const std::string& name) {
    // Looking up the file first makes the pool load it with its imports, and problems on the way
    // land in the collector.
    if (pool_.FindFileByName(file) == nullptr) return nullptr;
    return pool_.FindMessageTypeByName(name);
  }
  std::string Errors() const { return collector_.errors; }

 private:
  struct Collector : google::protobuf::DescriptorPool::ErrorCollector,
                     google::protobuf::compiler::MultiFileErrorCollector {
    std::string errors;
    void AddError(const std::string& filename, const std::string& element, const google::protobuf::Message*,
                  ErrorLocation, const std::string& message) override {
      errors += filename + " " + element + ": " + message + "\n";
    }
    void AddError(const std::string& filename, int line, int column, const std::string& message) override {
      errors += filename + ":" + std::to_string(line + 1) + ":" + std::to_string(column + 1) + ": " + message + "\n";
    }
  };

  // Members are built in this order, and later ones take pointers to earlier ones, so the order
  // must stay. The pool goes first on destruction.
  Collector collector_;
  google::protobuf::compiler::DiskSourceTree tree_;
  google::protobuf::compiler::SourceTreeDescriptorDatabase sources_;
  google::protobuf::DescriptorPoolDatabase compiled_;
  google::protobuf::MergedDescriptorDatabase merged_;
  google::protobuf::DescriptorPool pool_;
};

}  // namespace tarvix::usage::testutil
