// tarvix_fuzz_replay <target> <file or folder>...: runs every input (the
// files of a folder in name order) through the target once, the way the
// fuzzing engine would, and names each before it runs, so that a crash
// points at its input. It runs in a home of its own, as the tests do, and
// fails when the home it was started with changed all the same.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/fuzz/replay.h"
#include "testing/process/home_of_its_own.h"

namespace {

bool readFile(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  tarvix::testing::HomeOfItsOwn home;
  const auto& targets = tarvix::fuzz::ReplayTargets();
  const tarvix::fuzz::ReplayTarget* target = nullptr;
  if (argc >= 2) {
    for (const auto& t : targets) {
      if (std::strcmp(t.name, argv[1]) == 0) target = &t;
    }
  }
  if (target == nullptr || argc < 3) {
    std::fprintf(stderr, "usage: %s <target> <file or folder>...\ntargets:", argv[0]);
    for (const auto& t : targets) std::fprintf(stderr, " %s", t.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  std::vector<std::filesystem::path> inputs;
  for (int i = 2; i < argc; ++i) {
    std::error_code ec;
    if (std::filesystem::is_directory(argv[i], ec)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::directory_iterator(argv[i], ec)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      if (ec) {
        std::fprintf(stderr, "cannot list %s: %s\n", argv[i], ec.message().c_str());
        return 1;
      }
      std::sort(files.begin(), files.end());
      inputs.insert(inputs.end(), files.begin(), files.end());
    } else {
      inputs.emplace_back(argv[i]);
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs for %s\n", target->name);
    return 1;
  }
  for (const auto& path : inputs) {
    std::string data;
    if (!readFile(path, data)) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 1;
    }
    std::fprintf(stderr, "%s: %s (%zu bytes)\n", target->name, path.c_str(), data.size());
    // A copy of exactly the input's size, as the engine passes it, so that a
    // read past the end is a read past the allocation.
    std::vector<uint8_t> bytes(data.begin(), data.end());
    target->testOneInput(bytes.data(), bytes.size());
  }
  std::fprintf(stderr, "%s: %zu inputs replayed\n", target->name, inputs.size());
  if (const std::string changes = home.Changes(); !changes.empty()) {
    std::fprintf(stderr, "%s: the home this program was started with, %s, changed:\n%s\n", target->name,
                 home.startingHome().c_str(), changes.c_str());
    return 1;
  }
  return 0;
}
