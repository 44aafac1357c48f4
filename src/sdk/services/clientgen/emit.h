// The generated files, as text.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sdk/services/clientgen/model.h"

namespace tarvix::clientgen {

// A file's text, line by line.
class Text {
 public:
  void Line(const std::string& line = "") {
    text_ += line;
    text_ += '\n';
  }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// "namespace a::b {\nclass X;\n}  // namespace a::b" per namespace.
void ForwardDeclarations(Text& t, const std::map<std::string, std::set<std::string>>& declared);

// The clients of one schema file: base + ".h" and base + ".cc".
std::string ClientHeader(const FileModel& f);
std::string ClientSource(const FileModel& f);

// The accessor tree over all files given (each a package's service file):
// services.h (and services.cc where a level has services) at every level
// below sdk/services/tarvix, the root's registration of every service's
// address name, and the table of every client's methods for the tests.
std::vector<std::pair<std::string, std::string>> IndexFiles(const std::vector<FileModel>& files);

}  // namespace tarvix::clientgen
