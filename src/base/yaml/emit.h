// Writing YAML through libyaml's emitter, which writes what PyYAML and
// kubectl read: every file the CLI writes in YAML is written through this.
// A mapping's keys and values alternate; long keys, and keys that are no
// scalar, are written as explicit keys by the emitter itself.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "base/yaml/parser.h"

namespace tarvix::yamldoc {

class Writer {
 public:
  struct Options {
    // The spaces a nested block collection is indented by (2 to 9).
    int indent = 2;
    // Every tag written verbatim ("!<tag:yaml.org,2002:int>"): a tag whose
    // shorthand would hold a comma or a bracket (through a %TAG directive's
    // prefix, or written verbatim) reads back otherwise in its shorthand,
    // which the emitter would write.
    bool verbatimTags = false;
    // The size past which the document is not saved (its file's reader
    // would refuse it; 0 for none). Once the output passes it the emitter
    // writes no more: Finish gives the text cut a byte past the limit, for
    // the save (fs::WriteOptions::sizeLimit) to refuse by its size as it
    // refuses any text past it. A deep nest written in block style,
    // indented at every level, grows hundreds of times the size it was
    // read at, and was held whole before the save refused it.
    size_t sizeLimit = 0;
  };
  Writer() : Writer(Options{}) {}
  explicit Writer(Options options);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // A collection, with the tag and the anchor given (empty for none).
  void BeginMapping(bool flow = false, std::string_view tag = {}, std::string_view anchor = {});
  void EndMapping();
  void BeginSequence(bool flow = false, std::string_view tag = {}, std::string_view anchor = {});
  void EndSequence();

  // A scalar of a file in the style it had, where the emitter can write it
  // so and it reads back as this text: a text with a character that YAML
  // writes only escaped (OnlyEscaped: a control character, DEL, U+FFFE, a
  // line break but \n, U+FEFF) is double-quoted, and so is one plain or
  // single quotes cannot hold. An untagged plain scalar is written plain
  // where the emitter can; the explicit non-specific tag "!" as quotes, but
  // on "<<", the merge key it makes, as the plain "<<" every reader takes
  // for one.
  void Scalar(std::string_view text, ScalarStyle style, std::string_view tag = {}, std::string_view anchor = {});
  // A null of a file, written as its text ("", "~", "null") where that
  // reads as null, else "null".
  void Null(std::string_view text, std::string_view tag = {}, std::string_view anchor = {});
  // A text that is a string whatever it says: plain where every reader
  // reads it back as this string, double-quoted where other readers would
  // read it plain as something else ("yes", "0x1F", "1e3", "12:30", a
  // date) or it holds a character written only escaped, a literal block
  // where it holds lines, quoted as the emitter chooses where neither can
  // hold it.
  void String(std::string_view text, std::string_view anchor = {});
  // A word or number written plain ("false", "3").
  void Plain(std::string_view text);
  void Alias(std::string_view anchor);

  // The document written (cut past Options::sizeLimit). The emitter
  // refuses a text that is no UTF-8 ("write YAML: a text that is no
  // UTF-8"), events out of order, which the writers do not send, and what
  // the memory cannot hold.
  Result<std::string> Finish();

 private:
  struct Emitter;
  // Emits the event libyaml made, if it made it.
  void Emit(bool made, void* event);
  void Advance();
  void Begin(bool map, bool flow, std::string_view tag, std::string_view anchor);
  void End(bool map);

  std::unique_ptr<Emitter> emitter_;
  Error fault_;
  // What the emitter wrote, and whether it stopped past the size limit.
  struct Output {
    std::string text;
    size_t limit = 0;
    bool cut = false;
  };
  Output out_;
  // The open collections: whether each is a flow one, and, for a mapping,
  // whether its next node is a key.
  struct Open {
    bool flow;
    bool map;
    bool key;
  };
  std::vector<Open> open_;
};

// The anchor names the emitter takes: letters, digits, "_" and "-".
bool IsWritableAnchor(std::string_view name);

// Whether a tag's shorthand, as the emitter writes it, reads back as
// another tag (its name holds a comma or a bracket), so that the document
// is to be written with verbatim tags.
bool NeedsVerbatimTag(std::string_view tag);

}  // namespace tarvix::yamldoc
