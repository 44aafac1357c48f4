// Writing a document read with LoadDocument back as the file wrote it: each
// scalar in the style it had (where the emitter can write it so and it reads
// back the same), its tag, anchors under their names, and a node reached
// through aliases written once under its anchor and as aliases of it after;
// collections in block style, where every plain scalar of the file can be
// written plain. A file the CLI changes keeps what it does not change
// through this one writer.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "base/errors/errors.h"
#include "base/yaml/document.h"
#include "base/yaml/emit.h"

namespace tarvix::yamldoc {

// The anchors of a document as written: each node the file gave an anchor,
// and each it reaches more than once, under the file's name for it where
// the emitter takes that name and no node written before has it, else
// under a name of its own ("a1"). Writing what an alias stands for in its
// place instead made a file of a hundred kilobytes take gigabytes.
class Anchors {
 public:
  explicit Anchors(const Node& root);

  // The anchor to write on node where it is written first (empty for none),
  // with alias false; the name of its anchor, with alias true, where it was
  // written before.
  std::string Use(const Node& node, bool& alias);

  // Whether a node of root has a tag that only a document written with
  // verbatim tags writes back (Writer::Options::verbatimTags), learnt by the
  // same walk.
  bool NeedsVerbatimTags() const { return verbatimTags_; }

 private:
  NodeSet anchored_;
  bool verbatimTags_ = false;
  // The name each anchored node was written under; empty before.
  std::vector<std::string> written_;
  std::unordered_set<std::string> used_;
  int made_ = 0;
};

// Writes node, with anchors when given.
void WriteNode(Writer& out, const Node& node, Anchors* anchors = nullptr);

// Writes one member of the mapping being written, as WriteNode writes the
// members of a mapping.
void WriteMember(Writer& out, const Node& key, const Node& value, Anchors* anchors = nullptr);

// root as a document of its own, anchors kept, indented by indent; cut past
// sizeLimit (Writer::Options::sizeLimit).
Result<std::string> WriteDocument(const Node& root, int indent = 2, size_t sizeLimit = 0);

}  // namespace tarvix::yamldoc
