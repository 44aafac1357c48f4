// The events of a YAML text as libyaml's parser reads it (the parser under
// PyYAML, whose design kubectl's YAML library ports): every reader of YAML
// reads its text through these, and none reads it otherwise. Besides what
// libyaml refuses, the events refuse what no reader of ours can take:
// - a collection nested deeper than the limit, at its node: "line 1, column
//   401: the document nests too deeply" (libyaml reads deep flows in time
//   that grows with the square of their depth; it is stopped a little past
//   the limit, where it has read at most its 1024 characters of look-ahead
//   more);
// - an alias of no anchor before it in its document, at the alias: "line 3,
//   column 5: found undefined alias";
// - an alias inside the node its anchor names, at that node: "line 1,
//   column 4: the document refers to itself through an alias";
// - a scalar whose tag of YAML's schemas says what it is not, at the node:
//   "line 2, column 7: the value tagged !!int is no integer" (!!bool,
//   !!float, !!binary: "is no boolean", "is no number", "is no base64"); a
//   scalar's tag on a collection and a collection's on what it does not tag
//   ("...: the tag !!map stands on a sequence");
// - a tag of the document's own on no value at all (a quote glued to a tag,
//   as in "!t'x'", is part of the tag): "...: a tag without a value (a tag
//   ends at a blank: write one between it and its value)"; but for !!merge
//   on an empty key ("!!merge : {a: 1}"), which PyYAML reads as a merge key;
// - more directives ("%TAG ! tag:example.com,2000:") before the documents
//   of a stream than kMaxDirectives, at the first past it, before libyaml
//   reads them: "line 65, column 1: the document holds too many
//   directives".
// Refusals name their place as FaultAt words it, with libyaml's words where
// they name the fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/errors/errors.h"
#include "base/text/document_depth.h"
#include "base/yaml/place.h"

namespace tarvix::yamldoc {

// Documents nested deeper than this are refused: nothing a reader expects
// comes close, and readers walk documents recursively.
inline constexpr int kMaxDepth = text::kMaxDocumentDepth;
// What a reader says of a document nested deeper, aliases expanded or not.
using text::kNestsTooDeeply;
// The directives a stream may hold, those of all its documents together.
// libyaml compares each %TAG with every one before it and looks the handle
// of every tag up among them all: a stream of thousands took seconds, of
// hundreds of thousands minutes. A document holds a handful, if any.
inline constexpr size_t kMaxDirectives = 64;

enum class ScalarStyle { kPlain, kSingleQuoted, kDoubleQuoted, kLiteral, kFolded };

// The anchors of a stream, numbered from 1 in the order they are defined;
// an alias names the last anchor of its name defined before it.
using AnchorId = uint32_t;
inline constexpr AnchorId kNoAnchor = 0;

struct Event {
  enum class Kind {
    kDocumentStart,
    kDocumentEnd,
    kNull,
    kScalar,
    kAlias,
    kSequenceStart,
    kSequenceEnd,
    kMappingStart,
    kMappingEnd,
    kStreamEnd,
  };
  Kind kind = Kind::kStreamEnd;
  // Where the node begins: at its first property (its anchor or tag), or
  // at its content. An end's place is where its collection ends.
  Place place;
  // Where a collection's content begins: its bracket, or the indicator or
  // key of its first entry.
  Place content;
  // The anchor the node defines; for an alias, the anchor it names.
  AnchorId anchor = kNoAnchor;
  std::string_view anchorName;
  // The node's tag as the document resolves it: "tag:yaml.org,2002:int" for
  // "!!int", "!custom"; "!" for the non-specific tag; empty for none.
  std::string_view tag;
  // A scalar's text as written, a null's too ("", "~", "null", or the text
  // a !!null tag stands on).
  std::string_view text;
  ScalarStyle style = ScalarStyle::kPlain;
  // A collection in flow style.
  bool flow = false;
  // What a scalar stands for to a reader that types values by their text:
  // plain, the text is typed as the core schema reads it (an untagged plain
  // scalar, or one whose schema tag reads its text: "!!int 0o17" is plain
  // "15", "!!bool yes" plain "true", "!!float 1" plain "1"); otherwise a
  // string. A !!binary scalar's value is its base64 without the line breaks
  // and blanks it may be written with.
  std::string_view value;
  bool plain = false;
  // A scalar whose tag reads it as null ("!!null yes"), or an untagged
  // plain one that reads as null ("", "~", "null", "Null", "NULL"), is a
  // kNull event with its text.
};

// Reads the events of one YAML text, which must outlive the reader and be
// UTF-8 without a NUL byte (CheckDocumentText's); libyaml refuses the
// characters YAML never takes bare ("line 1, column 4: control characters
// are not allowed").
class EventReader {
 public:
  explicit EventReader(std::string_view text, int maxDepth = kMaxDepth);
  ~EventReader();
  EventReader(const EventReader&) = delete;
  EventReader& operator=(const EventReader&) = delete;

  // Reads the next event into event, whose texts stay until the next call;
  // after kStreamEnd every call gives kStreamEnd again. A refusal ends the
  // reading: every later call gives it again.
  Error Next(Event& event);

  // How many collections are open after the last event.
  size_t Depth() const { return open_.size(); }

 private:
  struct Parser;
  Error Read(Event& event);
  Error Check(Event& event);
  // Whether the node of the event being checked is a mapping's key; passes
  // over it in the mapping open around it.
  bool atKey();
  // Counts the directives libyaml reads next, before it reads them: those
  // that begin the lines from the place of the last document's end on (the
  // text's start for the first document), with blank lines, comments and
  // document end markers between them.
  Error CountDirectives();

  std::string_view text_;
  int maxDepth_;
  std::unique_ptr<Parser> parser_;
  Error fault_;
  bool ended_ = false;
  // The open collections: their anchors, by which an alias inside one of
  // them is told, and where they begin.
  struct Open {
    AnchorId anchor;
    Place place;
    // A mapping whose next node is a key.
    bool map;
    bool key;
  };
  std::vector<Open> open_;
  // The anchors of the document by name, and which of them are open.
  std::unordered_map<std::string, AnchorId> names_;
  std::vector<bool> openAnchors_;
  AnchorId lastAnchor_ = kNoAnchor;
  std::string value_;
  // Where the directives of the next document may begin, while they are
  // yet to be counted: the text's start, then where the last document
  // ended.
  std::optional<Place> directivesAt_ = Place{1, 1};
  size_t directives_ = 0;
  // The start of line line_ of the text, walked forward to each place
  // asked for; whether any document but the first may have directives,
  // told once.
  size_t lineStart_ = 0;
  int line_ = 1;
  std::optional<bool> laterDirectives_;
};

// Reads the rest of a stream whose first document reader has read to its
// end: a later document with content (anything but an empty or null node
// without properties) is refused at it, "line 3, column 1: a second
// document; the input must hold one", and so is what libyaml refuses in
// the text.
Error CheckNoSecondDocument(EventReader& reader);

}  // namespace tarvix::yamldoc
