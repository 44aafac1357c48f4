// A file that lives in memory and has a path, for fuzz targets of readers
// that take a path: each input is written to it and the reader opens it as
// it would open the user's file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvix::fuzz {

class MemoryFile {
 public:
  MemoryFile();
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Replaces the content.
  void Set(const uint8_t* data, size_t size);
  void Set(const std::string& text) { Set(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

  // "/proc/self/fd/<n>": opening it opens the file from its start.
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace tarvix::fuzz
