// What goes into a run's package: the walk of the packaged root with the
// built-in exclusions, the project's ignore files and the protected secret
// files with their explicit authorisations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::airun {

struct packedFile {
  std::string Rel;  // relative to the root, "/"-separated
  int64_t Size = 0;
};

struct excludedPath {
  std::string Rel;
  std::string Reason;
  bool SecretDefault = false;
};

struct ignorePattern {
  std::string source;  // the ignore file's name
  bool anyDepth = false;
  std::string text;  // the trimmed line as written
  std::string glob;
  bool dirOnly = false;
  bool rooted = false;
};

struct ignoreMatcher {
  bool present = false;
  std::vector<std::string> warnings;
  std::vector<ignorePattern> patterns;

  // The reason of the first rule that matches, or empty.
  std::string matchReason(std::string_view rel, std::string_view base, bool isDir) const;
};

// The project ignore file, read for every input kind and never packed.
inline constexpr char kProjectIgnoreFile[] = ".tarvixignore";

inline constexpr int64_t kUncompressedLimit = int64_t{64} << 20;

// The rules of one ignore file's content; name selects the syntax
// (".tarvixignore" is read literally, the others with their "**" forms).
ignoreMatcher parseIgnoreRules(std::string_view name, std::string_view content);

// Reads root/name; a missing file gives an empty matcher.
Result<ignoreMatcher> loadProjectIgnore(const std::string& root, const std::string& name);

// The secret pattern a file matches, or empty (exemptions included).
std::string matchingSecretGlob(std::string_view rel, std::string_view base);

// Checks the --include-secret-file values; returns them cleaned, sorted and
// without duplicates.
Result<std::vector<std::string>> validateSecretIncludes(const std::string& root,
                                                        const std::vector<std::string>& includes);

struct collectedContext {
  std::vector<packedFile> files;
  std::vector<excludedPath> excluded;
  std::vector<std::string> secretFiles;
};

// Walks root depth-first in lexical order without following any link.
Result<collectedContext> collectContext(const std::string& root, const ignoreMatcher& matcher,
                                        const std::vector<std::string>& includes);

// The reason an excluded path covers rel (equal or a parent directory), or
// empty.
std::string excludedReasonFor(const std::vector<excludedPath>& excluded, std::string_view rel);

}  // namespace tarvix::airun
