#include "testing/process/build_paths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// A clone in another folder gets every compile from the compiler cache but
// the one of the generated paths file only while no compile names the
// checkout's folder where the cache does not make it relative: in a
// definition, or in a file that includes a source by its absolute path.
namespace tarvix::buildpaths {
namespace {

struct Compile {
  std::string file;
  std::vector<std::string> args;
};

std::vector<Compile> CachedCompiles() {
  // The file that embeds the schema's indexes is compiled without the cache
  // (src/sdk/schemadocs/CMakeLists.txt).
  const std::string uncached = std::string(SourceDir()) + "/src/sdk/schemadocs/comment_index.cc";
  std::ifstream in(std::string(BinaryDir()) + "/compile_commands.json");
  std::vector<Compile> compiles;
  for (const auto& entry : nlohmann::json::parse(in)) {
    Compile c{entry.at("file").get<std::string>(), {}};
    if (c.file == uncached) continue;
    std::istringstream words(entry.at("command").get<std::string>());
    for (std::string w; words >> w;) c.args.push_back(w);
    compiles.push_back(std::move(c));
  }
  return compiles;
}

// Whether args[i] is a path that the cache's base directory rewrites
// relative to the checkout, or of which it hashes only the part after the
// checkout (the prefix map).
bool MadeRelativeByTheCache(const std::vector<std::string>& args, size_t i) {
  for (std::string_view joined : {"-I", "-iquote", "-fmacro-prefix-map="}) {
    if (args[i].starts_with(joined)) return true;
  }
  for (std::string_view option : {"-isystem", "-include", "-o", "-c", "-MF", "-MT"}) {
    if (i > 0 && args[i - 1] == option) return true;
  }
  return false;
}

TEST(BuildPathsTest, CompilesNameTheCheckoutOnlyWhereTheCacheMakesItRelative) {
  const std::string checkout = SourceDir();
  const auto compiles = CachedCompiles();
  ASSERT_FALSE(compiles.empty());
  for (const auto& c : compiles) {
    for (size_t i = 0; i < c.args.size(); ++i) {
      if (c.args[i].find(checkout) != std::string::npos) {
        EXPECT_TRUE(MadeRelativeByTheCache(c.args, i)) << c.file << ": " << c.args[i];
      }
    }
  }
}

TEST(BuildPathsTest, CompiledFilesIncludeNoAbsolutePath) {
  for (const auto& c : CachedCompiles()) {
    std::ifstream in(c.file);
    ASSERT_TRUE(in.good()) << c.file;
    std::string absolute;
    for (std::string line; absolute.empty() && std::getline(in, line);) {
      if (line.starts_with("#include \"/")) absolute = line;
    }
    EXPECT_EQ(absolute, "") << c.file;
  }
}

}  // namespace
}  // namespace tarvix::buildpaths
