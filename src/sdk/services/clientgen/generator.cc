/*
 * Turns schema files into models and writes the text made from them through protoc's generator
 * context. Without a parameter it writes a header and a source per file; with "index" it writes
 * the files built from all models together. The single-file entry point forwards to the one that
 * takes many.
 */
#include "sdk/services/clientgen/generator.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/zero_copy_stream.h>

#include <memory>

#include "sdk/services/clientgen/emit.h"

namespace tarvix::clientgen {
namespace {

namespace gp = google::protobuf;

// Copies the text into the buffers the stream hands out, as many as it takes; empty text still
// creates the file.
void write(gp::compiler::GeneratorContext* context, const std::string& name, const std::string& text) {
  std::unique_ptr<gp::io::ZeroCopyOutputStream> out(context->Open(name));
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    void* buffer = nullptr;
    int size = 0;
    if (!out->Next(&buffer, &size)) return;
    const size_t n = std::min(left, static_cast<size_t>(size));
    std::copy_n(data, n, static_cast<char*>(buffer));
    data += n;
    left -= n;
    // Next hands over the whole buffer, so the unused tail must be given back or it would end up
    // in the file. With 10 bytes left and a buffer of 4096, 4086 go back.
    if (n < static_cast<size_t>(size)) out->BackUp(size - static_cast<int>(n));
  }
}

bool checkParameter(const std::string& parameter, std::string* error) {
  if (parameter.empty() || parameter == "index") return true;
  *error = "unknown parameter " + parameter + " (the only one is index)";
  return false;
}

}  // namespace

bool ClientGenerator::Generate(const gp::FileDescriptor* file, const std::string& parameter,
                               gp::compiler::GeneratorContext* context, std::string* error) const {
  return GenerateAll({file}, parameter, context, error);
}

bool ClientGenerator::GenerateAll(const std::vector<const gp::FileDescriptor*>& files, const std::string& parameter,
                                  gp::compiler::GeneratorContext* context, std::string* error) const {
  if (!checkParameter(parameter, error)) return false;
  const bool index = parameter == "index";
  std::vector<FileModel> models(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i]->service_count() == 0) {
      // The index takes every file, for the levels of the accessor tree.
      if (index && BuildLevelModel(*files[i], &models[i], error)) continue;
      // In index mode the level model has failed and was given error to fill, so its message is
      // not overwritten.
      if (!index) *error = files[i]->name() + ": no service to write a client for";
      return false;
    }
    if (!BuildFileModel(*files[i], &models[i], error)) return false;
  }
  if (index) {
    for (const auto& [name, text] : IndexFiles(models)) write(context, name, text);
    return true;
  }
  // Reached only once every model is built, so a bad schema file stops the run before any output
  // is opened.
  for (const FileModel& m : models) {
    write(context, m.base + ".h", ClientHeader(m));
    write(context, m.base + ".cc", ClientSource(m));
  }
  return true;
}

}  // namespace tarvix::clientgen
